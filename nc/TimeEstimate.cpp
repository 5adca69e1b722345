#include "nc/TimeEstimate.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "drawing/Entity.h"
#include "drawing/Geometry.h"
#include "drawing/Segment.h"
#include "nc/NcArc.h"
#include "nc/NcLine.h"

namespace tessil {

namespace {

constexpr Real kEps = 1e-6L;

Real XyDistance(const Vec4& a, const Vec4& b) {
  return std::hypot(b.X - a.X, b.Y - a.Y);
}

// A feed that moves: the one given, else the fallback, else the slowest.
Real Effective(Real feed, Real fallback, Real lowest) {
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

NcTimeEstimator::NcTimeEstimator(const EstimateSettings& settings)
    : settings_(settings), at_(settings.Start) {}

Real NcTimeEstimator::FeedNow() const {
  return Effective(feed_, settings_.DefaultFeed, settings_.LowestFeed);
}

void NcTimeEstimator::Tool(int n) {
  if (n >= 1 && n <= kToolCount) layer_ = n;
}

void NcTimeEstimator::Rapid(const Vec4& to) {
  EstimateRow& row = Row();
  row.RapidS += Distance3D(at_, to) /
                Effective(settings_.Rychloposuv, settings_.EngineRapid, settings_.LowestFeed);
  // The engine: Z alone, X and Y together, each at its rapid speed.
  Real engine = settings_.EngineRapid;
  if (!(engine > kEps)) {
    engine = std::min({settings_.Vmax.X, settings_.Vmax.Y, settings_.Vmax.Z});
  }
  engine = Effective(engine, 0, settings_.LowestFeed);
  row.EngineRapidS += (std::fabs(to.Z - at_.Z) + XyDistance(at_, to)) / engine;
  at_ = to;
  rapidMode_ = true;
}

void NcTimeEstimator::Straight(const Vec4& to) {
  const Real length = Distance3D(at_, to);
  EstimateRow& row = Row();
  row.LengthMm += length;
  row.FeedS += length / FeedNow();
  at_ = to;
  rapidMode_ = false;
}

void NcTimeEstimator::Arc(const Vec4& to, const Vec4& centre, bool clockwise) {
  Real length;
  if (plane_ == 1) {
    // A sweep of zero is a full circle.
    const ArcSpan span = ArcSpanOf(at_, to, centre, 1, clockwise);
    length = std::fabs(span.Radius * span.Sweep);
    if (!std::isfinite(length)) length = Distance3D(at_, to);
  } else {
    length = Distance3D(at_, to);
  }
  EstimateRow& row = Row();
  row.LengthMm += length;
  row.FeedS += length / FeedNow();
  at_ = to;
  rapidMode_ = false;
}

void NcTimeEstimator::Dwell(Real seconds) {
  if (seconds > 0 && std::isfinite(seconds)) Row().DwellS += seconds;
}

void NcTimeEstimator::Move(const NcLine& line) {
  const Vec4 to = line.Moved(at_);
  if (line.HasG(0)) {
    Rapid(to);
  } else if (line.HasG(1)) {
    Straight(to);
  } else if (line.HasG(2) || line.HasG(3)) {
    Arc(to, ArcCentre(line, at_, plane_), line.HasG(2));
  } else if (rapidMode_) {
    Rapid(to);
  } else {
    Straight(to);
  }
}

void NcTimeEstimator::Line(std::string_view text) {
  const NcLine line = ParseNcLine(text);
  if (int plane = line.Plane()) {
    Plane(plane);
    return;
  }
  // A feed on a motion line holds for that move, as the engine takes it.
  if (line.HasF) Feed(line.F);
  const bool coordinates =
      line.Has[NcLine::X] || line.Has[NcLine::Y] || line.Has[NcLine::Z] || line.Has[NcLine::A];
  if (line.HasG(4)) {
    if (line.Has[NcLine::X]) Dwell(line.Value[NcLine::X]);
    return;
  }
  if (line.HasT && line.T >= 1 && line.T <= kToolCount && line.T == std::floor(line.T)) {
    Tool(static_cast<int>(line.T));
  }
  const bool arcWords = line.Has[NcLine::I] || line.Has[NcLine::J] || line.Has[NcLine::K];
  if (coordinates || ((line.HasG(2) || line.HasG(3)) && arcWords)) Move(line);
}

TimeEstimate EstimateProgram(const NcProgram& program, const EstimateSettings& settings) {
  NcTimeEstimator estimator(settings);
  for (std::string_view line : program) estimator.Line(line);
  return estimator.Result();
}

// --- from the drawing ---------------------------------------------------------------

namespace {

struct ToolWork {
  int entities = 0;
  Real cutting = 0;  // mm
  Real travel = 0;   // mm between one entity's end and the next one's start
};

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
      entityDwell += (2 * static_cast<Real>(tool.OfukCount) - 1) * tool.OfukTime;
    }
    Real previousDepth = tool.HloubkaRychloposuvem;
    Real speed = 0;
    for (const ToolPass& pass : tool.Pruchod) {
      if (!pass.InUse()) continue;
      const Real plunge = Effective(pass.Zapich, settings.DefaultFeed, settings.LowestFeed);
      const Real feed = Effective(pass.Posuv, settings.DefaultFeed, settings.LowestFeed);
      const Real n_ = static_cast<Real>(w.entities);
      row.PlungeS += n_ * std::max<Real>(0, pass.Hloubka - previousDepth) / plunge;
      row.LengthMm += w.cutting;
      row.FeedS += w.cutting / feed;
      const Real rapidWay =
          (2 * common.PrejezdNadMat + pass.Hloubka + previousDepth) * n_ + w.travel;
      row.RapidS += rapidWay / rapid;
      row.EngineRapidS += rapidWay / rapid;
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
