#include "nc/ProgramWalker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nc/NcFormat.h"

namespace tessil {
namespace {

std::string Num(Real x) {
  return FormatNcNumber(x);
}
std::string Point(const Vec4& p) {
  return Num(p.X) + "," + Num(p.Y) + "," + Num(p.Z) + "," + Num(p.A);
}

// Writes every operation as a line: the transcript of the walk.
class Transcript final : public ProgramSink {
 public:
  bool BeginLine(const WalkLine& line) override {
    if (line.Index == stopBefore) return false;
    ops.push_back("line " + std::to_string(line.Index));
    return true;
  }
  void Plane(const WalkLine&, int plane) override {
    ops.push_back("plane " + std::to_string(plane));
  }
  void FeedRate(const WalkLine&, Real feed) override { ops.push_back("F " + Num(feed)); }
  void SpindleSpeed(const WalkLine&, Real rpm) override { ops.push_back("S " + Num(rpm)); }
  void Rapid(const WalkLine&, const Vec4& from, const Vec4& to) override {
    ops.push_back("rapid " + Point(from) + " > " + Point(to));
  }
  void Feed(const WalkLine&, const Vec4& from, const Vec4& to) override {
    ops.push_back("feed " + Point(from) + " > " + Point(to));
  }
  void Arc(const WalkLine&, const ArcMove& arc) override {
    ops.push_back(std::string(arc.Clockwise ? "cw " : "ccw ") + Point(arc.From) + " > " +
                  Point(arc.To) + " c " + Point(arc.Centre) + " p" + std::to_string(arc.Plane));
  }
  void ToolChange(const WalkLine&, int tool) override {
    ops.push_back("T " + std::to_string(tool));
  }
  void Codes(const WalkLine& line) override {
    ops.push_back("codes " + std::string(line.Line.Code));
  }
  void Dwell(const WalkLine&, Real seconds) override { ops.push_back("dwell " + Num(seconds)); }
  bool KeepGoing() override { return ops.size() < limit; }

