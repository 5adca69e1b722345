// Translator benchmark: G-code lines per second of the translator into the
// NC program and "Control.nc", against a floor measured in the same run: a
// bare loop that reads each line, takes its words apart into letters and
// numbers and writes them out again. Both run a few times on the same
// (cached) file, taking turns; the best run of each counts. Peak memory is
// the process's own (getrusage), taken after the runs.
//
//   bench_translate FILE [RUNS]
//   bench_translate FILE --once floor|translator
//
// Prints "name value" lines for bench/compare.sh: lines per second of wall
// time and of processor time. With --once only the one named runs, once, in
// a fresh process: timed from outside (/usr/bin/time -v, or two of them in
// turn) it shows what a user's run costs, the memory the process first
// touches included, which the reruns inside one process hide.

#include <sys/resource.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/Clock.h"
#include "base/Operator.h"
#include "base/Paths.h"
#include "base/TextFile.h"
#include "link/UniLog.h"
#include "nc/NcFiles.h"
#include "nc/UniGcode.h"

namespace {

namespace fs = std::filesystem;
using namespace tessil;

class SilentOperator final : public Operator {
 public:
  int Ask(const Prompt& prompt) override {
    std::fprintf(stderr, "prompt: %s\n", prompt.text.c_str());
    return 0;
  }
};

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Processor time of this process so far (user and system), seconds: on a
// shared machine it does not count the time the process waited for a core.
double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

// The floor: read, split into words, parse each number, format it back,
// write numbered lines. No state, no rules.
size_t BareLoop(const fs::path& in, const fs::path& out) {
  std::FILE* input = std::fopen(in.c_str(), "rb");
  std::FILE* output = std::fopen(out.c_str(), "wb");
  if (input == nullptr || output == nullptr) std::exit(1);
  std::vector<char> buffer(1 << 16);
  std::string pending;
  std::string text;
  text.reserve(1 << 17);
  size_t lines = 0;
  auto handle = [&](const char* p, const char* end) {
    ++lines;
    text += 'N';
    char digits[24];
    text.append(digits, std::to_chars(digits, digits + sizeof digits, lines).ptr);
    while (p < end) {
      char c = *p;
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      if (c < 'A' || c > 'Z') {
        ++p;
        continue;
      }
      double value;
      auto parsed = std::from_chars(p + 1, end, value);
      if (parsed.ec != std::errc()) {
        ++p;
        continue;
      }
      text += ' ';
      text += c;
      text.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
      p = parsed.ptr;
    }
    text += "\r\n";
    if (text.size() > (1 << 16)) {
      std::fwrite(text.data(), 1, text.size(), output);
      text.clear();
    }
  };
  size_t got;
  while ((got = std::fread(buffer.data(), 1, buffer.size(), input)) > 0) {
    const char* p = buffer.data();
    const char* end = p + got;
    while (p < end) {
      const char* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
      if (nl == nullptr) {
        pending.append(p, end);
        break;
      }
      if (!pending.empty()) {
        pending.append(p, nl);
        handle(pending.data(), pending.data() + pending.size());
        pending.clear();
      } else {
        handle(p, nl);
      }
      p = nl + 1;
    }
  }
  if (!pending.empty()) handle(pending.data(), pending.data() + pending.size());
  std::fwrite(text.data(), 1, text.size(), output);
  std::fclose(input);
  std::fclose(output);
  return lines;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_translate FILE [RUNS]\n");
    return 2;
  }
  fs::path file = fs::absolute(argv[1]);
  const std::string once = argc > 3 && std::string(argv[2]) == "--once" ? argv[3] : "";
  if (argc > 2 && std::string(argv[2]) == "--once" && once != "floor" && once != "translator") {
    std::fprintf(stderr, "usage: bench_translate FILE --once floor|translator\n");
    return 2;
  }
  int runs = once.empty() && argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  fs::path work = fs::temp_directory_path() / "tessil-bench";
  fs::create_directories(work);
  fs::current_path(work);
  WriteTextFile(work / "Gcode.cfg", {"NasobitelSouradnic='1'"});

  Paths paths(work);
  SystemClock clock;
  SilentOperator op;
  TLog log(paths, clock, &op);
  auto translate = [&](NcProgram& program) {
    GcodeConfig config;
    uint8_t plane = 1;
    bool noAFeed = true;
    std::vector<std::string> ignored;
    GcodeJob job{config, GcodeSettings{}, program, plane, noAFeed, ignored};
    TranslateOutcome outcome = TranslateGcodeFile(file, job, paths, op, log);
    if (WriteNcProgram(program, Paths::InWorkingDir(kControlNcName))) return false;
    if (outcome.status != TranslateStatus::Completed) {
      std::fprintf(stderr, "translation stopped\n");
      return false;
    }
    return true;
  };
  if (once == "floor") {
    std::printf("lines %zu\n", BareLoop(file, work / "floor.nc"));
    return 0;
  }
  if (once == "translator") {
    NcProgram program;
    if (!translate(program)) return 1;
    std::printf("nc_lines %zu\n", program.Size());
    return 0;
  }

  size_t lines = CountTextLines(file);
  double floorBest = 1e30, floorCpu = 1e30;
  double tessilBest = 1e30, tessilCpu = 1e30;
  size_t ncLines = 0;
  // Floor and translator take turns, so that both see the same load of
  // the machine; the best run of each counts.
  for (int i = 0; i < runs; ++i) {
    auto start = std::chrono::steady_clock::now();
    double cpu = CpuSeconds();
    BareLoop(file, work / "floor.nc");
    floorBest = std::min(floorBest, Seconds(start));
    floorCpu = std::min(floorCpu, CpuSeconds() - cpu);

    NcProgram program;
    start = std::chrono::steady_clock::now();
    cpu = CpuSeconds();
    if (!translate(program)) return 1;
    tessilBest = std::min(tessilBest, Seconds(start));
    tessilCpu = std::min(tessilCpu, CpuSeconds() - cpu);
    ncLines = program.Size();
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);

  double floorRate = static_cast<double>(lines) / floorBest;
  double tessilRate = static_cast<double>(lines) / tessilBest;
  std::printf("lines %zu\n", lines);
  std::printf("nc_lines %zu\n", ncLines);
  std::printf("floor_lines_per_s %.0f\n", floorRate);
  std::printf("tessil_lines_per_s %.0f\n", tessilRate);
  std::printf("floor_over_tessil %.2f\n", floorRate / tessilRate);
  std::printf("floor_cpu_lines_per_s %.0f\n", static_cast<double>(lines) / floorCpu);
  std::printf("tessil_cpu_lines_per_s %.0f\n", static_cast<double>(lines) / tessilCpu);
  std::printf("peak_rss_mb %.1f\n", static_cast<double>(usage.ru_maxrss) / 1024);
  return 0;
}
