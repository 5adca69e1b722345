/*
 * Translates an NCP file into NC lines, one command line at a time. TranslateLine upper-cases the
 * code before ";", takes its leading keyword and parses the rest into Words; it then calls Move,
 * Rapid or Arc, or appends a line directly. Lengths are read in thousandths of a millimetre and
 * written in millimetres. The translator keeps the current and last written positions, the plane,
 * the running N number and a pending comment; short feed moves are held back and written by Flush
 * before any other command or at Finish. TranslateNcpFile clears the outputs, feeds lines until
 * PROGEND or the end of the file, reports progress and returns the translator's outcome.
 */
#include "nc/UniNcp.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <system_error>

#include "base/Operator.h"
#include "base/Strings.h"
#include "base/TextFile.h"
#include "drawing/Geometry.h"
#include "link/UniLog.h"
#include "nc/NcArc.h"
#include "nc/NcFormat.h"

namespace tessil {

namespace {

constexpr Real kUnchanged = 1e-6L;     // mm, coordinates closer than this are the same
constexpr Real kPerMillimetre = 1000;  // NCP lengths are thousandths of a mm

bool IsAlpha(char c) {
  return c >= 'A' && c <= 'Z';
}
bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

bool ReadNumber(std::string_view text, Real& value) {
  // One leading "+" is removed before parsing, so "+500" reads as 500.
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  return ParseDecimal(text, value);
}

// The tool number as the messages show it, also for absurd values.
std::string WholeText(Real n) {
  char text[64];
  // %.0Lf rounds to a whole number, and adding 0.0 turns a negative zero into zero so that "-0" is
  // never shown.
  std::snprintf(text, sizeof text, "%.0Lf", n + 0.0L);
  // Texts of 40 characters or more, such as for 1e50, show as "?".
  return std::string(text).size() < 40 ? text : "?";
}

}  // namespace

// The words of a line after its keyword: letters with numbers, and the
// plain words (CW, OFF, XY, a number alone).
struct NcpTranslator::Words {
  // Both arrays are indexed by letter - 'A', so only upper-case A..Z may be passed in; the parser
  // sets only letters that pass IsAlpha.
  bool has[26] = {};
  Real value[26] = {};
  std::vector<std::string_view> plain;

  bool Has(char letter) const { return has[letter - 'A']; }
  Real Get(char letter) const { return value[letter - 'A']; }

  // Commas separate words as blanks do. A lone letter not followed by a number stays a plain word:
  // "X CW" gives the plain words "X" and "CW".
  explicit Words(std::string_view args) {
    size_t i = 0, n = args.size();
    while (i < n) {
      while (i < n && (IsBlank(args[i]) || args[i] == ',')) ++i;
      if (i >= n) break;
      size_t end = i;
      while (end < n && !IsBlank(args[end]) && args[end] != ',') ++end;
      std::string_view word = args.substr(i, end - i);
      // "X10000", "X 10000", "X=10000".
      if (word.size() == 1 && IsAlpha(word[0])) {
        size_t j = end;
        while (j < n && IsBlank(args[j])) ++j;
        if (j < n && args[j] == '=') ++j;
        while (j < n && IsBlank(args[j])) ++j;
        size_t k = j;
        while (k < n && !IsBlank(args[k]) && args[k] != ',') ++k;
        Real v;
        if (k > j && ReadNumber(args.substr(j, k - j), v)) {
          Set(word[0], v);
          i = k;
          continue;
        }
      }
      // "X10000" and "X=10000" as one word. A word like "CW", whose tail is not a number, falls
      // through to the plain words.
      if (word.size() > 1 && IsAlpha(word[0])) {
        std::string_view number = word.substr(1);
        if (!number.empty() && number[0] == '=') number.remove_prefix(1);
        Real v;
        if (ReadNumber(number, v)) {
          Set(word[0], v);
          i = end;
          continue;
        }
      }
      plain.push_back(word);
      i = end;
    }
  }

