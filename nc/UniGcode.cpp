#include "nc/UniGcode.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <system_error>
#include <vector>

#include "base/Operator.h"
#include "base/Strings.h"
#include "base/TextFile.h"
#include "drawing/Geometry.h"
#include "link/UniLog.h"
#include "nc/NcArc.h"
#include "nc/NcFormat.h"

namespace tessil {

namespace {

constexpr Real kUnchanged = 1e-6L;  // coordinates closer than this are the same, mm
constexpr size_t kNone = std::string::npos;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The axis letters a first move lacks, in order: "X", "YZ", ...
std::string MissingAxes(bool hasX, bool hasY, bool hasZ) {
  std::string missing;
  if (!hasX) missing += 'X';
  if (!hasY) missing += 'Y';
  if (!hasZ) missing += 'Z';
  return missing;
}

// Word-at-a-time helpers: a G-code line is scanned eight bytes per step.
constexpr uint64_t kOnes = 0x0101010101010101ULL;
constexpr uint64_t kHighs = 0x8080808080808080ULL;

uint64_t Load8(const char* p) {
  uint64_t w;
  std::memcpy(&w, p, 8);
  return w;
}

// Marks (top bit) the bytes that may be zero; exact up to the first one.
uint64_t ZeroBytes(uint64_t w) { return (w - kOnes) & ~w & kHighs; }

// Position of the first ";" or "(", or the length.
size_t FindCommentMark(std::string_view text) {
  const char* p = text.data();
  size_t n = text.size();
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t w = Load8(p + i);
    if (ZeroBytes(w ^ (kOnes * ';')) | ZeroBytes(w ^ (kOnes * '('))) break;
  }
  while (i < n && p[i] != ';' && p[i] != '(') ++i;
  return i;
}

// Bit of each letter A..Z (in the order of the alphabet), 0 for other bytes.
constexpr std::array<uint32_t, 256> kLetterBits = [] {
  std::array<uint32_t, 256> bits{};
  for (int c = 'A'; c <= 'Z'; ++c) bits[static_cast<size_t>(c)] = 1u << (c - 'A');
  return bits;
}();

// Marks (top bit) the bytes of `w` from `lo` to `hi`, ASCII only.
uint64_t InRangeBytes(uint64_t w, char lo, char hi) {
  uint64_t low7 = w & ~kHighs;
  uint64_t fromLo = low7 + kOnes * (0x80 - lo);      // top bit: at least lo
  uint64_t pastHi = low7 + kOnes * (0x80 - hi - 1);  // top bit: beyond hi
  return fromLo & ~pastHi & ~w & kHighs;
}

// The letters A..Z of eight bytes whose letters `marks` marks; lines are
// mostly digits, so only the few letters are looked at.
uint32_t MarkedLetters(uint64_t w, uint64_t marks) {
  uint32_t letters = 0;
  for (; marks != 0; marks &= marks - 1) {
    int top = std::countr_zero(marks);
    letters |= 1u << (((w >> (top - 7)) & 0xFF) - 'A');
  }
  return letters;
}

// The letters A..Z present in the text, eight bytes at a time.
uint32_t LettersOf(std::string_view text) {
  const char* p = text.data();
  size_t n = text.size();
  size_t i = 0;
  uint32_t letters = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t w = Load8(p + i);
    letters |= MarkedLetters(w, InRangeBytes(w, 'A', 'Z'));
  }
  for (; i < n; ++i) letters |= kLetterBits[static_cast<unsigned char>(p[i])];
  return letters;
}

// a-z to A-Z, nothing else changed; the letters the text then holds.
uint32_t UpperLetters(std::string& text) {
  char* p = text.data();
  size_t n = text.size();
  size_t i = 0;
  uint32_t letters = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t w = Load8(p + i);
    w ^= InRangeBytes(w, 'a', 'z') >> 2;  // clears 0x20
    letters |= MarkedLetters(w, InRangeBytes(w, 'A', 'Z'));
    std::memcpy(p + i, &w, 8);
  }
  for (; i < n; ++i) {
    if (p[i] >= 'a' && p[i] <= 'z') p[i] = static_cast<char>(p[i] - 'a' + 'A');
    letters |= kLetterBits[static_cast<unsigned char>(p[i])];
  }
  return letters;
}

// Bytes that, right after the digits of a word, would make them part of
// another number: an exponent, a sign, a decimal comma.
constexpr std::array<bool, 256> kContinuesNumber = [] {
  std::array<bool, 256> bits{};
  for (unsigned char c : {'E', 'e', '+', ','}) bits[c] = true;
  return bits;
}();

// Every byte a blank or a control character; eight bytes at a time (a byte
// above 0x20 either has its top bit set or reaches it when 0x5F is added to
// its low seven bits).
bool IsBlank(std::string_view text) {
  const char* p = text.data();
  size_t n = text.size();
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t w = Load8(p + i);
    if ((((w & ~kHighs) + kOnes * (0x80 - '!')) | w) & kHighs) return false;
  }
  if (i < n && n >= 8) {
    // The last eight bytes, overlapping what was seen.
    uint64_t w = Load8(p + n - 8);
    return ((((w & ~kHighs) + kOnes * (0x80 - '!')) | w) & kHighs) == 0;
  }
  for (; i < n; ++i) {
    if (static_cast<unsigned char>(p[i]) > ' ') return false;
  }
  return true;
}

bool Differs(Real a, Real b) { return std::fabs(a - b) > kUnchanged; }

// Whether a and b may lie within `distance` of each other: a quick test
// without the square root, true for every pair that does (and some more).
bool Near(const Vec4& a, const Vec4& b, Real distance) {
  Real dx = a.X - b.X, dy = a.Y - b.Y, dz = a.Z - b.Z;
  return dx * dx + dy * dy + dz * dz <= 4 * distance * distance;
}

// A whole number as the messages show it, also for absurd values ("+ 0"
// turns a negative zero into zero).
std::string WholeText(Real n) {
  n += 0.0L;
  int length = std::snprintf(nullptr, 0, "%.0Lf", n);
  std::string text(static_cast<size_t>(length > 0 ? length : 0) + 1, '\0');
  std::snprintf(text.data(), text.size(), "%.0Lf", n);
  text.pop_back();
  return text;
}

}  // namespace

namespace {

// An unreadable word starting `from` (its run ending at `runEnd`): no NC
// text of it, and its text up to the next blank for the operator.
[[gnu::cold, gnu::noinline]] void NoteUnreadable(std::string_view from, size_t runEnd,
                                                 NcNumberText* text, std::string* word) {
  if (text != nullptr) text->size = 0;
  if (word == nullptr) return;
  size_t e = runEnd;
  while (e < from.size() && from[e] != ' ' && from[e] != '\t') ++e;
  word->assign(from.substr(0, std::min<size_t>(e, 24)));
}

}  // namespace

