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

TEST(PathsTest, LowerExtension) {
  EXPECT_EQ(LowerExtension("MACHINE.CFG"), ".cfg");
  EXPECT_EQ(LowerExtension("dir.d/name"), "");
  EXPECT_EQ(LowerExtension("a.b.Nc"), ".nc");
  EXPECT_EQ(LowerExtension("noext"), "");
}

}  // namespace
}  // namespace tessil
