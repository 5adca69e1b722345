// GenerateProgram. A run:
//  - the header: version, date, time, source, the tools used, "G90";
//  - tool by tool: the clamps grown by the tool's distance (a tool or clamp
//    that cannot be used ends the program here), the tool-change line, then
//    every entity of the tool's layer pass by pass (Obrob 1 and 2, the last
//    pass after "M0" with 2) or object by object (Obrob 0), and the spindle
//    off;
//  - an entity is entered over the clamps when the way there meets one, the
//    tool's first move comes down from the traverse height with the tool's
//    A angle, and every entry ends at the approach height above the last
//    pass bottom.

#include "nc/Toolpath.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <type_traits>

#include "drawing/Entity.h"
#include "drawing/Segment.h"
#include "nc/ClampSet.h"
#include "nc/NcFormat.h"

namespace tessil {

Notice BadToolNotice(int tool) {
  return {"Špatně definovaný nástroj T" + std::to_string(tool) + " nebo upínka",
          "Error:ToolOrClampDefBad"};
}

namespace {

constexpr Real kEps = 1e-6L;  // mm, s, 1/min: smaller values count as none
// The translator's bound on a program: more NC lines than any machine job
// needs, and far below what memory holds.
constexpr size_t kMaxNcLines = 20'000'000;

Vec2 Xy(const Vec4& p) {
  return {p.X, p.Y};
}

constexpr Real kFullTurn = 2 * 3.14159265358979323846264338327950288L;

// The way an NC line takes from `from` to the vertex (a, to): an arc about
// its centre, or straight (a flat arc, a full turn, ends that coincide), as
// the segment operations of the drawing take it. One tangent per arc: a
// drawing of a million vertices is written at the speed of its lines.
struct Way {
  bool Arc = false;
  Vec2 Centre;
  Real Radius = 0;
};

Way WayOf(Vec2 from, Real a, Vec2 to) {
  Way way;
  const Real dx = to.X - from.X, dy = to.Y - from.Y;
  const Real span = std::fabs(a);
  const Real chord2 = dx * dx + dy * dy;
  if (!(span > kStraightAngle) || !(span < kFullTurn - kStraightAngle) ||
      !(chord2 > kSegmentTolerance * kSegmentTolerance)) {
    return way;
  }
  // The centre lies off the chord's middle, to the left of a counter-
  // clockwise arc, by half the chord over tan(a / 2).
  const Real k = 0.5L / std::tan(a / 2);
  way.Arc = true;
  way.Centre = {(from.X + to.X) / 2 - dy * k, (from.Y + to.Y) / 2 + dx * k};
  way.Radius = std::sqrt(chord2 * (0.25L + k * k));
  return way;
}

// Whether a polyline's ways meet a grown clamp, or it starts under one.
// `alsoChords`: check the chord of every arc too (a 3D polyline writes an
// arc as a straight line where Z changes).
// A box that holds every way of a polyline: its vertices, and around each
// arc of up to a half turn half its chord (no arc of that kind bulges
// further), around a larger one its whole circle. No trigonometry for lines
// and ordinary arcs: most polylines of a large drawing are far from every
// clamp, and this box is all they cost.
template <class Vertices>
Box2 PathBox(Vec2 start, const Vertices& vertices) {
  Real minX = start.X, maxX = start.X, minY = start.Y, maxY = start.Y;
  Vec2 from = start;
  for (const auto& v : vertices) {
    Real grow = 0;
    if (v.A != 0) {
      const Real span = std::fabs(v.A);
      if (span <= 3.14159265358979323846264338327950288L) {
        grow = (std::fabs(v.X - from.X) + std::fabs(v.Y - from.Y)) / 2;
      } else {
        const Way way = WayOf(from, v.A, {v.X, v.Y});
        grow = way.Radius * 2;
      }
    }
    minX = std::min(minX, v.X - grow);
    maxX = std::max(maxX, v.X + grow);
    minY = std::min(minY, v.Y - grow);
    maxY = std::max(maxY, v.Y + grow);
    from = {v.X, v.Y};
  }
  Box2 box;
  box.MinX = minX;
  box.MaxX = maxX;
  box.MinY = minY;
  box.MaxY = maxY;
  return box;
}

template <class Vertices>
bool PathUnderClamp(const ClampSet& clamps, Vec2 start, const Vertices& vertices, bool alsoChords) {
  if (clamps.Empty()) return false;
  if (clamps.Covers(start)) return true;
  if (!clamps.Near(PathBox(start, vertices))) return false;
  Vec2 from = start;
  for (const auto& v : vertices) {
    const Vec2 to{v.X, v.Y};
    // A straight way lies in the box of its ends, an arc in that of its circle.
    Box2 chordBox;
    chordBox.Widen(from);
    chordBox.Widen(to);
    const Way way = WayOf(from, v.A, to);
    Box2 box = chordBox;
    if (way.Arc) {
      box.Widen(Vec2{way.Centre.X - way.Radius, way.Centre.Y - way.Radius});
      box.Widen(Vec2{way.Centre.X + way.Radius, way.Centre.Y + way.Radius});
    }
    Segment s;
    if (clamps.Near(box) && SegmentOfVertex(from, v.A, to, s)) {
      if (clamps.SegmentMeets(s)) return true;
      if (alsoChords && s.IsArc && clamps.Near(chordBox) &&
          clamps.SegmentMeets(LineSegment(from, to))) {
        return true;
      }
    }
    from = to;
  }
  return false;
}

class Generator {
 public:
  explicit Generator(const ToolpathJob& job)
      : job_(job), program_(job.Program), settings_(job.Settings), prev_(job.Settings.Start) {}

