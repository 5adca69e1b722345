#pragma once
// UniGcode: the G-code translator. Turns an ISO G-code file into the NC
// program of the controller: numbered NC lines with absolute work
// coordinates, scaled by the factors of "Gcode.cfg", arcs with their absolute
// centre, full circles as two half circles, the drilling cycles G81, G82,
// G83, G85 and G89 expanded into plain moves, very short feed moves merged,
// and comments carried along. Text it does not understand is collected line
// by line for the operator (the ignored-text list).
//
// Comments: the text after ";" and the text in parentheses, "(T1 D=3 flat
// end mill)", are comments; both are carried to the NC line as " ;" + text,
// so that no comment can ever change the tool, the feed or a motion.
//
// A line that cannot be cut as written is refused, and translation stops
// with a message that names the line: an arc whose end is off its circle or
// that has no centre, a word whose number does not read whole, a value that
// is no finite coordinate, a line longer than any program writes, and a line
// or a program that would give more NC lines than the bounds allow. Nothing
// of a refused line is left in the NC program.
//
// Inch programs (G20) are converted to millimetres; G21 goes back to them.
// G80 ends a modal cycle: axis words after it move as a rapid. A line whose
// motion is a code the translator does not know (a probe move, threading, a
// spline, the cycles it does not expand) is listed whole with its line
// number, and so are the axis-only lines that would repeat that motion.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "drawing/Vec4.h"
#include "nc/GcodeConfig.h"
#include "nc/NcFormat.h"
#include "nc/NcProgram.h"

namespace tessil {

class Operator;
class Paths;
class TLog;

enum class TranslateStatus {
  Completed,            // every line was read
  Missing,              // the file does not exist: counts as completed, nothing was changed
  ToolOutOfRange,       // a T word outside 1..64 stopped translation; the operator was told
  IncompleteFirstMove,  // the first move after a T lacked a coordinate; the caller tells them
  LineRefused,          // a line could not be translated as written; the operator was told
  Cancelled,            // the progress answered "cancel": what was read is not a program
};

struct TranslateOutcome {
  TranslateStatus status = TranslateStatus::Completed;
  int tool = 0;     // the current tool when the first move was incomplete (0: before any T)
  size_t line = 0;  // the refused line of the G-code file, 1-based
  // An incomplete first move: its line as written (blanks around it
  // trimmed), and the letters it lacks, "X", "YZ", ... or "Q" for a G83
  // without its peck.
  std::string lineText;
  std::string missing;

  bool Stopped() const {
    return status == TranslateStatus::ToolOutOfRange ||
           status == TranslateStatus::IncompleteFirstMove || status == TranslateStatus::LineRefused ||
           status == TranslateStatus::Cancelled;
  }
};

// What a translation takes from the machine state.
struct GcodeSettings {
  Vec4 Start;                        // where the program starts, work coordinates (WorkPos)
  Real InputFiltr = 0;               // feed moves up to this long are merged, mm (setup value)
  Real KrNaStupen = 10;              // steps per degree of A; a merge may move A by one step
  Real VzdalenostPriblizeni = 0.2L;  // approach (přiblížení) distance above a G83 peck, mm
  // Bounds on what a program may grow to: NC lines from one G-code line (the
  // pecks of a G83 are the only many), and NC lines in all.
  size_t MaxNcLinesPerLine = 10'000;
  size_t MaxNcLines = 20'000'000;
};

// The progress of a long translation, 0..100. It answers whether to go on:
// false cancels the translation (TranslateStatus::Cancelled).
using TranslateProgress = std::function<bool(int percent)>;

enum class WordRead : uint8_t {
  Absent,      // the letter is not in the line
  Number,      // its number, read whole
  Unreadable,  // its number does not read whole ("X", "X--5", "X1E300", "XNAN", "X1,5")
};

// Finds the first `letter` in `line` and deletes it, the blanks after it and
// the run of "-", "." and digits that follows. Number when that run is a
// number (ParseDecimal) and ends the number: no exponent, sign or decimal
// comma follows it that would make it another one; the value goes to
// `value` (which an unreadable word may change too). The run is deleted
// either way. With `text`, also the NC text of
// the number where it can be had from its digits (NcNumberText); with
// `word`, the text of an unreadable word, for the operator.
WordRead TakeWord(char letter, std::string& line, Real& value, NcNumberText* text = nullptr,
                  std::string* word = nullptr);
// TakeWord, true for a number read whole.
bool ReadWord(char letter, std::string& line, Real& value, NcNumberText* text = nullptr);

class GcodeTranslator {
 public:
  // Bytes of a G-code line; no program writes lines anywhere near as long.
  static constexpr size_t kLineBytesMax = 65536;
  // Items (T, F, S, M and G codes) one line may hold; each is one step.
  static constexpr int kLineItemsMax = 256;
  // Magnitude a coordinate, feed, speed or time may reach: any more is no
  // machine's, and its NC text would no longer fit its line.
  static constexpr Real kValueLimit = 1e9L;

