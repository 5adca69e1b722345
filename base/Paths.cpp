/*
 * Resolves the program folder and the files in it. The overload without arguments gathers the
 * process environment into a PathsEnvironment and passes it to the overload that applies the rule,
 * which can therefore run on a stated environment. An installed program gets a user folder, seeded
 * once from the installation's data folder. InExeDir then maps drive-root, absolute and relative
 * names onto that folder; relative names go through ResolveNoCase, which matches each component
 * without regard to case.
 */
#include "base/Paths.h"

#include <pwd.h>
#include <stdlib.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <vector>

#include "base/Strings.h"

namespace tessil {

namespace fs = std::filesystem;

namespace {

fs::path ProgramFolder() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  // When /proc/self/exe cannot be read, the working directory is taken as the program folder, and
  // an empty path is used if that fails too.
  if (ec) return fs::current_path(ec);
  return exe.parent_path();
}

std::string EnvText(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

std::string HomeFolder() {
  std::string home = EnvText("HOME");
  if (!home.empty()) return home;
  // A service started without HOME still has a home in the password database.
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when the system sets no limit; 16384 bytes are used then.
  std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  // A failed lookup or a user without an entry gives an empty home, which UserProgramFolder takes
  // as unknown.
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr) {
    return found->pw_dir;
  }
  return {};
}

}  // namespace

Paths::Paths(fs::path exeDir) : exeDir_(std::move(exeDir)) {}

Paths Paths::FromEnvironment() {
  PathsEnvironment env;
  env.tessilHome = EnvText("TESSIL_HOME");
  env.programFolder = ProgramFolder();
  // The user folder matters only to an installed program; spare the others
  // the password database.
  if (env.tessilHome.empty() && !InstalledDataDir(env.programFolder).empty()) {
    env.xdgDataHome = EnvText("XDG_DATA_HOME");
    env.home = HomeFolder();
  }
  std::string problem;
  Paths paths = FromEnvironment(env, &problem);
  // Only this overload prints; the overload with a stated environment leaves reporting to its
  // caller.
  if (!problem.empty())
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, problem.c_str());
  return paths;
}

Paths Paths::FromEnvironment(const PathsEnvironment& env, std::string* problem) {
  if (!env.tessilHome.empty()) {
    std::error_code ec;
    fs::path p = fs::absolute(env.tessilHome, ec);
    // A relative TESSIL_HOME is fixed against the working directory at this moment. If that fails
    // it is kept as given. Nothing is made or checked here.
    return Paths(ec ? fs::path(env.tessilHome) : p.lexically_normal());
  }
  const fs::path seed = InstalledDataDir(env.programFolder);
  // A program that is not installed uses its own folder, and nothing is seeded.
  if (seed.empty()) return Paths(env.programFolder);

  std::string why;
  fs::path folder = UserProgramFolder(env);
  if (folder.empty()) {
    // Nowhere of the user's own: the working directory, never the shared
    // installation folder.
    why = "no home folder (HOME) for the program folder; using the working directory";
    std::error_code ec;
    folder = fs::current_path(ec);
  } else {
    SeedProgramFolder(folder, seed, why);
  }
  // Only this path writes `problem`, empty on success. The TESSIL_HOME return and the return for a
  // program that is not installed leave it untouched.
  if (problem != nullptr) *problem = why;
  return Paths(folder);
}

fs::path InstalledDataDir(const fs::path& programFolder) {
  fs::path folder = programFolder.lexically_normal();
  // "/usr/bin/" has an empty file name; parent_path turns it into "/usr/bin", whose file name is
  // "bin".
  if (!folder.has_filename()) folder = folder.parent_path();  // "/usr/bin/"
  if (folder.filename() != "bin") return {};
  // For example, /usr/local/bin gives /usr/local/share/tessil, taken only when that folder exists.
  fs::path data = folder.parent_path() / "share" / "tessil";
  std::error_code ec;
  return fs::is_directory(data, ec) ? data : fs::path();
}

fs::path UserProgramFolder(const PathsEnvironment& env) {
  // An XDG_DATA_HOME that is not absolute is invalid and ignored.
  if (!env.xdgDataHome.empty() && env.xdgDataHome.front() == '/') {
    return fs::path(env.xdgDataHome).lexically_normal() / "tessil";
  }
  if (env.home.empty()) return {};
  return fs::path(env.home).lexically_normal() / ".local" / "share" / "tessil";
}

