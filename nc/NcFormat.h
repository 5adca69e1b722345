#pragma once
// Numbers in NC lines: the one format every value of an NC line is written
// in, and the decimal reading of the words of a G-code line.

#include <cstdint>
#include <string>
#include <string_view>

#include "drawing/Vec4.h"

namespace tessil {

// Fixed notation with 12 decimals of the extended value (ties to even), cut
// to 20 characters, trailing "0" removed, one "0" kept after the point:
// 10 -> "10.0", -0.25 -> "-0.25", 0 -> "0.0", -0.0 -> "-0.0",
// 12345678.123456789 -> "12345678.12345678". The cut never reaches into the
// integer part: a value of 20 or more digits keeps them all ("...0.0").
std::string FormatNcNumber(Real x);
void AppendNcNumber(std::string& out, Real x);
// " " + letter + the number: one word of an NC line (" X10.0").
void AppendNcWord(std::string& out, char letter, Real x);

// The same text built with the C library's "%.12Lf"; the definition the fast
// path above is checked against.
std::string FormatNcNumberReference(Real x);

// A run of "-", "." and digits as a decimal number with "." as separator: an
// optional leading "-", digits with at most one ".", at least one digit.
// False for anything else ("--5", "-", ".", "1-2", "1.2.3") and for a value
// beyond the extended range. The value is the correctly rounded extended
// value of the text, as strtold gives it.
bool ParseDecimal(std::string_view run, Real& value);

// The NC text of a number read from its decimal digits, when it can be had
// without formatting: for at most 12 decimals and 6 integer digits the
// 80-bit value lies within 5.4e-14 of the decimal, so its 12-decimal text is
// the decimal itself (and no longer than 20 characters): "-.50" -> "-0.5".
struct NcNumberText {
  char text[24];
  uint8_t size = 0;  // 0: not available, format the value
  std::string_view View() const { return std::string_view(text, size); }
};

// Reads the run of "-", "." and digits at `begin` (up to `end`); where it
// stops goes to `runEnd`. True when the run is a number, as ParseDecimal.
// With `text`, also its NC text where available (FormatNcNumber(value)).
bool ReadDecimalRun(const char* begin, const char* end, const char*& runEnd, Real& value,
                    NcNumberText* text = nullptr);

}  // namespace tessil
