#pragma once
// The extent of an entity: its minimum and maximum corners (X, Y, Z; A unused).
// An entity without points (an empty group) has an empty box.

#include <algorithm>
#include <limits>

#include "drawing/Vec4.h"

namespace tessil {

struct ExtentBox {
  Vec4 Min{std::numeric_limits<Real>::max(), std::numeric_limits<Real>::max(),
           std::numeric_limits<Real>::max(), 0};
  Vec4 Max{std::numeric_limits<Real>::lowest(), std::numeric_limits<Real>::lowest(),
           std::numeric_limits<Real>::lowest(), 0};

  bool Empty() const { return Min.X > Max.X; }

  void Widen(const Vec4& p) {
    Min.X = std::min(Min.X, p.X);
    Min.Y = std::min(Min.Y, p.Y);
    Min.Z = std::min(Min.Z, p.Z);
    Max.X = std::max(Max.X, p.X);
    Max.Y = std::max(Max.Y, p.Y);
    Max.Z = std::max(Max.Z, p.Z);
  }

  void Widen(const ExtentBox& b) {
    if (b.Empty()) return;
    Widen(b.Min);
    Widen(b.Max);
  }
};

}  // namespace tessil
