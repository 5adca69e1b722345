// Execute line: what one NC line does on the machine.

#include <algorithm>
#include <cmath>

#include "base/TextFile.h"
#include "machine/Engine.h"
#include "machine/LookAhead.h"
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

// The chords of an arc line within `tolerance` (mm), no finer than a step.
ArcPlan PlanArcLine(const Vec4& start, const Vec4& end, const Vec4& centre, int plane,
                    bool clockwise, Real tolerance, const AxisScales& scales) {
  Real Vec4::*u = PlaneAxisU(plane);
  Real Vec4::*w = PlaneAxisW(plane);
  const Real su = start.*u - centre.*u, sw = start.*w - centre.*w;
  const Real eu = end.*u - centre.*u, ew = end.*w - centre.*w;
  const ArcSpan span = ArcSpanOf(su, sw, eu, ew, clockwise);
  return PlanArc(su, sw, eu, ew, clockwise, tolerance, MaxChords(span.Radius, span.Sweep, scales));
}

std::string Number(Real x) { return FormatNcNumber(x); }

}  // namespace

void Engine::ExecuteLine(std::string_view text) {
  state_.Engine.LineText.assign(text);
  Execute(ParseNcLine(text), nullptr);
}

void Engine::Execute(const NcLine& line, LookAhead* ahead) {
  EngineState& run = state_.Engine;
  // 1.
  run.Comment.assign(line.Comment);
  // 2.
  if (int plane = line.Plane()) {
    run.WorkPlane = static_cast<uint8_t>(plane);
    return;
  }
  // The feed and the spindle speed of the program.
  if (line.HasF) {
    run.Feed = line.F;
    ShowFeed();
    if (run.Settings.ConstantVelocity && !run.Rapid) {
      int64_t rate = PulseRate({1, 0, 0, 0}, run.Feed, 0, rates_);
      if (!IpNumber("V", rate)) return;
    }
  }
  if (line.HasS) {
    run.SpindleSpeed = line.S;
    if (run.SpindleRunning && !SpindleSpeedUpdate()) return;
  }
  const bool g1 = line.HasG(1), g2 = line.HasG(2), g3 = line.HasG(3);
  // 3.
  if (run.Rapid && (g1 || g2 || g3) && !LeaveRapid()) return;
  // 4. - 6.
  if (g1 && !LinearMove(line, ahead)) return;
  if ((g2 || g3) && !ArcMove(line, g2, ahead)) return;
  if (line.HasG(0) && !RapidMove(line)) return;
  // 7.
  if (line.HasT && line.T >= 1 && line.T <= kToolCount) {
    std::optional<int64_t> tool = Nearest(line.T);
    if (tool && !ToolLine(static_cast<int>(*tool))) return;
  }
  // 8.
  if ((line.AnyM() || line.HasOther) && !MCodes(line)) return;
  if (line.HasG(4) && line.Has[NcLine::X]) Dwell(line.Value[NcLine::X]);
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

// The first point the path takes after `p`: the target of the next G1, the
// end of the first chord of the next arc; none before a rapid move or the end.
static std::optional<Vec4> NextPoint(Engine& engine, LookAhead* ahead, const Vec4& p) {
  if (ahead == nullptr) return std::nullopt;
  int plane = engine.Run().WorkPlane;
  const NcLine* next = ahead->NextMotion(plane, plane);
  if (next == nullptr || next->HasG(0)) return std::nullopt;
  Vec4 end = next->Moved(p);
  if (next->HasG(1)) return end;
  const Vec4 centre = ArcCentre(*next, p, plane);
  const ArcPlan plan = PlanArcLine(p, end, centre, plane, next->HasG(2),
                                   engine.State().Params.OSout, engine.Scales());
  return ChordPoint(plan, p, end, centre, plane, 1);
}

bool Engine::LinearMove(const NcLine& line, LookAhead* ahead) {
  EngineState& run = state_.Engine;
  const Vec4 from = run.Programmed;
  const Vec4 to = line.Moved(from);
  if (!WorkToSteps(to, run.Target)) return false;
  const char letter = Corner(from, to, NextPoint(*this, ahead, to));
  if (!run.Settings.ConstantVelocity) {
    Steps4 delta;
    for (int i = 0; i < 4; ++i) delta[i] = run.Target[i] - run.Current[i];
    int64_t rate = PulseRate(delta, run.Feed, std::hypot(from.Y, from.Z), rates_);
    if (!IpNumber("V", rate)) return false;
  }
  if (!MoveTaken(letter)) return false;
  run.Programmed = to;
  return true;
}

bool Engine::ArcMove(const NcLine& line, bool clockwise, LookAhead* ahead) {
  EngineState& run = state_.Engine;
  const int plane = run.WorkPlane;
  const Vec4 start = run.Programmed;
  const Vec4 end = line.Moved(start);
  const Vec4 centre = ArcCentre(line, start, plane);
  // 1., 2.
  const ArcPlan plan =
      PlanArcLine(start, end, centre, plane, clockwise, state_.Params.OSout, scales_);
  if (!std::isfinite(plan.Radius) || !std::isfinite(plan.Sweep)) {
    Refuse();
    return false;
  }
  // 3.
  Steps4 first;
  if (!WorkToSteps(ChordPoint(plan, start, end, centre, plane, 1), first)) return false;
  Steps4 delta;
  for (int i = 0; i < 4; ++i) delta[i] = first[i] - run.Current[i];
  int64_t arcRate = PulseRate(delta, plan.Radius * state_.Params.VmaxR1,
                              std::hypot(start.Y, start.Z), rates_);
  if (!IpNumber("B", arcRate)) return false;
  // 4.
  Vec4 previous = start;
  Vec4 point = ChordPoint(plan, start, end, centre, plane, 1);
  for (int64_t i = 1; i <= plan.Chords; ++i) {
    if (!WorkToSteps(point, run.Target)) return false;
    std::optional<Vec4> next;
    if (i < plan.Chords) {
      next = ChordPoint(plan, start, end, centre, plane, i + 1);
    } else {
      next = NextPoint(*this, ahead, end);
    }
    const char letter = Corner(previous, point, next);
    if (!run.Settings.ConstantVelocity) {
      for (int k = 0; k < 4; ++k) delta[k] = run.Target[k] - run.Current[k];
      int64_t rate = PulseRate(delta, run.Feed, std::hypot(previous.Y, previous.Z), rates_);
      if (!IpNumber("V", rate)) return false;
    }
    if (!MoveTaken(letter)) return false;
    run.Programmed = point;
    previous = point;
    if (next && i < plan.Chords) point = *next;
  }
  run.Programmed = end;
  return true;
}

bool Engine::RapidMove(const NcLine& line) {
  EngineState& run = state_.Engine;
  log_.Add(kTraceRapid);
  if (!IpOk("XM100")) return false;
  Event(PlcEvent::RapidOn);
  run.Rapid = true;
  const Vec4 to = line.Moved(run.Programmed);
  if (!WorkToSteps(to, run.Target)) return false;
  if (!DecomposedMove(true)) return false;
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