WordRead TakeWord(char letter, std::string& line, Real& value, NcNumberText* text,
                  std::string* word) {
  // Lines are short: plain loops beat the library calls here.
  char* d = line.data();
  size_t n = line.size();
  size_t p = 0;
  while (p < n && d[p] != letter) ++p;
  if (p == n) return WordRead::Absent;
  size_t q = p + 1;
  while (q < n && (d[q] == ' ' || d[q] == '\t')) ++q;
  const char* runEnd;
  bool ok = ReadDecimalRun(d + q, d + n, runEnd, value, text);
  size_t r = static_cast<size_t>(runEnd - d);
  // An exponent, a sign or a decimal comma right after the run would make
  // it part of another number than the one read ("X1E300" is no X1).
  if (ok && r < n && kContinuesNumber[static_cast<unsigned char>(d[r])]) ok = false;
  if (!ok) [[unlikely]]
    NoteUnreadable(std::string_view(d + p, n - p), r - p, text, word);
  for (size_t i = r; i < n; ++i) d[p + i - r] = d[i];
  line.resize(n - (r - p));
  return ok ? WordRead::Number : WordRead::Unreadable;
}

bool ReadWord(char letter, std::string& line, Real& value, NcNumberText* text) {
  return TakeWord(letter, line, value, text) == WordRead::Number;
}

// First positions of the G codes of a line, found in one pass over its "G"s.
struct GcodeTranslator::GScan {
  bool anyG = false;
  size_t planeOrMode[5] = {kNone, kNone, kNone, kNone, kNone};  // G90 G91 G17 G18 G19
  size_t zeroG[5] = {kNone, kNone, kNone, kNone, kNone};        // "G0" + g
  size_t plainG[5] = {kNone, kNone, kNone, kNone, kNone};       // first "G" + g
  bool plainDigitAfter[5] = {};                                 // ... followed by a digit
  size_t cycle[9] = {kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone};  // G81..G89

  // The code taken by a step: G90, G91, G17, G18, G19 by position; only
  // without them a motion code or G4, the highest g first.
  void Found(Code& code, size_t& pos, size_t& length) const {
    static const Code kFirst[5] = {Code::G90, Code::G91, Code::G17, Code::G18, Code::G19};
    code = Code::None;
    pos = kNone;
    length = 0;
    for (int i = 0; i < 5; ++i) {
      if (planeOrMode[i] < pos) {
        pos = planeOrMode[i];
        code = kFirst[i];
        length = 3;
      }
    }
    if (code != Code::None) return;
    Motion(code, pos, length);
  }

  void Motion(Code& code, size_t& pos, size_t& length) const {
    static const Code kMotion[5] = {Code::G0, Code::G1, Code::G2, Code::G3, Code::G4};
    code = Code::None;
    pos = kNone;
    length = 0;
    for (int g = 4; g >= 0; --g) {
      if (zeroG[g] != kNone) {
        pos = zeroG[g];
        length = 3;
      }
      if (plainG[g] != kNone && !plainDigitAfter[g] && plainG[g] < pos) {
        pos = plainG[g];
        length = 2;
      }
      if (pos != kNone) {
        code = kMotion[g];
        return;
      }
    }
  }

  // The first of G81..G89 present, by number.
  int FirstCycle(size_t& pos) const {
    for (int i = 0; i < 9; ++i) {
      if (cycle[i] != kNone) {
        pos = cycle[i];
        return 81 + i;
      }
    }
    pos = kNone;
    return 0;
  }
};

GcodeTranslator::GcodeTranslator(const GcodeConfig& config, const GcodeSettings& settings,
                                 uint8_t workPlane, NcProgram& program, Operator& op, TLog& log)
    : config_(config),
      settings_(settings),
      program_(program),
      op_(op),
      log_(log),
      current_(settings.Start),
      lastOut_(settings.Start),
      target_(settings.Start),
      plane_(workPlane),
      coordFactor_(config.NasobitelSouradnic) {
  ResetAppends();
  for (const std::string* code : {&config.LaserOn, &config.LaserOff, &config.OfukOn, &config.OfukOff}) {
    if (!code->empty() && code->front() != 'M') configCodesAreM_ = false;
  }
}

const char* GcodeTranslator::CodeText(Code code) {
  switch (code) {
    case Code::G0: return "G0";
    case Code::G1: return "G1";
    case Code::G2: return "G2";
    case Code::G3: return "G3";
    case Code::G4: return "G4";
    case Code::G17: return "G17";
    case Code::G18: return "G18";
    case Code::G19: return "G19";
    case Code::G90: return "G90";
    case Code::G91: return "G91";
    case Code::G81: return "G81";
    case Code::G82: return "G82";
    case Code::G83: return "G83";
    case Code::G85: return "G85";
    case Code::G89: return "G89";
    case Code::None:
    case Code::Unknown:
      break;
  }
  return "";
}

bool GcodeTranslator::IsCycle(Code code) {
  return code == Code::G81 || code == Code::G82 || code == Code::G83 || code == Code::G85 ||
         code == Code::G89;
}

GcodeTranslator::GScan GcodeTranslator::ScanG(const std::string& line) const {
  GScan s;
  const char* data = line.data();
  size_t n = line.size();
  for (const char* at = static_cast<const char*>(std::memchr(data, 'G', n)); at != nullptr;
       at = static_cast<const char*>(std::memchr(at + 1, 'G', n - (at + 1 - data)))) {
    s.anyG = true;
    size_t p = static_cast<size_t>(at - data);
    char c1 = p + 1 < n ? data[p + 1] : '\0';
    char c2 = p + 2 < n ? data[p + 2] : '\0';
    if (c1 >= '0' && c1 <= '4' && s.plainG[c1 - '0'] == kNone) {
      s.plainG[c1 - '0'] = p;
      s.plainDigitAfter[c1 - '0'] = IsDigit(c2);
    }
    if (c1 == '0' && c2 >= '0' && c2 <= '4' && s.zeroG[c2 - '0'] == kNone) s.zeroG[c2 - '0'] = p;
    int index = -1;
    if (c1 == '9' && c2 == '0') index = 0;
    if (c1 == '9' && c2 == '1') index = 1;
    if (c1 == '1' && c2 >= '7' && c2 <= '9') index = 2 + (c2 - '7');
    if (index >= 0 && s.planeOrMode[index] == kNone) s.planeOrMode[index] = p;
    if (c1 == '8' && c2 >= '1' && c2 <= '9' && s.cycle[c2 - '1'] == kNone) s.cycle[c2 - '1'] = p;
  }
  return s;
}

