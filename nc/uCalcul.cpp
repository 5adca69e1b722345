/*
 * Evaluates formula text for TCalcul, where every value is a string and numbers are read from it
 * and written back by ReadNumber and FormatNumber. Evaluate first takes out "name := formula"
 * assignments, which are stored as variables under "@@" + name. It then runs CalculParser twice
 * over the rest: a syntax-only pass, and then a pass that computes. Stored formulas and eval() go
 * through RunFormula on the same variables. One Shared block counts nesting depth, runs and work
 * for the whole evaluation. The first error is recorded by SetError, and throwing Abort unwinds
 * every level at once.
 */
#include "nc/uCalcul.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <unordered_map>
#include <utility>

#include "base/Clock.h"
#include "base/TextFile.h"

namespace tessil {

namespace {

using Real = long double;

constexpr Real kPi = 3.141592653589793238462643383279502884L;
constexpr Real kZeroDivisor = 1e-8L;     // a divisor below this gives 0
constexpr size_t kMaxValue = 1000000;    // bytes of one string value
constexpr int64_t kMaxWork = 100000000;  // characters read and compared in one evaluation
// Counted in Shared::runs, once per RunFormula call, across the whole evaluation.
constexpr int kMaxRuns = 100000;         // stored formulas and eval() in one evaluation
constexpr Real kStampMin = -693593;      // 1.1.0001
constexpr Real kStampMax = 2958466;      // 1.1.10000

// Thrown to end an evaluation at its first error; the message is already set.
struct Abort {};

// The unsigned cast makes every control byte and the space blank, while bytes 0x80 and above are
// never blank.
bool IsBlankByte(char c) {
  return static_cast<unsigned char>(c) <= ' ';
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
bool IsLetter(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  // Every byte 0x80 and above counts as a letter, so UTF-8 text can appear in a variable name
  // without quotes.
  return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || c == '_' || u >= 0x80;
}
bool IsNameChar(char c) {
  // The dot is allowed inside a name, so "a.b" is one name. Next starts a name only on a letter,
  // so a dot can never lead one.
  return IsLetter(c) || IsDigit(c) || c == '.';
}

char LowerChar(char c) {
  // Only ASCII letters change; every other byte passes through unchanged.
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
char UpperChar(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Used for variable keys, function names and keywords, so these are all matched without regard to
// ASCII case.
std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = LowerChar(c);
  return out;
}

std::string_view TrimBlank(std::string_view s) {
  while (!s.empty() && IsBlankByte(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlankByte(s.back())) s.remove_suffix(1);
  return s;
}

// Strings as characters: UTF-8 decoded into code points; a byte that is not
// part of a valid sequence is kept as itself (0xDC00 + byte) so that nothing
// is lost on the way back.
std::u32string Decode(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // Classifies the lead byte by its high bits. For example, 0xC3 >> 5 is 6, so one continuation
    // byte follows and the payload starts as 0x03. A stray continuation byte or 0xF8..0xFF gives
    // -1, which is invalid.
    int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    char32_t cp = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
    // The whole sequence must lie inside the string; a sequence cut off at the end is kept byte by
    // byte.
    bool ok = extra >= 0 && i + static_cast<size_t>(extra) < s.size();
    for (int k = 1; ok && k <= extra; ++k) {
      unsigned char d = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
      if ((d >> 6) != 2) ok = false;
      cp = (cp << 6) | (d & 0x3F);
    }
    // Rejects overlong forms, values above 0x10FFFF and surrogates. For example, C0 80 decodes to
    // 0, which is below 0x80, so both bytes are kept as the marks 0xDCC0 and 0xDC80.
    if (ok && extra > 0 &&
        (cp < (extra == 1   ? 0x80u
               : extra == 2 ? 0x800u
                            : 0x10000u) ||
         cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) {
      ok = false;
    }
    if (!ok) {
      // Only bytes of 0x80 and above fail, so the marks fall in 0xDC80..0xDCFF. Real surrogates
      // are rejected above, so these marks cannot clash with decoded text.
      out.push_back(0xDC00 + c);
      ++i;
    } else {
      out.push_back(cp);
      i += static_cast<size_t>(extra) + 1;
    }
  }
  return out;
}

std::string Encode(std::u32string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char32_t cp : s) {
    // Turns a mark made by Decode back into its original byte, so Decode followed by Encode gives
    // back the input bytes.
    if (cp >= 0xDC80 && cp <= 0xDCFF) {
      out += static_cast<char>(cp - 0xDC00);
    } else if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

// Calendar arithmetic on days since 1.1.1970 (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  // Counts years from March, so that a leap day falls at the end of the counted year.
  y -= m <= 2;
  // Floor division into 400-year eras, which also holds for negative years.
  int64_t era = (y >= 0 ? y : y - 399) / 400;
  int64_t yoe = y - era * 400;
  // Day of the year counted from 1 March. For January, m + 9 = 10 gives (1530 + 2) / 5 = 306, so 1
  // January is day 306.
  int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 146097 is the number of days in 400 Gregorian years. Subtracting 719468 makes
  // DaysFromCivil(1970, 1, 1) equal 0.
  return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int& y, int& m, int& d) {
  // The inverse of DaysFromCivil: shifts the count back to the March-based era before splitting
  // it.
  z += 719468;
  int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  int64_t doe = z - era * 146097;
  // The leap-day corrections turn the day of the era into a year of the era from 0 to 399.
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

int DaysInMonth(int y, int m) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The Gregorian leap rule. `m` must be between 1 and 12, because it indexes kDays.
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return m == 2 && leap ? 29 : kDays[m - 1];
}

// Stamps count days from 30.12.1899.
const int64_t kStampEpoch = DaysFromCivil(1899, 12, 30);

struct StampParts {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  int64_t days = 0;  // since 1.1.1970
};

StampParts SplitStamp(Real stamp) {
  StampParts p;
  // Uses floor, so a negative stamp keeps a positive time of day. For example, -0.25 gives whole
  // -1 and fraction 0.75, which is 18:00 on 29.12.1899.
  Real whole = std::floor(stamp);
  int64_t seconds = std::llround((stamp - whole) * 86400);
  int64_t days = static_cast<int64_t>(whole) + kStampEpoch;
  // Rounding can reach a full day. For example, 0.999999 * 86400 rounds to 86400, which becomes
  // 00:00:00 of the next day.
  if (seconds >= 86400) {
    seconds -= 86400;
    ++days;
  }
  p.days = days;
  CivilFromDays(days, p.year, p.month, p.day);
  p.hour = static_cast<int>(seconds / 3600);
  p.minute = static_cast<int>(seconds / 60 % 60);
  p.second = static_cast<int>(seconds % 60);
  return p;
}

// Reads an unsigned decimal run; false without a digit or beyond `max`.
bool ReadUnsigned(std::string_view s, size_t& i, int max, int& value) {
  size_t start = i;
  int64_t v = 0;
  while (i < s.size() && IsDigit(s[i]) && i - start < 6) v = v * 10 + (s[i++] - '0');
  if (i == start || v > max) return false;
  value = static_cast<int>(v);
  return true;
}

// "d.m.yyyy", "h:mm[:ss]" or both separated by blanks.
bool ParseDateTimeText(std::string_view text, Real& stamp) {
  std::string_view s = TrimBlank(text);
  size_t i = 0;
  // Defaults are the stamp epoch, so a time alone gives a fraction of a day. For example, "12:00"
  // gives 0.5.
  int y = 1899, mo = 12, d = 30, h = 0, mi = 0, se = 0;
  bool any = false;
  size_t dot = s.find('.');
  size_t colon = s.find(':');
  // A date part is read only when a dot comes before any colon.
  if (dot != std::string_view::npos && (colon == std::string_view::npos || dot < colon)) {
    if (!ReadUnsigned(s, i, 31, d) || i >= s.size() || s[i++] != '.') return false;
    if (!ReadUnsigned(s, i, 12, mo) || i >= s.size() || s[i++] != '.') return false;
    if (!ReadUnsigned(s, i, 9999, y)) return false;
    // The day is checked against the month, so "29.2.2023" fails while "29.2.2024" passes.
    if (y < 1 || mo < 1 || d < 1 || d > DaysInMonth(y, mo)) return false;
    any = true;
    while (i < s.size() && IsBlankByte(s[i])) ++i;
  }
  if (i < s.size()) {
    if (!ReadUnsigned(s, i, 23, h) || i >= s.size() || s[i++] != ':') return false;
    if (!ReadUnsigned(s, i, 59, mi)) return false;
    if (i < s.size()) {
      if (s[i++] != ':' || !ReadUnsigned(s, i, 59, se)) return false;
    }
    any = true;
  }
  // Fails unless a date or a time was read and the whole trimmed text was used.
  if (!any || i != s.size()) return false;
  // For example, "1.1.1900 6:00" gives 2 days after 30.12.1899 plus 21600 / 86400, which is 2.25.
  stamp = static_cast<Real>(DaysFromCivil(y, mo, d) - kStampEpoch) +
          static_cast<Real>(h * 3600 + mi * 60 + se) / 86400;
  return true;
}

std::string DateText(const StampParts& p) {
  // Only the date fields are set; the text is formatted by ShortDate.
  LocalTime t;
  t.year = p.year;
  t.month = p.month;
  t.day = p.day;
  return ShortDate(t);
}

std::string TimeText(const StampParts& p) {
  LocalTime t;
  t.hour = p.hour;
  t.minute = p.minute;
  t.second = p.second;
  return ShortTime(t);
}

// Sine and cosine of degrees; the quarter turns exact, so that a bolt circle
// of four holes has no -0.0 where a coordinate is zero.
Real SinDeg(Real x) {
  // fmod keeps the sign of `x`, so a negative angle is moved into [0, 360). For example, -90
  // becomes 270 and gives exactly -1.
  Real r = std::fmod(x, 360.0L);
  if (r < 0) r += 360;
  if (r == 0 || r == 180) return 0;
  if (r == 90) return 1;
  if (r == 270) return -1;
  return std::sin(r * kPi / 180);
}

Real CosDeg(Real x) {
  // Uses cos x = sin(x + 90), so the quarter turns of the cosine are exact too. For example,
  // cos(90) becomes sin(180), which is 0.
  return SinDeg(x + 90);
}

// Glob matching ("*" any run, "?" one character), ASCII letters without
// regard to case; `steps` counts the comparisons.
bool Matches(std::u32string_view text, std::u32string_view pattern, int64_t& steps) {
  // The limit is relative to `steps` on entry. Match starts at 0, so a false result caused by the
  // limit always brings more than kMaxWork steps. Spend then aborts with "Formula too complex", so
  // such a false is never taken as an answer.
  const int64_t limit = steps + kMaxWork + 1;
  auto same = [](char32_t a, char32_t b) {
    if (a < 0x80) a = static_cast<char32_t>(LowerChar(static_cast<char>(a)));
    if (b < 0x80) b = static_cast<char32_t>(LowerChar(static_cast<char>(b)));
    return a == b;
  };
  // `star` is the last '*' seen, and `mark` is the text position from which that star began to
  // absorb.
  size_t t = 0, p = 0, star = std::u32string_view::npos, mark = 0;
  while (t < text.size()) {
    if (++steps > limit) return false;
    if (p < pattern.size() &&
        (pattern[p] == U'?' || (pattern[p] != U'*' && same(pattern[p], text[t])))) {
      ++t;
      ++p;
    } else if (p < pattern.size() && pattern[p] == U'*') {
      star = p++;
      mark = t;
    } else if (star != std::u32string_view::npos) {
      // Backtracks by letting the last star absorb one more character. For example, "abc" against
      // "a*c" fails 'c' against 'b' and retries with the star covering "b", after which 'c'
      // matches.
      p = star + 1;
      t = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == U'*') ++p;
  return p == pattern.size();
}

enum class Fn {
  Sin,
  Cos,
  Tg,
  Ctg,
  Arcsin,
  Arccos,
  Arctg,
  Arcctg,
  Sh,
  Ch,
  Th,
  Cth,
  Exp,
  Ln,
  Sqrt,
  Abs,
  Frac,
  Sign,
  H,
  MyTrunc,
  Not,
  Logic,
  Numeric,
  String,
  Length,
  Trim,
  TrimLeft,
  TrimRight,
  Upper,
  Lower,
  Char,
  Ascii,
  Copy,
  CopyTo,
  Delete,
  Insert,
  Pos,
  Iff,
  MaxVal,
  MinVal,
  SumVal,
  AvgVal,
  NumBase,
  BaseNum,
  ExistVar,
  FreeVar,
  Eval,
  Day,
  Month,
  Year,
  Hour,
  Minute,
  Sec,
  WeekDay,
  LastDay,
  StrToStamp,
  StampToStr,
  StampToDateStr,
  StampToTimeStr,
};

// Call checks the number of arguments against minArgs and maxArgs in both passes.
struct FnInfo {
  const char* name;
  Fn fn;
  int minArgs;
  int maxArgs;  // -1: any number
};

// Names must be lower case, because lookup uses the lowered name. "h" and "heaviside" both lead to
// Fn::H.
constexpr FnInfo kFunctions[] = {
    {"sin", Fn::Sin, 1, 1},
    {"cos", Fn::Cos, 1, 1},
    {"tg", Fn::Tg, 1, 1},
    {"ctg", Fn::Ctg, 1, 1},
    {"arcsin", Fn::Arcsin, 1, 1},
    {"arccos", Fn::Arccos, 1, 1},
    {"arctg", Fn::Arctg, 1, 1},
    {"arcctg", Fn::Arcctg, 1, 1},
    {"sh", Fn::Sh, 1, 1},
    {"ch", Fn::Ch, 1, 1},
    {"th", Fn::Th, 1, 1},
    {"cth", Fn::Cth, 1, 1},
    {"exp", Fn::Exp, 1, 1},
    {"ln", Fn::Ln, 1, 1},
    {"sqrt", Fn::Sqrt, 1, 1},
    {"abs", Fn::Abs, 1, 1},
    {"frac", Fn::Frac, 1, 1},
    {"sign", Fn::Sign, 1, 1},
    {"h", Fn::H, 1, 1},
    {"heaviside", Fn::H, 1, 1},
    {"mytrunc", Fn::MyTrunc, 1, 1},
    {"not", Fn::Not, 1, 1},
    {"logic", Fn::Logic, 1, 1},
    {"numeric", Fn::Numeric, 1, 1},
    {"string", Fn::String, 1, 1},
    {"length", Fn::Length, 1, 1},
    {"trim", Fn::Trim, 1, 1},
    {"trimleft", Fn::TrimLeft, 1, 1},
    {"trimright", Fn::TrimRight, 1, 1},
    {"upper", Fn::Upper, 1, 1},
    {"lower", Fn::Lower, 1, 1},
    {"char", Fn::Char, 1, 1},
    {"ascii", Fn::Ascii, 1, 1},
    {"copy", Fn::Copy, 2, 3},
    {"copyto", Fn::CopyTo, 2, 3},
    {"delete", Fn::Delete, 2, 3},
    {"insert", Fn::Insert, 3, 3},
    {"pos", Fn::Pos, 2, 2},
    {"iff", Fn::Iff, 3, 3},
    {"maxval", Fn::MaxVal, 1, -1},
    {"minval", Fn::MinVal, 1, -1},
    {"sumval", Fn::SumVal, 1, -1},
    {"avgval", Fn::AvgVal, 1, -1},
    {"numbase", Fn::NumBase, 2, 2},
    {"basenum", Fn::BaseNum, 2, 2},
    {"existvar", Fn::ExistVar, 1, 1},
    {"freevar", Fn::FreeVar, 1, 1},
    {"eval", Fn::Eval, 1, 1},
    {"day", Fn::Day, 1, 1},
    {"month", Fn::Month, 1, 1},
    {"year", Fn::Year, 1, 1},
    {"hour", Fn::Hour, 1, 1},
    {"minute", Fn::Minute, 1, 1},
    {"sec", Fn::Sec, 1, 1},
    {"weekday", Fn::WeekDay, 1, 1},
    {"lastday", Fn::LastDay, 1, 1},
    {"strtostamp", Fn::StrToStamp, 1, 1},
    {"stamptostr", Fn::StampToStr, 1, 1},
    {"stamptodatestr", Fn::StampToDateStr, 1, 1},
    {"stamptotimestr", Fn::StampToTimeStr, 1, 1},
};

const FnInfo* FindFunction(std::string_view lowerName) {
  // Built once on first use. The keys view the static name literals, so they stay valid.
  static const std::unordered_map<std::string_view, const FnInfo*> kByName = [] {
    std::unordered_map<std::string_view, const FnInfo*> map;
    for (const FnInfo& f : kFunctions) map.emplace(f.name, &f);
    return map;
  }();
  auto it = kByName.find(lowerName);
  return it == kByName.end() ? nullptr : it->second;
}

// Bad carries the unknown character in tokText_, so that Operand can name it in its error message.
enum class Tok {
  End,
  Number,
  String,
  Name,
  Function,
  LParen,
  RParen,
  Plus,
  Minus,
  Star,
  Slash,
  Caret,
  Comma,
  Semicolon,
  Eq,
  Ne,
  Lt,
  Le,
  Gt,
  Ge,
  Concat,
  And,
  Or,
  Div,
  Mod,
  Like,
  Wildcard,
  Bad,
};

// All of these bind at one level, above "+" and "-", and are applied left to right. So "1+2=3"
// evaluates 1 + (2=3), which gives 1.
bool IsTermOperator(Tok t) {
  switch (t) {
    case Tok::Star:
    case Tok::Slash:
    case Tok::Div:
    case Tok::Mod:
    case Tok::Concat:
    case Tok::And:
    case Tok::Or:
    case Tok::Eq:
    case Tok::Ne:
    case Tok::Lt:
    case Tok::Le:
    case Tok::Gt:
    case Tok::Ge:
    case Tok::Like:
    case Tok::Wildcard:
      return true;
    default:
      return false;
  }
}

}  // namespace

// One pass over one formula: with `evaluate` false it only checks the
// syntax (nothing is read, called or changed), with true it computes.
class CalculParser {
 public:
  // One block for each top-level Evaluate. It is passed by reference into every nested parser, so
  // depth, runs and work are limited over the whole evaluation.
  struct Shared {
    int depth = 0;
    int runs = 0;
    int64_t work = 0;
  };

  // A nonzero `anchor` marks a nested formula: every error inside it is then reported at that
  // position of the outer text.
  CalculParser(TCalcul& calc, std::string_view text, bool evaluate, Shared& shared, size_t anchor)
      : calc_(calc), text_(text), evaluate_(evaluate), shared_(shared), anchor_(anchor) {}

  // The value of the whole text.
  std::string Run() {
    // The whole length is charged up front, so the length of every nested formula counts against
    // kMaxWork.
    Spend(static_cast<int64_t>(text_.size()));
    Next();
    std::string value = List(nullptr);
    // A token left over after a complete list fails, as in "1 2".
    if (tok_ != Tok::End) Fail("Invalid expression");
    return value;
  }

  // Evaluates another formula (a stored one, eval()) with the same
  // variables, limits and error state; errors are placed at `anchor`.
  static std::string RunFormula(TCalcul& calc, std::string_view text, Shared& shared,
                                size_t anchor) {
    if (++shared.runs > kMaxRuns) {
      calc.SetError("Formula too complex", anchor);
      throw Abort{};
    }
    std::string prepared(text);
    // Assignments inside a stored formula are stored at once. A formula made only of assignments
    // yields the empty string.
    if (Assignments(calc, prepared, shared, anchor, true) && TrimBlank(prepared).empty()) return "";
    {
      // The syntax-only pass runs first, so a syntax error anywhere aborts before any function
      // runs in this formula.
      CalculParser check(calc, prepared, false, shared, anchor);
      check.Run();
    }
    CalculParser run(calc, prepared, true, shared, anchor);
    return run.Run();
  }

  // Takes the "name := text" assignments out of `text` (replaced by blanks,
  // so that positions stay) and stores them when `store` is set. True when
  // there was one.
  static bool Assignments(TCalcul& calc, std::string& text, Shared& shared, size_t anchor,
                          bool store) {
    // Scans for ":=" outside double-quoted strings; each quote toggles `quoted`.
    bool any = false;
    bool quoted = false;
    size_t n = text.size();
    for (size_t i = 0; i + 1 < n; ++i) {
      char c = text[i];
      if (c == '"') quoted = !quoted;
      if (quoted || c != ':' || text[i + 1] != '=') continue;
      size_t end = i;
      while (end > 0 && IsBlankByte(text[end - 1])) --end;
      size_t start = end;
      std::string name;
      // A name in single quotes may contain any characters, as in 'my var' := 5.
      if (end >= 2 && text[end - 1] == '\'') {
        size_t open = text.rfind('\'', end - 2);
        if (open != std::string::npos) {
          name = text.substr(open + 1, end - 2 - open);
          start = open;
        }
      } else {
        while (start > 0 && IsNameChar(text[start - 1])) --start;
        name = text.substr(start, end - start);
      }
      // A name that is missing or starts with a digit, such as "2x := 1", fails. At top level the
      // 1-based position of ':' is reported.
      if (name.empty() || IsDigit(name[0])) {
        calc.SetError("Invalid expression", anchor ? anchor : i + 1);
        throw Abort{};
      }
      size_t j = i + 2;
      bool q = false;
      // The right side runs to the next ';' outside quotes, or to the end of the text.
      while (j < n && (q || text[j] != ';')) {
        if (text[j] == '"') q = !q;
        ++j;
      }
      if (store) {
        std::string_view formula = TrimBlank(std::string_view(text).substr(i + 2, j - i - 2));
        // Stored in brackets; Nested takes them off before running the formula.
        calc.SetVariable("@@" + name, "[" + std::string(formula) + "]");
      }
      Spend(shared, calc, static_cast<int64_t>(j - start), anchor);
      size_t stop = j < n ? j + 1 : n;
      // Blanks out the name, the right side and its ';', so the remaining text keeps its positions
      // for error messages.
      std::fill(text.begin() + static_cast<std::ptrdiff_t>(start),
                text.begin() + static_cast<std::ptrdiff_t>(stop), ' ');
      any = true;
      // The loop's ++i resumes just after the blanked span.
      i = stop - 1;
    }
    return any;
  }

 private:
  // Nesting guard: parentheses, calls and nested formulas.
  struct Level {
    // The increment is paired with the destructor, so depth follows the nesting of the parser's
    // C++ calls.
    explicit Level(CalculParser& p) : p_(p) {
      if (++p_.shared_.depth > TCalcul::kMaxDepth) p_.Fail("Formula nesting too deep");
    }
    ~Level() { --p_.shared_.depth; }
    CalculParser& p_;
  };

  [[noreturn]] void Fail(const std::string& message, size_t pos = 0) {
    // Positions are 1-based. A `pos` of 0 means the current token, and a nested formula always
    // reports its anchor.
    calc_.SetError(message, anchor_ ? anchor_ : (pos ? pos : tokPos_ + 1));
    throw Abort{};
  }

  // Static so that the static Assignments can charge work too.
  static void Spend(Shared& shared, TCalcul& calc, int64_t amount, size_t anchor) {
    shared.work += amount;
    if (shared.work > kMaxWork) {
      calc.SetError("Formula too complex", anchor);
      throw Abort{};
    }
  }
  void Spend(int64_t amount) { Spend(shared_, calc_, amount, anchor_ ? anchor_ : tokPos_ + 1); }

  // --- Tokens ---

  // A "-" before a digit is part of the number after an operator that
  // cannot start a term; at the start of a term it is the term's sign.
  bool SignedNumberMayFollow() const { return IsTermOperator(tok_) || tok_ == Tok::Caret; }

  void Next() {
    // Must be read before tok_ is overwritten, because it depends on the previous token. In "2*-3"
    // the "-3" is one Number token. In "2 -3" it is Minus then 3, and in "(-3)" Term takes the
    // sign.
    bool signedNumber = SignedNumberMayFollow();
    size_t n = text_.size();
    while (pos_ < n && IsBlankByte(text_[pos_])) ++pos_;
    tokPos_ = pos_;
    tokText_.clear();
    if (pos_ >= n) {
      tok_ = Tok::End;
      return;
    }
    char c = text_[pos_];
    char next = pos_ + 1 < n ? text_[pos_ + 1] : '\0';
    if (IsDigit(c) || (c == '.' && IsDigit(next)) || (c == '-' && signedNumber && IsDigit(next))) {
      size_t start = pos_++;
      while (pos_ < n && (IsDigit(text_[pos_]) || text_[pos_] == '.')) ++pos_;
      // An exponent is taken only when a digit follows. So "2e" lexes as the Number "2" and then
      // the Name "e".
      if (pos_ < n && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
        size_t e = pos_ + 1;
        if (e < n && (text_[e] == '+' || text_[e] == '-')) ++e;
        if (e < n && IsDigit(text_[e])) {
          pos_ = e;
          while (pos_ < n && IsDigit(text_[pos_])) ++pos_;
        }
      }
      tok_ = Tok::Number;
      tokText_.assign(text_.substr(start, pos_ - start));
      return;
    }
    // Inside a string, a doubled quote stands for one literal quote: "a""b" gives a"b.
    if (c == '"') {
      ++pos_;
      while (true) {
        size_t quote = text_.find('"', pos_);
        if (quote == std::string_view::npos) Fail("String value end error");
        tokText_.append(text_.substr(pos_, quote - pos_));
        pos_ = quote + 1;
        if (pos_ < n && text_[pos_] == '"') {
          tokText_ += '"';
          ++pos_;
          continue;
        }
        break;
      }
      tok_ = Tok::String;
      return;
    }
    // Only unquoted words are checked against the keywords, so 'and' in quotes is a variable name.
    if (IsLetter(c) || c == '\'') {
      bool quotedName = c == '\'';
      if (quotedName) {
        size_t close = text_.find('\'', pos_ + 1);
        if (close == std::string_view::npos) {
          Fail("Invalid varaible name " + std::string(text_.substr(pos_ + 1)));
        }
        tokText_.assign(text_.substr(pos_ + 1, close - pos_ - 1));
        pos_ = close + 1;
      } else {
        size_t start = pos_;
        while (pos_ < n && IsNameChar(text_[pos_])) ++pos_;
        tokText_.assign(text_.substr(start, pos_ - start));
        std::string word = Lower(tokText_);
        static const std::pair<const char*, Tok> kWords[] = {
            {"and", Tok::And}, {"or", Tok::Or},     {"div", Tok::Div},
            {"mod", Tok::Mod}, {"like", Tok::Like}, {"wildcard", Tok::Wildcard}};
        for (const auto& [text, kind] : kWords) {
          if (word == text) {
            tok_ = kind;
            return;
          }
        }
      }
      // Any name, quoted or not, followed by '(' is a function call. pos_ moves past '(' so that
      // Call starts inside the argument list.
      size_t after = pos_;
      while (after < n && IsBlankByte(text_[after])) ++after;
      if (after < n && text_[after] == '(') {
        std::string name = Lower(tokText_);
        function_ = FindFunction(name);
        // An unknown function fails in the syntax pass already.
        if (function_ == nullptr) Fail("Invalid function " + name + "...)");
        tokText_ = name;
        pos_ = after + 1;
        tok_ = Tok::Function;
        return;
      }
      tok_ = Tok::Name;
      return;
    }
    ++pos_;
    switch (c) {
      case '(':
        tok_ = Tok::LParen;
        return;
      case ')':
        tok_ = Tok::RParen;
        return;
      case '+':
        tok_ = Tok::Plus;
        return;
      case '-':
        tok_ = Tok::Minus;
        return;
      case '*':
        tok_ = Tok::Star;
        return;
      case '/':
        tok_ = Tok::Slash;
        return;
      case '^':
        tok_ = Tok::Caret;
        return;
      case ',':
        tok_ = Tok::Comma;
        return;
      case ';':
        tok_ = Tok::Semicolon;
        return;
      case '=':
        tok_ = Tok::Eq;
        return;
      case '<':
        tok_ = Tok::Lt;
        // "<>" is the not-equal operator.
        if (next == '=')
          tok_ = Tok::Le, ++pos_;
        else if (next == '>')
          tok_ = Tok::Ne, ++pos_;
        return;
      case '>':
        tok_ = Tok::Gt;
        if (next == '=') tok_ = Tok::Ge, ++pos_;
        return;
      case '|':
        tok_ = Tok::Concat;
        // Both "|" and "||" concatenate.
        if (next == '|') ++pos_;
        return;
      default:
        tok_ = Tok::Bad;
        tokText_.assign(1, c);
        return;
    }
  }

  // Rebuilds the current token's text for error messages; operators are cut from the source text.
  std::string TokenText() const {
    switch (tok_) {
      case Tok::End:
        return "";
      case Tok::Number:
      case Tok::Name:
      case Tok::Bad:
        return tokText_;
      case Tok::String:
        return "\"" + tokText_ + "\"";
      case Tok::Function:
        return tokText_ + "(";
      default:
        return std::string(text_.substr(tokPos_, pos_ - tokPos_));
    }
  }

  // --- Grammar ---

  // list := expression { ("," | ";") expression }. A "," hands the value
  // before it to the function being called; ";" only sequences.
  std::string List(std::vector<std::string>* args) {
    // `args` is null at top level and inside parentheses, so there a ',' only sequences like ';'
    // and the last value is returned.
    std::string value = Expression();
    while (tok_ == Tok::Comma || tok_ == Tok::Semicolon) {
      // Only values followed by ',' are collected; Call appends the final value itself.
      if (tok_ == Tok::Comma && args != nullptr) args->push_back(std::move(value));
      Next();
      value = Expression();
    }
    return value;
  }

  std::string Expression() {
    std::string value = Term();
    while (tok_ == Tok::Plus || tok_ == Tok::Minus) {
      Tok op = tok_;
      // The 1-based position of the operator, used for conversion errors.
      size_t at = tokPos_ + 1;
      Next();
      std::string right = Term();
      // In the syntax pass every value is an empty string and is never converted.
      if (evaluate_) {
        Real a = Num(value, at), b = Num(right, at);
        value = Text(op == Tok::Plus ? a + b : a - b, at);
      }
    }
    return value;
  }

  std::string Term() {
    bool negate = false;
    // The sign applies after the whole chain of term operators: "-2*3" is -(2*3), and "-1=1" gives
    // -(1) = -1.
    size_t signAt = tokPos_ + 1;
    if (tok_ == Tok::Minus || tok_ == Tok::Plus) {
      negate = tok_ == Tok::Minus;
      Next();
    }
    std::string value = Operand();
    while (IsTermOperator(tok_)) {
      Tok op = tok_;
      size_t at = tokPos_ + 1;
      Next();
      std::string right = Operand();
      if (evaluate_) value = Binary(op, value, right, at);
    }
    if (negate && evaluate_) value = Text(-Num(value, signAt), signAt);
    return value;
  }

  std::string Operand() {
    // Every operand adds one nesting level, so deep parentheses and calls hit TCalcul::kMaxDepth.
    Level level(*this);
    std::string value;
    switch (tok_) {
      case Tok::LParen:
        Next();
        value = List(nullptr);
        if (tok_ != Tok::RParen) Fail("Invalid expression");
        Next();
        break;
      case Tok::Number:
      case Tok::String:
        value = tokText_;
        Next();
        break;
      case Tok::Name:
        // The syntax pass reads no variables, so an unknown name is reported only while computing.
        if (evaluate_) value = ReadVariable(tokText_, tokPos_ + 1);
        Next();
        break;
      case Tok::Function:
        value = Call();
        break;
      default:
        Fail("? operand " + TokenText());
    }
    // Power binds tightest and chains left to right: "2^3^2" is (2^3)^2 = 64. The exponent must be
    // a number, string, name or parenthesised list, so "2^sin(30)" fails. "2^-3" works because
    // "-3" lexes as one number after '^'.
    while (tok_ == Tok::Caret) {
      size_t at = tokPos_ + 1;
      Next();
      std::string exponent;
      if (tok_ == Tok::Number || tok_ == Tok::String) {
        exponent = tokText_;
        Next();
      } else if (tok_ == Tok::Name) {
        if (evaluate_) exponent = ReadVariable(tokText_, tokPos_ + 1);
        Next();
      } else if (tok_ == Tok::LParen) {
        Level inner(*this);
        Next();
        exponent = List(nullptr);
        if (tok_ != Tok::RParen) Fail("Invalid expression");
        Next();
      } else {
        Fail("Invalid values");
      }
      if (evaluate_) value = Text(std::pow(Num(value, at), Num(exponent, at)), at);
    }
    return value;
  }

  std::string Call() {
    // function_ was set by Next when it produced this Function token.
    const FnInfo* f = function_;
    size_t at = tokPos_ + 1;
    Next();
    std::vector<std::string> args;
    // existvar(name) and freevar(name) take a bare name as it stands.
    if ((f->fn == Fn::ExistVar || f->fn == Fn::FreeVar) && tok_ == Tok::Name) {
      // Saves the lexer state so that a form such as existvar(a || "x") can be rewound and parsed
      // as an ordinary expression.
      size_t savePos = pos_, saveTokPos = tokPos_;
      std::string name = tokText_;
      Next();
      if (tok_ == Tok::RParen) {
        Next();
        return evaluate_ ? Apply(*f, {name}, at) : std::string();
      }
      pos_ = savePos;
      tokPos_ = saveTokPos;
      tok_ = Tok::Name;
      tokText_ = name;
    }
    // With empty parentheses no argument is collected, and the minArgs check then fails, since
    // every function needs one.
    if (tok_ != Tok::RParen) {
      std::string last = List(&args);
      args.push_back(std::move(last));
    }
    if (tok_ != Tok::RParen) Fail("Invalid expression");
    Next();
    int count = static_cast<int>(args.size());
    // Argument counts are checked in both passes, so a wrong count fails before anything is
    // computed.
    if (count < f->minArgs) Fail("Not enough params", at);
    if (f->maxArgs >= 0 && count > f->maxArgs) Fail("Too many params", at);
    return evaluate_ ? Apply(*f, args, at) : std::string();
  }

  // --- Values ---

  Real Num(const std::string& text, size_t at) {
    Real v;
    // Uses ReadNumber, so blanks around the number and a comma as the decimal point are accepted.
    if (!TCalcul::ReadNumber(text, v)) Fail("Error, convert to numeric value:" + text, at);
    return v;
  }

  int64_t Int(const std::string& text, size_t at) {
    Real v = std::trunc(Num(text, at));
    // Keeps the truncated value inside the int64_t range before the cast.
    if (!(std::fabs(v) < 9.2e18L)) Fail("Error, convert to integer value:" + text, at);
    return static_cast<int64_t>(v);
  }

  // An index or count: rounded, kept within what a string can hold.
  int64_t Index(const std::string& text, size_t at) {
    // Rounds to the nearest whole number, and clamps so that later arithmetic on lengths and
    // positions cannot overflow.
    Real v = std::nearbyint(Num(text, at));
    return static_cast<int64_t>(std::clamp(v, -1e12L, 1e12L));
  }

  std::string Text(Real value, size_t at) {
    std::string text = TCalcul::FormatNumber(value);
    // FormatNumber returns empty for infinities and NaN, so for example exp(100000) or sqrt(-1)
    // fails here.
    if (text.empty()) Fail("Invalid floating point operation", at);
    return text;
  }

  static std::string Bool(bool b) { return b ? "1" : "0"; }

  std::string Checked(std::string value, size_t at) {
    if (value.size() > kMaxValue) Fail("String too long", at);
    return value;
  }

  std::string Binary(Tok op, const std::string& a, const std::string& b, size_t at) {
    switch (op) {
      case Tok::Star:
        return Text(Num(a, at) * Num(b, at), at);
      case Tok::Slash: {
        Real x = Num(a, at), y = Num(b, at);
        // Division by a near-zero divisor is not an error: 1/0 gives "0" and sets divZero_.
        if (std::fabs(y) < kZeroDivisor) {
          calc_.divZero_ = true;
          return "0";
        }
        return Text(x / y, at);
      }
      case Tok::Div:
      case Tok::Mod: {
        int64_t x = Int(a, at), y = Int(b, at);
        // Integer division and remainder by zero, by contrast, fail.
        if (y == 0) Fail("Division by zero", at);
        // Division by -1 is handled apart: x div -1 gives -x in floating point, and x mod -1 gives
        // 0.
        if (y == -1) return Text(op == Tok::Div ? -static_cast<Real>(x) : 0, at);
        // Truncates toward zero as in C++: 7 div -2 is -3 and -7 mod 2 is -1.
        return Text(static_cast<Real>(op == Tok::Div ? x / y : x % y), at);
      }
      case Tok::Concat:
        Spend(static_cast<int64_t>(a.size() + b.size()));
        return Checked(a + b, at);
      case Tok::And:
        // True means a number of at least 1, so 0.5 counts as false.
        return Bool(Num(a, at) >= 1 && Num(b, at) >= 1);
      case Tok::Or:
        return Bool(Num(a, at) >= 1 || Num(b, at) >= 1);
      case Tok::Eq:
        // Compares text, not numbers: "1" = "1.0" gives 0.
        return Bool(a == b);
      case Tok::Ne:
        return Bool(a != b);
      case Tok::Lt:
      case Tok::Le:
      case Tok::Gt:
      case Tok::Ge: {
        Real x, y;
        int order;
        // Compares as numbers, through double, only when both sides read as numbers; otherwise the
        // strings are compared byte by byte. So 10 < 9 is 0 but "a10" < "a9" is 1.
        if (TCalcul::ReadNumber(a, x) && TCalcul::ReadNumber(b, y)) {
          double dx = static_cast<double>(x), dy = static_cast<double>(y);
          order = dx < dy ? -1 : dx > dy ? 1 : 0;
        } else {
          int c = a.compare(b);
          order = c < 0 ? -1 : c > 0 ? 1 : 0;
        }
        if (op == Tok::Lt) return Bool(order < 0);
        if (op == Tok::Le) return Bool(order <= 0);
        if (op == Tok::Gt) return Bool(order > 0);
        return Bool(order >= 0);
      }
      case Tok::Like: {
        // LIKE maps '%' to '*' and '_' to '?'. A literal '*' or '?' in the pattern also stays a
        // wildcard.
        std::u32string pattern = Decode(b);
        for (char32_t& c : pattern) {
          if (c == U'%')
            c = U'*';
          else if (c == U'_')
            c = U'?';
        }
        return Match(Decode(a), pattern, at);
      }
      case Tok::Wildcard:
        return Match(Decode(a), Decode(b), at);
      default:
        Fail("Internal error oper code " + std::to_string(static_cast<int>(op)), at);
    }
  }

  std::string Match(const std::u32string& text, const std::u32string& pattern, size_t at) {
    int64_t steps = 0;
    bool m = Matches(text, pattern, steps);
    // The comparisons made are charged to the evaluation's work budget.
    Spend(shared_, calc_, steps, anchor_ ? anchor_ : at);
    return Bool(m);
  }

  std::string ReadVariable(const std::string& name, size_t at) {
    // Plain variables are looked up first, so a plain variable shadows a stored formula of the
    // same name.
    if (const TCalcul::Variable* v = calc_.Find(name)) {
      // Reading a value that came from a zero division sets the flag again for this evaluation.
      if (v->fromZeroDivision) calc_.divZero_ = true;
      return v->value;
    }
    if (const TCalcul::Variable* f = calc_.Find("@@" + name)) {
      std::string formula = f->value;
      // Copied before running, since the formula may run freevar and so change the variable store.
      return Nested(formula, at);
    }
    Fail("Unknown variable:" + name, at);
  }

  // A stored formula or the text of eval(): outer "[" "]" taken off.
  std::string Nested(std::string_view formula, size_t at) {
    formula = TrimBlank(formula);
    // Only one outer pair of brackets is taken off.
    if (formula.size() >= 2 && formula.front() == '[' && formula.back() == ']') {
      formula = formula.substr(1, formula.size() - 2);
    }
    // A stored formula that reads itself, such as a := a+1, stops at TCalcul::kMaxDepth or
    // kMaxRuns.
    Level level(*this);
    return RunFormula(calc_, formula, shared_, anchor_ ? anchor_ : at);
  }

  std::string Apply(const FnInfo& f, const std::vector<std::string>& a, size_t at) {
    auto x = [&](size_t i) { return Num(a[i], at); };
    auto num = [&](Real v) { return Text(v, at); };
    switch (f.fn) {
      case Fn::Sin:
        return num(SinDeg(x(0)));
      case Fn::Cos:
        return num(CosDeg(x(0)));
      case Fn::Tg:
        // tg(90) divides 1 by an exact 0, giving infinity, and so fails with "Invalid floating
        // point operation".
        return num(SinDeg(x(0)) / CosDeg(x(0)));
      case Fn::Ctg:
        return num(CosDeg(x(0)) / SinDeg(x(0)));
      case Fn::Arcsin:
        // The inverse functions return degrees. An argument outside [-1, 1] gives NaN and fails.
        return num(std::asin(x(0)) * 180 / kPi);
      case Fn::Arccos:
        return num(std::acos(x(0)) * 180 / kPi);
      case Fn::Arctg:
        return num(std::atan(x(0)) * 180 / kPi);
      case Fn::Arcctg:
        // For example, arcctg(1) gives 90 - 45 = 45.
        return num(90 - std::atan(x(0)) * 180 / kPi);
      case Fn::Sh:
        return num(std::sinh(x(0)));
      case Fn::Ch:
        return num(std::cosh(x(0)));
      case Fn::Th:
        return num(std::tanh(x(0)));
      case Fn::Cth:
        return num(1 / std::tanh(x(0)));
      case Fn::Exp:
        return num(std::exp(x(0)));
      case Fn::Ln:
        // NaN makes Text fail, so ln(0) and sqrt(-1) are errors.
        return num(x(0) > 0 ? std::log(x(0)) : NAN);
      case Fn::Sqrt:
        return num(x(0) >= 0 ? std::sqrt(x(0)) : NAN);
      case Fn::Abs:
        return num(std::fabs(x(0)));
      case Fn::Frac:
        return num(x(0) - std::trunc(x(0)));
      case Fn::Sign: {
        Real v = x(0);
        // Values from -1e-7 up to 1e-8 give 0.
        return num(v < -1e-7L ? -1 : v <= 1e-8L ? 0 : 1);
      }
      case Fn::H:
        // Gives 1 for zero as well.
        return Bool(x(0) >= 0);
      case Fn::MyTrunc:
        // Rounds to the nearest whole number in the current rounding mode; with the default mode,
        // 2.5 gives 2.
        return num(std::nearbyint(x(0)));
      case Fn::Not:
        return Bool(!(x(0) >= 1));
      case Fn::Logic: {
        Real v = x(0);
        // Only whole numbers of at least 1 are true, so logic(1.5) gives 0.
        return Bool(v >= 1 && v == std::trunc(v));
      }
      case Fn::Numeric: {
        std::string s;
        // Blanks are dropped and commas become points, so "1 234,5" gives 1234.5.
        for (char c : a[0]) {
          if (!IsBlankByte(c)) s += c == ',' ? '.' : c;
        }
        return num(Num(s, at));
      }
      case Fn::String:
        return a[0];
      case Fn::Length:
        // Counts code points, not bytes.
        return num(static_cast<Real>(Decode(a[0]).size()));
      case Fn::Trim:
        return std::string(TrimBlank(a[0]));
      case Fn::TrimLeft: {
        size_t i = 0;
        while (i < a[0].size() && IsBlankByte(a[0][i])) ++i;
        return a[0].substr(i);
      }
      case Fn::TrimRight: {
        size_t n = a[0].size();
        while (n > 0 && IsBlankByte(a[0][n - 1])) --n;
        return a[0].substr(0, n);
      }
      case Fn::Upper: {
        std::string s = a[0];
        for (char& c : s) c = UpperChar(c);
        return s;
      }
      case Fn::Lower:
        return Lower(a[0]);
      case Fn::Char: {
        int64_t code = Index(a[0], at);
        // Codes from 0x80 to 255 are taken as one Cp1250 byte and converted to UTF-8 through
        // Cp1250ToUtf8.
        if (code < 1 || code > 255) Fail("Invalid char code " + a[0], at);
        if (code < 0x80) return std::string(1, static_cast<char>(code));
        return Cp1250ToUtf8(std::string(1, static_cast<char>(code)));
      }
      case Fn::Ascii: {
        std::u32string s = Decode(a[0]);
        if (s.empty()) return "0";
        if (s[0] < 0x80) return num(s[0]);
        std::string byte = Utf8ToCp1250(Encode(s.substr(0, 1)));
        // A character with no one-byte Cp1250 form gives 0, as does an empty string.
        return num(byte.size() == 1 ? static_cast<unsigned char>(byte[0]) : 0);
      }
      case Fn::Copy:
      case Fn::CopyTo:
      case Fn::Delete: {
        std::u32string s = Decode(a[0]);
        int64_t len = static_cast<int64_t>(s.size());
        // Positions are 1-based, and a position below 1 counts as 1.
        int64_t from = std::max<int64_t>(Index(a[1], at), 1);
        int64_t count = len;
        if (a.size() > 2) {
          count = Index(a[2], at);
          // For CopyTo the third argument is the last position, inclusive: copyto("abcdef",2,4)
          // gives count 3, which is "bcd".
          if (f.fn == Fn::CopyTo) count = count - from + 1;
        }
        // The count is clamped to what remains: copy("abc",2,10) gives "bc", and a start beyond
        // the end gives the empty string. For Delete, delete("abcdef",2,3) gives "aef".
        count = std::clamp<int64_t>(count, 0, std::max<int64_t>(len - from + 1, 0));
        size_t p = static_cast<size_t>(std::min(from - 1, len));
        size_t c = static_cast<size_t>(count);
        if (f.fn == Fn::Delete) return Encode(s.erase(p, c));
        return Encode(s.substr(p, c));
      }
      case Fn::Insert: {
        std::u32string s = Decode(a[0]);
        // The first argument is the target, the second the text inserted, and the third the
        // 1-based position, clamped to 1..length+1: insert("ac","b",2) gives "abc".
        int64_t where = std::clamp<int64_t>(Index(a[2], at), 1, static_cast<int64_t>(s.size()) + 1);
        s.insert(static_cast<size_t>(where - 1), Decode(a[1]));
        return Checked(Encode(s), at);
      }
      case Fn::Pos: {
        std::u32string t = Decode(a[0]), s = Decode(a[1]);
        // Finds the first argument in the second and returns its 1-based position, or 0 when
        // absent. An empty first argument gives 0.
        if (t.empty()) return "0";
        Spend(static_cast<int64_t>(s.size()));
        size_t p = s.find(t);
        return num(p == std::u32string::npos ? 0 : static_cast<Real>(p + 1));
      }
      case Fn::Iff:
        // Every argument was computed before Apply, so the effects of both branches, such as
        // freevar, take place.
        return x(0) >= 1 ? a[1] : a[2];
      case Fn::MaxVal:
      case Fn::MinVal:
      case Fn::SumVal:
      case Fn::AvgVal: {
        // Starts from the first argument, so one argument returns itself; avgval then divides by
        // the count.
        Real acc = x(0);
        for (size_t i = 1; i < a.size(); ++i) {
          Real v = x(i);
          if (f.fn == Fn::MaxVal)
            acc = std::max(acc, v);
          else if (f.fn == Fn::MinVal)
            acc = std::min(acc, v);
          else
            acc += v;
        }
        if (f.fn == Fn::AvgVal) acc /= static_cast<Real>(a.size());
        return num(acc);
      }
      case Fn::NumBase: {
        int64_t n = Int(a[0], at);
        // The base is clamped to 2..16: numbase(255,16) gives "FF" and numbase(-5,2) gives "-101".
        int64_t base = std::clamp<int64_t>(Int(a[1], at), 2, 16);
        uint64_t u = n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
        std::string digits;
        do {
          digits += "0123456789ABCDEF"[u % static_cast<uint64_t>(base)];
          u /= static_cast<uint64_t>(base);
        } while (u != 0);
        if (n < 0) digits += '-';
        std::reverse(digits.begin(), digits.end());
        return digits;
      }
      case Fn::BaseNum: {
        int64_t base = std::clamp<int64_t>(Int(a[1], at), 2, 16);
        std::string_view s = TrimBlank(a[0]);
        bool negative = !s.empty() && s[0] == '-';
        if (negative) s.remove_prefix(1);
        if (s.empty()) Fail("Error, convert to numeric value:" + a[0], at);
        Real v = 0;
        for (char c : s) {
          int d = IsDigit(c)                                     ? c - '0'
                  : (LowerChar(c) >= 'a' && LowerChar(c) <= 'f') ? LowerChar(c) - 'a' + 10
                                                                 : 99;
          if (d >= base) Fail("Error, convert to numeric value:" + a[0], at);
          v = v * static_cast<Real>(base) + d;
        }
        return num(negative ? -v : v);
      }
      case Fn::ExistVar: {
        // Both plain variables and stored formulas count.
        bool exists = calc_.Find(a[0]) != nullptr || calc_.Find("@@" + a[0]) != nullptr;
        return Bool(exists);
      }
      case Fn::FreeVar: {
        // Deletes both forms, and is true when either one existed.
        bool a1 = calc_.DeleteVariable(a[0]);
        bool a2 = calc_.DeleteVariable("@@" + a[0]);
        return Bool(a1 || a2);
      }
      case Fn::Eval:
        return Nested(a[0], at);
      case Fn::Day:
      case Fn::Month:
      case Fn::Year:
      case Fn::Hour:
      case Fn::Minute:
      case Fn::Sec:
      case Fn::WeekDay:
      case Fn::LastDay: {
        StampParts p = SplitStamp(Stamp(a[0], at));
        switch (f.fn) {
          case Fn::Day:
            return num(p.day);
          case Fn::Month:
            return num(p.month);
          case Fn::Year:
            return num(p.year);
          case Fn::Hour:
            return num(p.hour);
          case Fn::Minute:
            return num(p.minute);
          case Fn::Sec:
            return num(p.second);
          case Fn::WeekDay:
            // Counts from 1.1.1970, a Thursday, giving Monday = 1 to Sunday = 7. Adding 7 corrects
            // a negative remainder. For example, days -3 (29.12.1969) gives (-3 + 10) % 7 + 1 = 1.
            return num(static_cast<Real>(((p.days % 7) + 7 + 3) % 7 + 1));
          default:
            // LastDay gives the number of days in the stamp's month.
            return num(DaysInMonth(p.year, p.month));
        }
      }
      case Fn::StrToStamp: {
        Real stamp;
        if (!ParseDateTimeText(a[0], stamp)) Fail("Error, convert to date value:" + a[0], at);
        return num(stamp);
      }
      case Fn::StampToStr: {
        StampParts p = SplitStamp(Stamp(a[0], at));
        return DateText(p) + " " + TimeText(p);
      }
      case Fn::StampToDateStr:
        return DateText(SplitStamp(Stamp(a[0], at)));
      case Fn::StampToTimeStr:
        return TimeText(SplitStamp(Stamp(a[0], at)));
    }
    Fail("Internal error oper code " + std::string(f.name), at);
  }

  // A time stamp: a number, or a date and time as text.
  Real Stamp(const std::string& text, size_t at) {
    Real stamp;
    // Text that reads as a number is taken as a stamp; anything else must parse as a date and
    // time.
    if (!TCalcul::ReadNumber(text, stamp) && !ParseDateTimeText(text, stamp)) {
      Fail("Error, convert to date value:" + text, at);
    }
    // The range keeps the split date's year within four digits for CivilFromDays and ShortDate.
    if (!(stamp >= kStampMin && stamp < kStampMax))
      Fail("Error, convert to date value:" + text, at);
    return stamp;
  }

  TCalcul& calc_;
  std::string_view text_;
  bool evaluate_;
  Shared& shared_;
  size_t anchor_;  // where errors of a nested formula are placed in the outer one; 0: here
  size_t pos_ = 0;
  Tok tok_ = Tok::End;
  size_t tokPos_ = 0;
  std::string tokText_;
  // Written by Next and read by Call.
  const FnInfo* function_ = nullptr;
};

namespace {

Clock& SystemClockInstance() {
  // One SystemClock is shared by every TCalcul made with the default constructor.
  static SystemClock clock;
  return clock;
}

}  // namespace

TCalcul::TCalcul() : clock_(&SystemClockInstance()) {}

TCalcul::TCalcul(Clock& clock) : clock_(&clock) {}

bool TCalcul::Evaluate(std::string_view formula, std::string& result) {
  // The error state and the zero-division flag are reset for each evaluation.
  error_ = false;
  errorMessage_.clear();
  errorPos_ = 0;
  divZero_ = false;

  // The date and time texts are formatted again only when the clock reading differs to the second.
  LocalTime now = clock_->Now();
  if (!clockTexts_ || now.year != clockTime_.year || now.month != clockTime_.month ||
      now.day != clockTime_.day || now.hour != clockTime_.hour || now.minute != clockTime_.minute ||
      now.second != clockTime_.second) {
    clockTexts_ = true;
    clockTime_ = now;
    date_ = ShortDate(now);
    time_ = ShortTime(now);
  }
  // Written on every evaluation, so an assignment to date, time or now lasts only until the next
  // call.
  SetVariable("date", date_);
  SetVariable("time", time_);
  SetVariable("now", date_ + " " + time_);

  // Trailing blanks and semicolons are dropped, so "a := 1;" counts as assignments only.
  while (!formula.empty() && (IsBlankByte(formula.back()) || formula.back() == ';')) {
    formula.remove_suffix(1);
  }
  try {
    CalculParser::Shared shared;
    std::string text(formula);
    // A copy with the assignments blanked but not stored, so that the rest is checked before
    // anything is stored.
    std::string checked = text;
    bool assigned = CalculParser::Assignments(*this, checked, shared, 0, false);
    // Text made only of assignments stores them and returns an empty result. Their right sides are
    // checked only when they are read.
    if (assigned && TrimBlank(checked).empty()) {
      CalculParser::Assignments(*this, text, shared, 0, true);
      result.clear();
      return true;
    }
    {
      CalculParser check(*this, checked, false, shared, 0);
      check.Run();
    }
    // Stored after the check and before computing, so the expression can read them: "r := 2; r*r"
    // gives 4.
    if (assigned) CalculParser::Assignments(*this, text, shared, 0, true);
    CalculParser run(*this, checked, true, shared, 0);
    std::string value = run.Run();
    Real ignored;
    // When the formula contains a quote and the result is not a number, the result is wrapped in
    // quotes: "a" || "b" gives "ab" with its quotes.
    if (formula.find('"') != std::string_view::npos && !ReadNumber(value, ignored)) {
      value = "\"" + value + "\"";
    }
    result = std::move(value);
    return true;
  } catch (const Abort&) {
  } catch (const std::exception&) {
    // For a standard exception such as bad_alloc, the generic message is used.
    SetError("invalid formule", 0);
  }
  if (errorMessage_.empty()) errorMessage_ = "invalid formule";
  return false;
}

void TCalcul::SetError(const std::string& message, size_t pos) {
  // The first error wins, so the innermost Fail keeps its message and position.
  if (error_) return;
  error_ = true;
  errorMessage_ = message.empty() ? "invalid formule" : message;
  errorPos_ = pos;
}

const TCalcul::Variable* TCalcul::Find(std::string_view name) const {
  // Keys are lowered, so lookup ignores ASCII case. SetVariable keeps the original spelling in
  // `name` for Variables.
  auto it = variables_.find(Lower(name));
  return it == variables_.end() ? nullptr : &it->second;
}

void TCalcul::SetVariable(std::string_view name, std::string_view value, bool fromZeroDivision) {
  Variable& v = variables_[Lower(name)];
  v.name.assign(name);
  v.value.assign(value);
  v.fromZeroDivision = fromZeroDivision;
}

bool TCalcul::GetVariable(std::string_view name, std::string& value) const {
  const Variable* v = Find(name);
  if (v == nullptr) return false;
  value = v->value;
  return true;
}

bool TCalcul::DeleteVariable(std::string_view name) {
  return variables_.erase(Lower(name)) > 0;
}

void TCalcul::ClearVariables() {
  variables_.clear();
}

std::vector<std::string> TCalcul::Variables() const {
  std::vector<std::string> list;
  list.reserve(variables_.size());
  // Lists every entry, including "@@" formulas and the date, time and now variables.
  for (const auto& [key, v] : variables_) list.push_back(v.name + "=" + v.value);
  return list;
}

bool TCalcul::ReadNumber(std::string_view text, long double& value) {
  std::string_view s = TrimBlank(text);
  // The limit matches the 401-byte buffer.
  if (s.empty() || s.size() > 400) return false;
  char buffer[401];
  size_t n = 0;
  size_t i = 0;
  // A '+' sign is dropped, since from_chars does not accept it.
  if (s[0] == '+' || s[0] == '-') {
    if (s[0] == '-') buffer[n++] = '-';
    i = 1;
  }
  size_t digits = 0;
  bool point = false;
  for (; i < s.size(); ++i) {
    // A comma counts as the decimal point: "3,5" reads as 3.5.
    char c = s[i] == ',' ? '.' : s[i];
    if (IsDigit(c)) {
      ++digits;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      // A second point stops the scan, and the check that the whole text was used then fails, as
      // for "1.2.3".
      break;
    }
    buffer[n++] = c;
  }
  // A lone sign or point, such as "-" or ".", is not a number.
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    buffer[n++] = 'e';
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) buffer[n++] = s[i++];
    size_t start = i;
    while (i < s.size() && IsDigit(s[i])) buffer[n++] = s[i++];
    // An exponent needs digits, so "1e" fails.
    if (i == start) return false;
  }
  if (i != s.size()) return false;
  long double v = 0;
  auto [end, ec] = std::from_chars(buffer, buffer + n, v);
  // Out-of-range values such as "1e99999" are rejected.
  if (ec != std::errc() || end != buffer + n || !std::isfinite(v)) return false;
  value = v;
  return true;
}

std::string TCalcul::FormatNumber(long double value, size_t maxLength) {
  if (!std::isfinite(value)) return "";
  // Zero and negative zero both give "0".
  if (value == 0) return "0";
  char buffer[64];
  // Whole numbers, the most common results, without the float formatter.
  if (std::fabs(value) < 1e15L && value == std::trunc(value)) {
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, static_cast<int64_t>(value));
    size_t length = static_cast<size_t>(end - buffer);
    // An integer longer than maxLength falls through to the general format below.
    if (ec == std::errc() && length <= maxLength) return std::string(buffer, length);
  }
  // Tries 15 significant digits first, then fewer until the text fits maxLength: 1/3 gives
  // "0.333333333333333".
  for (int precision = 15; precision >= 1; --precision) {
    auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, precision);
    if (ec != std::errc()) return "";
    size_t length = static_cast<size_t>(end - buffer);
    if (length <= maxLength) return std::string(buffer, length);
  }
  // Returns empty when no precision fits, so Text then fails.
  return "";
}

}  // namespace tessil
