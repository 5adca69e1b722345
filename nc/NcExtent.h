#pragma once
// The extent of the NC program, for fitting the views to it and for holding
// it against the machine's travel.

#include "drawing/Vec4.h"
#include "nc/ProgramWalker.h"

namespace tessil {

class NcProgram;

struct NcExtent {
  bool Valid = false;  // the program has a line with X, Y and Z
  Vec4 Min;
  Vec4 Max;
};

// The extent as a sink of the program walker.
class ExtentSink final : public ProgramSink {
 public:
  enum class From {
    FirstFullPoint,  // from the first motion line with X, Y and Z on
    Start,           // every motion from the walk's start on
  };
  explicit ExtentSink(From from) : from_(from) {}

  void Rapid(const WalkLine& line, const Vec4& from, const Vec4& to) override;
  void Feed(const WalkLine& line, const Vec4& from, const Vec4& to) override;
  void Arc(const WalkLine& line, const ArcMove& arc) override;

  const NcExtent& Result() const { return extent_; }

 private:
  // Whether the motion of `line` counts: once the extent has begun, always.
  bool Counts(const WalkLine& line, const Vec4& to);
  void Widen(const Vec4& p);

  From from_;
  NcExtent extent_;
};

// From the first line with X, Y and Z on: straight moves widen it by their
// end point, arcs by their own extent in the plane of the last G17, G18 or
// G19 (XY before any).
NcExtent ProgramExtent(const NcProgram& program);

// Everywhere the program takes the machine from `start` (work coordinates,
// where the machine stands): every motion from the first on, an arc by its
// own extent too, whatever axes its line gives. Valid when anything moves.
NcExtent ProgramExtent(const NcProgram& program, const Vec4& start);

}  // namespace tessil