// Whether the line moves at feed in a straight line, so that a held-back
// merged point may wait for it: its motion code is G1, or it has none, no
// cycle, and axis words under a modal G1. Any other line (an arc, a rapid, a
// dwell, a cycle, a tool, a switch) gets the held-back point first.
bool GcodeTranslator::IsLinearFeedMove(const std::string& line) const {
  if (Has('G')) {
    GScan s = ScanG(line);
    Code motion;
    size_t pos, length;
    s.Motion(motion, pos, length);
    if (motion != Code::None) return motion == Code::G1;
    if (s.FirstCycle(pos) != 0) return false;
  }
  return modal_ == Code::G1 && (Has('X') || Has('Y') || Has('Z'));
}

// The NC lines the current G-code line may still append: what is left of
// its own bound and of the program's.
void GcodeTranslator::ResetAppends() {
  const size_t total =
      settings_.MaxNcLines > program_.Size() ? settings_.MaxNcLines - program_.Size() : 0;
  appendsLeft_ = std::min(settings_.MaxNcLinesPerLine, total);
}

void GcodeTranslator::BoundReached() {
  if (refused_) return;
  if (program_.Size() >= settings_.MaxNcLines) {
    RefuseLine("program má více než " + std::to_string(settings_.MaxNcLines) + " NC řádků",
               "ProgramSize");
  } else {
    RefuseLine("řádek dává více než " + std::to_string(settings_.MaxNcLinesPerLine) + " NC řádků",
               "LineOutput");
  }
}

void GcodeTranslator::AppendLine(std::string_view body, CommentUse use) {
  // A bound reached, or a refused line, of which nothing is kept.
  if (appendsLeft_ == 0) [[unlikely]] {
    BoundReached();
    return;
  }
  --appendsLeft_;
  char head[24];
  head[0] = 'N';
  char* end = std::to_chars(head + 1, head + sizeof head - 1, k_).ptr;
  *end++ = ' ';
  program_.Append({std::string_view(head, static_cast<size_t>(end - head)), body,
                   use == CommentUse::Omit ? std::string_view() : std::string_view(comment_)});
  if (use == CommentUse::Consume) comment_.clear();
  ++k_;
}

void GcodeTranslator::Flush() {
  body_.assign("G1", 2);
  AppendNcWord(body_, 'X', current_.X);
  AppendNcWord(body_, 'Y', current_.Y);
  AppendNcWord(body_, 'Z', current_.Z);
  AppendLine(body_, CommentUse::Omit);
  lastZDistance_ = std::fabs(current_.Z - lastOut_.Z);
  lastOut_ = current_;
  held_ = false;
}

void GcodeTranslator::RefuseLine(std::string_view reason, std::string_view tag) {
  if (refused_) return;
  refused_ = true;
  appendsLeft_ = 0;
  outcome_.status = TranslateStatus::LineRefused;
  outcome_.tool = tool_;
  outcome_.line = lineNo_;
  std::string number = std::to_string(lineNo_);
  std::string message = "Chyba v G-kódu na řádku " + number + ": ";
  message += reason;
  std::string_view shown = Trim(lineText_);
  if (!shown.empty()) {
    message += "\r\n";
    message += Utf8Prefix(shown, 80);
    if (Utf8Length(shown) > 80) message += "...";
  }
  ShowMessage(op_, message, PromptKind::Error);
  log_.Event("Error:Gcode" + std::string(tag) + " " + number);
}

void GcodeTranslator::RefuseOutOfMemory() {
  program_.Clear();
  lineText_ = {};
  RefuseLine("nedostatek paměti pro NC program", "Memory");
}

void GcodeTranslator::RefuseWord() {
  RefuseLine("nečitelné číslo ve slově " + badWord_, "Number");
}

void GcodeTranslator::RefuseRange(char letter) {
  RefuseLine(std::string("hodnota mimo rozsah ve slově ") + letter, "Range");
}

// The number of a word present in the line; a word whose number does not
// read whole refuses the line.
inline bool GcodeTranslator::Number(char letter, std::string& line, Real& value,
                                    NcNumberText* text) {
  const WordRead read = TakeWord(letter, line, value, text, &badWord_);
  if (read == WordRead::Number) [[likely]]
    return true;
  if (read == WordRead::Unreadable) RefuseWord();
  return false;
}

// A value that goes into an NC line: finite and within kValueLimit.
inline bool GcodeTranslator::InRange(Real value, char letter) {
  if (std::fabs(value) < kValueLimit) [[likely]]
    return true;
  RefuseRange(letter);
  return false;
}

inline bool GcodeTranslator::ReadAxis(char letter, std::string& line, Real& coord, Real base,
                                      NcNumberText* text) {
  Real v;
  if (!Has(letter) || !Number(letter, line, v, text)) return false;
  const Real factor = coordFactor_;
  if (factor != 1 || incremental_) {
    // The coordinate is not the number as written: its text must be formatted.
    if (text != nullptr) text->size = 0;
    v *= factor;
  }
  Real c = incremental_ ? base + v : v;
  if (!InRange(c, letter)) return false;
  coord = c;
  return true;
}

// " " + letter + the value, from its digits when it is the number as read.
void GcodeTranslator::AppendWord(std::string& out, char letter, Real value,
                                 const NcNumberText& text) {
  if (text.size == 0) {
    AppendNcWord(out, letter, value);
    return;
  }
  char word[2] = {' ', letter};
  out.append(word, 2);
  out.append(text.View());
}

// The axes of `point` that differ from what the machine was last sent, or
// all four. Comparing with the last written point (not with the held-back
// current point) keeps an axis that only a merged move changed.
void GcodeTranslator::AppendAxes(std::string& body, const Vec4& point, bool all,
                                 const NcNumberText* texts) {
  const Real Vec4::*axes[4] = {&Vec4::X, &Vec4::Y, &Vec4::Z, &Vec4::A};
  static const char kLetters[] = "XYZA";
  for (int i = 0; i < 4; ++i) {
    if (!all && !Differs(point.*axes[i], lastOut_.*axes[i])) continue;
    if (texts != nullptr) {
      AppendWord(body, kLetters[i], point.*axes[i], texts[i]);
    } else {
      AppendNcWord(body, kLetters[i], point.*axes[i]);
    }
  }
}

void GcodeTranslator::StopFirstMove(bool& stop, std::string_view missing) {
  stop = true;
  if (refused_) return;
  outcome_.status = TranslateStatus::IncompleteFirstMove;
  outcome_.tool = tool_;
  outcome_.line = lineNo_;
  outcome_.lineText = Trim(lineText_);
  outcome_.missing = missing;
}