  GcodeTranslator(const GcodeConfig& config, const GcodeSettings& settings, uint8_t workPlane,
                  NcProgram& program, Operator& op, TLog& log);

  // One line of the file. Comments are taken off, the rest upper-cased and
  // translated step by step, the whole line; what is left, not blank, is
  // appended to `ignored`. False when translation stops.
  bool TranslateLine(std::string_view text, std::vector<std::string>& ignored);
  // The number the next line has in its file, for a reader that feeds lines
  // out of order or built from others (FC16 loops and parameters).
  void NumberNextLine(size_t line) { lineNo_ = line - 1; }

  // One step on an upper-cased line: takes the first pending item (T, F, S,
  // an M code, a G code or a move, in this priority), deletes what it used,
  // appends zero or more NC lines and returns in `item` the code it handled;
  // empty when nothing more can be taken from the line.
  void TranslateStep(std::string& line, bool& stop, std::string& item);

  // After the last line: a merged move still held back is written, so that
  // a program ending in short feed moves reaches its last point.
  void Finish();

  // Stops translation at the current line: the operator is shown "Chyba v
  // G-kódu na řádku " + n + ": " + `reason` and the line, and the log gets
  // "Error:Gcode" + `tag` + " " + n. Only the first refusal counts.
  void RefuseLine(std::string_view reason, std::string_view tag);
  // Stops after memory ran out: the NC program is emptied first.
  void RefuseOutOfMemory();

  const TranslateOutcome& Outcome() const { return outcome_; }
  uint8_t WorkPlane() const { return plane_; }
  // No G1 move carried an A word (the engine feeds A moves differently).
  bool GcodeNoAFeed() const { return noAFeed_; }

 private:
  // Unknown: the modal motion is one the translator does not know.
  enum class Code : uint8_t {
    None,
    G0,
    G1,
    G2,
    G3,
    G4,
    G17,
    G18,
    G19,
    G90,
    G91,
    G81,
    G82,
    G83,
    G85,
    G89,
    Unknown
  };
  struct GScan;

  static const char* CodeText(Code code);
  static bool IsCycle(Code code);

  bool Has(char letter) const { return (letters_ >> (letter - 'A')) & 1; }
  GScan ScanG(const std::string& line) const;
  bool IsLinearFeedMove(const std::string& line) const;
  bool TakeMCode(std::string& line, std::string& item);
  void TakeGCode(std::string& line, bool& stop, std::string& item);
  bool TranslateCode(std::string_view text, std::vector<std::string>& ignored);
  bool TakeLineCodes(std::vector<std::string>& ignored);
  void LinearMove(Code code, std::string& line, bool& stop, std::string& item);
  void Arc(Code code, std::string& line, bool& stop, std::string& item);
  void Cycle(Code code, std::string& line, bool& stop);
  bool Number(char letter, std::string& line, Real& value, NcNumberText* text = nullptr);
  bool InRange(Real value, char letter);
  void ResetAppends();
  [[gnu::cold, gnu::noinline]] void BoundReached();
  [[gnu::cold, gnu::noinline]] void RefuseWord();
  [[gnu::cold, gnu::noinline]] void RefuseRange(char letter);
  bool ReadAxis(char letter, std::string& line, Real& coord, Real base,
                NcNumberText* text = nullptr);
  static void AppendWord(std::string& out, char letter, Real value, const NcNumberText& text);
  void AppendAxes(std::string& body, const Vec4& point, bool all,
                  const NcNumberText* texts = nullptr);
  void Flush();
  void StopFirstMove(bool& stop, std::string_view missing);

