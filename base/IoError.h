#pragma once
// A failed file operation, as the file layer reports it to the GUI.

#include <filesystem>
#include <optional>
#include <string>

namespace tessil {

struct IoError {
  std::string path;
  int code = 0;        // errno of the failing call
  std::string action;  // "open", "write", "rename", ...; "read" for a file that cannot be read

  // The text of the error box: "Chyba zápisu souboru <path> (<action>): <reason>",
  // or for a file that cannot be read "Chyba čtení souboru <path>: <reason>".
  std::string Text() const;
};

// Why `path` cannot be read as a file (action "read"): ENOENT when it does
// not exist, EISDIR for a folder, else the error of opening it. Nothing when
// it opens.
std::optional<IoError> CheckReadable(const std::filesystem::path& path);

}  // namespace tessil
