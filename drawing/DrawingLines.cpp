#include "drawing/DrawingLines.h"

namespace tessil {

bool DrawingLineReader::Open(const std::filesystem::path& path) {
  holding_ = false;
  held_.clear();
  heldPos_ = 0;
  lineNumber_ = 0;
  return file_.Open(path);
}

bool DrawingLineReader::ReadLine(std::string& line) {
  if (!holding_) {
    if (!file_.ReadLine(line)) return false;
    ++lineNumber_;
    const size_t cr = line.find('\r');
    if (cr == std::string::npos) return true;
    // Lines ended by CR alone: the rest waits for the next calls.
    held_.swap(line);
    heldPos_ = 0;
    holding_ = true;
  } else {
    ++lineNumber_;
  }
  const size_t cr = held_.find('\r', heldPos_);
  if (cr == std::string::npos) {
    line.assign(held_, heldPos_, std::string::npos);
    holding_ = false;
  } else {
    line.assign(held_, heldPos_, cr - heldPos_);
    heldPos_ = cr + 1;
  }
  return true;
}

}  // namespace tessil