  std::vector<std::string> ops;
  size_t stopBefore = SIZE_MAX;
  size_t limit = SIZE_MAX;
};

NcProgram ProgramOf(std::initializer_list<const char*> lines) {
  NcProgram program;
  for (const char* line : lines) program.Append(line);
  return program;
}

// The rules every reader of a program shares, as one transcript.
TEST(ProgramWalkerTest, OperationsComeInTheMachinesOrder) {
  NcProgram program = ProgramOf({
      "N1 T2 ;engraver",                // a tool line
      "N2 G0 X1.0 Y2.0 Z3.0",           // a rapid keeps A where it was
      "N3 G1 Z-1.0 F5.0 S12000.0 M3",   // F, S, the motion, then the codes
      "N4 G18 G1 X9.0",                 // a plane line does nothing else
      "N5 G2 X10.0 Z0.0 I9.5 K-1.0",    // in XZ: the centre from I and K
      "N6 G4 X1.5",                     // a dwell's X is its time, no motion
      "N7 G0 G1 X0.0",                  // two motions: the rapid
      "N8 X5.0",                        // axis words without a motion move nothing
      "N9 T100",                        // no such tool
      "N10 M8 LASER_ON T1.5 ;coolant",  // a tool of 1.5 is tool 2
  });
  Transcript t;
  EXPECT_TRUE(WalkProgram(program, t, {0, 0, 0, 7}));
  EXPECT_EQ(t.ops, (std::vector<std::string>{
                       "line 0",
                       "T 2",
                       "line 1",
                       "rapid 0.0,0.0,0.0,7.0 > 1.0,2.0,3.0,7.0",
                       "line 2",
                       "F 5.0",
                       "S 12000.0",
                       "feed 1.0,2.0,3.0,7.0 > 1.0,2.0,-1.0,7.0",
                       "codes N3 G1 Z-1.0 F5.0 S12000.0 M3",
                       "line 3",
                       "plane 2",
                       "line 4",
                       "cw 1.0,2.0,-1.0,7.0 > 10.0,2.0,0.0,7.0 c 9.5,2.0,-1.0,7.0 p2",
                       "line 5",
                       "dwell 1.5",
                       "line 6",
                       "rapid 10.0,2.0,0.0,7.0 > 0.0,2.0,0.0,7.0",
                       "line 7",
                       "line 8",
                       "line 9",
                       "T 2",
                       "codes N10 M8 LASER_ON T1.5 ",
                   }));
}

TEST(ProgramWalkerTest, SinkStopsTheWalkBeforeALineOrAfterAnOperation) {
  NcProgram program = ProgramOf({"N1 G1 X1.0", "N2 G1 X2.0 M3", "N3 G1 X3.0"});
  Transcript before;
  before.stopBefore = 1;
  EXPECT_FALSE(WalkProgram(program, before));
  EXPECT_EQ(before.ops,
            (std::vector<std::string>{"line 0", "feed 0.0,0.0,0.0,0.0 > 1.0,0.0,0.0,0.0"}));

  Transcript after;
  after.limit = 3;  // stops after the motion of the second line: its codes never come
  ProgramWalker walker(program);
  while (walker.Step(after)) {
  }
  EXPECT_FALSE(walker.AtEnd());
  EXPECT_EQ(after.ops.back(), "feed 1.0,0.0,0.0,0.0 > 2.0,0.0,0.0,0.0");
  EXPECT_EQ(walker.Point(), (Vec4{2, 0, 0, 0}));
}

// The look-ahead sees the next motion as the walk will take it: across a
// plane line, from where the current motion ends, and reads it only once.
TEST(ProgramWalkerTest, NextMotionLooksPastPlaneLinesFromTheCurrentEnd) {
  NcProgram program =
      ProgramOf({"N1 G1 X10.0", "N2 M3", "N3 G19", "N4 G3 Y0.0 Z10.0 J0.0 K5.0", "N5 G0 Z20.0"});
  struct Ahead final : ProgramSink {
    ProgramWalker* walker = nullptr;
    std::vector<WalkMotion> seen;  // the next motion at each motion
    std::vector<size_t> lines;     // and the line it stands on
    void Look() {
      const WalkMotion* next = walker->NextMotion();
      seen.push_back(next != nullptr ? *next : WalkMotion{});
      lines.push_back(next != nullptr ? next->Line->Index : SIZE_MAX);
    }
    void Feed(const WalkLine&, const Vec4&, const Vec4&) override { Look(); }
    void Arc(const WalkLine&, const ArcMove&) override { Look(); }
    void Rapid(const WalkLine&, const Vec4&, const Vec4&) override { Look(); }
  } sink;
  ProgramWalker walker(program);
  sink.walker = &walker;
  while (walker.Step(sink)) {
  }
  ASSERT_EQ(sink.seen.size(), 3u);
  // After N1: the arc of N4 in YZ, from X10 where N1 ends.
  const WalkMotion& arc = sink.seen[0];
  EXPECT_EQ(sink.lines[0], 3u);
  EXPECT_EQ(arc.Type, WalkMotion::Arc);
  EXPECT_EQ(arc.ArcGeometry.Plane, 3);
  EXPECT_EQ(arc.From, (Vec4{10, 0, 0, 0}));
  EXPECT_EQ(arc.ArcGeometry.Centre, (Vec4{10, 0, 5, 0}));
  EXPECT_FALSE(arc.ArcGeometry.Clockwise);
  // After the arc: the rapid, from the arc's end; after the rapid: nothing.
  EXPECT_EQ(sink.seen[1].Type, WalkMotion::Rapid);
  EXPECT_EQ(sink.seen[1].From, (Vec4{10, 0, 10, 0}));
  EXPECT_EQ(sink.seen[1].To, (Vec4{10, 0, 20, 0}));
  EXPECT_EQ(sink.lines[1], 4u);
  EXPECT_EQ(sink.lines[2], SIZE_MAX);
  EXPECT_EQ(walker.Plane(), 3);
}

}  // namespace
}  // namespace tessil