bool GcodeTranslator::TranslateLine(std::string_view text, std::vector<std::string>& ignored) {
  ++lineNo_;
  lineText_ = text;
  lineStart_ = program_.Size();
  lineK_ = k_;
  ResetAppends();
  bool ok = TranslateCode(text, ignored) && !refused_;
  if (refused_) {
    program_.Truncate(lineStart_);
    k_ = lineK_;
  }
  lineText_ = {};
  return ok;
}

bool GcodeTranslator::TranslateCode(std::string_view text, std::vector<std::string>& ignored) {
  if (text.size() > kLineBytesMax) {
    RefuseLine("řádek je delší než " + std::to_string(kLineBytesMax) + " znaků", "LineLong");
    return false;
  }

  // a. Comments: from ";" to the end, and text in parentheses (an unclosed
  // one runs to the end). A parenthesis leaves a blank, so that the words on
  // either side stay apart.
  comment_.clear();
  size_t n = text.size();
  size_t first = FindCommentMark(text);
  std::string_view code = text;
  if (first < n) {
    code_.assign(text.data(), first);
    size_t from = first;
    while (from < n) {
      size_t mark = from;
      while (mark < n && text[mark] != ';' && text[mark] != '(') ++mark;
      code_.append(text.data() + from, mark - from);
      if (mark == n) break;
      std::string_view piece;
      if (text[mark] == ';') {
        piece = text.substr(mark + 1);
        from = n;
      } else {
        size_t close = text.find(')', mark + 1);
        piece = text.substr(mark + 1, close == kNone ? kNone : close - mark - 1);
        from = close == kNone ? n : close + 1;
        code_ += ' ';
      }
      comment_ += comment_.empty() ? " ;" : " ";
      comment_ += piece;
    }
    code = code_;
  }
  line_.assign(code);

  // b. The letters of the line are taken on the way, for its first step.
  lineLetters_ = UpperLetters(line_);
  line_ += ' ';

  // c. The codes that concern the whole line.
  if ((lineLetters_ & kLetterBits['G']) != 0 || modal_ == Code::Unknown) {
    if (!TakeLineCodes(ignored)) return true;
  }
  haveLineLetters_ = true;

  // d. Step by step; every step takes at least one item off the line, and
  // a line of more items than any program writes is refused, so that a
  // line costs time in proportion to its length.
  bool stop = false;
  for (int items = 0;; ++items) {
    if (items == kLineItemsMax) {
      RefuseLine("více než " + std::to_string(kLineItemsMax) + " kódů na jednom řádku",
                 "LineCodes");
      return false;
    }
    TranslateStep(line_, stop, item_);
    if (stop) return false;
    if (item_.empty()) break;
  }

  // e. Something of the line was not understood: the line is listed with
  // its number and as it was written, since what is left of it after the
  // words that were read says little ("G1 X abc" leaves "BC").
  if (IsBlank(line_)) return true;
  std::string entry = "Řádek " + std::to_string(lineNo_) + ": ";
  entry += Trim(text);
  ignored.push_back(std::move(entry));
  return true;
}

namespace {

// The G codes of motions that are not translated: splines, circle pockets,
// the return to the reference point, threading, probing and the drilling
// cycles that are not expanded. Their axis words must not run as another
// motion. Those that stay in force for the lines after them are modal.
enum GKind : uint8_t { kOther = 0, kKnownMotion = 1, kUnknownMotion = 2, kUnknownModal = 6 };

constexpr std::array<uint8_t, 1000> kGKinds = [] {
  std::array<uint8_t, 1000> kinds{};
  for (int g : {0, 1, 2, 3, 4, 80, 81, 82, 83, 85, 89}) kinds[g] = kKnownMotion;
  for (int g : {12, 13, 28, 29}) kinds[g] = kUnknownMotion;
  for (int g : {5, 33, 38, 73, 74, 76, 84, 86, 87, 88}) kinds[g] = kUnknownModal;
  return kinds;
}();

}  // namespace

// Lines with G30 or G31 are left out whole, as they always were. A line
// whose motion is not known is listed whole with its number, and so is a
// line of axis words while such a motion is modal. G20 and G21 (the units of
// every length and feed of the line) and G80 are taken off the line here,
// before any word of it is read. False when the line is done with.
bool GcodeTranslator::TakeLineCodes(std::vector<std::string>& ignored) {
  bool unknown = false, modal = false, known = false, units = false, cancel = false;
  const size_t n = line_.size();
  for (size_t p = line_.find('G'); p != kNone; p = line_.find('G', p + 1)) {
    if (p + 2 < n && line_[p + 1] == '3' && (line_[p + 2] == '0' || line_[p + 2] == '1'))
      return false;
    int g = 0;
    size_t q = p + 1;
    while (q < n && q < p + 4 && IsDigit(line_[q])) g = g * 10 + (line_[q++] - '0');
    if (q == p + 1) continue;
    // G20, G21 and G80 as they are written, and deleted below.
    const bool whole = q == p + 3 && (q == n || line_[q] != '.');
    const uint8_t kind = kGKinds[static_cast<size_t>(g)];
    known |= kind == kKnownMotion;
    unknown |= (kind & kUnknownMotion) != 0;
    modal |= kind == kUnknownModal;
    if (whole && (g == 20 || g == 21)) units = true;
    if (whole && g == 80) cancel = true;
  }
  if (!unknown && modal_ == Code::Unknown && !known) {
    for (char c : line_) {
      if (c == 'X' || c == 'Y' || c == 'Z' || c == 'A') {
        unknown = true;
        break;
      }
    }
  }
  if (unknown) {
    if (modal) modal_ = Code::Unknown;
    std::string entry = "Řádek " + std::to_string(lineNo_) + ": ";
    entry += Trim(line_);
    ignored.push_back(std::move(entry));
    return false;
  }
  if (!units && !cancel) return true;
  // Delete the codes taken, whole words only ("G20" but not "G201", "G80.1").
  size_t out = 0;
  for (size_t p = 0; p < n;) {
    if (line_[p] == 'G' && p + 2 < n && line_[p + 1] <= '8' &&
        (p + 3 == n || (!IsDigit(line_[p + 3]) && line_[p + 3] != '.'))) {
      std::string_view code(line_.data() + p, 3);
      if (code == "G20" || code == "G21" || code == "G80") {
        if (code == "G20") units_ = 25.4L;
        if (code == "G21") units_ = 1;
        coordFactor_ = config_.NasobitelSouradnic * units_;
        if (code == "G80" && (IsCycle(modal_) || modal_ == Code::Unknown)) modal_ = Code::G0;
        line_[out++] = ' ';
        p += 3;
        continue;
      }
    }
    line_[out++] = line_[p++];
  }
  line_.resize(out);
  return true;
}

