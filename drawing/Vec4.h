#pragma once
// A point of the machine space: X, Y, Z in millimetres and A in degrees, as
// extended reals (80-bit on this platform). Reading a 2D point out of a record
// fills Z and A with 0.

namespace tessil {

using Real = long double;

struct Vec4 {
  Real X = 0;
  Real Y = 0;
  Real Z = 0;
  Real A = 0;

  friend bool operator==(const Vec4&, const Vec4&) = default;
};

// A point of a 2D record (X, Y in millimetres): the start point and vertices of
// a polyline, the corners of a text's layout box.
struct Vec2 {
  Real X = 0;
  Real Y = 0;

  friend bool operator==(const Vec2&, const Vec2&) = default;
};

}  // namespace tessil
