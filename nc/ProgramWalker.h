#pragma once
// ProgramWalker: the one reader of an NC program. It reads each line once,
// keeps where the program stands (work coordinates, mm, A degrees), the
// working plane, the feed and the tool, and hands every line to a sink as
// canonical operations: rapid, feed, arc (with its centre, plane and sweep),
// dwell, tool change, feed rate, spindle speed, the remaining codes, plane.
// The extent, the view builder and the engine are sinks; a view, the time
// estimate or a preview is one more.
//
// The rules every sink shares:
// - A line with G17, G18 or G19 sets the plane (1 XY, 2 XZ, 3 YZ) and does
//   nothing else.
// - A line moves when it holds G0, G1, G2 or G3; one motion per line, taken
//   in that order (a G0 beside a G1 is a rapid). The axis words it lacks keep
//   where the program stands. Axis words of other lines move nothing (the X
//   of "G4 X2" is the dwell's time).
// - Within a line the operations come in the order the machine takes them:
//   feed rate (F), spindle speed (S), the motion, the tool change (a T word
//   of 1..64, rounded to the nearest whole number), the codes (M codes and
//   words the walker does not know, which configured codes may be), and the
//   dwell (G4 with its time in X, seconds).
// - The program's numbers are taken as written: the walker never refuses a
//   line; a sink that cannot carry out an operation stops the walk.

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string_view>

#include "drawing/Vec4.h"
#include "nc/NcArc.h"
#include "nc/NcLine.h"
#include "nc/NcProgram.h"

namespace tessil {

// One line as the walker read it.
struct WalkLine {
  size_t Index = 0;       // 0-based, in the program
  std::string_view Text;  // the whole line, comment included
  NcLine Line;            // its words
};

// An arc line (G2, G3) in its plane, work coordinates.
struct ArcMove {
  Vec4 From;
  Vec4 To;
  Vec4 Centre;  // in the plane; across it the start's value
  int Plane = 1;
  bool Clockwise = false;  // G2
  ArcSpan Span;            // radius, start angle and sweep in the plane
};

// The motion of a line, as the walker will walk it.
struct WalkMotion {
  enum Kind { Rapid, Feed, Arc };
  Kind Type = Rapid;
  const WalkLine* Line = nullptr;
  Vec4 From;
  Vec4 To;
  ArcMove ArcGeometry;  // for Arc
};

// Receives the operations of the walk. Every method does nothing by default,
// so that a sink says only what it wants.
class ProgramSink {
 public:
  virtual ~ProgramSink() = default;
  // Before the operations of each line; false stops the walk there, the
  // line not walked.
  virtual bool BeginLine(const WalkLine& /*line*/) { return true; }
  virtual void Plane(const WalkLine& /*line*/, int /*plane*/) {}
  virtual void FeedRate(const WalkLine& /*line*/, Real /*feed*/) {}     // F as written
  virtual void SpindleSpeed(const WalkLine& /*line*/, Real /*rpm*/) {}  // S as written
  virtual void Rapid(const WalkLine& /*line*/, const Vec4& /*from*/, const Vec4& /*to*/) {}
  virtual void Feed(const WalkLine& /*line*/, const Vec4& /*from*/, const Vec4& /*to*/) {}
  virtual void Arc(const WalkLine& /*line*/, const ArcMove& /*arc*/) {}
  virtual void ToolChange(const WalkLine& /*line*/, int /*tool*/) {}  // 1..64
  // M codes and words the walker does not read (configured codes).
  virtual void Codes(const WalkLine& /*line*/) {}
  virtual void Dwell(const WalkLine& /*line*/, Real /*seconds*/) {}
  // Asked after every operation: false stops the walk (a cancel, a failure).
  virtual bool KeepGoing() { return true; }
};

// The arc of an arc line from `from` in `plane`.
ArcMove ArcOf(const NcLine& line, const Vec4& from, int plane);

class ProgramWalker {
 public:
  // Walks `program` (which must outlive the walker) from `start` in `plane`.
  explicit ProgramWalker(const NcProgram& program, const Vec4& start = {}, int plane = 1);

  bool AtEnd() const { return it_ == end_; }
  // Walks the next line. False when nothing was left or the sink stopped the walk.
  bool Step(ProgramSink& sink);
  // Walks a line that is not in the program from where the program stands.
  bool StepText(std::string_view text, ProgramSink& sink);

  // Where the program stands: the end of the last motion walked. During a
  // motion's operation it is already the motion's end.
  const Vec4& Point() const { return point_; }
  int Plane() const { return plane_; }
  Real FeedValue() const { return feed_; }  // the last F, 0 before any
  int Tool() const { return tool_; }        // the last tool changed to, 0 before any
  size_t LinesWalked() const { return index_; }

  // The first motion after the line walked last, from where that line
  // leaves the program, in the plane in force there; null when none follows.
  // Read once: the walk takes the line from here when it gets there.
  const WalkMotion* NextMotion();

 private:
  bool Walk(ProgramSink& sink);
  static std::optional<WalkMotion::Kind> MotionOf(const NcLine& line);

  NcProgram::Iterator it_;
  NcProgram::Iterator end_;
  size_t index_ = 0;
  Vec4 point_;
  int plane_ = 1;
  Real feed_ = 0;
  int tool_ = 0;
  WalkLine current_;

  // The look-ahead: the motion line found after the line walked last.
  bool scanned_ = false;  // for the line walked last
  bool found_ = false;
  int foundPlane_ = 1;  // in force at the found line
  WalkLine foundLine_;
  WalkMotion foundMotion_;
};

// Walks the whole program; true when it reached the end.
bool WalkProgram(const NcProgram& program, ProgramSink& sink, const Vec4& start = {},
                 int plane = 1);

// Hands every operation to each of several sinks, in turn, so that one walk
// serves them all. Stops when any stops.
class SinkFan final : public ProgramSink {
 public:
  SinkFan(std::initializer_list<ProgramSink*> sinks);
  bool BeginLine(const WalkLine& line) override;
  void Plane(const WalkLine& line, int plane) override;
  void FeedRate(const WalkLine& line, Real feed) override;
  void SpindleSpeed(const WalkLine& line, Real rpm) override;
  void Rapid(const WalkLine& line, const Vec4& from, const Vec4& to) override;
  void Feed(const WalkLine& line, const Vec4& from, const Vec4& to) override;
  void Arc(const WalkLine& line, const ArcMove& arc) override;
  void ToolChange(const WalkLine& line, int tool) override;
  void Codes(const WalkLine& line) override;
  void Dwell(const WalkLine& line, Real seconds) override;
  bool KeepGoing() override;

 private:
  static constexpr size_t kMaxSinks = 4;
  ProgramSink* sinks_[kMaxSinks] = {};
  size_t count_ = 0;
};

}  // namespace tessil
