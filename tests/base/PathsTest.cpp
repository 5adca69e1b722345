#include "base/Paths.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "tests/support/TempDir.h"

namespace tessil {
namespace {

using testing::TempDir;

TEST(PathsTest, DriveRootFilesLiveInTheProgramFolder) {
  Paths paths("/opt/tessil");
  EXPECT_EQ(paths.InExeDir("c:\\Tessil.log"), "/opt/tessil/Tessil.log");
  EXPECT_EQ(paths.InExeDir("r:\\Test.log"), "/opt/tessil/Test.log");
  EXPECT_EQ(paths.InExeDir("C:\\Error.log"), "/opt/tessil/Error.log");
  EXPECT_EQ(paths.ExeDirText(), "/opt/tessil/");
}

TEST(PathsTest, FoldersAreFoundWithoutRegardToCase) {
  TempDir dir;
  dir.WriteBytes("Font/KF02.SHP", "x");
  dir.WriteBytes("tool/Sada.set", "x");
  Paths paths(dir.Path());
  EXPECT_EQ(paths.InExeDir("FONT\\KF02.SHP"), dir / "Font/KF02.SHP");
  EXPECT_EQ(paths.InExeDir("TOOL\\sada.SET"), dir / "tool/Sada.set");
  // A file that does not exist yet is named where it would go.
  EXPECT_EQ(paths.InExeDir("TOOL\\New.set"), dir / "tool/New.set");
  EXPECT_EQ(paths.InExeDir("HelpFile\\HelpView.txt"), dir / "HelpFile/HelpView.txt");
}

TEST(PathsTest, AbsolutePathsStayWhereTheyAre) {
  Paths paths("/opt/tessil");
  EXPECT_EQ(paths.InExeDir("/x/Abs.cfg"), "/x/Abs.cfg");  // a file named on the command line
  EXPECT_EQ(paths.InExeDir("\\TOOL\\Sada.set"), "/opt/tessil/TOOL/Sada.set");  // a system name
}

TEST(PathsTest, TessilHomeOverridesTheProgramFolder) {
  TempDir dir;
  setenv("TESSIL_HOME", dir.Path().c_str(), 1);
  EXPECT_EQ(Paths::FromEnvironment().ExeDir(), dir.Path());
  unsetenv("TESSIL_HOME");
  EXPECT_NE(Paths::FromEnvironment().ExeDir(), dir.Path());
}

// The folder a program starts from decides where its files go: an installed
// program (<prefix>/bin beside <prefix>/share/tessil) never writes into the
// shared installation, a program in the build tree keeps them beside itself.
TEST(PathsTest, ProgramFolderByWhereTheProgramRuns) {
  TempDir dir;
  dir.WriteBytes("usr/share/tessil/Default.cfg", "seed");
  dir.WriteBytes("usr/share/tessil/FONT/DUPLEX.SHP", "font");
  std::filesystem::create_directories(dir / "usr/bin");
  std::filesystem::create_directories(dir / "opt/bin");  // a bin/ without share/tessil
  std::filesystem::create_directories(dir / "build/shell");
  const std::string home = (dir / "home").string();
  const std::filesystem::path installed = dir / "usr/bin";

  struct Case {
    const char* what;
    PathsEnvironment env;
    std::filesystem::path exeDir;
  };
  const Case cases[] = {
      {"installed", {"", "", home, installed}, dir / "home/.local/share/tessil"},
      {"installed, trailing slash",
       {"", "", home, installed / ""},
       dir / "home/.local/share/tessil"},
      {"XDG_DATA_HOME", {"", (dir / "xdg").string(), home, installed}, dir / "xdg/tessil"},
      {"relative XDG_DATA_HOME is ignored",
       {"", "xdg", home, installed},
       dir / "home/.local/share/tessil"},
      {"TESSIL_HOME", {(dir / "mine").string(), "", home, installed}, dir / "mine"},
      {"build tree", {"", "", home, dir / "build/shell"}, dir / "build/shell"},
      {"bin without share/tessil", {"", "", home, dir / "opt/bin"}, dir / "opt/bin"},
  };
  for (const Case& c : cases) {
    std::string problem;
    EXPECT_EQ(Paths::FromEnvironment(c.env, &problem).ExeDir(), c.exeDir) << c.what;
    EXPECT_EQ(problem, "") << c.what;
  }
  // The installed starts seeded their folders; the others made none.
  EXPECT_EQ(dir.ReadBytes("home/.local/share/tessil/FONT/DUPLEX.SHP"), "font");
  EXPECT_EQ(dir.ReadBytes("xdg/tessil/Default.cfg"), "seed");
  EXPECT_FALSE(std::filesystem::exists(dir / "mine"));
  EXPECT_EQ(std::filesystem::status(dir / "home/.local/share/tessil").permissions() &
                std::filesystem::perms::all,
            std::filesystem::perms::owner_all);
}

// Seeding is for the first start only: what the operator changed or removed
// in their folder stays so, and no scratch copy is left beside it.
TEST(PathsTest, LaterStartsKeepTheUsersFolder) {
  TempDir dir;
  dir.WriteBytes("usr/share/tessil/Default.cfg", "seed");
  dir.WriteBytes("usr/share/tessil/Demo.nc", "demo");
  std::filesystem::create_directories(dir / "usr/bin");
  const PathsEnvironment env{"", "", (dir / "home").string(), dir / "usr/bin"};

  const std::filesystem::path folder = Paths::FromEnvironment(env).ExeDir();
  dir.WriteBytes("home/.local/share/tessil/Default.cfg", "edited");
  std::filesystem::remove(folder / "Demo.nc");
  EXPECT_EQ(Paths::FromEnvironment(env).ExeDir(), folder);
  EXPECT_EQ(dir.ReadBytes("home/.local/share/tessil/Default.cfg"), "edited");
  EXPECT_FALSE(std::filesystem::exists(folder / "Demo.nc"));
  size_t entries = 0;
  for ([[maybe_unused]] const auto& entry :
       std::filesystem::directory_iterator(dir / "home/.local/share"))
    ++entries;
  EXPECT_EQ(entries, 1u);
}

// A user folder that cannot be made is said, and the program still does not
// fall back to the installation folder.
TEST(PathsTest, UserFolderThatCannotBeMade) {
  TempDir dir;
  dir.WriteBytes("usr/share/tessil/Default.cfg", "seed");
  std::filesystem::create_directories(dir / "usr/bin");
  dir.WriteBytes("home/.local/share/tessil", "a file in the way");

  std::string problem;
  const Paths paths =
      Paths::FromEnvironment({"", "", (dir / "home").string(), dir / "usr/bin"}, &problem);
  EXPECT_EQ(paths.ExeDir(), dir / "home/.local/share/tessil");
  EXPECT_NE(problem.find("could not be made"), std::string::npos) << problem;

  // Nothing of the user's own at all: the working directory.
  dir.Enter();
  problem.clear();
  EXPECT_EQ(Paths::FromEnvironment({"", "", "", dir / "usr/bin"}, &problem).ExeDir(),
            std::filesystem::current_path());
  EXPECT_NE(problem, "");
}

TEST(PathsTest, LowerExtension) {
  EXPECT_EQ(LowerExtension("MACHINE.CFG"), ".cfg");
  EXPECT_EQ(LowerExtension("dir.d/name"), "");
  EXPECT_EQ(LowerExtension("a.b.Nc"), ".nc");
  EXPECT_EQ(LowerExtension("noext"), "");
}

}  // namespace
}  // namespace tessil
