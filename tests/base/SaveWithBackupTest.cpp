/*
 * Checks that SaveWithBackup writes a file through a caller-supplied writer and that the file's
 * previous content becomes the ".bak" backup, replacing any older backup. The writer is given a
 * path and returns an optional IoError. The failed-write test shows that this path is not the
 * target itself. One test swaps link, rename and fsync for counting wrappers in SaveFileOps, fails
 * each call in turn, and checks after every rename that neither file is ever missing. Each test
 * works in a fresh TempDir and checks the exact bytes read back.
 */
#include "base/SaveWithBackup.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "base/TextFile.h"
#include "tests/support/TempDir.h"

namespace tessil {
namespace {

using testing::TempDir;
namespace fs = std::filesystem;

// WriteTextFile ends each line with CRLF, so writing "new" reads back as "new\r\n".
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
  // Exactly two entries means no temporary file was left beside the target and its backup.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 2);
}

TEST(SaveWithBackupTest, FirstSaveMakesNoBackup) {
  TempDir dir;
  ASSERT_FALSE(
      SaveWithBackup(dir / "Machine.cfg", [](const fs::path& p) { return WriteText(p, "new"); }));
  EXPECT_EQ(dir.ReadBytes("Machine.cfg"), "new\r\n");
  // With no previous file there is nothing to rotate, so no backup is created.
  EXPECT_FALSE(fs::exists(dir / "Machine.bak"));
}

TEST(SaveWithBackupTest, AFailedWriteLeavesFileAndBackupAsTheyWere) {
  TempDir dir;
  dir.WriteBytes("Default.cfg", "current\r\n");
  dir.WriteBytes("Default.bak", "older\r\n");
  std::optional<IoError> error = SaveWithBackup(dir / "Default.cfg", [](const fs::path& p) {
    // The writer leaves partial content and then reports its own error. The target must still hold
    // "current", and the writer's code must come back unchanged.
    WriteText(p, "half");
    return std::optional<IoError>(IoError{p.string(), 28, "write"});
  });
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code, 28);
  EXPECT_EQ(dir.ReadBytes("Default.cfg"), "current\r\n");
  EXPECT_EQ(dir.ReadBytes("Default.bak"), "older\r\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 2);
}

// Every call of the rotation fails in turn. Whichever fails, and after every
// rename that succeeds, the target holds the current or the new text and a
// backup (the older one or the current file) exists.
TEST(SaveWithBackupTest, NoFailingStepLeavesTheTargetOrTheBackupMissing) {
  // Run N fails the Nth counted call. The loop ends with the first run in which no call failed,
  // because failAt has then passed the number of calls the save makes.
  for (int failAt = 1;; ++failAt) {
    SCOPED_TRACE("failing call " + std::to_string(failAt));
    TempDir dir;
    dir.WriteBytes("Default.cfg", "current\r\n");
    dir.WriteBytes("Default.bak", "older\r\n");
    auto holds = [&](const char* name, std::initializer_list<const char*> allowed) {
      ASSERT_TRUE(fs::exists(dir / name)) << name;
      std::string text = dir.ReadBytes(name);
      EXPECT_TRUE(std::find(allowed.begin(), allowed.end(), text) != allowed.end())
          << name << ": " << text;
    };
    auto invariant = [&] {
      holds("Default.cfg", {"current\r\n", "new\r\n"});
      holds("Default.bak", {"older\r\n", "current\r\n"});
    };
    int calls = 0;
    bool failed = false;
    bool synced = false;  // the new file reached the disk before it took the name
    auto fail = [&] {
      // The counter is shared by link, rename and fsync across one save. Only the failAt-th call
      // fails, and it sets errno to EIO as a failing system call would.
      if (++calls != failAt) return false;
      failed = true;
      errno = EIO;
      return true;
    };
    SaveFileOps ops;
    ops.link = [&](const char* from, const char* to) { return fail() ? -1 : ::link(from, to); };
    ops.rename = [&](const char* from, const char* to) {
      if (fail()) return -1;
      // The new file must be flushed before it is renamed over the target, or a crash could leave
      // the name pointing at unwritten data.
      if (std::string(from).ends_with("Default.cfg.new")) {
        EXPECT_TRUE(synced);
      }
      int rc = ::rename(from, to);
      // The invariant runs after every rename that was actually attempted, so each intermediate
      // state of the rotation is checked.
      invariant();
      return rc;
    };
    ops.fsync = [&](int fd) {
      if (fail()) return -1;
      // The flushed descriptor's inode is compared with the inode now at "Default.cfg.new". Only a
      // flush of that file sets synced, not a flush of some other file.
      struct stat st {};
      fstat(fd, &st);
      struct stat scratch {};
      if (stat((dir / "Default.cfg.new").c_str(), &scratch) == 0 && scratch.st_ino == st.st_ino) {
        synced = true;
      }
      return ::fsync(fd);
    };
    std::optional<IoError> error = SaveWithBackup(
        dir / "Default.cfg", [](const fs::path& p) { return WriteText(p, "new"); }, {}, ops);
    invariant();
    // Whichever call failed, no temporary file may be left behind.
    EXPECT_FALSE(fs::exists(dir / "Default.cfg.new"));
    EXPECT_FALSE(fs::exists(dir / "Default.bak.new"));
    // No call failed, so failAt is past the last call and the loop stops after these checks.
    if (!failed) {
      ASSERT_FALSE(error);
      EXPECT_EQ(dir.ReadBytes("Default.cfg"), "new\r\n");
      EXPECT_EQ(dir.ReadBytes("Default.bak"), "current\r\n");
      EXPECT_GT(failAt, 3);  // at least the flush and the two renames were tried
      break;
    }
    // A failed hard link falls back to a copy; anything else is reported.
    if (error) {
      EXPECT_EQ(error->code, EIO);
    }
  }
}

// The save follows the symlink. The backup lands beside the real file in "machine", the link
// itself stays, and the real file keeps its owner-only permissions.
TEST(SaveWithBackupTest, LinkedTargetIsFollowedAndKeepsItsPermissions) {
  TempDir dir;
  dir.WriteBytes("machine/Default.cfg", "current\r\n");
  fs::permissions(dir / "machine/Default.cfg", fs::perms::owner_read | fs::perms::owner_write);
  fs::create_symlink("machine/Default.cfg", dir / "Default.cfg");
  ASSERT_FALSE(
      SaveWithBackup(dir / "Default.cfg", [](const fs::path& p) { return WriteText(p, "new"); }));
  EXPECT_TRUE(fs::is_symlink(dir / "Default.cfg"));
  EXPECT_EQ(dir.ReadBytes("machine/Default.cfg"), "new\r\n");
  EXPECT_EQ(dir.ReadBytes("machine/Default.bak"), "current\r\n");
  EXPECT_EQ(fs::status(dir / "machine/Default.cfg").permissions(),
            fs::perms::owner_read | fs::perms::owner_write);
}

TEST(SaveWithBackupTest, FilterDecidesWhatTheBackupHolds) {
  TempDir dir;
  dir.WriteBytes("Host.cfg", "secret=1\r\n");
  // The filter receives the previous content. nullopt keeps that content unchanged for the backup,
  // while a string replaces it.
  BackupFilter hide = [](const std::string& previous) -> std::optional<std::string> {
    if (previous.find("secret") == std::string::npos) return std::nullopt;
    return std::string("hidden\r\n");
  };
  ASSERT_FALSE(SaveWithBackup(
      dir / "Host.cfg", [](const fs::path& p) { return WriteText(p, "plain"); }, hide));
  // "secret=1" contains "secret", so the backup holds the filter's replacement text.
  EXPECT_EQ(dir.ReadBytes("Host.bak"), "hidden\r\n");
  ASSERT_FALSE(SaveWithBackup(
      dir / "Host.cfg", [](const fs::path& p) { return WriteText(p, "next"); }, hide));
  // "plain\r\n" has no "secret", so the filter returns nullopt and the backup is the previous file
  // as it stood.
  EXPECT_EQ(dir.ReadBytes("Host.bak"), "plain\r\n");
}

}  // namespace
}  // namespace tessil
