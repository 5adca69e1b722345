#include "nc/NcFormat.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace tessil {

namespace {

// The fast paths take the 80-bit extended format apart: a 64-bit significand
// with an explicit integer bit, then 15 bits of exponent and the sign.
static_assert(LDBL_MANT_DIG == 64 && LDBL_MAX_EXP == 16384, "80-bit extended reals expected");

__extension__ typedef unsigned __int128 U128;

constexpr uint64_t kPow10_12 = 1000000000000ULL;
constexpr uint64_t kPow5_12 = 244140625ULL;  // 10^12 = 5^12 * 2^12
constexpr int kNcCut = 20;                   // characters kept of the fixed text

const char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Decimal digits of v, written backwards ending at `end`; returns the start.
char* WriteUnsigned(uint64_t v, char* end) {
  while (v >= 100) {
    unsigned pair = static_cast<unsigned>(v % 100);
    v /= 100;
    end -= 2;
    std::memcpy(end, kDigitPairs + 2 * pair, 2);
  }
  if (v >= 10) {
    end -= 2;
    std::memcpy(end, kDigitPairs + 2 * v, 2);
  } else {
    *--end = static_cast<char>('0' + v);
  }
  return end;
}

// The cut to 20 characters and the trailing zeros, on the full "%.12Lf" text.
void FinishFixedText(std::string& text) {
  size_t point = text.find('.');
  size_t keep = kNcCut;
  // A cut before the point would turn 1e20 into "1"; such values keep their
  // whole integer part.
  if (point != std::string::npos && point + 1 > keep) keep = point + 1;
  if (text.size() > keep) text.resize(keep);
  while (!text.empty() && text.back() == '0') text.pop_back();
  if (!text.empty() && text.back() == '.') text.push_back('0');
}

// Fast path for |x| < 1e15 (every coordinate a machine can reach, and far
// more): the exact binary value is rounded to 12 decimals in integers. The
// text is built in `buf` (48 bytes, at least 8 free in front of it); null
// when the value is outside that range.
const char* FastText(Real x, char* buf, size_t& length) {
  unsigned char bytes[sizeof(Real)];
  std::memcpy(bytes, &x, sizeof bytes);
  uint64_t m;
  std::memcpy(&m, bytes, 8);
  unsigned signExp = bytes[8] | (static_cast<unsigned>(bytes[9]) << 8);
  bool negative = (signExp & 0x8000) != 0;
  int e = static_cast<int>(signExp & 0x7FFF);
  if (e == 0x7FFF) return nullptr;  // infinity, NaN
  // |x| = m * 2^-k; denormals (e == 0) share the exponent of the smallest normal.
  int k = 16383 + 63 - (e == 0 ? 1 : e);
  if (m != 0 && k < 14) return nullptr;  // |x| >= 2^50 > 1e15 possible: slow path

  uint64_t ip;
  uint64_t fracBits;
  if (k >= 64) {
    ip = 0;
    fracBits = m;
  } else {
    ip = m >> k;
    fracBits = m & ((uint64_t{1} << k) - 1);
  }
  if (ip >= 1000000000000000ULL) return nullptr;
  // fraction * 10^12 = fracBits * 5^12 / 2^(k-12), rounded to nearest, ties to even.
  uint64_t fp = 0;
  int shift = k - 12;
  if (shift < 128) {
    U128 p = static_cast<U128>(fracBits) * kPow5_12;
    U128 q = p >> shift;
    U128 rem = p - (q << shift);
    U128 half = static_cast<U128>(1) << (shift - 1);
    if (rem > half || (rem == half && (q & 1))) ++q;
    fp = static_cast<uint64_t>(q);
  }
  if (fp >= kPow10_12) {
    fp -= kPow10_12;
    ++ip;
  }

  char* end = buf + 24;
  char* start = WriteUnsigned(ip, end);
  if (negative) *--start = '-';
  size_t head = static_cast<size_t>(end - start);  // sign and integer digits
  // The decimals the 20 characters leave (the cut truncates), then without
  // their trailing zeros; one "0" stays after the point.
  int decimals = 12;
  int room = kNcCut - static_cast<int>(head) - 1;
  static const uint64_t kDecimal[] = {1,         10,         100,         1000,
                                      10000,     100000,     1000000,     10000000,
                                      100000000, 1000000000, 10000000000, 100000000000};
  if (room < decimals) {
    fp /= kDecimal[decimals - room];
    decimals = room;
  }
  if (fp == 0) {
    decimals = 1;
  } else {
    while (fp % 10000 == 0) fp /= 10000, decimals -= 4;
    while (fp % 10 == 0) fp /= 10, --decimals;
  }
  *end = '.';
  char* d = end + 1;
  for (int i = decimals; i > 0;) {
    if (i >= 2) {
      i -= 2;
      std::memcpy(d + i, kDigitPairs + 2 * (fp % 100), 2);
      fp /= 100;
    } else {
      i -= 1;
      d[i] = static_cast<char>('0' + fp % 10);
      fp /= 10;
    }
  }
  length = head + 1 + static_cast<size_t>(decimals);
  return start;
}

// Powers of ten that an extended real holds exactly (5^27 < 2^64).
const Real kPow10[] = {1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,  1e7L,  1e8L,  1e9L,
                       1e10L, 1e11L, 1e12L, 1e13L, 1e14L, 1e15L, 1e16L, 1e17L, 1e18L, 1e19L,
                       1e20L, 1e21L, 1e22L, 1e23L, 1e24L, 1e25L, 1e26L, 1e27L};

}  // namespace

