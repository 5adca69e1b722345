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

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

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

// Decimal digits of v, written backwards ending at `end`; returns the start.
// Below 2^32 the divisions by 100 are the cheaper 32-bit ones.
char* WriteDigits(uint32_t v, char* end) {
  while (v >= 100) {
    end -= 2;
    std::memcpy(end, kDigitPairs + 2 * (v % 100), 2);
    v /= 100;
  }
  if (v >= 10) {
    end -= 2;
    std::memcpy(end, kDigitPairs + 2 * v, 2);
  } else {
    *--end = static_cast<char>('0' + v);
  }
  return end;
}

constexpr Real kSmall = 1e6L;  // below this the whole-number paths hold

// Writes `value` (finite, below 1e6 in magnitude) at `at` with at most 9
// decimals, trailing zeros removed, one digit kept after the point (at most
// 17 characters); returns its end. The value scaled by 10^9 stays below
// 1e15, so that it is a whole number in 64 bits; the scaling's rounding
// error (below 0.06 of the last decimal) moves only values that lie within
// it of a half, and a text with no more decimals than that reads back and
// prints again the same.
char* PutSmall(char* at, Real value) {
  constexpr uint32_t kUnit = 1'000'000'000;
  // Half away from zero: the magnitude plus a half, cut (the sum is exact
  // below 2^62, and rounds alike whatever the sign).
  const Real scaled = value * static_cast<Real>(kUnit);
  const auto magnitude = static_cast<uint64_t>(static_cast<long long>(std::fabs(scaled) + 0.5L));
  if (magnitude == 0) {
    std::memcpy(at, "0.0", 3);
    return at + 3;
  }
  const auto whole = static_cast<uint32_t>(magnitude / kUnit);
  uint32_t fraction = static_cast<uint32_t>(magnitude % kUnit);
  int decimals = 1;  // those left once the trailing zeros are cut
  if (fraction != 0) {
    decimals = 9;
    if (fraction % 1'000'000 == 0) {
      fraction /= 1'000'000;
      decimals = 3;
    } else if (fraction % 1000 == 0) {
      fraction /= 1000;
      decimals = 6;
    }
    while (fraction % 10 == 0) fraction /= 10, --decimals;
  }
  const int wholeDigits = whole < 10       ? 1
                          : whole < 100    ? 2
                          : whole < 1000   ? 3
                          : whole < 10000  ? 4
                          : whole < 100000 ? 5
                                           : 6;
  char* const end = at + (scaled < 0 ? 1 : 0) + wholeDigits + 1 + decimals;
  // Backwards from the end: the decimals with their leading zeros, the
  // point, the whole part, the sign.
  char* p = WriteDigits(fraction, end);
  while (end - p < decimals) *--p = '0';
  *--p = '.';
  p = WriteDigits(whole, p);
  if (scaled < 0) *--p = '-';
  return end;
}

}  // namespace

void AppendKdfNumber(std::string& out, Real value) {
  if (!std::isfinite(value)) {
    out += "0.0";
    return;
  }
  if (std::fabs(value) < kSmall) {
    char buffer[kShortKdfNumberRoom];
    out.append(buffer, static_cast<size_t>(PutSmall(buffer, value) - buffer));
    return;
  }
  const Real scaled = value * 1e9L;
  out += Fixed12Text(std::isfinite(scaled) ? std::round(scaled) / 1e9L : value);
}

char* PutShortKdfNumber(char* at, Real value) {
  if (!std::isfinite(value) || !(std::fabs(value) < kSmall)) return nullptr;
  return PutSmall(at, value);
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

const char* ScanShortDecimal(const char* p, const char* end, Real& value) {
  const bool negative = p < end && *p == '-';
  if (negative) ++p;
  const char* const first = p;
  uint64_t mantissa = 0;
  while (p < end && static_cast<unsigned>(*p - '0') < 10) mantissa = mantissa * 10 + (*p++ - '0');
  const char* const point = p;
  if (p == first) return nullptr;
  if (p < end && *p == '.') {
    ++p;
    while (p < end && static_cast<unsigned>(*p - '0') < 10) mantissa = mantissa * 10 + (*p++ - '0');
    if (p == point + 1) return nullptr;  // "5." is left to the general conversion
  }
  const int decimals = p == point ? 0 : static_cast<int>(p - point - 1);
  // At most 19 digits (the point not counted): the mantissa is exact.
  if ((p - first) - (p == point ? 0 : 1) > 19) return nullptr;
  if (p < end && (*p == '.' || *p == 'e' || *p == 'E')) return nullptr;
  // As ParsePlainDecimal: both operands exact, one correctly rounded division.
  const Real v = static_cast<Real>(mantissa) / kPow10[decimals];
  value = negative ? -v : v;
  return p;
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