void GcodeTranslator::Finish() {
  ResetAppends();
  if (held_ && Distance3D(lastOut_, current_) > kUnchanged) Flush();
}

void GcodeTranslator::TranslateStep(std::string& line, bool& stop, std::string& item) {
  item.clear();
  stop = false;
  const bool firstStep = haveLineLetters_;
  haveLineLetters_ = false;
  if (IsBlank(line)) return;
  // The letters of the line, looked up once: words are only deleted within
  // a step, so a letter not seen here is not there. The first step of a
  // line has them from its upper-casing (a code TakeLineCodes deleted may
  // still count: that only makes a search find nothing).
  letters_ = firstStep ? lineLetters_ : LettersOf(line);

  // A held-back merged point is written before any line that does not
  // continue the straight feed.
  if (held_ && Distance3D(lastOut_, current_) > kUnchanged && !IsLinearFeedMove(line)) Flush();

  // One word per step, the first found of: a tool number, a feed, a
  // spindle speed, M codes, a G code.
  Real v;
  NcNumberText text;
  if (Has('T') && Number('T', line, v)) {
    Real n = std::nearbyint(v) + 0.0L;
    if (!(n >= 1 && n <= 64)) {
      std::string number = WholeText(n);
      ShowMessage(op_, "Číslo nástroje T" + number + " mimo povolený rozsah 1-64",
                  PromptKind::Error);
      log_.Event("Error:ToolNumInterval" + number);
      stop = true;
      outcome_.status = TranslateStatus::ToolOutOfRange;
      outcome_.tool = tool_;
      return;
    }
    tool_ = static_cast<int>(n);
    forceFull_ = true;
    item += 'T';
    item += std::to_string(tool_);
  } else if (Has('F') && Number('F', line, v, &text)) {
    // An inch feed (inch per unit of time) becomes millimetres the same way.
    item += 'F';
    if (config_.NasobitelRychlosti == 1 && units_ == 1 && text.size != 0) {
      item.append(text.View());
    } else {
      v *= config_.NasobitelRychlosti * units_;
      if (InRange(v, 'F')) AppendNcNumber(item, v);
    }
  } else if (Has('S') && Number('S', line, v)) {
    item += 'S';
    v *= config_.NasobitelOtacek;
    if (InRange(v, 'S')) AppendNcNumber(item, v);
  } else if (!refused_ && !TakeMCode(line, item)) {
    TakeGCode(line, stop, item);
  }
  if (refused_) stop = true;
  if (stop) return;

  // What the step gave, or a comment alone, becomes an NC line; a bare G1
  // (the feed mode restated) writes nothing.
  if ((!item.empty() || !comment_.empty()) && item != "G1") AppendLine(item);

  // A line number is taken off the line and dropped.
  if (Has('N')) ReadWord('N', line, v);
}

// Returns true when the step was an M code (M30 included, which writes nothing).
bool GcodeTranslator::TakeMCode(std::string& line, std::string& item) {
  if (configCodesAreM_ && !Has('M')) return false;

  size_t pos0m[10], posM[10], pos9x[10];
  bool digitAfterM[10] = {};
  for (int i = 0; i < 10; ++i) pos0m[i] = posM[i] = pos9x[i] = kNone;
  size_t pos10 = kNone, pos11 = kNone, pos30 = kNone;
  const char* data = line.data();
  size_t n = line.size();
  for (const char* at = static_cast<const char*>(std::memchr(data, 'M', n)); at != nullptr;
       at = static_cast<const char*>(std::memchr(at + 1, 'M', n - (at + 1 - data)))) {
    size_t p = static_cast<size_t>(at - data);
    char c1 = p + 1 < n ? data[p + 1] : '\0';
    char c2 = p + 2 < n ? data[p + 2] : '\0';
    if (IsDigit(c1) && posM[c1 - '0'] == kNone) {
      posM[c1 - '0'] = p;
      digitAfterM[c1 - '0'] = IsDigit(c2);
    }
    if (c1 == '0' && IsDigit(c2) && pos0m[c2 - '0'] == kNone) pos0m[c2 - '0'] = p;
    if (c1 == '9' && IsDigit(c2) && pos9x[c2 - '0'] == kNone) pos9x[c2 - '0'] = p;
    if (c1 == '1' && c2 == '0' && pos10 == kNone) pos10 = p;
    if (c1 == '1' && c2 == '1' && pos11 == kNone) pos11 = p;
    if (c1 == '3' && c2 == '0' && pos30 == kNone) pos30 = p;
  }

  // The earliest candidate wins; on equal positions the one tested first.
  size_t best = kNone;
  char text0m[4] = {'M', '0', '0', '\0'};
  char textM[3] = {'M', '0', '\0'};
  std::string found;
  auto consider = [&](size_t pos, std::string_view text) {
    if (pos < best) {
      best = pos;
      found.assign(text);
    }
  };
  // M3..M9, then the program stops M0 and M1 (M2 is not taken).
  for (int m : {9, 8, 7, 6, 5, 4, 3, 1, 0}) {
    text0m[2] = static_cast<char>('0' + m);
    consider(pos0m[m], text0m);
    textM[1] = static_cast<char>('0' + m);
    if (!digitAfterM[m]) consider(posM[m], textM);
  }
  for (const std::string* code :
       {&config_.LaserOn, &config_.LaserOff, &config_.OfukOn, &config_.OfukOff}) {
    if (!code->empty()) consider(line.find(*code), *code);
  }
  consider(pos10, "M10");
  consider(pos11, "M11");
  if (best == kNone) {
    for (int x = 0; x <= 9; ++x) {
      if (pos9x[x] != kNone) {
        best = pos9x[x];
        found = "M9";
        found += static_cast<char>('0' + x);
        break;
      }
    }
  }
  if (pos30 < best) {
    // M30 writes nothing and discards the rest of its line.
    line.erase(pos30);
    return true;
  }
  if (best == kNone) return false;
  line.erase(best, found.size());
  item = found;
  if (item.size() > 2 && item[1] == '0') item.erase(1, 1);
  // The optional stop M1 stops as M0 does: the machine knows one program
  // stop, and a stop the program asks for is never skipped.
  if (item == "M1") item = "M0";
  return true;
}

