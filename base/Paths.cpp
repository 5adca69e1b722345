#include "base/Paths.h"

#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <system_error>

#include "base/Strings.h"

namespace tessil {

namespace fs = std::filesystem;

namespace {

fs::path ProgramFolder() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return fs::current_path(ec);
  return exe.parent_path();
}

}  // namespace

Paths::Paths(fs::path exeDir) : exeDir_(std::move(exeDir)) {}

Paths Paths::FromEnvironment() {
  const char* home = std::getenv("TESSIL_HOME");
  if (home != nullptr && *home != '\0') {
    std::error_code ec;
    fs::path p = fs::absolute(home, ec);
    return Paths(ec ? fs::path(home) : p.lexically_normal());
  }
  return Paths(ProgramFolder());
}

std::string Paths::ExeDirText() const {
  std::string text = exeDir_.string();
  if (text.empty() || text.back() != '/') text += '/';
  return text;
}

bool IsDriveRootName(std::string_view name) {
  return name.size() >= 3 && std::isalpha(static_cast<unsigned char>(name[0])) &&
         name[1] == ':' && (name[2] == '\\' || name[2] == '/');
}

fs::path Paths::InExeDir(std::string_view name) const {
  if (IsDriveRootName(name)) {
    // Files the system keeps at a drive root live in the program folder.
    std::string_view rest = name.substr(3);
    size_t cut = rest.find_last_of("\\/");
    if (cut != std::string_view::npos) rest = rest.substr(cut + 1);
    return exeDir_ / std::string(rest);
  }
  // An absolute path (a file named on the command line) stays where it is.
  if (!name.empty() && name.front() == '/') return fs::path(std::string(name));
  while (!name.empty() && name.front() == '\\') name.remove_prefix(1);
  return ResolveNoCase(exeDir_, name);
}

fs::path Paths::InWorkingDir(std::string_view name) {
  std::error_code ec;
  fs::path cwd = fs::current_path(ec);
  return (ec ? fs::path(".") : cwd) / std::string(name);
}

fs::path ResolveNoCase(const fs::path& base, std::string_view relative) {
  fs::path result = base;
  bool searching = true;  // stops once a component is missing: nothing below it exists
  size_t start = 0;
  while (start <= relative.size()) {
    size_t end = relative.find_first_of("\\/", start);
    if (end == std::string_view::npos) end = relative.size();
    std::string part(relative.substr(start, end - start));
    start = end + 1;
    if (part.empty() || part == ".") continue;
    std::error_code ec;
    if (searching && !fs::exists(result / part, ec)) {
      std::string found;
      for (fs::directory_iterator it(result, ec), last; !ec && it != last; it.increment(ec)) {
        std::string entry = it->path().filename().string();
        if (EqualsNoCase(entry, part)) {
          found = entry;
          break;
        }
      }
      if (found.empty()) {
        searching = false;
      } else {
        part = found;
      }
    }
    result /= part;
  }
  return result;
}

std::string LowerExtension(std::string_view name) {
  size_t slash = name.find_last_of("\\/");
  size_t dot = name.find_last_of('.');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
  return LowerAscii(name.substr(dot));
}

}  // namespace tessil
