#include "base/SaveWithBackup.h"

#include <gtest/gtest.h>

#include "base/TextFile.h"
#include "tests/support/TempDir.h"

namespace tessil {
namespace {

using testing::TempDir;
namespace fs = std::filesystem;

std::optional<IoError> WriteText(const fs::path& path, const std::string& text) {
  return WriteTextFile(path, {text});
}

TEST(SaveWithBackupTest, PreviousFileBecomesTheBackupAndTheOldBackupGoes) {
  TempDir dir;
  dir.WriteBytes("Default.cfg", "current\r\n");
  dir.WriteBytes("Default.bak", "older\r\n");
  std::optional<IoError> error =
      SaveWithBackup(dir / "Default.cfg", [](const fs::path& p) { return WriteText(p, "new"); });
  ASSERT_FALSE(error);
  EXPECT_EQ(dir.ReadBytes("Default.cfg"), "new\r\n");
  EXPECT_EQ(dir.ReadBytes("Default.bak"), "current\r\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 2);
}

TEST(SaveWithBackupTest, FirstSaveMakesNoBackup) {
  TempDir dir;
  ASSERT_FALSE(
      SaveWithBackup(dir / "Machine.cfg", [](const fs::path& p) { return WriteText(p, "new"); }));
  EXPECT_EQ(dir.ReadBytes("Machine.cfg"), "new\r\n");
  EXPECT_FALSE(fs::exists(dir / "Machine.bak"));
}

TEST(SaveWithBackupTest, AFailedWriteLeavesFileAndBackupAsTheyWere) {
  TempDir dir;
  dir.WriteBytes("Default.cfg", "current\r\n");
  dir.WriteBytes("Default.bak", "older\r\n");
  std::optional<IoError> error = SaveWithBackup(dir / "Default.cfg", [](const fs::path& p) {
    WriteText(p, "half");
    return std::optional<IoError>(IoError{p.string(), 28, "write"});
  });
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code, 28);
  EXPECT_EQ(dir.ReadBytes("Default.cfg"), "current\r\n");
  EXPECT_EQ(dir.ReadBytes("Default.bak"), "older\r\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 2);
}

}  // namespace
}  // namespace tessil