  ToolpathOutcome Run();

 private:
  // --- NC lines ----------------------------------------------------------------
  void Begin() {
    line_.clear();
    line_ += 'N';
    char digits[24];
    line_.append(digits, std::to_chars(digits, digits + sizeof digits, k_).ptr);
    line_ += ' ';
  }
  void Emit() {
    if (program_.Size() >= kMaxNcLines) {
      Stop({"Program má více než " + std::to_string(kMaxNcLines) + " NC řádků",
            "Error:Toolpath ProgramSize"});
      return;
    }
    program_.Append(line_);
    ++k_;
  }
  void Text(std::string_view text) {
    Begin();
    line_ += text;
    Emit();
  }
  void Word(char letter, Real value) { AppendNcWord(line_, letter, value); }
  void RapidZ(Real z) {
    Begin();
    line_ += "G0";
    Word('Z', z);
    Emit();
  }
  void FeedZ(Real z) {
    Begin();
    line_ += "G1";
    Word('Z', z);
    Emit();
  }
  void Xyz(const char* code, const Vec4& p, bool withZ, bool withA = false) {
    Begin();
    line_ += code;
    Word('X', p.X);
    Word('Y', p.Y);
    if (withZ) Word('Z', p.Z);
    if (withA) Word('A', p.A);
    Emit();
  }
  // G3 for a vertex angle >= 0, G2 for a negative one; the centre absolute.
  void Arc(Real angle, Vec2 to, Vec2 centre) {
    Begin();
    line_ += angle >= 0 ? "G3" : "G2";
    Word('X', to.X);
    Word('Y', to.Y);
    Word('I', centre.X);
    Word('J', centre.Y);
    Emit();
  }
  void Feed(Real f, const char* comment) {
    Begin();
    line_ += 'F';
    AppendNcNumber(line_, f);
    line_ += comment;
    Emit();
  }
  void Dwell(Real seconds) {
    Begin();
    line_ += "G4";
    Word('X', seconds);
    Emit();
  }
  void Stop(const Notice& notice) {
    if (stopped_) return;
    stopped_ = true;
    outcome_.Complete = false;
    outcome_.Notices.push_back(notice);
  }

  // --- devices -------------------------------------------------------------------
  void Spindle(Real speed);
  void Coolant(uint8_t kind);
  void LaserOn();
  void LaserOff();
  void AirBlast();

  // --- machining -------------------------------------------------------------------
  bool ToolUsable(const ToolRecord& tool, Real& distance) const;
  void Tool(int n);
  void Enter(Vec2 start);
  void Retract(Vec2 at);
  // One entity with one pass. `objectOrder`: Obrob 0, where a closed
  // polyline stays in its cut between passes; `firstPass`/`lastPass` of it.
  void Machine(const Entity& e, const ToolPass& pass, bool objectOrder, bool firstPass,
               bool lastPass);
  void Point(const PointEntity& p, const ToolPass& pass);
  template <class Pl>
  void Polyline(const Pl& pl, const ToolPass& pass, bool objectOrder, bool firstPass,
                bool lastPass);
  // Whether the entity may be machined by this tool; a skipped one is
  // counted and noticed once.
  bool Machinable(const Entity& e);

