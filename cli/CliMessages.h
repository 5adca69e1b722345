#pragma once
// The messages tessil-cli prints of its own, each naming what it is about:
// the file, the line and its text, the address of the controller. Every
// line starts "tessil-cli COMMAND: ".

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "drawing/Vec4.h"
#include "link/LinkSettings.h"
#include "nc/UniGcode.h"

namespace tessil {
class TLog;
}

namespace tessil::cli {

// Why `path` cannot be read as a file: "X is a folder, not a file",
// "X: no such file", "X: Permission denied".
std::string FileProblem(const std::string& path, int code);

// Tells (on standard error) why `path` cannot be read as a file and gives the
// exit status: 2 when it is not there or is a folder (a wrong argument), 1
// when it is there and cannot be read. Nothing when it reads.
std::optional<int> RefuseUnreadable(std::string_view command, const std::string& path);

// An incomplete first move: the line, its text, what it lacks and what to
// add. "line 4 "G0 X5": incomplete first move at the start of the program;
// add Y and Z to the first move, e.g. G0 X0 Y0 Z5".
std::string FirstMoveRefusal(const TranslateOutcome& outcome);

// FirstMoveRefusal on standard error, and the event in the log.
void ReportFirstMove(std::string_view command, const TranslateOutcome& outcome, TLog& log);

// The lines of a text file, a last line without its line end included.
size_t CountFileLines(const std::string& path);

// "part.gcode: 120 lines read, 98 NC lines written, 2 lines ignored -> Control.nc"
std::string TranslateSummary(const std::string& input, size_t linesRead, size_t ncLines,
                             size_t ignored, const std::string& output);

// The last line of `run` on standard output: the result word ("completed",
// "refused", ...) and the machine position, "completed    0.000, 100.000,...".
void PrintRunResult(std::string_view word, const Vec4& position);

// "connecting to 127.0.0.1:14000 (LAN)..."
std::string ConnectingLine(const LinkSettings& link);

// "no answer from the controller at 127.0.0.1:14000 (LAN)"
std::string NoAnswerLine(const LinkSettings& link);

// "the link to 127.0.0.1:14000 (LAN) failed"
std::string LinkFailedLine(const LinkSettings& link);

}  // namespace tessil::cli
