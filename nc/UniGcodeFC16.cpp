/*
 * Runs an FC16 file as a program rather than translating it line by line. Analyse splits each line
 * into upper-cased code and comment, and Step decides what the line is: an assignment, a call, a
 * return, a jump, an end or a move. Move lines go through Pieces and Translate to the G-code
 * translator, with each formula replaced by its number. Fc16Runner holds the shared state: the
 * current-line pointer, a return stack of Frames, a variable table also set into the calculator,
 * the label and N-number indexes and the warning records. Labels are indexed before the run
 * starts, and N numbers only when the first jump needs them.
 */
#include "nc/UniGcodeFC16.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <utility>

#include "base/Operator.h"
#include "base/Strings.h"
#include "base/TextFile.h"
#include "link/UniLog.h"
#include "nc/NcFormat.h"
#include "nc/uCalcul.h"

namespace tessil {

namespace {

// std::string::npos and std::string_view::npos are both the largest size_t, so one constant serves
// searches in either type.
constexpr size_t kNone = std::string::npos;
// Warn adds nothing more once this many warnings are listed.
constexpr size_t kMaxWarnings = 10000;
constexpr size_t kMessageText = 60;  // characters of a program line quoted in a message

// Only upper-case ASCII letters count; the code is upper-cased by Analyse before these tests run
// on it.
bool IsAlpha(char c) {
  return c >= 'A' && c <= 'Z';
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

// The first place where `word` stands on its own: not after a letter, and
// not followed by a digit (a code such as G25) or a letter (a keyword such
// as CALL).
size_t FindWord(std::string_view code, std::string_view word, bool keyword = false) {
  // Every occurrence is tried in turn: in "G250 G25" the match at 0 is refused because a digit
  // follows it, and the search goes on to find G25 at 5.
  for (size_t p = code.find(word); p != kNone; p = code.find(word, p + 1)) {
    // A letter before the match refuses it, so CALL inside RECALL is not a call.
    if (p > 0 && IsAlpha(code[p - 1])) continue;
    // A match at the very end of the code counts as followed by a blank.
    char after = p + word.size() < code.size() ? code[p + word.size()] : ' ';
    if (IsDigit(after) || (keyword && IsAlpha(after))) continue;
    return p;
  }
  return kNone;
}

// The blank-separated word at `from` (blanks before it skipped).
std::string_view WordAt(std::string_view text, size_t from) {
  while (from < text.size() && IsBlank(text[from])) ++from;
  size_t end = from;
  while (end < text.size() && !IsBlank(text[end])) ++end;
  // Empty when only blanks remain after `from`.
  return from < text.size() ? text.substr(from, end - from) : std::string_view();
}

// One line of the program taken apart: the code upper-cased, the comment
// (the text after ";", with a label moved in front of it).
struct Analysed {
  std::string code;
  std::string comment;
  // Tells an empty comment after ";" apart from no comment, so that "G1;" still gets its ";" in
  // the built line.
  bool hasComment = false;
  std::string label;  // the name after G29
};

// Only ASCII a..z are upper-cased and other bytes are kept. Example: "N5 G29 KRUH ;x" gives code
// "N5 ", label "KRUH" and comment "G29 KRUH ;x".
void Analyse(std::string_view text, Analysed& a) {
  size_t semi = text.find(';');
  std::string_view code = text.substr(0, semi);
  a.code.assign(code);
  for (char& c : a.code) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  a.hasComment = semi != kNone;
  // Guarded because npos + 1 wraps to 0 and would copy the whole line.
  a.comment.assign(a.hasComment ? text.substr(semi + 1) : std::string_view());
  // The same Analysed object is reused across lines, so a label left over from an earlier line
  // must not survive.
  a.label.clear();
  size_t g29 = FindWord(a.code, "G29");
  if (g29 != kNone) {
    std::string moved = a.code.substr(g29);
    // Starting at 3 skips "G29" itself and the blanks after it.
    a.label.assign(WordAt(moved, 3));
    a.comment = a.hasComment ? moved + ";" + a.comment : moved;
    a.hasComment = true;
    a.code.resize(g29);
  }
}

// The parts of a line's code, left to right: words whose value is a formula
// (the text up to the next blank), codes (a letter and digits) and the rest.
struct Piece {
  enum Kind { Word, Code, Junk } kind;
  char letter;
  std::string_view text;
  // For a Word this is the column where its formula starts, not where its letter stands, so a
  // calculator error position can be added to it.
  size_t column;  // 1-based, in the line
};

// P is not among these letters, so "P1" never starts a word of its own. L and H are here for the
// G25, G26 and G27 jumps.
bool IsWordLetter(char c) {
  return std::string_view("XYZIJRFSTLH").find(c) != kNone;
}

// A word letter opens a Word only when no letter comes before it and none comes after it, except
// P. So "XP1" is X with formula "P1", while "XY" falls to Junk. Blanks after the letter are
// skipped, so "X 10" is X with "10".
void Pieces(std::string_view code, std::vector<Piece>& out) {
  out.clear();
  size_t n = code.size();
  size_t i = 0;
  while (i < n) {
    char c = code[i];
    if (IsBlank(c)) {
      ++i;
      continue;
    }
    char next = i + 1 < n ? code[i + 1] : ' ';
    bool afterLetter = i > 0 && IsAlpha(code[i - 1]);
    if (IsWordLetter(c) && !afterLetter && (!IsAlpha(next) || next == 'P')) {
      size_t from = i + 1;
      while (from < n && IsBlank(code[from])) ++from;
      size_t end = from;
      while (end < n && !IsBlank(code[end])) ++end;
      out.push_back({Piece::Word, c, code.substr(from, end - from), from + 1});
      i = end;
      continue;
    }
    // G, M or N followed by a digit takes the digits and dots after it: "G01", "M3" and "N10" each
    // become one Code.
    if ((c == 'G' || c == 'M' || c == 'N') && !afterLetter && IsDigit(next)) {
      size_t end = i + 1;
      while (end < n && (IsDigit(code[end]) || code[end] == '.')) ++end;
      out.push_back({Piece::Code, c, code.substr(i, end - i), i + 1});
      i = end;
      continue;
    }
    // Anything else, up to the next blank, is one Junk piece, for example "KRUH" or a lone "G".
    size_t end = i;
    while (end < n && !IsBlank(code[end])) ++end;
    out.push_back({Piece::Junk, c, code.substr(i, end - i), i + 1});
    i = end;
  }
}

// G0..G4, G90, G91 and M3..M9 (with or without a leading 0) are taken.
bool AllowedCode(std::string_view text) {
  // The comparison is exact on the text after the letter, so only the spellings listed here pass.
  static const char* kG[] = {"0", "00", "1", "01", "2", "02", "3", "03", "4", "04", "90", "91"};
  static const char* kM[] = {"3",  "03", "4",  "04", "5",  "05", "6",
                             "06", "7",  "07", "8",  "08", "9",  "09"};
  std::string_view number = text.substr(1);
  // Line numbers always pass, so they reach the translator.
  if (text[0] == 'N') return true;
  if (text[0] == 'G')
    return std::any_of(std::begin(kG), std::end(kG), [&](const char* g) { return number == g; });
  // Only Code pieces reach here (G, M or N), so any letter other than N and G is checked against
  // the M list.
  return std::any_of(std::begin(kM), std::end(kM), [&](const char* m) { return number == m; });
}

// The value is rounded to the nearest integer: L99.7 looks up "100". Magnitudes of 1e15 and above,
// and NaN (where the comparison is false), give "?", which matches no key because the keys hold
// only digits.
std::string LineNumberText(Real value) {
  Real n = std::nearbyint(value);
  if (!(std::fabs(n) < 1e15L)) return "?";
  return std::to_string(static_cast<long long>(n));
}

class Fc16Runner {
 public:
  // The translator writes into the same program, operator and log as the runner. References to the
  // caller's lines and lists are kept, so those must outlive Run.
  Fc16Runner(const std::vector<std::string>& lines, const GcodeConfig& config,
             const GcodeSettings& settings, uint8_t workPlane, NcProgram& program,
             std::vector<std::string>& ignored, std::vector<std::string>& warnings, Operator& op,
             TLog& log, const Fc16Limits& limits, Clock* clock)
      : lines_(lines),
        program_(program),
        ignored_(ignored),
        warnings_(warnings),
        op_(op),
        log_(log),
        limits_(limits),
        translator_(config, settings, workPlane, program, op, log),
        calc_(clock ? std::make_unique<TCalcul>(*clock) : std::make_unique<TCalcul>()),
        visited_(lines.size(), false) {}

  // pc is advanced before Step runs, so Step sees the next line and can overwrite it for a jump or
  // a call.
  NcInputOutcome Run(const TranslateProgress& progress) {
    FindLabels();
    size_t n = lines_.size();
    size_t pc = 0;
    uint64_t executed = 0;
    // A program that runs straight through always gets to its end.
    const uint64_t maxExecuted = limits_.MaxExecutedLines + n;
    int shown = -1;
    size_t furthest = 0;
    while (pc < n) {
      size_t index = pc++;
      if (progress && index > furthest) {
        furthest = index;
        int percent = static_cast<int>(furthest * 100 / n);
        // A false answer cancels the run and leaves the program as far as it was written.
        if (percent != shown && !progress(shown = percent)) {
          outcome_.status = TranslateStatus::Cancelled;
          return outcome_;
        }
      }
      // Every run of a line counts, repetitions included; the line that crosses the limit is
      // stopped before it runs.
      if (++executed > maxExecuted) {
        Stop(index,
             "Program FC16 se zacyklil: provedeno více než " + std::to_string(maxExecuted) +
                 " řádků",
             "Error:FC16Loop");
        return outcome_;
      }
      // `first` lets ignored text and missing words be listed once per line, even when a loop runs
      // that line many times.
      bool first = !visited_[index];
      visited_[index] = true;
      Analyse(lines_[index], line_);
      // Step has already set outcome_ and finished the translator where that is due.
      if (!Step(index, first, pc)) return outcome_;
    }
    // Running past the last line finishes the translator, just as M30 does.
    translator_.Finish();
    return outcome_;
  }

  uint8_t WorkPlane() const { return translator_.WorkPlane(); }
  bool GcodeNoAFeed() const { return translator_.GcodeNoAFeed(); }

 private:
  struct Frame {
    size_t returnTo;  // the line after the call
    size_t target;    // the first line of the subprogram
    // Example: G26 H3 pushes 2.
    int64_t repeats;  // runs still to come after the current one (G26)
  };

  struct Variable {
    std::string name;
    std::string value;
    bool fromZeroDivision = false;
  };

  // One line; false when the program ends here (M30, a stop).
  bool Step(size_t index, bool first, size_t& pc) {
    // The tests run in a fixed order, and the first match decides the whole line. In "G27 L10 M30"
    // the M30 test comes first, so the program ends and no jump is made.
    const std::string& code = line_.code;

    std::string name, formula;
    size_t column = 0;
    // A line with "=" whose left side is not a P name fails this test and goes on to the tests
    // below.
    if (Assignment(code, name, formula, column)) {
      Assign(index, name, formula, column);
      return true;
    }
    if (size_t call = FindWord(code, "CALL", true); call != kNone) {
      // The label is the word after CALL. It is compared exactly with the labels found by
      // FindLabels, and both come from upper-cased code.
      std::string label(WordAt(code, call + 4));
      auto it = labels_.find(label);
      if (it == labels_.end()) {
        Warn(index, 1, "návěští " + label + " nenalezeno, pokračuje se dalším řádkem");
        return true;
      }
      return Call(index, it->second, 0, pc);
    }
    bool g25 = FindWord(code, "G25") != kNone;
    // When both codes stand on a line, G25 decides it.
    bool g26 = !g25 && FindWord(code, "G26") != kNone;
    if (g25 || g26) {
      Real l = 0, h = 1;
      // A missing L (or a missing H for G26) skips the line; G25 keeps the default of one run.
      if (!Words(index, first, 'L', l) || (g26 && !Words(index, first, 'H', h))) return true;
      size_t target;
      if (!FindLineNumber(index, l, target)) return true;
      // Example: H2.6 rounds to 3 runs, so 2 repeats. A count below 1 skips the call, and a huge
      // count is capped so the cast cannot overflow.
      Real runs = std::nearbyint(h);
      if (runs < 1) return true;
      int64_t repeats = runs > 9e18L ? INT64_MAX : static_cast<int64_t>(runs) - 1;
      return Call(index, target, repeats, pc);
    }
    if (FindWord(code, "RETURN", true) != kNone || FindWord(code, "M17") != kNone) {
      // A return with no open call ends the program as M30 does, with a warning.
      if (stack_.empty()) {
        Warn(index, 2, "návrat z podprogramu bez jeho volání, program končí");
        translator_.Finish();
        return false;
      }
      Frame& top = stack_.back();
      // While repeats remain, control goes back to the subprogram's first line. With H3 the body
      // runs three times before control reaches returnTo.
      if (top.repeats > 0) {
        --top.repeats;
        pc = top.target;
      } else {
        pc = top.returnTo;
        stack_.pop_back();
      }
      return true;
    }
    if (FindWord(code, "M30") != kNone) {
      // The program ends here; anything else on the line is not done.
      Pieces(code, pieces_);
      for (const Piece& p : pieces_) {
        // Any code other than N numbers and M30 itself lists the line as ignored, because nothing
        // else on it is translated.
        if (p.kind != Piece::Code || (p.letter != 'N' && p.text != "M30")) {
          ignored_.push_back(std::string(Trim(code)));
          break;
        }
      }
      translator_.Finish();
      return false;
    }
    if (FindWord(code, "G27") != kNone) {
      Real l = 0;
      size_t target;
      // A missing L or an unknown number goes on to the next line. Jumps push nothing onto the
      // stack.
      if (Words(index, first, 'L', l) && FindLineNumber(index, l, target)) pc = target;
      return true;
    }
    // G30 and G31 lines write nothing.
    if (FindWord(code, "G30") != kNone || FindWord(code, "G31") != kNone) return true;
    return Translate(index, first);
  }

  // "P1=formula", optionally after an N word.
  static bool Assignment(const std::string& code, std::string& name, std::string& formula,
                         size_t& column) {
    // Example: "N10 P1 = 5" gives name "P1", formula " 5" and column 9, the 1-based column just
    // after "=".
    size_t eq = code.find('=');
    if (eq == kNone) return false;
    size_t i = 0;
    while (i < eq && IsBlank(code[i])) ++i;
    if (i + 1 < eq && code[i] == 'N' && IsDigit(code[i + 1])) {
      ++i;
      while (i < eq && IsDigit(code[i])) ++i;
      while (i < eq && IsBlank(code[i])) ++i;
    }
    size_t end = eq;
    while (end > i && IsBlank(code[end - 1])) --end;
    // "X=5" or a bare "=5" are not assignments.
    if (i >= end || code[i] != 'P') return false;
    for (size_t k = i; k < end; ++k) {
      char c = code[k];
      if (!IsAlpha(c) && !IsDigit(c) && c != '_' && c != '.') return false;
    }
    // Names are cut to 20 characters, so two names alike in their first 20 characters set the same
    // variable.
    name = code.substr(i, std::min(end - i, kFc16VariableText));
    formula = code.substr(eq + 1);
    column = eq + 2;
    return true;
  }

  void Assign(size_t index, const std::string& name, const std::string& formula, size_t column) {
    std::string result;
    // On a formula error the variable keeps its old value or stays unset, and the warning points
    // at the error's column.
    if (!calc_->Evaluate(formula, result)) {
      CalcWarning(index, column);
      return;
    }
    bool zero = calc_->DividedByZero();
    if (zero) Warn(index, 3, "hodnota " + name + " vznikla dělením nulou (počítá se 0)");
    Real number;
    std::string value;
    // A numeric result is formatted again to fit 20 characters. When that gives nothing, the raw
    // result is cut to 20 characters instead.
    if (TCalcul::ReadNumber(result, number)) {
      value = TCalcul::FormatNumber(number, kFc16VariableText);
    }
    if (value.empty()) value = std::string(Utf8Prefix(result, kFc16VariableText));
    auto it = std::find_if(variables_.begin(), variables_.end(),
                           [&](const Variable& v) { return v.name == name; });
    if (it == variables_.end()) {
      // Once 100 names exist, new ones are refused, but existing ones can still be changed.
      if (variables_.size() >= kFc16Variables) {
        Warn(index, 4,
             "tabulka proměnných je plná (" + std::to_string(kFc16Variables) + "), " + name +
                 " nenastavena");
        return;
      }
      it = variables_.insert(variables_.end(), Variable{name, {}, false});
    }
    it->value = value;
    it->fromZeroDivision = zero;
    // The calculator gets the stored, shortened text, so later formulas see the same value the
    // table holds.
    calc_->SetVariable(it->name, it->value, zero);
  }

  bool Call(size_t index, size_t target, int64_t repeats, size_t& pc) {
    // The depth is checked before the push; at the limit the run stops with a message.
    if (stack_.size() >= limits_.MaxCallDepth) {
      Stop(index,
           "Příliš hluboké vnoření podprogramů (více než " + std::to_string(limits_.MaxCallDepth) +
               " volání)",
           "Error:FC16CallDepth");
      return false;
    }
    // The target is kept in the frame so that G26 repeats can jump back to it.
    stack_.push_back({index + 1, target, repeats});
    pc = target;
    return true;
  }

  // The value of the first `letter` word of the line; false (listed) when
  // there is none or it cannot be had.
  bool Words(size_t index, bool first, char letter, Real& value) {
    // Only the first word with this letter counts. pieces_ is rebuilt here, so callers must not
    // hold on to earlier pieces.
    Pieces(line_.code, pieces_);
    for (const Piece& p : pieces_) {
      if (p.kind == Piece::Word && p.letter == letter) return Value(index, p, value);
    }
    if (first) ignored_.push_back(std::string(Trim(lines_[index])));
    return false;
  }

  bool FindLineNumber(size_t index, Real l, size_t& target) {
    // The index is built on the first jump and then reused for the rest of the run.
    if (!numbersIndexed_) IndexLineNumbers();
    std::string number = LineNumberText(l);
    auto it = numbers_.find(number);
    if (it == numbers_.end()) {
      Warn(index, 5, "řádek N" + number + " nenalezen, pokračuje se dalším řádkem");
      return false;
    }
    target = it->second;
    return true;
  }

  // A word's formula evaluated; a plain number is read without the calculator.
  bool Value(size_t index, const Piece& p, Real& value) {
    // A plain number never reaches the calculator, so it can raise neither a calculator error nor
    // the division-by-zero warning.
    if (ParseDecimal(p.text, value)) return true;
    std::string result;
    if (!calc_->Evaluate(p.text, result)) {
      CalcWarning(index, p.column);
      return false;
    }
    if (!TCalcul::ReadNumber(result, value)) {
      Warn(index, 6, std::string(1, p.letter) + " není číslo: " + result);
      return false;
    }
    // The division warns but still gives the value as true.
    if (calc_->DividedByZero()) {
      Warn(index, 3, std::string(1, p.letter) + " vzniklo dělením nulou (počítá se 0)");
    }
    return true;
  }

  bool Translate(size_t index, bool first) {
    Pieces(line_.code, pieces_);
    // A G code outside the dialect (a cycle, another plane, inches...) must
    // not leave its coordinates to move the tool in the modal way: the line
    // is left out whole. G17 names the one plane there is.
    for (const Piece& p : pieces_) {
      // G17 passes this check, but AllowedCode refuses it in the loop below, so it ends up in the
      // leftover text rather than in the built line.
      if (p.kind == Piece::Code && p.letter == 'G' && !AllowedCode(p.text) && p.text != "G17") {
        if (first) ignored_.push_back(std::string(Trim(line_.code)));
        return true;
      }
    }
    built_.clear();
    leftover_.clear();
    bool error = false;
    for (const Piece& p : pieces_) {
      // L and H are word letters but not in this list, so their words go to the leftover text.
      if (p.kind == Piece::Word && std::string_view("XYZIJRFST").find(p.letter) != kNone) {
        Real v;
        if (Value(index, p, v)) {
          AppendNcWord(built_, p.letter, v);
        } else {
          // A word that fails is dropped, and the line is marked " ERROR" in its comment; the rest
          // of the line is still translated.
          error = true;
        }
      } else if (p.kind == Piece::Code && AllowedCode(p.text)) {
        built_ += ' ';
        built_.append(p.text);
      } else {
        if (!leftover_.empty()) leftover_ += ' ';
        if (p.kind == Piece::Word) leftover_ += p.letter;
        leftover_.append(p.text);
      }
    }
    if (error) {
      line_.comment += " ERROR";
      line_.hasComment = true;
    }
    // The comment, including a moved G29 label, goes after ";" so the translator treats it as
    // comment.
    if (line_.hasComment) {
      built_ += ';';
      built_ += line_.comment;
    }
    scratch_.clear();
    // The leftover text goes in first and the translator may add to the list. Only a line's first
    // run copies the list into ignored_.
    if (!leftover_.empty()) scratch_.push_back(leftover_);
    // The file's 1-based line number is handed to the translator before the line itself.
    translator_.NumberNextLine(index + 1);
    bool go = translator_.TranslateLine(built_, scratch_);
    if (first) ignored_.insert(ignored_.end(), scratch_.begin(), scratch_.end());
    if (!go) {
      // Only the TranslateOutcome part is replaced, so fields of NcInputOutcome beyond it, such as
      // `limited`, are kept.
      static_cast<TranslateOutcome&>(outcome_) = translator_.Outcome();
      return false;
    }
    // The size is checked after each translated line, so one line's output may pass the limit
    // before the run stops.
    if (program_.Size() > limits_.MaxProgramLines) {
      Stop(index,
           "Program FC16 je příliš dlouhý: více než " + std::to_string(limits_.MaxProgramLines) +
               " řádků NC programu",
           "Error:FC16Lines");
      return false;
    }
    return true;
  }

  void FindLabels() {
    Analysed a;
    for (size_t i = 0; i < lines_.size(); ++i) {
      // A line without "29" cannot hold G29, so Analyse is skipped for it. For a label defined
      // twice, emplace keeps the first line.
      if (lines_[i].find("29") == kNone) continue;
      Analyse(lines_[i], a);
      if (!a.label.empty()) labels_.emplace(a.label, i);
    }
  }

  // The first line of each N word, found when a jump needs it.
  void IndexLineNumbers() {
    numbersIndexed_ = true;
    Analysed a;
    for (size_t i = 0; i < lines_.size(); ++i) {
      // Every N number on a line is indexed, not only the first one, and a repeated number keeps
      // its first line.
      if (lines_[i].find_first_of("Nn") == kNone) continue;
      Analyse(lines_[i], a);
      const std::string& code = a.code;
      // Comments are already cut away by Analyse, so an N inside a comment or after G29 is not
      // indexed.
      for (size_t p = code.find('N'); p != kNone; p = code.find('N', p + 1)) {
        if (p > 0 && IsAlpha(code[p - 1])) continue;
        size_t end = p + 1;
        while (end < code.size() && IsDigit(code[end])) ++end;
        // An N without digits is not a line number.
        if (end == p + 1) continue;
        numbers_.emplace(code.substr(p + 1, end - p - 1), i);
      }
    }
  }

  std::string Quote(size_t index) const {
    std::string_view text = Trim(lines_[index]);
    // Lines longer than 60 characters are cut and end with "...".
    std::string quoted(Utf8Prefix(text, kMessageText));
    if (quoted.size() < text.size()) quoted += "...";
    return quoted;
  }

  // A warning once per line and kind, with the line's number and text.
  void Warn(size_t index, int kind, const std::string& what, size_t column = 0) {
    // The (line, kind) key keeps a loop from repeating a warning. The size test comes first, so a
    // full list records nothing.
    if (warnings_.size() >= kMaxWarnings || !warned_.insert({index, kind}).second) return;
    std::string where = "Řádek " + std::to_string(index + 1);
    if (column > 0) where += ", znak " + std::to_string(column);
    warnings_.push_back(where + ": " + what + " (" + Quote(index) + ")");
  }

  void CalcWarning(size_t index, size_t column) {
    // ErrorPos counts from 1 within the formula. A formula at column 9 with its error at its 3rd
    // character points at column 11.
    size_t at = calc_->ErrorPos() > 0 ? column + calc_->ErrorPos() - 1 : column;
    Warn(index, 7, calc_->ErrorMessage(), at);
  }

  void Stop(size_t index, const std::string& message, const char* tag) {
    std::string text =
        message + ", zastaveno na řádku " + std::to_string(index + 1) + ": " + Quote(index);
    ShowMessage(op_, text, PromptKind::Error);
    log_.Event(std::string(tag) + " " + std::to_string(index + 1));
    // `limited` marks the outcome as stopped by a limit, while the program keeps the lines written
    // so far.
    outcome_.limited = true;
  }

  const std::vector<std::string>& lines_;
  NcProgram& program_;
  std::vector<std::string>& ignored_;
  std::vector<std::string>& warnings_;
  Operator& op_;
  TLog& log_;
  Fc16Limits limits_;
  GcodeTranslator translator_;
  std::unique_ptr<TCalcul> calc_;
  NcInputOutcome outcome_;

  // Indexed by 0-based line; set on each line's first run.
  std::vector<bool> visited_;
  // Maps each label to the 0-based line of its G29.
  std::unordered_map<std::string, size_t> labels_;
  // Maps N digits, as text, to the first line carrying them.
  std::unordered_map<std::string, size_t> numbers_;
  bool numbersIndexed_ = false;
  std::vector<Frame> stack_;
  std::vector<Variable> variables_;
  std::set<std::pair<size_t, int>> warned_;

  // Buffers kept between lines.
  Analysed line_;
  std::vector<Piece> pieces_;
  std::string built_;
  std::string leftover_;
  std::vector<std::string> scratch_;
};

}  // namespace

NcInputOutcome RunFc16Program(const std::vector<std::string>& lines, const GcodeConfig& config,
                              const GcodeSettings& settings, uint8_t& workPlane, bool& gcodeNoAFeed,
                              NcProgram& program, std::vector<std::string>& ignored,
                              std::vector<std::string>& warnings, Operator& op, TLog& log,
                              const Fc16Limits& limits, const TranslateProgress& progress,
                              Clock* clock) {
  // The caller's program is not emptied here, and workPlane goes in as the translator's starting
  // plane.
  Fc16Runner runner(lines, config, settings, workPlane, program, ignored, warnings, op, log, limits,
                    clock);
  NcInputOutcome outcome = runner.Run(progress);
  // Both values are written back whatever the outcome, cancel and stop included.
  workPlane = runner.WorkPlane();
  gcodeNoAFeed = runner.GcodeNoAFeed();
  return outcome;
}

NcInputOutcome TranslateFc16File(const std::filesystem::path& file, GcodeJob& job,
                                 std::vector<std::string>& warnings, const Paths& paths,
                                 Operator& op, TLog& log, const TranslateProgress& progress,
                                 const Fc16Limits& limits) {
  NcInputOutcome outcome;
  std::error_code ec;
  std::vector<std::string> lines;
  // A missing or unreadable file returns Missing with the job untouched.
  if (!std::filesystem::is_regular_file(file, ec) || !ReadTextFile(file, lines)) {
    outcome.status = TranslateStatus::Missing;
    return outcome;
  }
  job.Ignored.clear();
  warnings.clear();
  // Set before the run only as a start value; RunFc16Program overwrites it with the translator's.
  job.GcodeNoAFeed = true;
  // The configuration is loaded before the program is emptied and the run begins.
  LoadGcodeCfg(job.Config, paths, op, log);
  job.Program.Clear();
  return RunFc16Program(lines, job.Config, job.Settings, job.WorkPlane, job.GcodeNoAFeed,
                        job.Program, job.Ignored, warnings, op, log, limits, progress);
}

}  // namespace tessil
