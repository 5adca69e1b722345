#pragma once
// Numbers as the drawing files write and read them.
//
// Writing: fixed notation with 12 decimals, trailing zeros removed but one
// digit kept after the point, the point as separator whatever the locale
// (10.0, -2.5, 0.333333333333). The entity blocks first round a value to the
// nearest multiple of 1e-9, so a drawing saved twice is the same file; the
// tool table cuts the text to 20 characters as NC lines do.
//
// Reading: the plain decimal conversion of the keyword lines: an optional
// sign, digits with at most one point, an optional exponent. Nothing else
// converts ("1,5", "--5", "0x10", "inf"); neither does a value beyond the
// range of the extended reals ("1e5000").

#include <cstddef>
#include <string>
#include <string_view>

#include "drawing/Vec4.h"

namespace tessil {

// Appends the value rounded to 1e-9, in the format above. A value that is not
// finite (none is ever read) is written as 0.0.
void AppendKdfNumber(std::string& out, Real value);
std::string FormatKdfNumber(Real value);

// The same for a value the short way holds (finite, below 1e6 in
// magnitude), written at `at`, which must have kShortKdfNumberRoom bytes of
// room; returns the end of the number. Null, nothing written, for any other
// value.
inline constexpr size_t kShortKdfNumberRoom = 17;
char* PutShortKdfNumber(char* at, Real value);

// The value unrounded with 12 decimals (3D polylines).
void AppendFixed12(std::string& out, Real value);

// The NC number format: 12 decimals cut to 20 characters, trailing zeros
// removed, one kept after the point; the integer part is never cut.
std::string FormatNcStyle(Real value);

// False, leaving `value` as it was, for a text that does not convert.
bool ParsePlainDecimal(std::string_view text, Real& value);

// The common short form at the start of [p, end): an optional "-", at most
// 19 digits in all, with at most one point between digits ("12.5", "-0.001",
// "7"), followed by the end or a character that is neither a digit, a point
// nor an exponent letter. Returns where the number ends, with `value` as
// ParsePlainDecimal gives it for that text; null, `value` unchanged, for
// anything else (which ParsePlainDecimal may still convert).
const char* ScanShortDecimal(const char* p, const char* end, Real& value);

}  // namespace tessil
