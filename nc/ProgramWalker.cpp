/*
 * Walks an NC program line by line, keeping the current point, plane, feed and tool. Each line
 * reaches a ProgramSink as calls in a fixed order: BeginLine, then plane, feed rate, spindle
 * speed, motion, tool change, codes and dwell, with KeepGoing asked after each. NextMotion looks
 * ahead to the next moving line without consuming it and caches that parse, which Step reuses.
 * StepText walks a given text without advancing the program. SinkFan repeats each call to up to
 * kMaxSinks sinks.
 */
#include "nc/ProgramWalker.h"

#include <cmath>

namespace tessil {

namespace {

constexpr int kToolMax = 64;

// The tool a T word changes to: 1..64 after rounding (halves to even), else 0.
int ToolOf(const NcLine& line) {
  // The negated range test also rejects NaN. 0.5 and 64.5 are out, 64.4 gives 64, and 1.5 and 2.5
  // both give 2 under the default rounding mode.
  if (!line.HasT || !(line.T >= 1 && line.T <= kToolMax)) return 0;
  return static_cast<int>(std::nearbyint(line.T));
}

}  // namespace

ArcMove ArcOf(const NcLine& line, const Vec4& from, int plane) {
  ArcMove arc;
  arc.From = from;
  arc.To = line.Moved(from);
  arc.Centre = ArcCentre(line, from, plane);
  arc.Plane = plane;
  arc.Clockwise = line.HasG(2);
  arc.Span = ArcSpanOf(arc.From, arc.To, arc.Centre, plane, arc.Clockwise);
  return arc;
}

ProgramWalker::ProgramWalker(const NcProgram& program, const Vec4& start, int plane)
    : it_(program.begin()), end_(program.end()), point_(start), plane_(plane) {}

std::optional<WalkMotion::Kind> ProgramWalker::MotionOf(const NcLine& line) {
  // Tested in this order, so a line with both G0 and G1 counts as a rapid.
  if (line.HasG(0)) return WalkMotion::Rapid;
  if (line.HasG(1)) return WalkMotion::Feed;
  if (line.HasG(2) || line.HasG(3)) return WalkMotion::Arc;
  return std::nullopt;
}

bool ProgramWalker::Step(ProgramSink& sink) {
  if (AtEnd()) return false;
  current_.Index = index_;
  current_.Text = *it_;
  // The look-ahead has read this line already when it was the motion it found.
  if (scanned_ && found_ && foundLine_.Index == index_) {
    current_.Line = foundLine_.Line;
  } else {
    current_.Line = ParseNcLine(current_.Text);
  }
  // The iterator moves before the walk, so a sink that stops still leaves the walker past this
  // line.
  ++it_;
  ++index_;
  // A look-ahead from an earlier line still holds when it found a line after
  // this one, or none: the lines between move nothing.
  if (scanned_ && found_ && foundLine_.Index < index_) scanned_ = false;
  return Walk(sink);
}

bool ProgramWalker::StepText(std::string_view text, ProgramSink& sink) {
  current_.Index = index_;
  current_.Text = text;
  current_.Line = ParseNcLine(text);
  scanned_ = false;
  return Walk(sink);
}

bool ProgramWalker::Walk(ProgramSink& sink) {
  const WalkLine& w = current_;
  const NcLine& line = w.Line;
  if (!sink.BeginLine(w)) return false;
  // A line that sets a plane reports only the plane; its feed, motion, tool and other words are
  // not reported.
  if (int plane = line.Plane()) {
    plane_ = plane;
    sink.Plane(w, plane);
    return sink.KeepGoing();
  }
  if (line.HasF) {
    feed_ = line.F;
    sink.FeedRate(w, line.F);
    if (!sink.KeepGoing()) return false;
  }
  if (line.HasS) {
    sink.SpindleSpeed(w, line.S);
    if (!sink.KeepGoing()) return false;
  }
  if (std::optional<WalkMotion::Kind> motion = MotionOf(line)) {
    const Vec4 from = point_;
    if (*motion == WalkMotion::Arc) {
      // The arc is taken in plane_ as it stands, so the last G17, G18 or G19 walked decides it.
      const ArcMove arc = ArcOf(line, from, plane_);
      point_ = arc.To;
      sink.Arc(w, arc);
    } else {
      point_ = line.Moved(from);
      if (*motion == WalkMotion::Rapid) {
        sink.Rapid(w, from, point_);
      } else {
        sink.Feed(w, from, point_);
      }
    }
    if (!sink.KeepGoing()) return false;
  }
  if (int tool = ToolOf(line)) {
    tool_ = tool;
    sink.ToolChange(w, tool);
    if (!sink.KeepGoing()) return false;
  }
  // Codes receives M words and any word the parser flagged, including a G code outside 0..127 or
  // with a fraction.
  if (line.AnyM() || line.HasOther) {
    sink.Codes(w);
    if (!sink.KeepGoing()) return false;
  }
  // A dwell is reported only for G4 with an X word, whose value is its time.
  if (line.HasG(4) && line.Has[NcLine::X]) {
    sink.Dwell(w, line.Value[NcLine::X]);
    if (!sink.KeepGoing()) return false;
  }
  return true;
}

const WalkMotion* ProgramWalker::NextMotion() {
  // The scan runs once and keeps its result until Step passes the found line or StepText clears
  // it.
  if (!scanned_) {
    scanned_ = true;
    found_ = false;
    foundPlane_ = plane_;
    size_t index = index_;
    for (NcProgram::Iterator it = it_; it != end_; ++it, ++index) {
      NcLine line = ParseNcLine(*it);
      if (int plane = line.Plane()) {
        // Plane lines before the motion are recorded, so the arc is built in the plane it will be
        // walked in.
        foundPlane_ = plane;
        continue;
      }
      if (MotionOf(line)) {
        found_ = true;
        foundLine_.Index = index;
        foundLine_.Text = *it;
        foundLine_.Line = line;
        break;
      }
    }
  }
  if (!found_) return nullptr;
  // From where the program stands now: the lines before it do not move.
  const NcLine& line = foundLine_.Line;
  WalkMotion& m = foundMotion_;
  m.Type = *MotionOf(line);
  m.Line = &foundLine_;
  // Recomputed on every call, even from a cached scan, from the current point_.
  m.From = point_;
  if (m.Type == WalkMotion::Arc) {
    m.ArcGeometry = ArcOf(line, point_, foundPlane_);
    m.To = m.ArcGeometry.To;
  } else {
    m.To = line.Moved(point_);
  }
  return &m;
}

bool WalkProgram(const NcProgram& program, ProgramSink& sink, const Vec4& start, int plane) {
  ProgramWalker walker(program, start, plane);
  // The loop ends at the end of the program or when a sink stops; the result is whether the walker
  // stands at the end.
  while (walker.Step(sink)) {
  }
  return walker.AtEnd();
}

// --- the fan ----------------------------------------------------------------------

SinkFan::SinkFan(std::initializer_list<ProgramSink*> sinks) {
  for (ProgramSink* sink : sinks) {
    // Null sinks are skipped, and sinks beyond kMaxSinks are dropped without notice.
    if (sink != nullptr && count_ < kMaxSinks) sinks_[count_++] = sink;
  }
}

bool SinkFan::BeginLine(const WalkLine& line) {
  for (size_t i = 0; i < count_; ++i) {
    // The first sink to refuse the line ends the call, so later sinks do not see its BeginLine.
    if (!sinks_[i]->BeginLine(line)) return false;
  }
  return true;
}

void SinkFan::Plane(const WalkLine& line, int plane) {
  // Notifications go to every sink; only BeginLine and KeepGoing stop at the first false.
  for (size_t i = 0; i < count_; ++i) sinks_[i]->Plane(line, plane);
}
void SinkFan::FeedRate(const WalkLine& line, Real feed) {
  for (size_t i = 0; i < count_; ++i) sinks_[i]->FeedRate(line, feed);
}
void SinkFan::SpindleSpeed(const WalkLine& line, Real rpm) {
  for (size_t i = 0; i < count_; ++i) sinks_[i]->SpindleSpeed(line, rpm);
}
void SinkFan::Rapid(const WalkLine& line, const Vec4& from, const Vec4& to) {
  for (size_t i = 0; i < count_; ++i) sinks_[i]->Rapid(line, from, to);
}
void SinkFan::Feed(const WalkLine& line, const Vec4& from, const Vec4& to) {
  for (size_t i = 0; i < count_; ++i) sinks_[i]->Feed(line, from, to);
}
void SinkFan::Arc(const WalkLine& line, const ArcMove& arc) {
  for (size_t i = 0; i < count_; ++i) sinks_[i]->Arc(line, arc);
}
void SinkFan::ToolChange(const WalkLine& line, int tool) {
  for (size_t i = 0; i < count_; ++i) sinks_[i]->ToolChange(line, tool);
}
void SinkFan::Codes(const WalkLine& line) {
  for (size_t i = 0; i < count_; ++i) sinks_[i]->Codes(line);
}
void SinkFan::Dwell(const WalkLine& line, Real seconds) {
  for (size_t i = 0; i < count_; ++i) sinks_[i]->Dwell(line, seconds);
}

bool SinkFan::KeepGoing() {
  for (size_t i = 0; i < count_; ++i) {
    if (!sinks_[i]->KeepGoing()) return false;
  }
  return true;
}

}  // namespace tessil