bool SeedProgramFolder(const fs::path& folder, const fs::path& seed, std::string& problem) {
  std::error_code ec;
  // An existing folder is taken as seeded, whatever it holds.
  if (fs::is_directory(folder, ec)) return true;
  auto fail = [&](const fs::path& where, const std::error_code& error) {
    problem = "the program folder " + folder.string() + " could not be made: " + where.string() +
              ": " + error.message();
    return false;
  };
  // A file already under that name is not replaced.
  if (fs::exists(folder, ec)) return fail(folder, std::make_error_code(std::errc::not_a_directory));
  const fs::path parent = folder.parent_path();
  fs::create_directories(parent, ec);
  if (ec) return fail(parent, ec);

  // mkdtemp makes the folder private (0700), as the user's data folders are.
  std::string scratch = (parent / ("." + folder.filename().string() + ".new-XXXXXX")).string();
  // mkdtemp fills in the six X characters in place, so `scratch` then names the folder it made.
  // The leading dot hides the folder.
  if (mkdtemp(scratch.data()) == nullptr) {
    return fail(parent, std::error_code(errno, std::generic_category()));
  }
  // Copying into the existing scratch folder copies the contents of `seed`, not the folder `seed`
  // itself.
  fs::copy(seed, scratch, fs::copy_options::recursive, ec);
  // rename cannot replace a folder that another start has already filled; that failure leads to
  // the check below.
  if (!ec) fs::rename(scratch, folder, ec);
  if (ec) {
    // The first error is kept because remove_all and is_directory reuse `ec`.
    const std::error_code copyError = ec;
    fs::remove_all(scratch, ec);
    // Another program of the suite starting at the same moment seeded it first.
    if (fs::is_directory(folder, ec)) return true;
    return fail(seed, copyError);
  }
  return true;
}

std::string Paths::ExeDirText() const {
  std::string text = exeDir_.string();
  // "/opt/t" becomes "/opt/t/", and an empty ExeDir becomes "/".
  if (text.empty() || text.back() != '/') text += '/';
  return text;
}

bool IsDriveRootName(std::string_view name) {
  return name.size() >= 3 && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':' &&
         (name[2] == '\\' || name[2] == '/');
}

fs::path Paths::InExeDir(std::string_view name) const {
  if (IsDriveRootName(name)) {
    // Files the system keeps at a drive root live in the program folder.
    std::string_view rest = name.substr(3);
    // Only the last component is kept: "c:\\logs\\Tessil.log" becomes ExeDir/Tessil.log.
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
  // If the working directory cannot be read, the name stays relative to ".".
  return (ec ? fs::path(".") : cwd) / std::string(name);
}

fs::path ResolveNoCase(const fs::path& base, std::string_view relative) {
  fs::path result = base;
  bool searching = true;  // stops once a component is missing: nothing below it exists
  size_t start = 0;
  // Using <= lets a name that ends in a separator pass through once more with an empty part; start
  // then passes the end.
  while (start <= relative.size()) {
    size_t end = relative.find_first_of("\\/", start);
    if (end == std::string_view::npos) end = relative.size();
    std::string part(relative.substr(start, end - start));
    start = end + 1;
    // Empty parts from doubled or trailing separators are skipped, and so is "."; ".." is looked
    // up like any other name.
    if (part.empty() || part == ".") continue;
    std::error_code ec;
    // The exact spelling is tried first, and the folder is listed only when that spelling is
    // missing.
    if (searching && !fs::exists(result / part, ec)) {
      std::string found;
      // The first matching entry in listing order wins. A folder that cannot be listed gives no
      // match.
      for (fs::directory_iterator it(result, ec), last; !ec && it != last; it.increment(ec)) {
        std::string entry = it->path().filename().string();
        if (EqualsNoCase(entry, part)) {
          found = entry;
          break;
        }
      }
      if (found.empty()) {
        // For example, with no fonts folder, "FONT\\x.fnt" keeps "FONT" and "x.fnt" as given, and
        // nothing below is listed.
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
  // A dot before the last separator belongs to a folder: "dir.d/file" has no extension, while
  // "file." gives ".".
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
  return LowerAscii(name.substr(dot));
}

}  // namespace tessil
