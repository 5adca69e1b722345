#pragma once
// One NC line of the form the translator writes ("N12 G2 X10.0 Y5.0 I5.0
// J5.0 ;comment"), read in a single pass over its blank-separated words for
// the engine, the views and the extent: the comment set aside, the G and M
// codes present (as whole words, so that "M9" is not found in "M90" nor "G1"
// in "G17"), the axis and centre words, and the T, F and S words. Letters are
// compared without regard to case.

#include <cstdint>
#include <string_view>

#include "drawing/Vec4.h"

namespace tessil {

struct NcLine {
  enum Axis { X, Y, Z, A, I, J, K, kAxisCount };

  std::string_view Code;     // the line before the first ";"
  std::string_view Comment;  // the text after it
  bool Has[kAxisCount] = {};
  Real Value[kAxisCount] = {};
  bool HasT = false, HasF = false, HasS = false;
  Real T = 0, F = 0, S = 0;
  // A word that is no G, M, N, T, F, S or axis word, or one of those whose
  // number does not read: a configured code may be such a word.
  bool HasOther = false;

  bool HasG(int code) const { return Bit(g_, code); }
  bool HasM(int code) const { return Bit(m_, code); }
  bool AnyM() const { return (m_[0] | m_[1]) != 0; }
  bool Motion() const { return HasG(0) || HasG(1) || HasG(2) || HasG(3); }
  bool HasXYZ() const { return Has[X] && Has[Y] && Has[Z]; }
  // The working plane a G17, G18 or G19 sets: 1 XY, 2 XZ, 3 YZ; 0 for none.
  int Plane() const { return HasG(17) ? 1 : HasG(18) ? 2 : HasG(19) ? 3 : 0; }
  // `point` with the axis words of the line put in.
  Vec4 Moved(Vec4 point) const {
    if (Has[X]) point.X = Value[X];
    if (Has[Y]) point.Y = Value[Y];
    if (Has[Z]) point.Z = Value[Z];
    if (Has[A]) point.A = Value[A];
    return point;
  }
  // A blank-separated word of the code part equal to `word`, without regard to case.
  bool HasWord(std::string_view word) const;

  void SetG(int code) { Set(g_, code); }
  void SetM(int code) { Set(m_, code); }

 private:
  static bool Bit(const uint64_t* bits, int code) {
    return code >= 0 && code < 128 && ((bits[code >> 6] >> (code & 63)) & 1) != 0;
  }
  static void Set(uint64_t* bits, int code) {
    if (code >= 0 && code < 128) bits[code >> 6] |= uint64_t(1) << (code & 63);
  }
  uint64_t g_[2] = {};
  uint64_t m_[2] = {};
};

NcLine ParseNcLine(std::string_view text);

}  // namespace tessil
