#include "drawing/KdfNumber.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace tessil {

namespace {

// Powers of ten that an extended real holds exactly (5^27 < 2^64).
constexpr Real kPow10[] = {1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,  1e7L,  1e8L,  1e9L,
                           1e10L, 1e11L, 1e12L, 1e13L, 1e14L, 1e15L, 1e16L, 1e17L, 1e18L, 1e19L,
                           1e20L, 1e21L, 1e22L, 1e23L, 1e24L, 1e25L, 1e26L, 1e27L};

// Decimal digits of v, written backwards ending at `end`; returns the start.
char* WriteDigits(uint64_t v, char* end) {
  do {
    *--end = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  return end;
}

// "%.12Lf" of the value with a point whatever the locale, trailing zeros
// removed, one digit kept after the point; cut to `cut` characters first
// (never into the integer part) when `cut` is not 0.
std::string Fixed12Text(Real value, size_t cut = 0) {
  if (!std::isfinite(value)) return "0.0";
  // The largest extended real has 4933 integer digits.
  char buffer[5008];
  const int n = std::snprintf(buffer, sizeof buffer, "%.12Lf", value);
  std::string text(buffer,
                   static_cast<size_t>(std::clamp(n, 0, static_cast<int>(sizeof buffer) - 1)));
  for (char& c : text) {
    if (c == ',') c = '.';  // a locale with a decimal comma
  }
  const size_t point = text.find('.');
  if (cut != 0 && point != std::string::npos) {
    text.resize(std::min(text.size(), std::max(cut, point + 1)));
  }
  if (point != std::string::npos) {
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.push_back('0');
  }
  return text;
}

}  // namespace

void AppendKdfNumber(std::string& out, Real value) {
  if (!std::isfinite(value)) {
    out += "0.0";
    return;
  }
  if (std::fabs(value) < 1e6L) {
    // The value in nanometres is a whole number below 1e15: its decimal
    // digits are the 12-decimal text of the rounded value (whose binary
    // error stays far below the twelfth decimal at this size).
    const long long nano = std::llround(value * 1e9L);
    if (nano == 0) {
      out += "0.0";
      return;
    }
    const uint64_t magnitude = static_cast<uint64_t>(nano < 0 ? -nano : nano);
    char buffer[40];
    char* end = buffer + sizeof buffer;
    uint64_t fraction = magnitude % 1000000000ULL;
    int decimals = 9;
    if (fraction == 0) {
      *--end = '0';
    } else {
      while (fraction % 10 == 0) fraction /= 10, --decimals;
      char* digitsEnd = end;
      end = WriteDigits(fraction, end);
      while (digitsEnd - end < decimals) *--end = '0';
    }
    *--end = '.';
    end = WriteDigits(magnitude / 1000000000ULL, end);
    if (nano < 0) *--end = '-';
    out.append(end, static_cast<size_t>(buffer + sizeof buffer - end));
    return;
  }
  const Real scaled = value * 1e9L;
  out += Fixed12Text(std::isfinite(scaled) ? std::round(scaled) / 1e9L : value);
}

std::string FormatKdfNumber(Real value) {
  std::string text;
  AppendKdfNumber(text, value);
  return text;
}

void AppendFixed12(std::string& out, Real value) {
  out += Fixed12Text(value);
}

std::string FormatNcStyle(Real value) {
  return Fixed12Text(value, 20);
}

bool ParsePlainDecimal(std::string_view text, Real& value) {
  const char* p = text.data();
  const char* const end = p + text.size();
  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
  const char* const body = p;
  uint64_t mantissa = 0;
  int significant = 0;  // digits from the first non-zero one
  int decimals = 0;
  int digits = 0;
  bool point = false;
  for (; p < end; ++p) {
    const unsigned digit = static_cast<unsigned>(*p - '0');
    if (digit < 10) {
      ++digits;
      if (point) ++decimals;
      if (mantissa != 0 || digit != 0) {
        ++significant;
        if (significant <= 19) mantissa = mantissa * 10 + digit;
      }
    } else if (*p == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (digits == 0) return false;
  bool exponent = false;
  if (p < end && (*p == 'e' || *p == 'E')) {
    exponent = true;
    ++p;
    if (p < end && (*p == '+' || *p == '-')) ++p;
    const char* expDigits = p;
    while (p < end && *p >= '0' && *p <= '9') ++p;
    if (p == expDigits) return false;
  }
  if (p != end) return false;

  Real v = 0;
  if (!exponent && significant <= 19 && decimals < static_cast<int>(std::size(kPow10))) {
    // Both operands exact: one correctly rounded division.
    v = static_cast<Real>(mantissa) / kPow10[decimals];
  } else {
    // from_chars neither takes a "+" nor minds the locale.
    const std::from_chars_result r = std::from_chars(body, end, v, std::chars_format::general);
    if (r.ec != std::errc() || r.ptr != end || !std::isfinite(v)) return false;
  }
  value = negative ? -v : v;
  return true;
}

}  // namespace tessil
