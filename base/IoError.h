#pragma once
// A failed file operation, as the file layer reports it to the GUI.

#include <string>

namespace tessil {

struct IoError {
  std::string path;
  int code = 0;         // errno of the failing call
  std::string action;   // "open", "write", "rename", ...

  // The text of the error box: "Chyba zápisu souboru <path> (<action>): <reason>".
  std::string Text() const;
};

}  // namespace tessil
