#pragma once
// Small polylines for the drawing tests, made by hand.

#include <cmath>
#include <initializer_list>
#include <numbers>

#include "drawing/Entity.h"

namespace tessil::testing {

inline constexpr Real kPi = std::numbers::pi_v<Real>;

// A PLINE from (x, y) through the given vertices, on layer 1.
inline PlineEntity MakePline(Real x, Real y, std::initializer_list<PlineVertex> vertices,
                             uint8_t layer = 1) {
  PlineEntity p;
  p.X = x;
  p.Y = y;
  p.Vertices = vertices;
  p.Layer = layer;
  return p;
}

// Axis-parallel rectangle from (x0, y0) to (x1, y1), counter-clockwise unless
// `clockwise`.
inline PlineEntity Rectangle(Real x0, Real y0, Real x1, Real y1, bool clockwise = false) {
  if (clockwise) return MakePline(x0, y0, {{0, x0, y1}, {0, x1, y1}, {0, x1, y0}, {0, x0, y0}});
  return MakePline(x0, y0, {{0, x1, y0}, {0, x1, y1}, {0, x0, y1}, {0, x0, y0}});
}

// Circle of radius r about (cx, cy) as two half-turn arcs.
inline PlineEntity Circle(Real cx, Real cy, Real r, bool clockwise = false) {
  const Real a = clockwise ? -kPi : kPi;
  return MakePline(cx + r, cy, {{a, cx - r, cy}, {a, cx + r, cy}});
}

inline bool AllFinite(const PlineEntity& p) {
  if (!std::isfinite(p.X) || !std::isfinite(p.Y)) return false;
  for (const PlineVertex& v : p.Vertices) {
    if (!std::isfinite(v.A) || !std::isfinite(v.X) || !std::isfinite(v.Y)) return false;
  }
  return true;
}

}  // namespace tessil::testing
