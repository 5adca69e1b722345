// Execute line: what one NC line does on the machine.

#include <algorithm>
#include <cmath>

#include "base/TextFile.h"
#include "machine/Engine.h"
#include "nc/NcArc.h"
#include "nc/NcFormat.h"

namespace tessil {

namespace {

// Chords of about one step are the finest that mean anything.
int64_t MaxChords(Real radius, Real sweep, const AxisScales& scales) {
  Real finest = std::max({scales.S[0], scales.S[1], scales.S[2], Real(1)});
  Real steps = std::fabs(sweep) * radius * finest;
  if (!(steps < 1e7L)) return 10'000'000;
  return std::max<int64_t>(1, static_cast<int64_t>(std::ceil(steps)));
}

// The chords of an arc within `tolerance` (mm), no finer than a step.
ArcPlan PlanArcLine(const ArcMove& arc, Real tolerance, const AxisScales& scales) {
  Real Vec4::*u = PlaneAxisU(arc.Plane);
  Real Vec4::*w = PlaneAxisW(arc.Plane);
  const Real su = arc.From.*u - arc.Centre.*u, sw = arc.From.*w - arc.Centre.*w;
  const Real eu = arc.To.*u - arc.Centre.*u, ew = arc.To.*w - arc.Centre.*w;
  return PlanArc(su, sw, eu, ew, arc.Clockwise, tolerance,
                 MaxChords(arc.Span.Radius, arc.Span.Sweep, scales));
}

std::string Number(Real x) {
  return FormatNcNumber(x);
}

}  // namespace

// What one line does on the machine, operation by operation as the walker
// hands them over. An operation that fails (LinkFailed, a refused position)
// or that the end request cuts short stops the walk.
class Engine::LineReader final : public ProgramSink {
 public:
  // `inRun`: the line loop of a run, which shows each line and pauses
  // between lines while the run is not continuous.
  LineReader(Engine& engine, ProgramWalker* walker, bool inRun)
      : e_(engine), run_(engine.state_.Engine), walker_(walker), inRun_(inRun) {}

  bool EndRequested() const { return endRequested_; }

  bool BeginLine(const WalkLine& w) override {
    run_.LineText.assign(w.Text);
    if (inRun_) {
      if (e_.state_.Setup.CheckBoxVypis) e_.face_->ShowLineValues(w.Text);
      if (!run_.RunContinuous && (!e_.PauseBetweenLines(w.Text, endRequested_) || endRequested_)) {
        return false;
      }
      e_.face_->OnlineShowLine(w.Text);
    }
    run_.Comment.assign(w.Line.Comment);
    return true;
  }

  void Plane(const WalkLine&, int plane) override { run_.WorkPlane = static_cast<uint8_t>(plane); }

  void FeedRate(const WalkLine&, Real feed) override {
    run_.Feed = feed;
    e_.ShowFeed();
    if (run_.Settings.ConstantVelocity && !run_.Rapid) {
      e_.IpNumber("V", PulseRate({1, 0, 0, 0}, run_.Feed, 0, e_.rates_));
    }
  }

  void SpindleSpeed(const WalkLine&, Real rpm) override {
    run_.SpindleSpeed = rpm;
    if (run_.SpindleRunning) e_.SpindleSpeedUpdate();
  }

  void Rapid(const WalkLine&, const Vec4&, const Vec4& to) override { e_.RapidMove(to); }

  void Feed(const WalkLine&, const Vec4& from, const Vec4& to) override {
    if (run_.Rapid && !e_.LeaveRapid()) return;
    e_.LinearMove(from, to, walker_);
  }

  void Arc(const WalkLine&, const ArcMove& arc) override {
    if (run_.Rapid && !e_.LeaveRapid()) return;
    e_.ArcLine(arc, walker_);
  }

  void ToolChange(const WalkLine&, int tool) override { e_.ToolLine(tool); }
  void Codes(const WalkLine& w) override { e_.MCodes(w.Line); }
  void Dwell(const WalkLine&, Real seconds) override { e_.Dwell(seconds); }

  // Every operation that fails leaves the engine stopped; the end request
  // cuts the line short.
  bool KeepGoing() override { return !e_.Stopped() && !e_.endNow_; }

