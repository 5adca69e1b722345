// Generating the NC program of a drawing of a million vertices with ten
// clamps against the floor of writing the same number of NC lines: each line
// "N" + number + " G1" and the X and Y words of a vertex of the drawing in
// the NC number format, appended to a fresh NC program, as the translator
// writes its lines. Each figure is the best of several runs, all in this
// run, so the machine's speed cancels out:
//   generate   GenerateProgram / the floor, at most 3
//   no clamps  the same drawing without its clamps / the floor, for comparison
//   file       writing the generated program to a file (WriteNcProgram) / the
//              floor, for comparison
// Times are processor time of this process. Prints one line per figure; the
// exit code does not depend on the times.
//   toolpath_bench [VERTICES] [FOLDER]

#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "drawing/GlobalSetup.h"
#include "drawing/UniPline.h"
#include "nc/NcFiles.h"
#include "nc/NcFormat.h"
#include "nc/Toolpath.h"

namespace tessil {
namespace {

double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double Best(int runs, const std::function<void()>& timed) {
  double best = 1e300;
  for (int i = 0; i < runs; ++i) {
    const double start = CpuSeconds();
    timed();
    best = std::min(best, CpuSeconds() - start);
  }
  return best;
}

// Wavy polylines of 100 vertices over a 400 x 300 mm table, coordinates in
// 0.001 mm, every fifth segment an arc; ten 12 x 20 mm clamps among them
// (many polylines pass them, some run into them).
void Drawing(int vertices, EntityList& list, bool clamps) {
  constexpr int kPerPline = 100;
  for (int done = 0, n = 0; done < vertices; ++n) {
    const int count = std::min(kPerPline, vertices - done);
    const Real x0 = static_cast<Real>(n % 40) * 10;
    const Real y0 = static_cast<Real>((n / 40) % 30) * 10;
    std::vector<PlineVertex> v;
    v.reserve(static_cast<size_t>(count));
    for (int i = 1; i <= count; ++i) {
      const Real t = i * 0.05L;
      v.push_back({i % 5 == 0 ? 0.125L : 0,
                   std::round((x0 + 8 * t + 2 * std::cos(3 * t + n)) * 1000) / 1000,
                   std::round((y0 + 3 * std::sin(t * 1.3L + n)) * 1000) / 1000});
    }
    TEnPline::Create({x0, y0}, std::move(v), 1, list);
    done += count;
  }
  if (!clamps) return;
  for (int i = 0; i < 10; ++i) {
    const Real x = 20 + static_cast<Real>(i % 5) * 80, y = 40 + static_cast<Real>(i / 5) * 150;
    TEnPline::Create({x, y}, {{0, x + 12, y}, {0, x + 12, y + 20}, {0, x, y + 20}, {0, x, y}},
                     kClampLayer, list);
  }
}

}  // namespace
}  // namespace tessil

int main(int argc, char** argv) {
  using namespace tessil;
  const int vertices = argc > 1 ? std::atoi(argv[1]) : 1'000'000;
  const std::filesystem::path folder = argc > 2 ? argv[2] : std::filesystem::temp_directory_path();
  const std::filesystem::path out = folder / "toolpath_bench.nc";

  LayerTable layers;
  SetLayerDefaults(layers);
  ToolTable tools;
  CommonParams common;
  InitTool(tools, common);
  tools[0].SpodniPrumer = tools[0].HorniPrumer = 1;
  tools[0].UhelSpicky = 180;
  GcodeConfig gcode;
  ToolpathSettings settings;
  settings.MachineTopZ = 100;
  settings.SourceName = "Bench";

  // The floor's lines: the drawing's vertices in turn.
  std::vector<Vec2> points;
  {
    EntityList work;
    Drawing(vertices, work, false);
    for (const Entity& e : work) {
      for (const PlineVertex& v : static_cast<const PlineEntity&>(e).Vertices) {
        points.push_back({v.X, v.Y});
      }
    }
  }
  NcProgram lines;
  std::string line;
  auto writeFloor = [&](size_t count) {
    lines.Clear();
    for (size_t k = 1; k <= count; ++k) {
      const Vec2& p = points[k % points.size()];
      line.assign("N");
      line += std::to_string(k);
      line += " G1";
      AppendNcWord(line, 'X', p.X);
      AppendNcWord(line, 'Y', p.Y);
      lines.Append(line);
    }
  };

  // Each generation and its floor one after the other, so that both find
  // the memory of the process in the same state.
  double generate[2] = {1e300, 1e300};
  double floor[2] = {1e300, 1e300};
  ToolpathOutcome outcome;
  NcProgram program;
  for (int clamps = 0; clamps < 2; ++clamps) {
    EntityList work;
    Drawing(vertices, work, clamps == 1);
    for (int run = 0; run < 3; ++run) {
      generate[clamps] = std::min(
          generate[clamps], Best(1, [&] {
            outcome = GenerateProgram({work, layers, tools, common, gcode, settings, program});
          }));
      floor[clamps] = std::min(floor[clamps], Best(1, [&] { writeFloor(program.Size()); }));
    }
  }
  const double file = Best(3, [&] {
    if (WriteNcProgram(program, out)) std::fprintf(stderr, "cannot write %s\n", out.c_str());
  });
  std::filesystem::remove(out);

  std::printf("drawing    %d vertices, 10 clamps: %zu NC lines, %d polylines under clamps\n",
              vertices, program.Size(), outcome.PlinesUnderClamp);
  std::printf("floor      the same number of NC lines written %.3f s\n", floor[1]);
  std::printf("generate   %.3f s, ratio %.2f (at most 3)\n", generate[1], generate[1] / floor[1]);
  std::printf("no clamps  %.3f s, ratio %.2f\n", generate[0], generate[0] / floor[0]);
  std::printf("file       WriteNcProgram of the program %.3f s, ratio %.2f\n", file,
              file / floor[1]);
  return 0;
}
