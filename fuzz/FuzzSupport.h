#pragma once
// What the NC input fuzz targets share: a clock that stands still, an
// operator who answers every box with its first button, a log in a scratch
// folder, and the input cut into lines.

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/Clock.h"
#include "base/Operator.h"
#include "base/Paths.h"
#include "link/UniLog.h"

namespace tessil::fuzz {

class StillClock final : public Clock {
 public:
  int64_t NowMs() override { return 1000; }
  void SleepMs(int) override {}
  LocalTime Now() override { return {2026, 3, 5, 7, 4, 9}; }
};

class FirstButtonOperator final : public Operator {
 public:
  int Ask(const Prompt&) override { return 0; }
};

struct Scratch {
  Scratch() : dir(ScratchDir()), paths(dir), log(paths, clock, &op) {}
  static std::filesystem::path ScratchDir() {
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("tessil_fuzz_" + std::to_string(getpid()));
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    return dir;
  }
  std::filesystem::path dir;
  StillClock clock;
  FirstButtonOperator op;
  Paths paths;
  TLog log;
};

inline std::vector<std::string> InputLines(const uint8_t* data, size_t size) {
  std::vector<std::string> lines;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
    start = end + 1;
  }
  return lines;
}

}  // namespace tessil::fuzz