 private:
  Engine& e_;
  EngineState& run_;
  ProgramWalker* walker_;
  bool inRun_;
  bool endRequested_ = false;
};

bool Engine::Lines(const NcProgram& program) {
  const EngineState& run = state_.Engine;
  ProgramWalker walker(program, run.Programmed, run.WorkPlane);
  LineReader reader(*this, &walker, true);
  while (walker.Step(reader)) {
  }
  if (Stopped()) return false;
  return reader.EndRequested() || TakeEndNow();
}

void Engine::ExecuteLine(std::string_view text) {
  static const NcProgram kNoProgram;
  const EngineState& run = state_.Engine;
  ProgramWalker walker(kNoProgram, run.Programmed, run.WorkPlane);
  LineReader reader(*this, nullptr, false);
  walker.StepText(text, reader);
}

bool Engine::LeaveRapid() {
  EngineState& run = state_.Engine;
  if (!StoppingMove()) return false;
  run.Rapid = false;
  Event(PlcEvent::WorkFeedOn);
  log_.Add(kTraceFeed);
  int64_t percent = NearestClamped(run.FeedOverride * 100, 0, 100000);
  if (!IpNumber("XM", percent) || !MotionParams()) return false;
  return IpNumber("V", FeedRate());
}

char Engine::Corner(const Vec4& a, const Vec4& p, const std::optional<Vec4>& b) {
  // Without a next point (the end, a rapid move next) the path stops at P.
  CornerDecision d = CornerRuleCos(a, p, b ? *b : p, cosLimit_);
  if (log_.Debug()) {
    std::string entry = std::string(1, d.Letter) + " " + Number(d.DeviationDeg()) +
                        " N-L:" + Number(d.AP) + " L-O:" + Number(d.PB) + " O-N:" + Number(d.AB) +
                        " x=" + Number(p.X) + " y=" + Number(p.Y) + " z=" + Number(p.Z) +
                        " a=" + Number(p.A);
    WriteTextFile(paths_.InExeDir(kCornerLogName), {entry}, TextFileWriter::Mode::Append);
  }
  return d.Letter;
}

// The target of the next G1, the end of the first chord of the next arc;
// none before a rapid move or the end.
std::optional<Vec4> Engine::NextPoint(ProgramWalker* walker) {
  if (walker == nullptr) return std::nullopt;
  const WalkMotion* next = walker->NextMotion();
  if (next == nullptr || next->Type == WalkMotion::Rapid) return std::nullopt;
  if (next->Type == WalkMotion::Feed) return next->To;
  const ArcMove& arc = next->ArcGeometry;
  const ArcPlan plan = PlanArcLine(arc, state_.Params.OSout, scales_);
  return ChordPoint(plan, arc.From, arc.To, arc.Centre, arc.Plane, 1);
}

bool Engine::LinearMove(const Vec4& from, const Vec4& to, ProgramWalker* walker) {
  EngineState& run = state_.Engine;
  Steps4 target;
  if (!WorkToSteps(to, target)) return false;
  const char letter = Corner(from, to, NextPoint(walker));
  if (!run.Settings.ConstantVelocity) {
    Steps4 delta;
    for (int i = 0; i < 4; ++i) delta[i] = target[i] - run.Current[i];
    int64_t rate = PulseRate(delta, run.Feed, std::hypot(from.Y, from.Z), rates_);
    if (!IpNumber("V", rate)) return false;
  }
  if (!MoveTo(target, letter)) return false;
  run.Programmed = to;
  return true;
}

bool Engine::ArcLine(const ArcMove& arc, ProgramWalker* walker) {
  EngineState& run = state_.Engine;
  const Vec4& start = arc.From;
  const Vec4& end = arc.To;
  const Vec4& centre = arc.Centre;
  const int plane = arc.Plane;
  // The chords within the arc tolerance; an arc without a circle is refused.
  const ArcPlan plan = PlanArcLine(arc, state_.Params.OSout, scales_);
  if (!std::isfinite(plan.Radius) || !std::isfinite(plan.Sweep)) {
    Refuse();
    return false;
  }
  // The arc's rate from the first chord, for a feed of the radius times the arc factor.
  Steps4 first;
  if (!WorkToSteps(ChordPoint(plan, start, end, centre, plane, 1), first)) return false;
  Steps4 delta;
  for (int i = 0; i < 4; ++i) delta[i] = first[i] - run.Current[i];
  int64_t arcRate =
      PulseRate(delta, plan.Radius * state_.Params.VmaxR1, std::hypot(start.Y, start.Z), rates_);
  if (!IpNumber("B", arcRate)) return false;
  // Chord by chord, each with the corner rule towards the next chord, the
  // last towards the next motion of the program.
  Vec4 previous = start;
  Vec4 point = ChordPoint(plan, start, end, centre, plane, 1);
  Steps4 target;
  for (int64_t i = 1; i <= plan.Chords; ++i) {
    if (!WorkToSteps(point, target)) return false;
    std::optional<Vec4> next;
    if (i < plan.Chords) {
      next = ChordPoint(plan, start, end, centre, plane, i + 1);
    } else {
      next = NextPoint(walker);
    }
    const char letter = Corner(previous, point, next);
    if (!run.Settings.ConstantVelocity) {
      for (int k = 0; k < 4; ++k) delta[k] = target[k] - run.Current[k];
      int64_t rate = PulseRate(delta, run.Feed, std::hypot(previous.Y, previous.Z), rates_);
      if (!IpNumber("V", rate)) return false;
    }
    if (!MoveTo(target, letter)) return false;
    run.Programmed = point;
    previous = point;
    if (next && i < plan.Chords) point = *next;
  }
  run.Programmed = end;
  return true;
}

bool Engine::RapidMove(const Vec4& to) {
  EngineState& run = state_.Engine;
  log_.Add(kTraceRapid);
  if (!IpOk("XM100")) return false;
  Event(PlcEvent::RapidOn);
  run.Rapid = true;
  Steps4 target;
  if (!WorkToSteps(to, target)) return false;
  if (!DecomposedMove(target, true)) return false;
  run.Programmed = to;
  return true;
}

bool Engine::ToolLine(int tool) {
  EngineState& run = state_.Engine;
  std::string text = "T";
  text += std::to_string(tool);
  text += '=';
  text += state_.Tools[tool - 1].JmNastroje;
  face_->ShowTool(text, "");
  CloseToolTime();
  run.CurrentTool = tool;
  if (!run.FirstTool && run.AllOneTool) return true;
  // The change itself: spindle and devices off, then the operator (or the changer).
  run.SpindleRunning = false;
  if (!SpindleSpeedUpdate()) return false;
  state_.Line.OutputByte |= 0x0F;
  Event(PlcEvent::DevicesOff);
  if (!SendOutputs()) return false;
  if (state_.Params.AutomatickaVymena) {
    Event(PlcEvent::StateWaiting);
  } else if (!toolChange_->ManualToolChange(*this, tool)) {
    if (!Stopped() && !endNow_) state_.Line.LinkFailed = true;
    return false;
  }
  if (Stopped()) return false;
  run.ToolStartS = NowS();
  run.FirstTool = false;
  return IpOk("XM100");
}

bool Engine::MCodes(const NcLine& line) {
  const GcodeConfig& cfg = state_.GcodeCfg;
  if (line.HasM(0)) {
    ShowMessage(op_, "Program stop - následuje poslední průchod hladiny.");
  }
  if (line.HasM(3) && !SpindleOn(false)) return false;
  if (line.HasM(4) && !SpindleOn(true)) return false;
  if (line.HasM(5) && !SpindleOff()) return false;
  if (line.HasM(8) && (!StoppingMove() || !Coolant(true))) return false;
  if (line.HasM(9) && (!StoppingMove() || !Coolant(false))) return false;
  if (line.HasM(10)) Event(PlcEvent::M10);
  if (line.HasM(11)) Event(PlcEvent::M11);
  for (int m = 90; m <= 99; ++m) {
    if (line.HasM(m)) Event(static_cast<PlcEvent>(static_cast<int>(PlcEvent::M90) + m - 90));
  }
  struct Device {
    const std::string& code;
    bool (Engine::*set)(bool);
    bool on;
  } devices[] = {{cfg.LaserOn, &Engine::Laser, true},
                 {cfg.LaserOff, &Engine::Laser, false},
                 {cfg.OfukOn, &Engine::Air, true},
                 {cfg.OfukOff, &Engine::Air, false}};
  for (const Device& d : devices) {
    if (line.HasWord(d.code) && (!StoppingMove() || !(this->*d.set)(d.on))) return false;
  }
  return true;
}

bool Engine::Dwell(Real seconds) {
  EngineState& run = state_.Engine;
  // The dwell begins where the queued motion ends.
  if (!StoppingMove() || !StableRead()) return false;
  Event(PlcEvent::DwellOn);
  // Any length that is a number, up to some thirty thousand years (ms).
  const Real ms = std::min(seconds * 1000, Real(1e15L));
  const int64_t until = clock_.NowMs() + (ms > 0 ? static_cast<int64_t>(ms) : 0);
  while (clock_.NowMs() < until) {
    pump_.ProcessMessages();
    if (run.RunEndRequest) {
      endNow_ = inLineLoop_;
      break;
    }
    if (state_.Line.Requests.Hold) {
      ServeRequests();
      run.RunContinuous = false;
      break;
    }
    ServeRequests();
    if (Stopped()) return false;
    clock_.SleepMs(static_cast<int>(std::min<int64_t>(10, until - clock_.NowMs())));
  }
  Event(PlcEvent::DwellOff);
  return !Stopped();
}

bool Engine::WorkToSteps(const Vec4& work, Steps4& out) {
  const Vec4 machine{work.X + state_.RefBodGlob.X - state_.RefBodLoc.X,
                     work.Y + state_.RefBodGlob.Y - state_.RefBodLoc.Y,
                     work.Z + state_.RefBodGlob.Z - state_.RefBodLoc.Z,
                     work.A + state_.RefBodGlob.A - state_.RefBodLoc.A};
  if (MachineToSteps(machine, scales_, out)) return true;
  Refuse();
  return false;
}

}  // namespace tessil
