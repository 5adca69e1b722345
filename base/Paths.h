#pragma once
// Where the program's files live.
//
// The system names its files the way it always has: relative to the program
// folder ("Gcode.cfg", "TOOL\\Sada1.set", "HelpFile\\HelpView.txt"), at a drive
// root ("c:\\Tessil.log", "r:\\Test.log") or in the working directory
// ("List.log", "Control.nc"). This module is the one place that turns such a
// name into a path on this machine; nothing else builds a path by hand.
//
// - ExeDir is the folder of the program file unless TESSIL_HOME names another.
// - Drive-root names live in ExeDir (only the file name is kept).
// - Names relative to ExeDir are looked up component by component without
//   regard to case, so "FONT", "Font" and "font" all find the fonts folder.

#include <filesystem>
#include <string>
#include <string_view>

namespace tessil {

class Paths {
 public:
  explicit Paths(std::filesystem::path exeDir);

  // ExeDir from TESSIL_HOME, else the folder of the running program.
  static Paths FromEnvironment();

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

// True for names like "c:\Tessil.log" (a letter, a colon, a backslash).
bool IsDriveRootName(std::string_view name);

// Finds `relative` below `base`, matching each component without regard to
// ASCII case when the exact spelling does not exist. Components that match
// nothing are kept as given, so the result names where a new file would go.
std::filesystem::path ResolveNoCase(const std::filesystem::path& base, std::string_view relative);

// Extension of a file name in lower case, with its dot (".cfg"); empty when none.
std::string LowerExtension(std::string_view name);

}  // namespace tessil
