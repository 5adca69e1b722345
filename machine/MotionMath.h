#pragma once
// The arithmetic of the engine, free of any link: rounding to steps, the
// conversion between millimetres and steps, the pulse rate of a segment, the
// corner rule and the chords of an arc.

#include <cstdint>
#include <optional>

#include "config/MachineParams.h"
#include "drawing/Vec4.h"
#include "machine/EngineState.h"

namespace tessil {

// x rounded to the nearest integer, halves to the even neighbour; nullopt when
// x is not finite or does not fit a 64-bit step count.
std::optional<int64_t> Nearest(Real x);
// The same, clamped into [lo, hi] (NaN gives lo): for rates and parameters.
int64_t NearestClamped(Real x, int64_t lo, int64_t hi);

// Steps per unit of each axis: KrNaMmX, KrNaMmY, KrNaMmZ (per mm), KrNaStupen
// (per degree).
struct AxisScales {
  Real S[4] = {80, 80, 80, 10};
};
AxisScales ScalesOf(const MachineParams& params);

// Machine coordinates (mm, A degrees) to steps; Z is counted downwards in
// steps. False, and `out` unchanged, when a value does not convert.
bool MachineToSteps(const Vec4& machine, const AxisScales& scales, Steps4& out);
// Steps to machine coordinates; an axis without gearing gives 0.
Vec4 StepsToMachine(const Steps4& steps, const AxisScales& scales);

// What the pulse rate depends on besides the segment.
struct RateLimits {
  AxisScales Scales;
  Real MinFeed = 0;           // mm/s; a lower feed is raised to it
  int64_t MinPulse = 40;      // steps/s
  int64_t MaxPulse = 16000;   // steps/s
  bool ConstantVelocity = false;
};

// Steps per second of the leading axis for a segment of `delta` steps at
// `feedMmPerS`. `radiusA` is the distance of the current point from the
// rotation axis, mm, for the path length of an A move. A segment of no steps
// gives 1000.
int64_t PulseRate(const Steps4& delta, Real feedMmPerS, Real radiusA, const RateLimits& limits);

// The corner at P between the previous point A and the next point B (mm and
// degrees alike): 'C' to pass without stopping when the path turns by less
// than `limitDeg`, 'L' to stop. A point equal to A or B gives 'L'.
struct CornerDecision {
  char Letter = 'L';
  Real CosPhi = -1;             // cosine of the angle at P (-1: straight on)
  Real AP = 0, PB = 0, AB = 0;  // the three distances
  // How far the path turns at P, degrees.
  Real DeviationDeg() const;
};
CornerDecision CornerRule(const Vec4& a, const Vec4& p, const Vec4& b, Real limitDeg);
// The same with cos(180 degrees - limit) worked out once (CornerCosLimit).
CornerDecision CornerRuleCos(const Vec4& a, const Vec4& p, const Vec4& b, Real cosLimit);
Real CornerCosLimit(Real limitDeg);

// An arc cut into chords, in the working plane: u, w are the plane's two
// axes (XY, XZ, YZ), the third axis and A follow linearly.
struct ArcPlan {
  Real Radius = 0;
  Real StartAngle = 0;  // of the start point seen from the centre, rad
  Real Sweep = 0;       // rad, negative clockwise
  int64_t Chords = 1;
  Real ChordAngle = 0;  // Sweep / Chords
};
// `maxChords` bounds the count for a tolerance of 0 (chords of about one
// step are the finest that mean anything).
ArcPlan PlanArc(Real su, Real sw, Real eu, Real ew, bool clockwise, Real tolerance,
                int64_t maxChords);
// The end of chord `i` (1 .. Chords) of the arc from `start` to `end` around
// `centre` in `plane` (1 XY, 2 XZ, 3 YZ). The last chord ends exactly on `end`.
Vec4 ChordPoint(const ArcPlan& plan, const Vec4& start, const Vec4& end, const Vec4& centre,
                int plane, int64_t i);

// The value of the motion parameter "A": acceleration (mm/s²) times the
// gearing over 1000, limited to 1 .. 10000.
int64_t AccelerationParam(Real acceleration, Real scale);

}  // namespace tessil
