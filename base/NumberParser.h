#pragma once
// The program's number parser, used by every text-file reader and dialog
// entry: a decimal number with "," or "." as separator, optionally a chain of
// "+", "-", "*", "/" evaluated strictly left to right ("1+2*3" is 9), cut at
// the first blank ("5 mm" is 5). A refused text never changes the caller's
// value; on request the refusal is shown as "Špatné číslo: " + the text.

#include <optional>
#include <string_view>

namespace tessil {

// The extended real of the system (80 bits on this platform), as drawing/Vec4.h
// also names it.
using Real = long double;

class Operator;

enum class SignRule {
  Any,
  NonNegative,  // >= 0
  NonPositive,  // <= 0
};

// The value, or nothing when the text is refused. `report` (when given) shows
// the refusal to the operator.
std::optional<Real> ParseNumber(std::string_view text, SignRule rule = SignRule::Any,
                                Operator* report = nullptr);

// Parses into `value`, which keeps its old contents when the text is refused.
bool ParseNumberInto(std::string_view text, Real& value, SignRule rule = SignRule::Any,
                     Operator* report = nullptr);

// A whole decimal integer (optional sign, digits only, a signed 32-bit value),
// as the readers take integers, colours and counts.
std::optional<long long> ParseWholeInteger(std::string_view text);

}  // namespace tessil
