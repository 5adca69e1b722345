#include "base/SaveWithBackup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace tessil {

namespace fs = std::filesystem;

namespace {

constexpr int kMaxLinkDepth = 40;  // as the kernel's own limit of nested links

// The file a chain of symbolic links ends at (the path itself when it is none).
fs::path FollowLinks(const fs::path& target) {
  fs::path p = target;
  for (int i = 0; i < kMaxLinkDepth; ++i) {
    std::error_code ec;
    if (!fs::is_symlink(p, ec)) break;
    fs::path to = fs::read_symlink(p, ec);
    if (ec) break;
    p = to.is_absolute() ? to : p.parent_path() / to;
  }
  return p;
}

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int Get() const { return fd_; }
  // The error of close, which may be the first report of a failed write.
  int Close() {
    int rc = ::close(fd_);
    fd_ = -1;
    return rc == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

// 0, or the errno of the failing call.
int SyncFile(const fs::path& path, const SaveFileOps& ops) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.Get() < 0) return errno;
  if (ops.fsync(fd.Get()) != 0) return errno;
  return fd.Close();
}

// The renames are made durable by the folder's own flush. A file system that
// cannot flush a folder still has the renames done, so this is best effort.
void SyncFolder(const fs::path& folder, const SaveFileOps& ops) {
  Fd fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.Get() >= 0) ops.fsync(fd.Get());
}

int ReadAll(const fs::path& path, std::string& bytes) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.Get() < 0) return errno;
  bytes.clear();
  char buffer[1 << 16];
  for (;;) {
    ssize_t n = ::read(fd.Get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return 0;
    bytes.append(buffer, static_cast<size_t>(n));
  }
}

// A new file with `bytes`, permissions `mode`, flushed to disk.
int WriteAll(const fs::path& path, const std::string& bytes, mode_t mode, const SaveFileOps& ops) {
  Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  if (fd.Get() < 0) return errno;
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd.Get(), bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    done += static_cast<size_t>(n);
  }
  if (::fchmod(fd.Get(), mode) != 0) return errno;
  if (ops.fsync(fd.Get()) != 0) return errno;
  return fd.Close();
}

SaveFileOps WithDefaults(const SaveFileOps& ops) {
  SaveFileOps calls = ops;
  if (!calls.link) calls.link = [](const char* from, const char* to) { return ::link(from, to); };
  if (!calls.rename) {
    calls.rename = [](const char* from, const char* to) { return ::rename(from, to); };
  }
  if (!calls.fsync) calls.fsync = [](int fd) { return ::fsync(fd); };
  return calls;
}

}  // namespace

fs::path BackupName(const fs::path& target) {
  fs::path backup = target;
  backup.replace_extension(".bak");
  return backup;
}

std::optional<IoError> SaveWithBackup(
    const fs::path& target, const std::function<std::optional<IoError>(const fs::path&)>& write,
    const BackupFilter& backup, const SaveFileOps& ops) {
  const SaveFileOps calls = WithDefaults(ops);
  const fs::path real = FollowLinks(target);
  fs::path scratch = real;
  scratch += ".new";
  std::error_code ec;
  auto failed = [&](const fs::path& path, int code, const char* action) {
    fs::remove(scratch, ec);
    return std::optional<IoError>(IoError{path.string(), code, action});
  };

  // The new file, whole and on disk, before any name changes.
  fs::remove(scratch, ec);
  if (std::optional<IoError> error = write(scratch)) {
    fs::remove(scratch, ec);
    return error;
  }
  if (int code = SyncFile(scratch, calls)) return failed(scratch, code, "sync");

  struct stat previous {};
  const bool hadTarget = ::stat(real.c_str(), &previous) == 0;
  if (hadTarget && S_ISDIR(previous.st_mode)) return failed(real, EISDIR, "rename");
  if (hadTarget) {
    // The new file is the old one's successor: same permissions and, where
    // this process may set it, the same owner.
    const mode_t mode = previous.st_mode & 07777;
    if (::chmod(scratch.c_str(), mode) != 0) return failed(scratch, errno, "chmod");
    if (::chown(scratch.c_str(), previous.st_uid, previous.st_gid) != 0) {
      // Only a privileged process may give a file away; the mode still holds.
    }

    // The previous file under a second name, which then replaces the old
    // backup in one step. A backup that must differ from the file (a
    // secret taken out), or a file system without hard links, gets a copy.
    const fs::path bak = BackupName(real);
    if (bak != real) {
      fs::path staged = bak;
      staged += ".new";
      fs::remove(staged, ec);
      std::optional<std::string> replaced;
      std::string bytes;
      int code = 0;
      if (backup) {
        code = ReadAll(real, bytes);
        if (code == 0) replaced = backup(bytes);
      }
      if (code == 0 && (replaced || calls.link(real.c_str(), staged.c_str()) != 0)) {
        if (!replaced && !backup) code = ReadAll(real, bytes);
        if (code == 0) code = WriteAll(staged, replaced ? *replaced : bytes, mode, calls);
      }
      if (code == 0 && calls.rename(staged.c_str(), bak.c_str()) != 0) code = errno;
      if (code != 0) {
        fs::remove(staged, ec);
        return failed(bak, code, "backup");
      }
      SyncFolder(real.parent_path(), calls);
    }
  }

  if (calls.rename(scratch.c_str(), real.c_str()) != 0) return failed(real, errno, "rename");
  SyncFolder(real.parent_path(), calls);
  return std::nullopt;
}

}  // namespace tessil