void GcodeTranslator::TakeGCode(std::string& line, bool& stop, std::string& item) {
  Code code = Code::None;
  size_t pos = kNone, length = 0, cyclePos = kNone;
  int cycle = 0;
  bool anyG = false;
  if (Has('G')) {
    GScan s = ScanG(line);
    s.Found(code, pos, length);
    cycle = s.FirstCycle(cyclePos);
    anyG = s.anyG;
  }
  if (!anyG && IsCycle(modal_)) {
    // A line without any G code repeats the modal cycle at its position.
    line.insert(0, std::string(CodeText(modal_)) + " ");
    cycle = std::atoi(CodeText(modal_) + 1);
    cyclePos = 0;
  }
  if (cycle != 0 && cyclePos < pos) {
    static const Code kCycles[9] = {Code::G81, Code::G82, Code::G83, Code::None, Code::G85,
                                    Code::None, Code::None, Code::None, Code::G89};
    Code c = kCycles[cycle - 81];
    // G84, G86, G87 and G88 are not known; their words are not taken as a
    // move, the line is listed as ignored.
    if (c != Code::None) Cycle(c, line, stop);
    return;
  }

  if (code != Code::None) {
    line.erase(pos, length);
  } else {
    if (!Has('X') && !Has('Y') && !Has('Z') && !Has('A')) return;
    // Axis words beside a G code that is not known do not repeat a cycle
    // nor a motion that is not known.
    if (IsCycle(modal_) || modal_ == Code::Unknown) return;
    code = modal_;
  }

  switch (code) {
    case Code::G90:
    case Code::G91:
      incremental_ = code == Code::G91;
      item = CodeText(code);
      break;
    case Code::G17:
    case Code::G18:
    case Code::G19:
      plane_ = static_cast<uint8_t>(code == Code::G17 ? 1 : code == Code::G18 ? 2 : 3);
      item = CodeText(code);
      break;
    case Code::G4: {
      item = "G4";
      Real x;
      if (Has('X') && Number('X', line, x)) {
        x *= config_.NasobitelProdlev;
        if (InRange(x, 'X')) AppendNcWord(item, 'X', x);
      }
      break;
    }
    case Code::G0:
    case Code::G1:
      LinearMove(code, line, stop, item);
      break;
    case Code::G2:
    case Code::G3:
      Arc(code, line, stop, item);
      break;
    default:
      break;
  }
}

void GcodeTranslator::LinearMove(Code code, std::string& line, bool& stop, std::string& item) {
  modal_ = code;
  target_ = current_;
  for (NcNumberText& text : axisText_) text.size = 0;
  bool hasX = ReadAxis('X', line, target_.X, current_.X, &axisText_[0]);
  bool hasY = ReadAxis('Y', line, target_.Y, current_.Y, &axisText_[1]);
  bool hasZ = ReadAxis('Z', line, target_.Z, current_.Z, &axisText_[2]);
  bool hasA = ReadAxis('A', line, target_.A, current_.A, &axisText_[3]);
  if (refused_) return;
  if (forceFull_ && !(hasX && hasY && hasZ)) {
    StopFirstMove(stop, MissingAxes(hasX, hasY, hasZ));
    return;
  }
  if (code == Code::G1 && hasA) noAFeed_ = false;

  // Short feed moves are held back and merged. A step of A is the
  // smallest A move the machine makes.
  if (code == Code::G1 && !forceFull_ && Near(lastOut_, target_, settings_.InputFiltr)) {
    Real aTolerance = settings_.KrNaStupen > 0 ? 1 / settings_.KrNaStupen : 0;
    if (Distance3D(lastOut_, target_) <= settings_.InputFiltr &&
        std::fabs(target_.A - lastOut_.A) <= aTolerance) {
      current_ = target_;
      held_ = true;
      return;
    }
  }

  // The move itself, with the axes that changed (all of them after a tool
  // change).
  item.assign(code == Code::G0 ? "G0" : "G1", 2);
  AppendAxes(item, target_, forceFull_, axisText_);
  if (item.size() > 2) lastZDistance_ = std::fabs(target_.Z - lastOut_.Z);
  lastOut_ = target_;
  forceFull_ = false;
  current_ = target_;
  held_ = false;
}

void GcodeTranslator::Arc(Code code, std::string& line, bool& stop, std::string& item) {
  modal_ = code;
  Vec4 end = current_;
  Vec4 centre = current_;
  item = CodeText(code);
  NcNumberText text;
  bool hasX = ReadAxis('X', line, end.X, current_.X, &text);
  if (hasX) AppendWord(item, 'X', end.X, text);
  bool hasY = ReadAxis('Y', line, end.Y, current_.Y, &text);
  if (hasY) AppendWord(item, 'Y', end.Y, text);
  bool hasZ = ReadAxis('Z', line, end.Z, current_.Z, &text);
  if (hasZ) AppendWord(item, 'Z', end.Z, text);

  // The two axes of the plane (XY, ZX or YZ) and the letters of their centre words.
  Real Vec4::*u = PlaneAxisU(plane_);
  Real Vec4::*w = PlaneAxisW(plane_);
  const char* centreLetters = PlaneCentreLetters(plane_);
  NcNumberText centreText[2];
  Real r = 0;
  const bool hasR = Has('R') && Number('R', line, r);
  bool hasCentre = false;
  if (!hasR) {
    for (int i = 0; i < 2; ++i) {
      Real Vec4::*axis = CentreAxis(centreLetters[i]);
      hasCentre |= ReadAxis(centreLetters[i], line, centre.*axis, current_.*axis, &centreText[i]);
    }
  }
  if (refused_) return;
  // The first move after a tool change gives every axis, an arc as well.
  if (forceFull_ && !(hasX && hasY && hasZ)) {
    StopFirstMove(stop, MissingAxes(hasX, hasY, hasZ));
    return;
  }

  const bool full =
      !Differs(end.X, current_.X) && !Differs(end.Y, current_.Y) && !Differs(end.Z, current_.Z);
  const Real du = end.*u - current_.*u;
  const Real dw = end.*w - current_.*w;
  // Arcs that cannot be cut as written are refused before anything moves.
  if (hasR) {
    // The centre of the short arc of radius R in the plane (a negative R
    // gives the long one). An R that falls short of half the chord by no
    // more than the arc tolerance is the half circle over the chord.
    r *= coordFactor_;
    if (!InRange(r, 'R')) return;
    if (full) {
      RefuseLine("celou kružnici nelze zadat poloměrem R", "ArcR");
      return;
    }
    const Real chord = std::sqrt(du * du + dw * dw);
    const Real ratio = chord / (2 * r);
    if (std::fabs(ratio) <= 1) {
      Real turn = std::acos(ratio);
      Real phi = std::atan2(dw, du);
      phi = code == Code::G2 ? phi - turn : phi + turn;
      centre.*u = current_.*u + r * std::cos(phi);
      centre.*w = current_.*w + r * std::sin(phi);
    } else if (chord / 2 - std::fabs(r) <= ArcRadiusTolerance(chord / 2)) {
      centre.*u = current_.*u + du / 2;
      centre.*w = current_.*w + dw / 2;
    } else {
      RefuseLine("poloměr R " + FormatNcNumber(std::fabs(r)) +
                     " nedosáhne konce oblouku (polovina tětivy " + FormatNcNumber(chord / 2) + ")",
                 "ArcEnd");
      return;
    }
  } else if (!hasCentre) {
    RefuseLine(std::string("oblouk bez středu (chybí ") + centreLetters[0] + ", " +
                   centreLetters[1] + " nebo R)",
               "ArcCentre");
    return;
  } else {
    const Real su = current_.*u - centre.*u, sw = current_.*w - centre.*w;
    const Real eu = end.*u - centre.*u, ew = end.*w - centre.*w;
    const Real startRadius = std::sqrt(su * su + sw * sw);
    const Real endRadius = std::sqrt(eu * eu + ew * ew);
    if (!(startRadius > kUnchanged)) {
      RefuseLine("oblouk s nulovým poloměrem", "ArcCentre");
      return;
    }
    if (!ArcEndOnCircle(startRadius, endRadius)) {
      RefuseLine("konec oblouku neleží na jeho kružnici (poloměr na začátku " +
                     FormatNcNumber(startRadius) + ", na konci " + FormatNcNumber(endRadius) + ")",
                 "ArcEnd");
      return;
    }
  }

  if (full) {
    // A full circle: two half circles, through the opposite point and back.
    const char* name = CodeText(code);
    Vec4 opposite{2 * centre.X - current_.X, 2 * centre.Y - current_.Y, 2 * centre.Z - current_.Z, 0};
    for (const Vec4* to : {&opposite, &current_}) {
      body_.assign(name);
      AppendNcWord(body_, 'X', to->X);
      AppendNcWord(body_, 'Y', to->Y);
      AppendNcWord(body_, 'Z', to->Z);
      AppendNcWord(body_, 'I', centre.X);
      AppendNcWord(body_, 'J', centre.Y);
      AppendNcWord(body_, 'K', centre.Z);
      AppendLine(body_);
    }
    forceFull_ = false;
    item.clear();
    return;
  }

  // An arc: its end as read, then its centre in the plane's two letters.
  AppendWord(item, centreLetters[0], centre.*CentreAxis(centreLetters[0]), centreText[0]);
  AppendWord(item, centreLetters[1], centre.*CentreAxis(centreLetters[1]), centreText[1]);
  current_ = end;
  lastOut_ = end;
  held_ = false;
  forceFull_ = false;
}

