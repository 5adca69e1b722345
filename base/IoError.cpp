/*
 * Builds the Czech error text of a failed file operation and tests, by opening it, whether a path
 * can be read as a file.
 */
#include "base/IoError.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tessil {

std::string IoError::Text() const {
  if (action == "read") return "Chyba čtení souboru " + path + ": " + std::strerror(code);
  return "Chyba zápisu souboru " + path + " (" + action + "): " + std::strerror(code);
}

std::optional<IoError> CheckReadable(const std::filesystem::path& path) {
  // O_NONBLOCK keeps the open of a FIFO from waiting for a writer. The descriptor serves only the
  // check below.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return IoError{path.string(), errno, "read"};
  struct stat st {};
  // A folder opens read-only without error, so only fstat tells it apart, reported as EISDIR.
  int code = ::fstat(fd, &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : 0;
  ::close(fd);
  if (code != 0) return IoError{path.string(), code, "read"};
  return std::nullopt;
}

}  // namespace tessil
