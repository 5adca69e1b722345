/*
 * Writes a Real as plain decimal text: std::to_chars gives the general form with 15 significant
 * digits, and any exponent it produces is expanded by moving the point within the digit string.
 */
#include "drawing/RealFormat.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace tessil {

std::string FormatReal(Real value) {
  if (value == 0 || !std::isfinite(value)) return "0";
  char buffer[64];
  std::to_chars_result result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
  std::string text(buffer, result.ptr);
  size_t e = text.find('e');
  if (e == std::string::npos) return text;

  // Spell the exponent out: d.ddde±x -> plain digits with the point moved.
  bool negative = text[0] == '-';
  int exponent = std::atoi(text.c_str() + e + 1);
  std::string digits;
  for (size_t i = 0; i < e; ++i) {
    if (text[i] >= '0' && text[i] <= '9') digits += text[i];
  }
  // For 1e-05 the digits are "1" and the exponent -5, so intDigits is -4 and four zeros follow
  // "0." before the digit, giving 0.00001.
  int intDigits = exponent + 1;  // digits before the point
  std::string plain;
  if (intDigits <= 0) {
    plain = "0." + std::string(static_cast<size_t>(-intDigits), '0') + digits;
  } else if (static_cast<size_t>(intDigits) >= digits.size()) {
    plain = digits + std::string(intDigits - digits.size(), '0');
  } else {
    plain = digits.substr(0, intDigits) + "." + digits.substr(intDigits);
  }
  return negative ? "-" + plain : plain;
}

}  // namespace tessil
