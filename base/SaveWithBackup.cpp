#include "base/SaveWithBackup.h"

#include <cerrno>
#include <system_error>

namespace tessil {

namespace fs = std::filesystem;

fs::path BackupName(const fs::path& target) {
  fs::path backup = target;
  backup.replace_extension(".bak");
  return backup;
}

std::optional<IoError> SaveWithBackup(
    const fs::path& target, const std::function<std::optional<IoError>(const fs::path&)>& write) {
  fs::path scratch = target;
  scratch += ".new";
  std::error_code ec;
  fs::remove(scratch, ec);
  if (std::optional<IoError> error = write(scratch)) {
    fs::remove(scratch, ec);
    return error;
  }
  if (fs::exists(target, ec)) {
    fs::path backup = BackupName(target);
    if (fs::exists(backup, ec)) {
      fs::permissions(backup, fs::perms::owner_write, fs::perm_options::add, ec);
      if (!fs::remove(backup, ec) && ec) {
        fs::remove(scratch, ec);
        return IoError{backup.string(), ec.value(), "delete"};
      }
    }
    fs::rename(target, backup, ec);
    if (ec) {
      IoError error{target.string(), ec.value(), "rename"};
      fs::remove(scratch, ec);
      return error;
    }
  }
  fs::rename(scratch, target, ec);
  if (ec) return IoError{target.string(), ec.value(), "rename"};
  return std::nullopt;
}

}  // namespace tessil
