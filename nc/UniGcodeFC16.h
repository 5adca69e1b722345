#pragma once
// UniGcodeFC16: the parametric G-code dialect FC16. The file is read whole
// and run like a program, line by line with a current-line pointer:
//
//   P1=25                 assignment of a P variable; the text after "=" is
//                         a formula of the calculator (TCalcul)
//   G29 KRUH              label (the text from G29 on is a comment)
//   CALL KRUH             call of the subprogram at the label
//   G25 L100              call of the subprogram at the line with N100
//   G26 L100 H3           the same, run three times
//   RETURN  or  M17       end of a subprogram: back after the call
//   G27 L100              jump to the line with N100
//   M30                   end of the program
//   G1 XP1 Y(P2*2)        a move: X, Y, Z, I, J, R, F, S, T, L and H take
//                         formulas (the text up to the next blank)
//
// Lines that move are translated by the G-code translator (UniGcode) with
// the words' values put in; only G0..G4, G90, G91 and M3..M9 are taken (no
// planes, cycles, A axis or other M codes: they are listed as ignored).
//
// A program that would not end is stopped with a message naming the line:
// subprogram calls nest at most MaxCallDepth deep, at most MaxExecutedLines
// lines more than the file holds are run (each repetition counts) and at
// most MaxProgramLines NC lines written. Problems that
// do not stop the program (a formula in error, a value from a division by
// zero, an unknown label) are listed as warnings with their line.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "nc/NcInputOutcome.h"
#include "nc/UniGcode.h"

namespace tessil {

class Clock;
class Operator;
class Paths;
class TLog;

struct Fc16Limits {
  size_t MaxCallDepth = 10001;           // open subprogram calls (return stack entries)
  uint64_t MaxExecutedLines = 10000000;  // lines run beyond the file's own, repetitions counted
  size_t MaxProgramLines = 5000000;      // NC lines written
};

// The variables of an FC16 program: 100 entries of a name and a value of at
// most 20 characters each.
inline constexpr size_t kFc16Variables = 100;
inline constexpr size_t kFc16VariableText = 20;

// Runs the lines of an FC16 program (as read from the file, UTF-8) into
// `program`, which is not emptied first. `ignored` gets the text not
// understood, `warnings` the problems found ("Řádek 12: ..."). The clock
// gives the calculator its date and time (the system clock when null).
NcInputOutcome RunFc16Program(const std::vector<std::string>& lines, const GcodeConfig& config,
                              const GcodeSettings& settings, uint8_t& workPlane, bool& gcodeNoAFeed,
                              NcProgram& program, std::vector<std::string>& ignored,
                              std::vector<std::string>& warnings, Operator& op, TLog& log,
                              const Fc16Limits& limits = {}, const TranslateProgress& progress = {},
                              Clock* clock = nullptr);

// Translates an FC16 file into job.Program as TranslateGcodeFile does a
// G-code file: "Gcode.cfg" read first, the program emptied, a file that does
// not exist changes nothing.
NcInputOutcome TranslateFc16File(const std::filesystem::path& file, GcodeJob& job,
                                 std::vector<std::string>& warnings, const Paths& paths,
                                 Operator& op, TLog& log, const TranslateProgress& progress = {},
                                 const Fc16Limits& limits = {});

}  // namespace tessil
