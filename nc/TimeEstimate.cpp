/*
 * Estimates machining time in seconds, one row per tool layer. NcTimeEstimator is a walker sink:
 * each rapid, feed, arc and dwell is added to the row of the current layer, which stays 0 until
 * the first valid tool change. EstimateProgram runs that walk from the settings' start.
 * EstimateDrawing reads no NC program: it first sums entity counts, cutting lengths and travel
 * gaps per layer, then turns them into time pass by pass from the tool records.
 */
#include "nc/TimeEstimate.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "drawing/Entity.h"
#include "drawing/Geometry.h"
#include "drawing/Segment.h"

namespace tessil {

namespace {

// Feeds, times and depths at or below this count as none.
constexpr Real kEps = 1e-6L;

Real XyDistance(const Vec4& a, const Vec4& b) {
  return std::hypot(b.X - a.X, b.Y - a.Y);
}

// A feed that moves: the one given, else the fallback, else the slowest.
Real Effective(Real feed, Real fallback, Real lowest) {
  // A NaN feed fails every test and falls through. With feed 0, fallback 0 and lowest 0 the result
  // is 1, so a division by it never divides by zero.
  if (feed > kEps) return feed;
  if (fallback > kEps) return fallback;
  return lowest > kEps ? lowest : 1;
}

}  // namespace

void EstimateRow::Add(const EstimateRow& other) {
  LengthMm += other.LengthMm;
  PlungeS += other.PlungeS;
  FeedS += other.FeedS;
  RapidS += other.RapidS;
  DwellS += other.DwellS;
  EngineRapidS += other.EngineRapidS;
}

EstimateRow TimeEstimate::Total() const {
  EstimateRow total;
  for (const EstimateRow& row : Rows) total.Add(row);
  return total;
}

// --- from the NC program ----------------------------------------------------------

NcTimeEstimator::NcTimeEstimator(const EstimateSettings& settings) : settings_(settings) {}

// Before the first F, feed_ is 0, so DefaultFeed is used, then LowestFeed.
Real NcTimeEstimator::FeedNow() const {
  return Effective(feed_, settings_.DefaultFeed, settings_.LowestFeed);
}

// Stored as written, even 0 or negative; FeedNow replaces such a value when a cut is timed.
void NcTimeEstimator::FeedRate(const WalkLine&, Real feed) {
  feed_ = feed;
}

void NcTimeEstimator::ToolChange(const WalkLine&, int tool) {
  // A tool outside 1..kToolCount leaves the current row unchanged.
  if (tool >= 1 && tool <= kToolCount) layer_ = tool;
}

void NcTimeEstimator::Rapid(const WalkLine&, const Vec4& from, const Vec4& to) {
  EstimateRow& row = Row();
  // Times one straight move. For example, 30 mm at Rychloposuv 5 takes 6 s.
  row.RapidS += Distance3D(from, to) /
                Effective(settings_.Rychloposuv, settings_.EngineRapid, settings_.LowestFeed);
  // The engine: Z alone, X and Y together, each at its rapid speed.
  Real engine = settings_.EngineRapid;
  // A NaN speed also lands here; with the default Vmax the result is 20.
  if (!(engine > kEps)) {
    engine = std::min({settings_.Vmax.X, settings_.Vmax.Y, settings_.Vmax.Z});
  }
  engine = Effective(engine, 0, settings_.LowestFeed);
  // For example, (0,0,5) to (30,40,-5) is 10 + 50 = 60 mm, which takes 3 s at 20 mm/s.
  row.EngineRapidS += (std::fabs(to.Z - from.Z) + XyDistance(from, to)) / engine;
}

void NcTimeEstimator::Cut(Real length) {
  EstimateRow& row = Row();
  row.LengthMm += length;
  // The length and the time go to the same row, at the feed in force now.
  row.FeedS += length / FeedNow();
}

void NcTimeEstimator::Feed(const WalkLine&, const Vec4& from, const Vec4& to) {
  Cut(Distance3D(from, to));
}

void NcTimeEstimator::Arc(const WalkLine&, const ArcMove& arc) {
  // Along the arc in its own plane (a sweep of zero is a full circle); an
  // arc the walker could not measure counts as its chord.
  Real length = std::fabs(arc.Span.Radius * arc.Span.Sweep);
  // Catches an infinite or NaN radius or sweep.
  if (!std::isfinite(length)) length = Distance3D(arc.From, arc.To);
  Cut(length);
}

void NcTimeEstimator::Dwell(const WalkLine&, Real seconds) {
  // Non-positive and non-finite dwells add nothing.
  if (seconds > 0 && std::isfinite(seconds)) Row().DwellS += seconds;
}

TimeEstimate EstimateProgram(const NcProgram& program, const EstimateSettings& settings) {
  NcTimeEstimator estimator(settings);
  // The walk begins in plane 1, and the rows hold every line walked.
  WalkProgram(program, estimator, settings.Start);
  return estimator.Result();
}

// --- from the drawing ---------------------------------------------------------------

namespace {

struct ToolWork {
  int entities = 0;
  Real cutting = 0;  // mm
  Real travel = 0;   // mm between one entity's end and the next one's start
};

// Sums the XY lengths only; Z is not counted. A vertex whose segment cannot be built adds nothing,
// but the next segment still starts from it.
Real PlineLength3D(const Pline3DEntity& pl) {
  Real length = 0;
  Vec2 from{pl.X, pl.Y};
  for (const Pline3DVertex& v : pl.Vertices) {
    Segment s;
    if (SegmentOfVertex(from, v.A, {v.X, v.Y}, s)) length += s.Length();
    from = {v.X, v.Y};
  }
  return length;
}

}  // namespace

TimeEstimate EstimateDrawing(const EntityList& work, const LayerTable& layers,
                             const ToolTable& tools, const CommonParams& common,
                             const EstimateSettings& settings) {
  // Indexed by layer; index 0 stays unused.
  std::array<ToolWork, kToolCount + 1> perTool{};
  std::array<bool, kToolCount + 1> started{};
  std::array<Vec2, kToolCount + 1> lastEnd{};
  for (const Entity& e : work) {
    if (e.Layer < 1 || e.Layer > kToolCount) continue;
    Vec2 start, end;
    Real length = 0;
    if (e.Type == EntityType::Point) {
      const auto& p = static_cast<const PointEntity&>(e);
      start = end = {p.X, p.Y};
    } else if (e.Type == EntityType::Pline) {
      const auto& pl = static_cast<const PlineEntity&>(e);
      start = pl.Start();
      end = pl.End();
      for (const Segment& s : PlineSegments(pl)) length += s.Length();
    } else if (e.Type == EntityType::Pline3D) {
      const auto& pl = static_cast<const Pline3DEntity&>(e);
      start = {pl.X, pl.Y};
      end = pl.Vertices.empty() ? start : Vec2{pl.Vertices.back().X, pl.Vertices.back().Y};
      length = PlineLength3D(pl);
    } else {
      continue;
    }
    ToolWork& w = perTool[e.Layer];
    ++w.entities;
    w.cutting += length;
    // Travel is measured from the previous entity's end on the same layer. For example, an end at
    // (10,0) and a next start at (10,20) add 20 mm.
    if (started[e.Layer]) w.travel += Dist(lastEnd[e.Layer], start);
    started[e.Layer] = true;
    lastEnd[e.Layer] = end;
  }

  TimeEstimate estimate;
  const Real rapid = Effective(common.Rychloposuv, settings.EngineRapid, settings.LowestFeed);
  for (int n = 1; n <= kToolCount; ++n) {
    const ToolWork& w = perTool[n];
    if (w.entities == 0 || !layers[n].Machine) continue;
    const ToolRecord& tool = tools[n - 1];
    EstimateRow& row = estimate.Rows[n];
    // The dwells at every entity of every pass.
    Real entityDwell = 0;
    if (tool.UseLaser && tool.LaserTime > kEps) entityDwell += tool.LaserTime;
    if (tool.Chlaz != kChlazNone && tool.ChlazTime > kEps) entityDwell += tool.ChlazTime;
    if (tool.UseOfuk && tool.OfukCount > 0) {
      // Gives OfukCount blasts plus the pauses between them, each lasting OfukTime. For example, 3
      // blasts of 0.5 s give 5 × 0.5 = 2.5 s.
      entityDwell += (2 * static_cast<Real>(tool.OfukCount) - 1) * tool.OfukTime;
    }
    // The first pass plunges from HloubkaRychloposuvem.
    Real previousDepth = tool.HloubkaRychloposuvem;
    Real speed = 0;
    for (const ToolPass& pass : tool.Pruchod) {
      if (!pass.InUse()) continue;
      const Real plunge = Effective(pass.Zapich, settings.DefaultFeed, settings.LowestFeed);
      const Real feed = Effective(pass.Posuv, settings.DefaultFeed, settings.LowestFeed);
      const Real n_ = static_cast<Real>(w.entities);
      // Only the depth gained is plunged, never a negative amount. For example, Hloubka 3 after 1
      // at plunge feed 2 takes 1 s per entity.
      row.PlungeS += n_ * std::max<Real>(0, pass.Hloubka - previousDepth) / plunge;
      row.LengthMm += w.cutting;
      row.FeedS += w.cutting / feed;
      const Real rapidWay =
          (2 * common.PrejezdNadMat + pass.Hloubka + previousDepth) * n_ + w.travel;
      row.RapidS += rapidWay / rapid;
      row.EngineRapidS += rapidWay / rapid;
      // speed starts at 0, so the first pass with a positive Otacky counts one spindle start.
      if (pass.Otacky != speed && pass.Otacky > kEps && tool.VretTime > kEps) {
        row.DwellS += tool.VretTime;
      }
      speed = pass.Otacky;
      row.DwellS += n_ * entityDwell;
      previousDepth = pass.Hloubka;
    }
  }
  return estimate;
}

}  // namespace tessil
