#pragma once
// The open dialogs of the main window without the window: their captions
// and filters, and what the chosen name and filter mean (the extension a
// bare name gets, the NC reader a filter selects).

#include <string>
#include <vector>

#include "nc/NcInput.h"

namespace tessil {

inline constexpr const char* kOpen2DCaption = "Otevřít 2D soubor";
inline constexpr const char* kOpen2DFilter =
    "Všechny použitelné soubory|*.kdf;*.plt|Kovalt Data Formát (*.KDF)|*.kdf|"
    "HPGL                       (*.PLT)|*.plt|";
inline constexpr const char* kOpen3DCaption = "Otevřít 3D soubor";

// The NC filter over the file mask of Gcode.cfg (Extenze).
std::string Open3DFilter(const std::string& mask);

// "Description|pattern;pattern|...", one entry per pair; a trailing "|" adds
// nothing.
struct FilterEntry {
  std::string Description;
  std::vector<std::string> Patterns;  // "*.kdf"
};
std::vector<FilterEntry> ParseFilter(const std::string& filter);

// The drawing's name after the open dialog: a name without extension gets
// ".kdf" under the first two filters and ".plt" under the third (1-based).
std::string Open2DName(const std::string& chosen, int filter);

// The NC reader the open dialog's filter selects (1-based): the second is the
// FC16 dialect; the reader of an NCP file follows its extension.
NcInputKind Open3DKind(int filter);

// Where an open or save dialog starts: the data folder when set, else the
// program folder.
std::string DialogFolder(const std::string& dataDir, const std::string& exeDir);

}  // namespace tessil
