#pragma once
// Where the program's files live.
//
// The system names its files the way it always has: relative to the program
// folder ("Gcode.cfg", "TOOL\\Sada1.set", "HelpFile\\HelpView.txt"), at a drive
// root ("c:\\Tessil.log", "r:\\Test.log") or in the working directory
// ("List.log", "Control.nc"). This module is the one place that turns such a
// name into a path on this machine; nothing else builds a path by hand.
//
// - ExeDir is TESSIL_HOME when set. An installed program (its file in
//   <prefix>/bin beside <prefix>/share/tessil) takes the user's own folder,
//   $XDG_DATA_HOME/tessil or ~/.local/share/tessil, made and seeded from
//   share/tessil on its first start: the installation folder is read-only
//   and shared. Any other program (the build tree, a copied folder) keeps
//   its files beside itself, in the folder of the program file.
// - Drive-root names live in ExeDir (only the file name is kept).
// - Names relative to ExeDir are looked up component by component without
//   regard to case, so "FONT", "Font" and "font" all find the fonts folder.

#include <filesystem>
#include <string>
#include <string_view>

namespace tessil {

// What decides ExeDir, read from the process by Paths::FromEnvironment().
struct PathsEnvironment {
  std::string tessilHome;               // TESSIL_HOME; empty when unset
  std::string xdgDataHome;              // XDG_DATA_HOME; taken only when absolute
  std::string home;                     // HOME, else the password database's
  std::filesystem::path programFolder;  // the folder of the running program file
};

class Paths {
 public:
  explicit Paths(std::filesystem::path exeDir);

  // ExeDir by the rule above, for this process. A user folder that cannot be
  // made is reported on standard error and still named, so that the errors
  // of the files the program writes there say where.
  static Paths FromEnvironment();
  // The same rule for a stated environment; `problem` (optional) receives
  // why the user folder could not be made, and stays empty otherwise.
  static Paths FromEnvironment(const PathsEnvironment& env, std::string* problem = nullptr);

  const std::filesystem::path& ExeDir() const { return exeDir_; }
  // ExeDir as the operator sees it, ending in a separator.
  std::string ExeDirText() const;

  // A file of the program: `ExeDir + "\" + name`, or a drive-root name.
  // Backslashes in the name separate folders. An absolute path ("/x/Abs.cfg")
  // is taken as it is.
  std::filesystem::path InExeDir(std::string_view name) const;
  // A system file name as the system writes it: "c:\Error.log" or a plain name
  // (relative to ExeDir).
  std::filesystem::path SystemFile(std::string_view name) const { return InExeDir(name); }
  // A file in the current working directory ("List.log", "Control.nc").
  static std::filesystem::path InWorkingDir(std::string_view name);

 private:
  std::filesystem::path exeDir_;
};

// <prefix>/share/tessil when `programFolder` is <prefix>/bin and that folder
// exists: the program runs installed. Empty otherwise.
std::filesystem::path InstalledDataDir(const std::filesystem::path& programFolder);

// The user's own program folder of an installed Tessil: <XDG data>/tessil.
// Empty when neither an absolute XDG_DATA_HOME nor a home folder is known.
std::filesystem::path UserProgramFolder(const PathsEnvironment& env);

// Makes `folder` as a copy of `seed` unless it exists already. The copy is
// made beside it under a scratch name and renamed into place, so a start
// that fails half way (a full disk) never leaves a half-seeded folder that
// later starts would take as complete. False with `problem` set on failure.
bool SeedProgramFolder(const std::filesystem::path& folder, const std::filesystem::path& seed,
                       std::string& problem);

// True for names like "c:\Tessil.log" (a letter, a colon, a backslash).
bool IsDriveRootName(std::string_view name);

// Finds `relative` below `base`, matching each component without regard to
// ASCII case when the exact spelling does not exist. Components that match
// nothing are kept as given, so the result names where a new file would go.
std::filesystem::path ResolveNoCase(const std::filesystem::path& base, std::string_view relative);

// Extension of a file name in lower case, with its dot (".cfg"); empty when none.
std::string LowerExtension(std::string_view name);

}  // namespace tessil