void GcodeTranslator::Cycle(Code code, std::string& line, bool& stop) {
  // The depth of a cycle without a Z word.
  cycleDepth_ = incremental_ ? -lastZDistance_ : target_.Z;

  // Every word first: a line that is refused writes nothing.
  Vec4 start = current_;
  Vec4 at = current_;
  bool hasX = ReadAxis('X', line, at.X, current_.X);
  bool hasY = ReadAxis('Y', line, at.Y, current_.Y);
  ReadAxis('A', line, at.A, current_.A);
  Real v;
  if (code == Code::G83) {
    if (Has('Q') && Number('Q', line, v)) {
      // The peck is a length, but not scaled by the coordinate factor.
      peck_ = v * units_;
      hasPeck_ = true;
    } else if (forceFull_ && !refused_) {
      StopFirstMove(stop, "Q");
      return;
    }
    cycleDwell_ = Has('P') && Number('P', line, v) ? v * config_.NasobitelProdlev : 0;
  }
  if ((code == Code::G82 || code == Code::G89) && Has('P') && Number('P', line, v))
    cycleDwell_ = v * config_.NasobitelProdlev;
  // R: the height the cycle starts from (absolute, or from the current Z).
  Real rPlane = 0;
  const bool hasR = ReadAxis('R', line, rPlane, current_.Z);
  Real zWord = 0;
  const bool hasZ = Has('Z') && Number('Z', line, zWord);
  if (refused_ || !InRange(cycleDwell_, 'P') || !InRange(peck_, 'Q')) return;
  if (forceFull_ && !(hasX && hasY)) {
    StopFirstMove(stop, MissingAxes(hasX, hasY, true));
    return;
  }

  // A tool below R rises to it before it moves across: the way to the hole
  // must not cut through the material. R is then the cycle's start height.
  if (hasR && rPlane > start.Z + kUnchanged) {
    start.Z = at.Z = current_.Z = rPlane;
    body_.assign("G0");
    AppendNcWord(body_, 'Z', rPlane);
    AppendLine(body_, CommentUse::Omit);
    lastZDistance_ = std::fabs(rPlane - lastOut_.Z);
    lastOut_.Z = rPlane;
  }
  target_ = at;

  // Rapid to the hole's position.
  body_.assign("G0");
  AppendAxes(body_, at, forceFull_);
  lastOut_ = at;
  comment_ = std::string(" ;Cyklus ") + CodeText(code);
  if (body_.size() > 2) AppendLine(body_);

  // The depth. The kept depth is already scaled: a repeated cycle drills as
  // deep as the one before.
  Real depth;
  if (hasZ) {
    zWord *= coordFactor_;
    depth = incremental_ ? start.Z + zWord : zWord;
  } else {
    depth = incremental_ ? start.Z + cycleDepth_ : cycleDepth_;
  }
  if (!InRange(depth, 'Z')) return;
  Real distance = std::fabs(lastOut_.Z - depth);
  cycleDepth_ = incremental_ ? -distance : depth;
  target_.Z = depth;
  bool zPiece = forceFull_ || Differs(depth, start.Z);

  auto zBody = [this](const char* code, bool withZ, Real z) {
    body_.assign(code);
    if (withZ) {
      AppendNcWord(body_, 'Z', z);
    }
  };
  auto dwellLine = [this]() {
    body_.assign("G4 X");
    AppendNcNumber(body_, cycleDwell_);
    body_ += " ;Prodleva";
    AppendLine(body_);
  };

  if (code != Code::G83) {
    // Plunge, dwell (G82, and G89 with a dwell), retract: rapid for G81
    // and G82, at feed for the boring cycles.
    zBody("G1", zPiece, depth);
    AppendLine(body_);
    if (code == Code::G82 || (code == Code::G89 && cycleDwell_ > 0)) dwellLine();
    comment_ = " ;Konec cyklu";
    zBody(code == Code::G81 || code == Code::G82 ? "G0" : "G1", zPiece, start.Z);
    AppendLine(body_);
  } else {
    // Pecks of Q down to the depth, each out to the start and back to just
    // above the last one: as many as it takes to reach the depth, the last
    // one at the depth, none twice. A missing or unusable Q drills in one
    // peck; a Q too small for the bound on a line's NC lines is refused.
    Real q = peck_;
    bool usable = hasPeck_ && q > 0 && depth < start.Z;
    Real pecks = usable ? std::fmax(1, std::ceil((distance - kUnchanged) / q)) : 1;
    if (pecks * 4 > static_cast<Real>(settings_.MaxNcLinesPerLine)) {
      RefuseLine("řádek dává více než " + std::to_string(settings_.MaxNcLinesPerLine) +
                     " NC řádků (krok Q " + FormatNcNumber(q) + ")",
                 "LineOutput");
      return;
    }
    const long count = static_cast<long>(pecks);
    for (long i = 1; i <= count; ++i) {
      Real z = usable ? start.Z - static_cast<Real>(i) * q : depth;
      if (z < depth) z = depth;
      zBody("G1", true, z);
      AppendLine(body_, CommentUse::Keep);
      if (cycleDwell_ > 0) dwellLine();
      zBody("G0", true, start.Z);
      AppendLine(body_, CommentUse::Omit);
      if (i < count) {
        zBody("G0", true, z + settings_.VzdalenostPriblizeni);
        AppendLine(body_, CommentUse::Omit);
      }
    }
    comment_ = " ;Konec cyklu";
    zBody("G0", zPiece, start.Z);
    AppendLine(body_);
  }

  // The cycle ends over the hole at its start height, and stays the mode
  // for the lines after it.
  current_.X = at.X;
  current_.Y = at.Y;
  current_.A = at.A;
  current_.Z = start.Z;
  lastOut_ = current_;
  held_ = false;
  lastZDistance_ = distance;
  line.clear();
  modal_ = code;
}