  // The NC line "N" + k + " " + body, with the pending comment (which is
  // then cleared), keeping it, or without it.
  enum class CommentUse { Consume, Keep, Omit };
  void AppendLine(std::string_view body, CommentUse use = CommentUse::Consume);

  const GcodeConfig& config_;
  GcodeSettings settings_;
  NcProgram& program_;
  Operator& op_;
  TLog& log_;
  bool configCodesAreM_ = true;  // every laser/air code starts with "M"
  uint32_t letters_ = 0;          // letters A..Z present in the line of the current step
  uint32_t lineLetters_ = 0;      // ... of the line as upper-cased, for its first step
  bool haveLineLetters_ = false;

  size_t lineNo_ = 0;          // the G-code line being translated, 1-based
  std::string_view lineText_;  // its text while it is translated, for a refusal
  size_t lineStart_ = 0;       // NC lines before it, and its first NC line number
  uint64_t lineK_ = 1;
  size_t appendsLeft_ = 0;  // NC lines it may still append (0 once refused)
  bool refused_ = false;
  std::string badWord_;  // the text of a word whose number does not read whole
  Real units_ = 1;  // mm per unit of the program: 1 (G21), 25.4 (G20)

  uint64_t k_ = 1;                // number of the next NC line
  Code modal_ = Code::G1;         // last motion code, a cycle included
  bool incremental_ = false;      // G91
  bool forceFull_ = true;         // the next move must give, and writes, every axis
  int tool_ = 0;
  Vec4 current_;                  // position after the last processed move
  Vec4 lastOut_;                  // position of the last move written as an NC line
  bool held_ = false;             // a merged move is held back: current_ is ahead of lastOut_
  Vec4 target_;                   // point of the current move; after a cycle its Z is the depth
  Real cycleDepth_ = 0;           // Z of a cycle without a Z word (incremental: minus the distance)
  Real cycleDwell_ = 0;           // dwell of G82, G83, G89, s (scaled)
  Real peck_ = 0;                 // Q of G83, mm (an inch Q converted, but not scaled)
  bool hasPeck_ = false;
  Real lastZDistance_ = 0;        // Z travel of the last written linear move or cycle plunge
  std::string comment_;           // pending comment, " ;..." or empty
  uint8_t plane_ = 1;             // 1 XY (G17), 2 XZ (G18), 3 YZ (G19)
  Real coordFactor_ = 1;          // NasobitelSouradnic x units_
  bool noAFeed_ = true;
  TranslateOutcome outcome_;

  NcNumberText axisText_[4];      // X, Y, Z, A of the current move as read, when written unchanged
  std::string line_;              // buffers kept between lines
  std::string code_;
  std::string item_;
  std::string body_;
};

// Everything one translation reads and fills.
struct GcodeJob {
  GcodeConfig& Config;               // refilled from "Gcode.cfg" first
  GcodeSettings Settings;
  NcProgram& Program;                // emptied, then filled
  uint8_t& WorkPlane;                // the plane to start in; the plane at the end
  bool& GcodeNoAFeed;                // set, and cleared by a G1 move with an A word
  std::vector<std::string>& Ignored; // lines not understood (MemoIgnore)
  // Set by the operator's "cancel" in the message window of a long load;
  // looked at with each progress step. Null: the load cannot be cancelled.
  const bool* Cancel = nullptr;
};

// Translates a G-code file into job.Program. A file that does not exist
// changes nothing. On a stop the lines appended so far stay in the program.
TranslateOutcome TranslateGcodeFile(const std::filesystem::path& file, GcodeJob& job,
                                    const Paths& paths, Operator& op, TLog& log,
                                    const TranslateProgress& progress = {});

// Lines of a text file, as the line reader counts them.
size_t CountTextLines(const std::filesystem::path& file);

}  // namespace tessil
