// The G-code translator on arbitrary bytes: it must never crash, hang or
// grow without bound, and what it writes must be NC lines the machine can
// take: each within 255 characters, every number finite, every arc's end on
// its circle.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "base/Clock.h"
#include "base/Operator.h"
#include "base/Paths.h"
#include "base/Strings.h"
#include "link/UniLog.h"
#include "nc/NcArc.h"
#include "nc/NcLine.h"
#include "nc/UniGcode.h"

namespace {

namespace fs = std::filesystem;
using namespace tessil;

class QuietOperator final : public Operator {
 public:
  int Ask(const Prompt&) override { return 0; }
};

void Fail(const char* what, std::string_view line) {
  std::fprintf(stderr, "%s: %.*s\n", what, static_cast<int>(line.size()), line.data());
  std::abort();
}

// The program as the engine reads it, from `start`.
void CheckProgram(const NcProgram& program, const GcodeSettings& settings, uint8_t plane) {
  if (program.Size() > settings.MaxNcLines) Fail("too many NC lines", "");
  Vec4 at = settings.Start;
  int workPlane = plane;
  for (std::string_view text : program) {
    if (Utf8Length(text) > NcProgram::kLineMax) Fail("NC line too long", text);
    NcLine line = ParseNcLine(text);
    for (int a = 0; a < NcLine::kAxisCount; ++a) {
      if (line.Has[a] && !std::isfinite(line.Value[a])) Fail("number not finite", text);
    }
    if (int p = line.Plane()) workPlane = p;
    if (!line.Motion()) continue;
    Vec4 to = line.Moved(at);
    if (line.HasG(2) || line.HasG(3)) {
      const Vec4 centre = ArcCentre(line, at, workPlane);
      Real Vec4::*u = PlaneAxisU(workPlane);
      Real Vec4::*w = PlaneAxisW(workPlane);
      Real rs = std::hypot(at.*u - centre.*u, at.*w - centre.*w);
      Real re = std::hypot(to.*u - centre.*u, to.*w - centre.*w);
      // The NC text is rounded: a little more than the translator's check.
      if (!(std::fabs(rs - re) <= ArcRadiusTolerance(std::fmax(rs, re)) + 1e-6L))
        Fail("arc end off its circle", text);
    }
    at = to;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fs::path home = [] {
    fs::path dir = fs::temp_directory_path() / ("fuzz_gcode_" + std::to_string(getpid()));
    fs::create_directories(dir);
    if (FILE* f = std::fopen((dir / "Gcode.cfg").c_str(), "wb")) {
      std::fputs("NasobitelSouradnic='1'\r\nNasobitelProdlev='1'\r\n", f);
      std::fclose(f);
    }
    return dir;
  }();
  static const Paths paths(home);
  static SystemClock clock;
  static QuietOperator op;
  static TLog log(paths, clock, &op);
  static long runs = 0;
  if (++runs % 1000 == 0) fs::remove(paths.InExeDir(kEventLogName));
  if (size == 0) return 0;

  GcodeConfig config;
  GcodeSettings settings;
  settings.InputFiltr = 0.05L;
  // Small bounds, so that inputs reach them.
  settings.MaxNcLinesPerLine = 2000;
  settings.MaxNcLines = 50000;
  NcProgram program;
  // The first byte chooses the way in: the whole file with its line reader
  // (slower: a file per run), or its lines handed to the translator.
  const bool whole = (data[0] & 1) != 0;
  std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (whole) {
    const fs::path input = home / "in.nc";
    if (FILE* f = std::fopen(input.c_str(), "wb")) {
      std::fwrite(text.data(), 1, text.size(), f);
      std::fclose(f);
    }
    uint8_t plane = 1;
    bool noAFeed = true;
    std::vector<std::string> ignored;
    GcodeJob job{config, settings, program, plane, noAFeed, ignored};
    TranslateGcodeFile(input, job, paths, op, log);
  } else {
    GcodeTranslator translator(config, settings, 1, program, op, log);
    std::vector<std::string> ignored;
    bool stopped = false;
    while (!text.empty() && !stopped) {
      size_t end = text.find('\n');
      std::string_view line = text.substr(0, end);
      text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      stopped = !translator.TranslateLine(line, ignored);
    }
    if (!stopped) translator.Finish();
  }
  CheckProgram(program, settings, 1);
  return 0;
}