namespace {

// Lines of a G-code file as views into the read buffer: an ASCII line (nearly
// every line of a program) is handed over without a copy, a line with other
// bytes is converted from Windows-1250. Line ends CR LF or LF. A line longer
// than the translator takes is handed over with one byte more than that (so
// that it is refused), not whole: memory stays bounded.
class GcodeLineReader {
 public:
  bool Open(const std::filesystem::path& file) {
    file_ = std::fopen(file.c_str(), "rb");
    return file_ != nullptr;
  }
  ~GcodeLineReader() {
    if (file_ != nullptr) std::fclose(file_);
  }

  bool Next(std::string_view& line) {
    for (;;) {
      const char* start = buffer_.data() + pos_;
      const char* nl = static_cast<const char*>(std::memchr(start, '\n', end_ - pos_));
      if (nl != nullptr) {
        size_t length = static_cast<size_t>(nl - start);
        pos_ += length + 1;
        if (carry_.empty()) return Finish(std::string_view(start, std::min(length, kKept)), line);
        Carry(start, length);
        return FinishCarry(line);
      }
      Carry(start, end_ - pos_);
      pos_ = end_ = 0;
      if (eof_) break;
      end_ = std::fread(buffer_.data(), 1, buffer_.size(), file_);
      if (end_ == 0) eof_ = true;
    }
    if (carry_.empty() || done_) return false;
    done_ = true;  // a last line without a line end
    return FinishCarry(line);
  }

 private:
  static constexpr size_t kKept = GcodeTranslator::kLineBytesMax + 1;

  void Carry(const char* bytes, size_t length) {
    carry_.append(bytes, std::min(length, kKept - std::min(kKept, carry_.size())));
  }

  bool FinishCarry(std::string_view& line) {
    held_.swap(carry_);
    carry_.clear();
    return Finish(held_, line);
  }

  bool Finish(std::string_view raw, std::string_view& line) {
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    if (IsAscii(raw)) {
      line = raw;
    } else {
      converted_ = Cp1250ToUtf8(raw);
      line = converted_;
    }
    return true;
  }

  std::FILE* file_ = nullptr;
  std::vector<char> buffer_ = std::vector<char>(size_t{1} << 16);
  size_t pos_ = 0;
  size_t end_ = 0;
  bool eof_ = false;
  bool done_ = false;
  std::string carry_;      // the start of a line that runs past the buffer
  std::string held_;
  std::string converted_;
};

}  // namespace

size_t CountTextLines(const std::filesystem::path& file) {
  std::FILE* f = std::fopen(file.c_str(), "rb");
  if (f == nullptr) return 0;
  std::vector<char> buffer(1 << 16);
  size_t lines = 0;
  char last = '\n';
  size_t got;
  while ((got = std::fread(buffer.data(), 1, buffer.size(), f)) > 0) {
    const char* p = buffer.data();
    const char* end = p + got;
    while ((p = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)))) != nullptr) {
      ++lines;
      ++p;
    }
    last = buffer[got - 1];
  }
  std::fclose(f);
  if (last != '\n') ++lines;
  return lines;
}

TranslateOutcome TranslateGcodeFile(const std::filesystem::path& file, GcodeJob& job,
                                    const Paths& paths, Operator& op, TLog& log,
                                    const TranslateProgress& progress) {
  // A file that is not there changes nothing.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) {
    return TranslateOutcome{.status = TranslateStatus::Missing};
  }
  job.Ignored.clear();
  job.GcodeNoAFeed = true;

  // The dialect from "Gcode.cfg", read afresh for every file, and an empty
  // program.
  LoadGcodeCfg(job.Config, paths, op, log);
  job.Program.Clear();
  GcodeTranslator translator(job.Config, job.Settings, job.WorkPlane, job.Program, op, log);

  // The lines are counted first only when progress is reported, which it
  // is about a hundred times a file.
  size_t remaining = progress ? CountTextLines(file) : 0;
  size_t step = std::max<size_t>(remaining / 100, 100);

  // Line by line until the end or a stop.
  GcodeLineReader reader;
  if (!reader.Open(file)) return TranslateOutcome{.status = TranslateStatus::Missing};
  // Running out of memory stops the translation, not the program.
  try {
    std::string_view line;
    while (reader.Next(line)) {
      if (progress && remaining > 0) {
        if (remaining % step == 0) {
          if (!progress(static_cast<int>(100 - remaining / step))) return {TranslateStatus::Cancelled, 0};
          if (job.Cancel != nullptr && *job.Cancel) return {TranslateStatus::Cancelled, 0};
        }
        --remaining;
      }
      if (!translator.TranslateLine(line, job.Ignored)) break;
    }
    if (!translator.Outcome().Stopped()) translator.Finish();
  } catch (const std::bad_alloc&) {
    translator.RefuseOutOfMemory();
  }
  job.WorkPlane = translator.WorkPlane();
  job.GcodeNoAFeed = translator.GcodeNoAFeed();
  return translator.Outcome();
}

}  // namespace tessil
