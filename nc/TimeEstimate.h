#pragma once
// The time estimate before machining, per tool layer and summed: from the NC
// program (every move, feed and dwell of it) or from a drawing and the tool
// records (entities, cutting lengths, passes). What the estimate window and
// `tessil-cli estimate` show; every time is kept in seconds and shown in
// minutes.
//
// Beside the estimate as the operator has always had it, the NC program's
// walk keeps a second rapid figure: rapid moves as the engine makes them,
// Z alone and then across (or across and then down), at the engine's rapid
// speed. It shows how far the traditional figure, which takes every rapid as
// one straight move at the rapid feed of the tool table, is from the machine.

#include <array>
#include <string_view>

#include "drawing/EntityList.h"
#include "drawing/LayerRecord.h"
#include "drawing/ToolRecord.h"
#include "drawing/Vec4.h"
#include "nc/NcProgram.h"
#include "nc/ProgramWalker.h"

namespace tessil {

// One row: a tool layer (0: before the first tool line).
struct EstimateRow {
  Real LengthMm = 0;      // path of the feed moves (délky)
  Real PlungeS = 0;       // plunges (zápichy); the drawing's estimate only
  Real FeedS = 0;         // feed moves (posuvy)
  Real RapidS = 0;        // rapid moves (rychloposuvy) at the tool table's rapid feed
  Real DwellS = 0;        // dwells (prodlevy)
  Real EngineRapidS = 0;  // rapid moves as the engine makes them (second figure)

  Real SumS() const { return PlungeS + FeedS + RapidS + DwellS; }
  Real EngineSumS() const { return PlungeS + FeedS + EngineRapidS + DwellS; }
  bool Empty() const {
    return LengthMm == 0 && PlungeS == 0 && FeedS == 0 && RapidS == 0 && DwellS == 0 &&
           EngineRapidS == 0;
  }
  void Add(const EstimateRow& other);
};

struct TimeEstimate {
  std::array<EstimateRow, kToolCount + 1> Rows{};  // index = tool layer 0..64
  EstimateRow Total() const;
};

// What the walk takes from the machine state.
struct EstimateSettings {
  Vec4 Start;            // the machine origin in work coordinates (RefBodLoc - RefBodGlob)
  Real Rychloposuv = 5;  // rapid feed of the tool table, mm/s
  // Feed of a move before the program's first F, mm/s: the default feed of
  // the machine parameters, as the engine starts a run with it.
  Real DefaultFeed = 0;
  // Feed when the default feed is none either: the slowest the machine moves
  // (MinStepRate), as the engine's rates bottom out there. mm/s.
  Real LowestFeed = 0.5L;
  // The engine's rapid speed (DefaultRychloposuv), mm/s; 0: the slowest
  // linear axis's top speed, as the engine falls back.
  Real EngineRapid = 0;
  Vec4 Vmax{20, 20, 20, 10};  // top speed per axis, mm/s
};

// The estimate of an NC program: a sink of the program walker, so that it
// reads the moves, arcs, feeds, tools and dwells exactly as the engine runs
// them.
class NcTimeEstimator final : public ProgramSink {
 public:
  explicit NcTimeEstimator(const EstimateSettings& settings);

  void FeedRate(const WalkLine& line, Real feed) override;
  void Rapid(const WalkLine& line, const Vec4& from, const Vec4& to) override;
  void Feed(const WalkLine& line, const Vec4& from, const Vec4& to) override;
  void Arc(const WalkLine& line, const ArcMove& arc) override;
  void ToolChange(const WalkLine& line, int tool) override;
  void Dwell(const WalkLine& line, Real seconds) override;

  const TimeEstimate& Result() const { return estimate_; }

 private:
  EstimateRow& Row() { return estimate_.Rows[layer_]; }
  Real FeedNow() const;
  void Cut(Real length);

  EstimateSettings settings_;
  TimeEstimate estimate_;
  int layer_ = 0;
  Real feed_ = 0;  // as programmed; 0 until the first F
};

TimeEstimate EstimateProgram(const NcProgram& program, const EstimateSettings& settings);

// The estimate of a drawing for every tool whose layer is machined: per pass
// in use the plunges of all its entities, the cutting length at the pass's
// feed, the rapids up and down at every entity and across between them, and
// the tool's dwells (spindle start when the speed changes, and per entity the
// laser and coolant starts and the air blasts).
TimeEstimate EstimateDrawing(const EntityList& work, const LayerTable& layers,
                             const ToolTable& tools, const CommonParams& common,
                             const EstimateSettings& settings);

}  // namespace tessil
