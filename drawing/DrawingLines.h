#pragma once
// The lines of a drawing-side text file (drawings, tool sets, tool
// geometries) as their readers take them: Windows-1250 on disk, UTF-8 here,
// whole however long, and ended by CR LF as the program writes them, by LF
// alone as other programs do, or by CR alone.

#include <filesystem>
#include <string>
#include <string_view>

#include "base/TextFile.h"

namespace tessil {

class DrawingLineReader {
 public:
  // False when the file does not exist or cannot be opened.
  bool Open(const std::filesystem::path& path);
  // The next line without its line end; false at the end of the file.
  bool ReadLine(std::string& line);
  // The same as a view, valid until the next read: most lines are not copied.
  bool ReadLine(std::string_view& line);
  // 1-based number of the line last read.
  size_t LineNumber() const { return lineNumber_; }

 private:
  TextLineReader file_;
  std::string held_;  // a line of the file that still holds lone CRs
  size_t heldPos_ = 0;
  bool holding_ = false;
  size_t lineNumber_ = 0;
};

}  // namespace tessil
