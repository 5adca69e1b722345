#pragma once
// Reading back one NC line of the form the translator writes
// ("N12 G2 X10.0 Y5.0 I5.0 J5.0 ;comment"), for the views and the extent.

#include <string_view>

#include "drawing/Vec4.h"

namespace tessil {

struct NcLine {
  enum Axis { X, Y, Z, A, I, J, K, kAxisCount };

  int G = -1;                    // the first G word (0..4, 17..19, 90, 91); -1 when none
  bool Has[kAxisCount] = {};
  Real Value[kAxisCount] = {};
  std::string_view Comment;      // the text after ";"; empty when none
  bool HasComment = false;

  bool HasXYZ() const { return Has[X] && Has[Y] && Has[Z]; }
  // `point` with the axes of the line put in.
  Vec4 Moved(Vec4 point) const {
    if (Has[X]) point.X = Value[X];
    if (Has[Y]) point.Y = Value[Y];
    if (Has[Z]) point.Z = Value[Z];
    if (Has[A]) point.A = Value[A];
    return point;
  }
};

// Words are separated by blanks; a word that does not read is passed over.
NcLine ParseNcLine(std::string_view text);

}  // namespace tessil
