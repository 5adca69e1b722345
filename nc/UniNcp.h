#pragma once
// UniNcp: the keyword files *.ncp of older CAM systems, one command a line,
// coordinates in thousandths of a millimetre:
//
//   MOVEABS X10000 Y5000 Z0      feed move (MOVEREL: relative to the current point)
//   FASTABS X0 Y0 Z5000          rapid move (FASTREL: relative)
//   CWABS X.. Y.. Z.. I.. J.. K..   arc clockwise to X, Y, Z about the centre
//                                I, J, K (CCWABS counter-clockwise; CWREL and
//                                CCWREL: end and centre relative to the start)
//   VEL 5000                     feed, thousandths of a mm/s
//   PLANE XY | XZ | YZ           plane of the arcs
//   GETTOOL 3                    tool change
//   SPINDLE CW 12000 | SPINDLE CCW 12000 | SPINDLE OFF
//   COOLANT ON | COOLANT OFF
//   IMF_PBL...                   header line, kept as a comment
//   PROGEND                      end of the program
//
// A word is a letter and a number, with or without a blank or "=" between.
// Text after ";" is a comment, carried to the first NC line of its line.
// Lines with an unknown keyword are listed as ignored.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "drawing/Vec4.h"
#include "nc/NcInputOutcome.h"
#include "nc/NcProgram.h"
#include "nc/UniGcode.h"

namespace tessil {

class Operator;
class TLog;

class NcpTranslator {
 public:
  // `settings`: the start point (work coordinates of the machine position)
  // and the merge distance InputFiltr. Writes the two opening lines.
  NcpTranslator(const GcodeSettings& settings, NcProgram& program, Operator& op, TLog& log);

  // One line of the file; false when the program ends here (PROGEND, or a
  // tool number outside 1..64, which stops as the G-code translator does).
  bool TranslateLine(std::string_view text, std::vector<std::string>& ignored);
  // After the last line: a held-back feed move is written.
  void Finish();

  const NcInputOutcome& Outcome() const { return outcome_; }
  uint8_t WorkPlane() const { return plane_; }

 private:
  struct Words;

  static bool Number(const Words& w, char letter, Real& value);
  void Append(std::string_view body);
  void Flush();
  void Move(const Words& w, bool relative);
  void Rapid(const Words& w, bool relative);
  void Arc(const Words& w, bool relative, bool clockwise);
  void ArcLine(bool clockwise, const Vec4& to, const Vec4& centre);
  Vec4 Target(const Words& w, bool relative) const;

  GcodeSettings settings_;
  NcProgram& program_;
  Operator& op_;
  TLog& log_;
  uint64_t k_ = 3;     // number of the next NC line
  Vec4 current_;       // after the last command, work coordinates, mm
  Vec4 lastOut_;       // of the last move written
  bool held_ = false;  // a short feed move waits in current_
  bool anyMoveWritten_ = false;
  uint8_t plane_ = 1;    // 1 XY, 2 XZ, 3 YZ
  std::string comment_;  // " ;" + the comment of the line, for its first NC line
  NcInputOutcome outcome_;
};

// Translates an NCP file into `program` (emptied first). A file that does
// not exist changes nothing.
NcInputOutcome TranslateNcpFile(const std::filesystem::path& file, const GcodeSettings& settings,
                                NcProgram& program, uint8_t& workPlane,
                                std::vector<std::string>& ignored, Operator& op, TLog& log,
                                const TranslateProgress& progress = {});

}  // namespace tessil