  void Set(char letter, Real v) {
    if (has[letter - 'A']) return;  // the first word of a letter counts
    has[letter - 'A'] = true;
    value[letter - 'A'] = v;
  }
};

// The value of a command: its `letter` word, or else its last plain word.
bool NcpTranslator::Number(const Words& w, char letter, Real& value) {
  // Example: "VEL F2000" reads F, while "VEL 2000" reads its last plain word; either gives 2000,
  // written as F2.
  if (w.Has(letter)) {
    value = w.Get(letter);
    return true;
  }
  return !w.plain.empty() && ReadNumber(w.plain.back(), value);
}

NcpTranslator::NcpTranslator(const GcodeSettings& settings, NcProgram& program, Operator& op,
                             TLog& log)
    : settings_(settings),
      program_(program),
      op_(op),
      log_(log),
      current_(settings.Start),
      lastOut_(settings.Start) {
  // Both start lines go straight into the program and use none of this translator's numbering.
  program_.Append("N01 G90 ;absolutni polohovani");
  program_.Append("N02 G17 ;defaultne rovina XY");
}

void NcpTranslator::Append(std::string_view body) {
  // The pending comment goes on this one line and is then cleared.
  program_.Append({"N", std::to_string(k_), " ", body, comment_});
  comment_.clear();
  ++k_;
}

// The held-back end of short feed moves, with all three axes.
void NcpTranslator::Flush() {
  if (!held_) return;
  held_ = false;
  // Nothing is written when the held point is where the last written line left off.
  if (Distance3D(lastOut_, current_) <= kUnchanged) return;
  std::string body = "G1";
  AppendNcWord(body, 'X', current_.X);
  AppendNcWord(body, 'Y', current_.Y);
  AppendNcWord(body, 'Z', current_.Z);
  std::string comment;
  // The pending comment belongs to the command that caused the flush, so it is set aside during
  // this Append and then restored.
  std::swap(comment, comment_);
  Append(body);
  comment_ = std::move(comment);
  lastOut_ = current_;
}

Vec4 NcpTranslator::Target(const Words& w, bool relative) const {
  // Axes not named keep the current value. Relative words add to it: at X 5 mm, MOVEREL X2000
  // gives 7 mm.
  Vec4 to = current_;
  Real Vec4::*axes[3] = {&Vec4::X, &Vec4::Y, &Vec4::Z};
  const char letters[3] = {'X', 'Y', 'Z'};
  for (int i = 0; i < 3; ++i) {
    if (!w.Has(letters[i])) continue;
    Real v = w.Get(letters[i]) / kPerMillimetre;
    to.*axes[i] = relative ? current_.*axes[i] + v : v;
  }
  return to;
}

void NcpTranslator::Move(const Words& w, bool relative) {
  Vec4 to = Target(w, relative);
  // Moves up to InputFiltr from the last written point are merged: the
  // point is held back until a longer move or another command.
  if (Distance3D(lastOut_, to) <= settings_.InputFiltr || Distance3D(lastOut_, to) <= kUnchanged) {
    // Distances are measured from the last written point, so a run of short moves is held until
    // their sum passes InputFiltr (for example 0.05 mm).
    current_ = to;
    held_ = true;
    return;
  }
  std::string body = "G1";
  Real Vec4::*axes[3] = {&Vec4::X, &Vec4::Y, &Vec4::Z};
  const char letters[3] = {'X', 'Y', 'Z'};
  for (int i = 0; i < 3; ++i) {
    // The first written move carries all three axes; later moves carry only the axes that changed
    // by more than 1e-6 mm.
    if (!anyMoveWritten_ || std::fabs(to.*axes[i] - lastOut_.*axes[i]) > kUnchanged) {
      AppendNcWord(body, letters[i], to.*axes[i]);
    }
  }
  Append(body);
  anyMoveWritten_ = true;
  held_ = false;
  current_ = to;
  lastOut_ = to;
}

void NcpTranslator::Rapid(const Words& w, bool relative) {
  Vec4 to = Target(w, relative);
  std::string body = "G0";
  Real Vec4::*axes[3] = {&Vec4::X, &Vec4::Y, &Vec4::Z};
  const char letters[3] = {'X', 'Y', 'Z'};
  for (int i = 0; i < 3; ++i) {
    // A rapid writes every axis named in the line, even an unchanged one, and all three on the
    // first move.
    if (!anyMoveWritten_ || w.Has(letters[i])) AppendNcWord(body, letters[i], to.*axes[i]);
  }
  Append(body);
  anyMoveWritten_ = true;
  current_ = to;
  lastOut_ = to;
}

void NcpTranslator::ArcLine(bool clockwise, const Vec4& to, const Vec4& centre) {
  // The end point is written with all three axes.
  std::string body = clockwise ? "G2" : "G3";
  AppendNcWord(body, 'X', to.X);
  AppendNcWord(body, 'Y', to.Y);
  AppendNcWord(body, 'Z', to.Z);
  const char* letters = PlaneCentreLetters(plane_);
  // Each centre word carries its own axis (I the X, J the Y, K the Z of the
  // centre), whatever way round the plane's axes turn.
  AppendNcWord(body, letters[0], centre.*CentreAxis(letters[0]));
  AppendNcWord(body, letters[1], centre.*CentreAxis(letters[1]));
  Append(body);
}

void NcpTranslator::Arc(const Words& w, bool relative, bool clockwise) {
  Vec4 to = Target(w, relative);
  // Missing I, J or K keep the current point's coordinate, and relative centre words are offsets
  // from the current point.
  Vec4 centre = current_;
  Real Vec4::*axes[3] = {&Vec4::X, &Vec4::Y, &Vec4::Z};
  const char letters[3] = {'I', 'J', 'K'};
  for (int i = 0; i < 3; ++i) {
    if (!w.Has(letters[i])) continue;
    Real v = w.Get(letters[i]) / kPerMillimetre;
    centre.*axes[i] = relative ? current_.*axes[i] + v : v;
  }
  // A full circle as two half circles, as the G-code translator writes it:
  // a line whose end is its start would say nothing of the way round.
  if (Distance3D(current_, to) <= kUnchanged) {
    // The opposite point is the start mirrored through the centre in the plane's two axes: start
    // (10, 0) around (0, 0) gives (-10, 0). The third axis keeps its start value.
    Vec4 opposite = current_;
    opposite.*PlaneAxisU(plane_) = 2 * centre.*PlaneAxisU(plane_) - current_.*PlaneAxisU(plane_);
    opposite.*PlaneAxisW(plane_) = 2 * centre.*PlaneAxisW(plane_) - current_.*PlaneAxisW(plane_);
    ArcLine(clockwise, opposite, centre);
    ArcLine(clockwise, to, centre);
  } else {
    ArcLine(clockwise, to, centre);
  }
  anyMoveWritten_ = true;
  current_ = to;
  lastOut_ = to;
}

bool NcpTranslator::TranslateLine(std::string_view text, std::vector<std::string>& ignored) {
  size_t semi = text.find(';');
  std::string_view comment =
      semi == std::string_view::npos ? std::string_view() : text.substr(semi + 1);
  // Only the code part is upper-cased; the comment keeps its case.
  std::string code = UpperAscii(text.substr(0, semi));
  std::string_view rest = Trim(code);
  // Blank and comment-only lines write nothing and flush nothing.
  if (rest.empty()) return true;
  size_t end = 0;
  while (end < rest.size() && (IsAlpha(rest[end]) || rest[end] == '_')) ++end;
  std::string_view keyword = rest.substr(0, end);
  bool move = keyword == "MOVEABS" || keyword == "MOVEREL";
  // The held point is written before this line's comment replaces the pending one.
  if (!move) Flush();
  comment_.clear();
  if (semi != std::string_view::npos) {
    // Kept with the " ;" prefix, so that Append can put it straight after the body.
    comment_ = " ;";
    comment_.append(comment);
  }
  // The words are read from just after the keyword's letters and underscores.
  Words w(rest.substr(end));
  auto first = [&](std::string_view word) { return !w.plain.empty() && w.plain[0] == word; };
  if (move) {
    Move(w, keyword == "MOVEREL");
  } else if (keyword == "FASTABS" || keyword == "FASTREL") {
    Rapid(w, keyword == "FASTREL");
  } else if (keyword == "CWABS" || keyword == "CCWABS" || keyword == "CWREL" ||
             keyword == "CCWREL") {
    // The second letter is 'W' only in CW... ("CWABS"[1] is 'W', "CCWABS"[1] is 'C'); a final
    // "REL" makes the arc relative.
    Arc(w, keyword.substr(keyword.size() - 3) == "REL", keyword[1] == 'W');
  } else if (keyword == "VEL") {
    Real feed;
    // A line with no number is listed as ignored, and translation goes on.
    if (!Number(w, 'F', feed)) {
      ignored.emplace_back(Trim(text));
      return true;
    }
    std::string body = "F";
    AppendNcNumber(body, feed / kPerMillimetre);
    Append(body);
  } else if (keyword == "PLANE" && (first("XY") || first("XZ") || first("YZ"))) {
    // Plane 1, 2 and 3 stand for XY, XZ and YZ; Arc uses the plane to pick its axes and centre
    // letters.
    plane_ = first("XY") ? 1 : first("XZ") ? 2 : 3;
    Append(plane_ == 1 ? "G17" : plane_ == 2 ? "G18" : "G19");
  } else if (keyword == "GETTOOL") {
    Real t;
    if (!Number(w, 'T', t)) {
      ignored.emplace_back(Trim(text));
      return true;
    }
    // Adding 0.0 turns a negative zero into zero. Rounding comes before the range test: T64.4 is
    // taken as 64, T64.6 is refused as 65.
    Real n = std::nearbyint(t) + 0.0L;
    // Out of range stops the whole translation with an error and a log event.
    if (!(n >= 1 && n <= 64)) {
      std::string number = WholeText(n);
      ShowMessage(op_, "Číslo nástroje T" + number + " mimo povolený rozsah 1-64",
                  PromptKind::Error);
      log_.Event("Error:ToolNumInterval" + number);
      outcome_.status = TranslateStatus::ToolOutOfRange;
      return false;
    }
    outcome_.tool = static_cast<int>(n);
    Append("T" + std::to_string(outcome_.tool));
  } else if (keyword == "SPINDLE" && (first("CW") || first("CCW"))) {
    Real rpm;
    if (!Number(w, 'S', rpm)) {
      ignored.emplace_back(Trim(text));
      return true;
    }
    std::string body = "S";
    // Speed is written as given, without the 1/1000 scaling used for lengths.
    AppendNcNumber(body, rpm);
    Append(body);
    bool cw = first("CW");
    // The spindle comment replaces the line's own comment on the M line, while the S line keeps
    // the line's own.
    comment_ = cw ? " ;vreteno CW" : " ;vreteno CCW";
    Append(cw ? "M3" : "M4");
  } else if (keyword == "SPINDLE" && first("OFF")) {
    Append("M5");
  } else if (keyword == "COOLANT" && (first("ON") || first("OFF"))) {
    Append(first("ON") ? "M8" : "M9");
  } else if (keyword.substr(0, 7) == "IMF_PBL") {
    comment_.clear();
    // The raw trimmed line, not upper-cased, is kept as a numbered comment line.
    program_.Append({"N", std::to_string(k_++), " ;", Trim(text)});
  } else if (keyword == "PROGEND") {
    // Ends the translation; TranslateNcpFile then skips its own Finish.
    Finish();
    return false;
  } else {
    // Unknown keywords are listed as ignored.
    ignored.emplace_back(Trim(text));
  }
  return true;
}

void NcpTranslator::Finish() {
  // Finishing only writes a held point.
  Flush();
}

NcInputOutcome TranslateNcpFile(const std::filesystem::path& file, const GcodeSettings& settings,
                                NcProgram& program, uint8_t& workPlane,
                                std::vector<std::string>& ignored, Operator& op, TLog& log,
                                const TranslateProgress& progress) {
  NcInputOutcome outcome;
  std::error_code ec;
  TextLineReader reader;
  if (!std::filesystem::is_regular_file(file, ec) || !reader.Open(file)) {
    outcome.status = TranslateStatus::Missing;
    return outcome;
  }
  ignored.clear();
  program.Clear();
  // Lines are counted only when progress is wanted. Example: 25,000 lines give a step of 250, with
  // progress 0 at the start and 1 after 250 lines.
  size_t remaining = progress ? CountTextLines(file) : 0;
  size_t step = std::max<size_t>(remaining / 100, 100);
  NcpTranslator translator(settings, program, op, log);
  std::string line;
  bool ended = false;
  while (reader.ReadLine(line)) {
    if (progress && remaining > 0) {
      // Cancelling returns before the current line is translated, leaving the program as far as it
      // was written.
      if (remaining % step == 0 && !progress(static_cast<int>(100 - remaining / step))) {
        outcome.status = TranslateStatus::Cancelled;
        return outcome;
      }
      --remaining;
    }
    if (!translator.TranslateLine(line, ignored)) {
      ended = true;
      break;
    }
  }
  // At the end of the file, any held move is still written.
  if (!ended) translator.Finish();
  workPlane = translator.WorkPlane();
  // The translator's outcome replaces the local one entirely.
  outcome = translator.Outcome();
  return outcome;
}

}  // namespace tessil
