/*
 * Splits the file's lines further at lone CRs. A line holding a CR is kept in held_ and handed out
 * piece by piece over the following calls, each piece counted as its own line.
 */
#include "drawing/DrawingLines.h"

namespace tessil {

bool DrawingLineReader::Open(const std::filesystem::path& path) {
  // Clears any pieces still held from an earlier file so they are not returned for the new one.
  holding_ = false;
  held_.clear();
  heldPos_ = 0;
  lineNumber_ = 0;
  return file_.Open(path);
}

bool DrawingLineReader::ReadLine(std::string& line) {
  std::string_view view;
  if (!ReadLine(view)) return false;
  line.assign(view);
  return true;
}

bool DrawingLineReader::ReadLine(std::string_view& line) {
  if (!holding_) {
    if (!file_.ReadLine(line)) return false;
    ++lineNumber_;
    if (line.find('\r') == std::string_view::npos) return true;
    // Lines ended by CR alone: the rest waits for the next calls.
    held_.assign(line);
    heldPos_ = 0;
    holding_ = true;
  } else {
    ++lineNumber_;
  }
  // Example: the file line "a\rb\rc" gives "a", then "b", then "c" over three calls. The last
  // piece ends the holding, and the file is read again on the next call.
  const size_t cr = held_.find('\r', heldPos_);
  if (cr == std::string::npos) {
    line = std::string_view(held_).substr(heldPos_);
    holding_ = false;
  } else {
    line = std::string_view(held_).substr(heldPos_, cr - heldPos_);
    heldPos_ = cr + 1;
  }
  return true;
}

}  // namespace tessil
