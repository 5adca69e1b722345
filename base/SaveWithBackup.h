#pragma once
// Files the program rewrites keep their previous version as ".bak".

#include <filesystem>
#include <functional>
#include <optional>

#include "base/IoError.h"

namespace tessil {

// The target with its extension changed to ".bak" ("Default.cfg" -> "Default.bak").
std::filesystem::path BackupName(const std::filesystem::path& target);

// Writes a new version of `target` through `write`, which is handed the path to
// write to. The new text goes to a scratch file beside the target first; only
// when it is complete is the old backup deleted, the target renamed to the
// backup name and the scratch file renamed to the target. A write that fails
// therefore leaves both the target and its backup as they were.
std::optional<IoError> SaveWithBackup(
    const std::filesystem::path& target,
    const std::function<std::optional<IoError>(const std::filesystem::path&)>& write);

}  // namespace tessil