std::string FormatNcNumberReference(Real x) {
  int n = std::snprintf(nullptr, 0, "%.12Lf", x);
  std::string text(static_cast<size_t>(n > 0 ? n : 0) + 1, '\0');
  std::snprintf(text.data(), text.size(), "%.12Lf", x);
  text.resize(static_cast<size_t>(n > 0 ? n : 0));
  FinishFixedText(text);
  return text;
}

void AppendNcNumber(std::string& out, Real x) {
  char buf[48];
  size_t length;
  if (const char* text = FastText(x, buf, length)) {
    out.append(text, length);
  } else {
    out += FormatNcNumberReference(x);
  }
}

void AppendNcWord(std::string& out, char letter, Real x) {
  char buf[48];
  size_t length;
  if (char* text = const_cast<char*>(FastText(x, buf, length))) {
    text[-2] = ' ';
    text[-1] = letter;
    out.append(text - 2, length + 2);
  } else {
    out += ' ';
    out += letter;
    out += FormatNcNumberReference(x);
  }
}

std::string FormatNcNumber(Real x) {
  std::string text;
  AppendNcNumber(text, x);
  return text;
}

bool ReadDecimalRun(const char* begin, const char* end, const char*& runEnd, Real& value,
                    NcNumberText* text) {
  const char* p = begin;
  bool negative = p < end && *p == '-';
  if (negative) ++p;
  uint64_t mantissa = 0;  // meaningful for up to 19 digits
  size_t digits = 0;
  size_t decimals = 0;
  bool point = false;
  bool bad = false;
  const char* pointAt = nullptr;
  for (; p < end; ++p) {
    unsigned digit = static_cast<unsigned>(*p - '0');
    if (digit < 10) {
      mantissa = mantissa * 10 + digit;
      ++digits;
      decimals += point;
    } else if (*p == '.') {
      bad |= point;
      point = true;
      pointAt = p;
    } else if (*p == '-') {
      bad = true;
    } else {
      break;
    }
  }
  runEnd = p;
  if (text != nullptr) text->size = 0;
  if (bad || digits == 0) return false;
  if (digits <= 19) {
    // Both operands exact: one correctly rounded division, as strtold rounds.
    Real v = static_cast<Real>(mantissa) / kPow10[decimals];
    value = negative ? -v : v;
    if (text != nullptr && decimals <= 12) {
      // The digits themselves: sign, integer part without leading zeros
      // ("0" when none), the decimals without trailing zeros ("0" when none).
      const char* intBegin = begin + negative;
      const char* intEnd = pointAt != nullptr ? pointAt : p;
      while (intBegin < intEnd && *intBegin == '0') ++intBegin;
      if (intEnd - intBegin <= 6) {
        char* out = text->text;
        if (negative) *out++ = '-';
        if (intBegin == intEnd) *out++ = '0';
        for (const char* c = intBegin; c < intEnd; ++c) *out++ = *c;
        *out++ = '.';
        const char* fracEnd = pointAt != nullptr ? p : intEnd;
        const char* fracBegin = pointAt != nullptr ? pointAt + 1 : intEnd;
        while (fracEnd > fracBegin && fracEnd[-1] == '0') --fracEnd;
        if (fracEnd == fracBegin) *out++ = '0';
        for (const char* c = fracBegin; c < fracEnd; ++c) *out++ = *c;
        text->size = static_cast<uint8_t>(out - text->text);
      }
    }
    return true;
  }
  std::string copy(begin, p);
  Real v = std::strtold(copy.c_str(), nullptr);
  if (!std::isfinite(v)) return false;
  value = v;
  return true;
}

bool ParseDecimal(std::string_view run, Real& value) {
  const char* end = run.data() + run.size();
  const char* runEnd;
  Real v;
  if (!ReadDecimalRun(run.data(), end, runEnd, v) || runEnd != end) return false;
  value = v;
  return true;
}

}  // namespace tessil
