#include "sim/SimTrace.h"

namespace tessil::sim {

SimTrace::~SimTrace() {
  if (copy_ != nullptr) std::fclose(copy_);
}

void SimTrace::Add(std::string line) {
  if (copy_ != nullptr) {
    std::fwrite(line.data(), 1, line.size(), copy_);
    std::fputc('\n', copy_);
    // Line by line, so that the file can be followed while the line runs.
    std::fflush(copy_);
  }
  if (capacity_ == 0) return;
  if (lines_.size() >= capacity_) lines_.pop_front();
  lines_.push_back(std::move(line));
}

size_t SimTrace::Count(std::string_view prefix) const {
  size_t count = 0;
  for (const std::string& line : lines_) {
    if (line.starts_with(prefix)) ++count;
  }
  return count;
}

bool SimTrace::CopyTo(const std::string& path) {
  if (copy_ != nullptr) std::fclose(copy_);
  copy_ = std::fopen(path.c_str(), "a");
  return copy_ != nullptr;
}

}  // namespace tessil::sim
