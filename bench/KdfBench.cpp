// Reading and writing a KDF drawing of a million vertices against the floor
// of any line-oriented reader: reading the same file and splitting it into
// its lines (ReadTextFile, the program's own way to read a text file's
// lines), nothing more. Each figure is the best of several runs, all in this
// run, so the machine's speed cancels out:
//   read   ReadKdf of the file / the floor, at most 2
//   write  WriteKdf of the drawing / the floor, at most 2
// Times are processor time of this process. Prints one line per figure;
// the exit code does not depend on the times.
//   kdf_bench [VERTICES] [FOLDER]

#include <unistd.h>

#include <time.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <numbers>
#include <string>

#include "base/TextFile.h"
#include "drawing/GlobalSetup.h"
#include "drawing/KdfNumber.h"
#include "drawing/UniKDF.h"
#include "drawing/UniPline.h"

namespace tessil {
namespace {

// Seconds of processor time this process spent (in the program and in the
// system for it): other programs running on the machine change neither
// figure of a ratio.
double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The fastest of `runs` calls of `timed`, each after `prepare`.
double Best(int runs, const std::function<void()>& prepare, const std::function<void()>& timed) {
  double best = 1e300;
  for (int i = 0; i < runs; ++i) {
    prepare();
    const double start = CpuSeconds();
    timed();
    best = std::min(best, CpuSeconds() - start);
  }
  return best;
}

// Polylines of 1000 vertices with coordinates of a real part (0.001 mm
// steps over a few hundred millimetres), every fifth segment an arc; with
// `shaped` false the same number of vertices without the arithmetic.
void Drawing(int vertices, EntityList& list, bool shaped = true) {
  constexpr int kPerPline = 1000;
  for (int done = 0, n = 0; done < vertices; ++n) {
    const int count = std::min(kPerPline, vertices - done);
    std::vector<PlineVertex> v;
    v.reserve(static_cast<size_t>(count));
    for (int i = 1; i <= count; ++i) {
      if (!shaped) {
        v.push_back({0, Real(i), Real(n)});
        continue;
      }
      const Real t = i * 0.01L;
      v.push_back({i % 5 == 0 ? 0.125L : 0, std::round((100 + 80 * std::cos(t + n)) * 1000) / 1000,
                   std::round((100 + 60 * std::sin(t * 1.3L + n)) * 1000) / 1000});
    }
    TEnPline::Create({100, 100}, std::move(v), static_cast<uint8_t>(n % 64 + 1), list);
    done += count;
  }
}

// The values of "x=" and "y=" in a line, converted and dropped.
size_t Numbers(std::string_view line) {
  size_t converted = 0;
  for (const char* key : {"x=", "y="}) {
    const size_t at = line.find(key);
    if (at == std::string_view::npos) continue;
    std::string_view text = line.substr(at + 2);
    text = text.substr(0, text.find(' '));
    Real value = 0;
    converted += ParsePlainDecimal(text, value) ? 1 : 0;
  }
  return converted;
}

// The floor: the file read in large blocks and cut into lines, each line
// copied out as a reader hands it on.
size_t SplitLines(const std::filesystem::path& path, bool numbers = false) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return 0;
  std::vector<char> buffer(1 << 16);
  std::string line;
  std::string partial;
  size_t lines = 0;
  size_t bytes = 0;
  size_t n;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), f)) > 0) {
    const char* p = buffer.data();
    const char* end = p + n;
    while (p < end) {
      const char* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
      if (nl == nullptr) {
        partial.append(p, end);
        break;
      }
      partial.append(p, nl);
      line.swap(partial);
      partial.clear();
      if (!line.empty() && line.back() == '\r') line.pop_back();
      bytes += line.size();
      if (numbers) bytes += Numbers(line);
      ++lines;
      p = nl + 1;
    }
  }
  std::fclose(f);
  return lines + bytes;
}

int Run(int vertices, const std::filesystem::path& folder) {
  const std::filesystem::path file = folder / ("kdf_bench_" + std::to_string(getpid()) + ".kdf");
  LayerTable layers;
  SetupValues setup;
  SetSetupDefaults(setup, layers, "");
  Vec4 glob, loc;
  std::vector<std::string> kept;
  ToolTable tools;
  CommonParams common;
  InitTool(tools, common);
  KdfSideData side{glob, loc, kept, tools, common};
  EntityList drawing;
  Drawing(vertices, drawing);

  constexpr int kRuns = 3;
  const double write = Best(
      kRuns, [] {}, [&] { WriteKdf(file, drawing, layers, side, {}); });
  size_t sink = 0;
  const double floor = Best(
      kRuns, [] {}, [&] { sink += SplitLines(file); });
  std::vector<std::string> lines;
  const double keptLines = Best(
      kRuns, [&] { std::vector<std::string>().swap(lines); },
      [&] { sink += ReadTextFile(file, lines) ? lines.size() : 0; });
  std::vector<std::string>().swap(lines);
  const double convert = Best(
      kRuns, [] {}, [&] { sink += SplitLines(file, true); });
  // What holding the drawing costs whatever reads it: the records of as
  // many vertices, made from values at hand.
  EntityList made;
  const double records = Best(
      kRuns, [&] { DeleteAll(made); }, [&] { Drawing(vertices, made, false); });
  DeleteAll(made);
  EntityList read;
  const double readTime = Best(
      kRuns, [&] { DeleteAll(read); }, [&] { ReadKdf(file, read, layers, side); });
  const auto size = std::filesystem::file_size(file);
  std::filesystem::remove(file);

  const int readVertices = [&] {
    int n = 0;
    for (const Entity& e : read)
      n += static_cast<int>(static_cast<const PlineEntity&>(e).Vertices.size());
    return n;
  }();
  std::printf("kdf file   %d vertices, %.1f MB (%d read back)\n", vertices, size / 1e6,
              readVertices);
  std::printf("floor      %.1f ms  read and split into lines\n", floor * 1e3);
  std::printf("  for comparison, in the same run:\n");
  std::printf("  the floor converting the numbers of every line  %.1f ms (%.2f x floor)\n",
              convert * 1e3, convert / floor);
  std::printf("  ReadTextFile keeping every line                 %.1f ms (%.2f x floor)\n",
              keptLines * 1e3, keptLines / floor);
  std::printf("  the records of as many vertices from values     %.1f ms (%.2f x floor)\n",
              records * 1e3, records / floor);
  std::printf("read       %.1f ms  %.2f x floor (at most 2)%s\n", readTime * 1e3, readTime / floor,
              readTime / floor <= 2 ? "" : "  ABOVE");
  std::printf("write      %.1f ms  %.2f x floor (at most 2)%s\n", write * 1e3, write / floor,
              write / floor <= 2 ? "" : "  ABOVE");
  return sink == 0 ? 1 : 0;
}

}  // namespace
}  // namespace tessil

int main(int argc, char** argv) {
  const int vertices = argc > 1 ? std::atoi(argv[1]) : 1'000'000;
  const std::filesystem::path folder =
      argc > 2 ? std::filesystem::path(argv[2]) : std::filesystem::temp_directory_path();
  return tessil::Run(vertices, folder);
}