  const ToolpathJob& job_;
  NcProgram& program_;
  const ToolpathSettings& settings_;
  ToolpathOutcome outcome_;
  bool stopped_ = false;
  uint64_t k_ = 1;
  std::string line_;

  const ToolRecord* tool_ = nullptr;
  ClampSet clamps_;
  std::vector<const Entity*> entities_;  // of the current tool's layer, in list order
  std::vector<uint8_t> verdict_;         // per entity: 0 not yet judged, 1 clear, 2 under a clamp
  size_t current_ = 0;                   // index of the entity being machined

  Real spindle_ = 0;  // current spindle speed, 1/min; 0: off
  bool spindleOn_ = false;
  uint8_t coolant_ = kChlazNone;
  bool firstMove_ = true;
  Vec4 prev_;            // where the tool stands after the last line, work coordinates
  Real prevBottom_ = 0;  // Z of the last pass bottom
  Real passZ_ = 0;       // Z of the current pass
  bool pointNoticed_ = false;
  bool plineNoticed_ = false;
};

void Generator::Spindle(Real speed) {
  if (speed == spindle_) return;
  spindle_ = speed;
  if (speed > kEps) {
    Begin();
    line_ += 'S';
    AppendNcNumber(line_, speed);
    Emit();
    Text("M3");
    if (tool_->VretTime > kEps) Dwell(tool_->VretTime);
    spindleOn_ = true;
  } else {
    if (!settings_.AllOneTool) Text("M5");
    spindleOn_ = false;
  }
}

void Generator::Coolant(uint8_t kind) {
  if (kind == coolant_) return;
  coolant_ = kind;
  if (kind == kChlazNone) {
    Text("M9");
    return;
  }
  Text("M8");
  if (tool_->ChlazTime > kEps) Dwell(tool_->ChlazTime);
}

void Generator::LaserOn() {
  if (!tool_->UseLaser) return;
  Begin();
  line_ += job_.Gcode.LaserOn;
  line_ += " ;zapnout laser";
  Emit();
  if (tool_->LaserTime > kEps) Dwell(tool_->LaserTime);
}

void Generator::LaserOff() {
  if (!tool_->UseLaser) return;
  Begin();
  line_ += job_.Gcode.LaserOff;
  line_ += " ;vypnout laser";
  Emit();
}

void Generator::AirBlast() {
  if (!tool_->UseOfuk || tool_->OfukCount <= 0) return;
  for (int32_t i = 0; i < tool_->OfukCount && !stopped_; ++i) {
    if (i > 0) Dwell(tool_->OfukTime);  // the pause between two blasts
    Begin();
    line_ += job_.Gcode.OfukOn;
    line_ += " ;zapnout ofuk";
    Emit();
    Dwell(tool_->OfukTime);
    Begin();
    line_ += job_.Gcode.OfukOff;
    line_ += " ;vypnout ofuk";
    Emit();
  }
}

bool Generator::ToolUsable(const ToolRecord& tool, Real& distance) const {
  if (!ToolDist(tool, distance) || !std::isfinite(distance)) return false;
  // A pass that plunges or feeds at no speed never gets to its end.
  for (const ToolPass& pass : tool.Pruchod) {
    if (!pass.InUse()) continue;
    if (!(pass.Zapich > kEps) || !(pass.Posuv > kEps) || !std::isfinite(pass.Hloubka) ||
        !std::isfinite(pass.Otacky)) {
      return false;
    }
  }
  return true;
}

void Generator::Enter(Vec2 start) {
  const CommonParams& common = job_.Common;
  if (clamps_.WayMeets(Xy(prev_), start)) {
    RapidZ(common.PrejezdNadUpin);
    prev_.Z = common.PrejezdNadUpin;
  }
  if (firstMove_) {
    Real z = std::max(common.PrejezdNadMat, common.PrejezdNadUpin);
    z = std::min(z, settings_.MachineTopZ);
    prev_ = {start.X, start.Y, z, tool_->Angle};
    Xyz("G0", prev_, true, true);
    firstMove_ = false;
  }
  prev_ = {start.X, start.Y, prevBottom_ + settings_.VzdalenostPriblizeni, prev_.A};
  Xyz("G0", prev_, true);
}

void Generator::Retract(Vec2 at) {
  if (tool_->VyjezdZapichem) {
    FeedZ(job_.Common.PrejezdNadMat);
  } else {
    RapidZ(job_.Common.PrejezdNadMat);
  }
  prev_ = {at.X, at.Y, job_.Common.PrejezdNadMat, prev_.A};
  AirBlast();
}

bool Generator::Machinable(const Entity& e) {
  uint8_t& verdict = verdict_[current_];
  if (verdict == 0) {
    bool under = false;
    if (e.Type == EntityType::Point) {
      const auto& p = static_cast<const PointEntity&>(e);
      under = clamps_.Covers({p.X, p.Y});
    } else if (e.Type == EntityType::Pline) {
      const auto& pl = static_cast<const PlineEntity&>(e);
      under = PathUnderClamp(clamps_, pl.Start(), pl.Vertices, false);
    } else if (e.Type == EntityType::Pline3D) {
      const auto& pl = static_cast<const Pline3DEntity&>(e);
      under = PathUnderClamp(clamps_, {pl.X, pl.Y}, pl.Vertices, true);
    }
    verdict = under ? 2 : 1;
    if (under) {
      const bool point = e.Type == EntityType::Point;
      ++(point ? outcome_.PointsUnderClamp : outcome_.PlinesUnderClamp);
      bool& noticed = point ? pointNoticed_ : plineNoticed_;
      if (!noticed) {
        noticed = true;
        outcome_.Notices.push_back(point ? kPointUnderClamp : kPolyUnderClamp);
      }
    }
  }
  return verdict == 1;
}

void Generator::Machine(const Entity& e, const ToolPass& pass, bool objectOrder, bool firstPass,
                        bool lastPass) {
  if (!Machinable(e)) return;
  switch (e.Type) {
    case EntityType::Point:
      Point(static_cast<const PointEntity&>(e), pass);
      break;
    case EntityType::Pline:
      Polyline(static_cast<const PlineEntity&>(e), pass, objectOrder, firstPass, lastPass);
      break;
    case EntityType::Pline3D:
      Polyline(static_cast<const Pline3DEntity&>(e), pass, objectOrder, firstPass, lastPass);
      break;
    default:
      break;
  }
}

void Generator::Point(const PointEntity& p, const ToolPass& pass) {
  Enter({p.X, p.Y});
  Coolant(tool_->Chlaz);
  Feed(pass.Zapich, " ;zapich");
  FeedZ(passZ_);
  LaserOn();
  LaserOff();
  Coolant(kChlazNone);
  if (tool_->VyjezdZapichem) Feed(pass.Zapich, " ;zapich");
  Retract({p.X, p.Y});
}

// The Z a 3D polyline's vertex is cut at: the pass depth, or the surface for
// a vertex at Z 0.
inline Real VertexZ(const PlineVertex&, Real passZ) {
  return passZ;
}
inline Real VertexZ(const Pline3DVertex& v, Real passZ) {
  return std::fabs(v.Z) > kEps ? passZ : 0;
}

template <class Pl>
void Generator::Polyline(const Pl& pl, const ToolPass& pass, bool objectOrder, bool firstPass,
                         bool lastPass) {
  constexpr bool k3D = std::is_same_v<Pl, Pline3DEntity>;
  const Vec2 start{pl.X, pl.Y};
  const Vec2 end = pl.Vertices.empty() ? start : Vec2{pl.Vertices.back().X, pl.Vertices.back().Y};
  // Object by object, a closed polyline is cut pass after pass without
  // leaving it: back to the start above the last bottom, then down again.
  const bool closed = std::fabs(end.X - start.X) <= kEps && std::fabs(end.Y - start.Y) <= kEps;
  const bool stayInCut = objectOrder && closed;
  if (stayInCut && !firstPass) {
    prev_ = {start.X, start.Y, prevBottom_ + settings_.VzdalenostPriblizeni, prev_.A};
    Xyz("G0", prev_, true);
  } else {
    Enter(start);
  }
  Coolant(tool_->Chlaz);
  Feed(pass.Zapich, " ;zapich");
  FeedZ(passZ_);
  LaserOn();
  Feed(pass.Posuv, " ;posuv");
  Real z = passZ_;
  Vec2 from = start;
  for (const auto& v : pl.Vertices) {
    if (stopped_) return;
    const Vec2 to{v.X, v.Y};
    const Real vz = VertexZ(v, passZ_);
    if (!k3D || std::fabs(vz - z) <= kEps) {
      const Way way = WayOf(from, v.A, to);
      if (way.Arc) {
        Arc(v.A, to, way.Centre);
      } else {
        Xyz("G1", {to.X, to.Y, 0, 0}, false);
      }
    } else {
      Xyz("G1", {to.X, to.Y, vz, 0}, true);
    }
    z = vz;
    from = to;
  }
  if (stayInCut && !lastPass) {
    prev_ = {end.X, end.Y, z, prev_.A};
    return;
  }
  LaserOff();
  Coolant(kChlazNone);
  if (tool_->VyjezdZapichem) Feed(pass.Zapich, " ;zapich");
  Retract(end);
}

void Generator::Tool(int n) {
  tool_ = &job_.Tools[n - 1];
  const ToolRecord& tool = *tool_;
  Real distance = 0;
  if (!ToolUsable(tool, distance) || !clamps_.Build(job_.Work, kClampLayer, distance)) {
    outcome_.BadTool = n;
    Stop(BadToolNotice(n));
    return;
  }
  entities_.clear();
  for (const Entity& e : job_.Work) {
    if (e.Layer == n) entities_.push_back(&e);
  }
  verdict_.assign(entities_.size(), 0);

  Begin();
  line_ += 'T';
  char digits[8];
  line_.append(digits, std::to_chars(digits, digits + sizeof digits, n).ptr);
  line_ += ';';
  line_ += tool.JmNastroje;
  Emit();
  firstMove_ = true;

  const int last = UsedPasses(tool);
  if (tool.Obrob == kObrobObjectByObject) {
    for (current_ = 0; current_ < entities_.size() && !stopped_; ++current_) {
      bool first = true;
      for (int j = 1; j <= last && !stopped_; ++j) {
        const ToolPass& pass = tool.Pruchod[j - 1];
        if (!pass.InUse()) continue;
        if (!Machinable(*entities_[current_])) break;
        Spindle(pass.Otacky);
        prevBottom_ = first ? 0 - tool.HloubkaRychloposuvem : passZ_;
        passZ_ = 0 - pass.Hloubka;  // a depth of 0 is Z 0.0, not -0.0
        Machine(*entities_[current_], pass, true, first, j == last);
        first = false;
      }
    }
  } else {
    bool first = true;
    for (int j = 1; j <= last && !stopped_; ++j) {
      const ToolPass& pass = tool.Pruchod[j - 1];
      if (!pass.InUse()) continue;
      if (tool.Obrob == kObrobConfirmLast && j == last) Text("M0");
      Spindle(pass.Otacky);
      prevBottom_ = first ? 0 - tool.HloubkaRychloposuvem : passZ_;
      passZ_ = 0 - pass.Hloubka;  // a depth of 0 is Z 0.0, not -0.0
      for (current_ = 0; current_ < entities_.size() && !stopped_; ++current_) {
        Machine(*entities_[current_], pass, false, first, j == last);
      }
      first = false;
    }
  }
  if (!stopped_ && spindleOn_) Spindle(0);
}

ToolpathOutcome Generator::Run() {
  program_.Clear();
  // A tool is used when its layer is machined and holds an entity.
  std::array<bool, kToolCount + 1> holds{};
  for (const Entity& e : job_.Work) {
    if (e.Layer >= 1 && e.Layer <= kToolCount) holds[e.Layer] = true;
  }
  for (int n = 1; n <= kToolCount; ++n) {
    outcome_.Used[n] = holds[n] && job_.Layers[n].Machine;
  }

  Text(kToolpathVersionLine);
  Text(";Datum " + ShortDate(settings_.Now));
  Text(";Cas " + ShortTime(settings_.Now));
  Text(";Zdrojovy soubor " + settings_.SourceName);
  Text(";Pouzite nastroje");
  for (int n = 1; n <= kToolCount; ++n) {
    if (outcome_.Used[n]) Text(";T" + std::to_string(n) + " = " + job_.Tools[n - 1].JmNastroje);
  }
  Text("G90");
  for (int n = 1; n <= kToolCount && !stopped_; ++n) {
    if (outcome_.Used[n]) Tool(n);
  }
  return outcome_;
}

}  // namespace

ToolpathOutcome GenerateProgram(const ToolpathJob& job) {
  Generator generator(job);
  return generator.Run();
}

}  // namespace tessil
