#pragma once
// Files the program rewrites keep their previous version as ".bak".
//
// The rotation never leaves a moment without the file: the new text is
// written beside the target and flushed to disk; the current file gets a
// second name (a hard link) and that name replaces the old backup in one
// rename; then the new file replaces the target in one rename. At every
// instant the target's name holds the old or the new file, and a backup
// (the older one, then the previous file) exists. A target that is a
// symbolic link is followed: the file it points to is rotated, the link stays.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "base/IoError.h"

namespace tessil {

// The target with its extension changed to ".bak" ("Default.cfg" -> "Default.bak").
std::filesystem::path BackupName(const std::filesystem::path& target);

// What the backup holds: given the previous file's bytes, the bytes to keep
// instead (a secret replaced), or nothing to keep the previous file as it is.
using BackupFilter = std::function<std::optional<std::string>(const std::string& previous)>;

// The file system calls of the rotation, so that a test can make any one of
// them fail. Each returns 0 or -1 with errno set, as POSIX does.
struct SaveFileOps {
  std::function<int(const char* from, const char* to)> link;
  std::function<int(const char* from, const char* to)> rename;
  std::function<int(int fd)> fsync;
};

// Writes a new version of `target` through `write`, which is handed the path
// to write to (the target's name + ".new"). The new file takes the previous
// file's permissions. A failure at any step leaves the target and its backup
// as they were (or the backup already renewed and the target unchanged) and
// is returned; a target that did not exist gets no backup.
std::optional<IoError> SaveWithBackup(
    const std::filesystem::path& target,
    const std::function<std::optional<IoError>(const std::filesystem::path&)>& write,
    const BackupFilter& backup = {}, const SaveFileOps& ops = {});

}  // namespace tessil
