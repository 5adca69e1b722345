// Drawings machined on linksim running as a program: `tessil-cli run` of a
// drawing, and `tessil-cli generate` followed by `tessil-cli run` of the NC
// program it wrote. Every move linksim executed is read back from its trace
// and must keep out of the clamps grown by the tool distance, below the
// traverse height over the clamps.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "drawing/Geometry.h"
#include "drawing/GlobalSetup.h"
#include "drawing/UniKDF.h"
#include "drawing/UniPline.h"
#include "nc/ClampSet.h"
#include "nc/Toolpath.h"
#include "tests/cli/CliRun.h"
#include "tests/support/LinksimProcess.h"
#include "tests/support/TempDir.h"

namespace tessil {
namespace {

namespace fs = std::filesystem;
using testing::CliRun;
using testing::DemoCfg;
using testing::LinksimProcess;
using testing::SourcePath;
using testing::TempDir;

// The demo machine: 200 steps per mm in X and Y, 400 in Z (counted
// downwards from the top).
constexpr Real kStepsXY = 200;
constexpr Real kStepsZ = 400;

struct Drawing {
  EntityList list;
  LayerTable layers;
  ToolTable tools;
  CommonParams common;
  Vec4 glob, loc;
  std::vector<std::string> setup;

  explicit Drawing(const fs::path& file) {
    SetLayerDefaults(layers);
    KdfSideData side{glob, loc, setup, tools, common};
    EXPECT_TRUE(ReadKdf(file, list, layers, side).loaded);
  }
  // The largest tool distance of the tools that cut it: the strictest clamps.
  Real LargestToolDist() const {
    Real largest = 0;
    for (const Entity& e : list) {
      Real d = 0;
      if (e.Layer <= kToolCount && ToolDist(tools[e.Layer - 1], d)) largest = std::max(largest, d);
    }
    return largest;
  }
};

// A position of linksim's trace ("x,y,z,a" in steps) in work coordinates.
Vec4 Work(const std::string& steps, const Vec4& glob, const Vec4& loc) {
  long long s[4] = {};
  std::sscanf(steps.c_str(), "%lld,%lld,%lld,%lld", &s[0], &s[1], &s[2], &s[3]);
  const Vec4 machine{s[0] / kStepsXY, s[1] / kStepsXY, -s[2] / kStepsZ, 0};
  return {machine.X - glob.X + loc.X, machine.Y - glob.Y + loc.Y, machine.Z - glob.Z + loc.Z, 0};
}

struct TraceCheck {
  std::string entered;  // the first move that went into a clamp
  int moves = 0;
  int cutting = 0;      // samples below the material surface
  int overClamps = 0;   // samples over a clamp at or above the traverse height over the clamps
};

// Every executed move ("do 0 moved D -> AT"), from AT - D to AT, sampled
// every 0.05 mm. The machine's chords of an arc and its steps may stand off
// the programmed path by a few hundredths: a sample counts as inside a clamp
// only more than 0.02 mm deep.
TraceCheck CheckTrace(const std::string& trace, const ClampSet& clamps, Real clampHeight,
                      const Vec4& glob, const Vec4& loc) {
  TraceCheck check;
  std::istringstream in(trace);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.starts_with("do 0 moved ")) continue;
    ++check.moves;
    const size_t arrow = line.find(" -> ");
    const std::string delta = line.substr(11, arrow - 11);
    const std::string at = line.substr(arrow + 4);
    long long d[4] = {}, a[4] = {};
    std::sscanf(delta.c_str(), "%lld,%lld,%lld,%lld", &d[0], &d[1], &d[2], &d[3]);
    std::sscanf(at.c_str(), "%lld,%lld,%lld,%lld", &a[0], &a[1], &a[2], &a[3]);
    const Vec4 to = Work(at, glob, loc);
    const Vec4 from = Work(std::to_string(a[0] - d[0]) + "," + std::to_string(a[1] - d[1]) + "," +
                               std::to_string(a[2] - d[2]) + ",0",
                           glob, loc);
    const Real length = Distance3D(from, to);
    const int steps = std::max(1, static_cast<int>(length / 0.05L));
    for (int i = 0; i <= steps; ++i) {
      const Real t = static_cast<Real>(i) / steps;
      const Vec4 p{from.X + (to.X - from.X) * t, from.Y + (to.Y - from.Y) * t,
                   from.Z + (to.Z - from.Z) * t, 0};
      if (p.Z < 0) ++check.cutting;
      for (const auto& outline : clamps.Outlines()) {
        if (!TEnPline::Inside(*outline, p)) continue;
        if (p.Z >= clampHeight - 1e-6L) {
          ++check.overClamps;
        } else if (TEnPline::Distance(*outline, p) > 0.02L && check.entered.empty()) {
          check.entered = line;
        }
      }
    }
  }
  return check;
}

TEST(CmdRunDrawingTest, DrawingsMachinedOnLinksimKeepOutOfTheClamps) {
  struct Case {
    const char* what;
    const char* drawing;  // source path
    bool generateFirst;   // generate, then run the NC program
    bool crossesClamps;   // a traverse goes over a clamp
  } cases[] = {
      {"the demo drawing", "data/demo/Priruba.kdf", false, false},
      {"the demo drawing, generated first", "data/demo/Priruba.kdf", true, false},
      {"a traverse over the clamp", "tests/data/toolpath/Small.kdf", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir home;
    const fs::path traceFile = home / "trace.txt";
    LinksimProcess sim({"--time-factor", "100", "--trace", traceFile.string()});
    ASSERT_TRUE(sim.Ready());
    for (const char* name : {"Gcode.cfg", "Host.cfg"}) {
      fs::copy_file(SourcePath(std::string("data/demo/") + name), home / name);
    }
    home.WriteBytes("Default.cfg", DemoCfg({{"LanPort", std::to_string(sim.TcpPort())}}));
    const fs::path drawingPath = SourcePath(c.drawing);
    const std::string name = drawingPath.filename().string();
    fs::copy_file(drawingPath, home / name);

    const Drawing drawing(drawingPath);
    Vec4 glob = drawing.glob, loc = drawing.loc;
    std::string runFile = name;
    if (c.generateFirst) {
      const CliRun generated = testing::RunCli(home, {"generate", name, "-o", "Out.nc"});
      ASSERT_EQ(generated.status, 0) << generated.err;
      EXPECT_NE(generated.err.find("Polyline pod upínkou !"), std::string::npos);
      runFile = "Out.nc";
      // An NC program carries no reference points: the machine's own hold.
      glob = {50, 50, -60, 0};
      loc = {0, 0, 0, 0};
    }
    const CliRun run = testing::RunCli(home, {"run", "--on-tool-change=continue", runFile});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(run.out.starts_with("completed")) << run.out;

    ClampSet clamps;
    ASSERT_TRUE(clamps.Build(drawing.list, kClampLayer, drawing.LargestToolDist()));
    std::ifstream in(traceFile);
    const std::string trace((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const TraceCheck check =
        CheckTrace(trace, clamps, drawing.common.PrejezdNadUpin, glob, loc);
    EXPECT_EQ(check.entered, "");
    EXPECT_GT(check.moves, 50);
    EXPECT_GT(check.cutting, 1000);
    if (c.crossesClamps) {
      EXPECT_GT(check.overClamps, 0);
    }
  }
}

}  // namespace
}  // namespace tessil
