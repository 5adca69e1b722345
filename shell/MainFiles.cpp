/*
 * Builds the open dialogs' filter strings and turns a chosen name and 1-based filter index into a
 * drawing name or an NC reader kind. ParseFilter splits a filter into description and pattern
 * pairs through Split.
 */
#include "shell/MainFiles.h"

#include <filesystem>

namespace tessil {

namespace {

// Every separator ends a part, so n separators give n+1 parts, empty ones kept: "a||b" gives "a",
// "" and "b", and an empty text gives one empty part.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : text) {
    if (c == separator) {
      parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  parts.push_back(part);
  return parts;
}

}  // namespace

std::string Open3DFilter(const std::string& mask) {
  return "ISO G-kódy (" + mask + ")|" + mask + "|ISO G-kódy FC16 (" + mask + ")|" + mask +
         "|Isy CAM      (*.NCP)|*.ncp";
}

std::vector<FilterEntry> ParseFilter(const std::string& filter) {
  const std::vector<std::string> parts = Split(filter, '|');
  std::vector<FilterEntry> entries;
  // Steps over description and pattern pairs; an odd last part, such as the empty one after a
  // final "|", has no partner and is dropped.
  for (size_t i = 0; i + 1 < parts.size(); i += 2) {
    FilterEntry entry;
    entry.Description = parts[i];
    for (const std::string& pattern : Split(parts[i + 1], ';')) {
      // Empty patterns, from ";;" or a final ";", are skipped.
      if (!pattern.empty()) entry.Patterns.push_back(pattern);
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

std::string Open2DName(const std::string& chosen, int filter) {
  if (chosen.empty() || std::filesystem::path(chosen).has_extension()) return chosen;
  return chosen + (filter == 3 ? ".plt" : ".kdf");
}

NcInputKind Open3DKind(int filter) {
  return filter == 2 ? NcInputKind::Fc16 : filter == 3 ? NcInputKind::Ncp : NcInputKind::Gcode;
}

std::string DialogFolder(const std::string& dataDir, const std::string& exeDir) {
  return dataDir.empty() ? exeDir : dataDir;
}

}  // namespace tessil
