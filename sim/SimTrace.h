#pragma once
// What the simulated line received and did, line by line: "rx" for a line
// received, "do" for what a unit did, "tx" for an answer sent, "fault" for an
// injected fault, "--" for a line refused. Kept in memory (the oldest lines go
// first when full) and optionally copied to a file as it happens.

#include <cstdio>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace tessil::sim {

class SimTrace {
 public:
  explicit SimTrace(size_t capacity) : capacity_(capacity) {}
  ~SimTrace();

  void Add(std::string line);
  std::vector<std::string> Lines() const { return {lines_.begin(), lines_.end()}; }
  // Lines that begin with `prefix`.
  size_t Count(std::string_view prefix) const;
  void Clear() { lines_.clear(); }
  // Copies every later line to `path` (appended); false when it cannot be opened.
  bool CopyTo(const std::string& path);

 private:
  size_t capacity_;
  std::deque<std::string> lines_;
  std::FILE* copy_ = nullptr;
};

}  // namespace tessil::sim
