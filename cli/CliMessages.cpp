/*
 * Builds the one-line messages tessil-cli prints for unreadable files, a refused first move, a
 * translation's summary, a run's final position and the state of the link to the controller.
 * RefuseUnreadable also turns a file error into the command's exit status. CountFileLines counts
 * the lines of a file for the summary.
 */
#include "cli/CliMessages.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>

#include "base/IoError.h"
#include "link/LinkTarget.h"
#include "link/UniLog.h"
#include "shell/PosFormat.h"

namespace tessil::cli {

namespace {

// Only n == 1 takes the singular: "1 line", "0 lines", "2 lines".
std::string Count(size_t n, const char* one, const char* many) {
  return std::to_string(n) + ' ' + (n == 1 ? one : many);
}

// "X", "X and Y", "X, Y and Z".
std::string Letters(std::string_view letters) {
  std::string text;
  for (size_t i = 0; i < letters.size(); ++i) {
    if (i > 0) text += i + 1 == letters.size() ? " and " : ", ";
    text += letters[i];
  }
  return text;
}

}  // namespace

std::string FileProblem(const std::string& path, int code) {
  if (code == EISDIR) return path + " is a folder, not a file";
  if (code == ENOENT) return path + ": no such file";
  return path + ": " + std::strerror(code);
}

// Nothing when the file can be read. Otherwise it prints the problem on standard error and gives 2
// for a missing path or a folder, and 1 for any other error.
std::optional<int> RefuseUnreadable(std::string_view command, const std::string& path) {
  std::optional<IoError> error = CheckReadable(path);
  if (!error) return std::nullopt;
  std::cerr << "tessil-cli " << command << ": " << FileProblem(path, error->code) << '\n';
  return error->code == ENOENT || error->code == EISDIR ? 2 : 1;
}

// A tool above zero names the tool change, and zero means the start of the program. A missing "Q"
// gets the peck hint instead of the axis list.
std::string FirstMoveRefusal(const TranslateOutcome& outcome) {
  std::string text = "line " + std::to_string(outcome.line) + " \"" + outcome.lineText +
                     "\": incomplete first move ";
  text += outcome.tool > 0 ? "after the tool change T" + std::to_string(outcome.tool)
                           : std::string("at the start of the program");
  if (outcome.missing == "Q") {
    return text + "; add the peck Q to the first G83, e.g. G83 X0 Y0 Z-5 R1 Q1";
  }
  // It needs every axis (a drilling cycle X and Y); without the letters, all three.
  const std::string missing = Letters(outcome.missing.empty() ? "XYZ" : outcome.missing);
  return text + "; add " + missing + " to the first move, e.g. G0 X0 Y0 Z5";
}

void ReportFirstMove(std::string_view command, const TranslateOutcome& outcome, TLog& log) {
  std::cerr << "tessil-cli " << command << ": " << FirstMoveRefusal(outcome) << '\n';
  log.Event("Error:Data3d FirstMove T" + std::to_string(outcome.tool));
}

// One more line is counted when the file does not end in '\n': "a\nb" gives 2 and "a\n" gives 1.
// An empty or unopened file gives 0, since last stays '\n'.
size_t CountFileLines(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  size_t lines = 0;
  char last = '\n';
  char buffer[1 << 16];
  // The last read is short and sets failbit, but gcount() > 0 still lets its bytes be counted.
  // Inside the loop n is at least 1, so buffer[n - 1] exists.
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    const std::streamsize n = in.gcount();
    for (std::streamsize i = 0; i < n; ++i) lines += buffer[i] == '\n';
    last = buffer[n - 1];
  }
  return lines + (last != '\n' ? 1 : 0);
}

std::string TranslateSummary(const std::string& input, size_t linesRead, size_t ncLines,
                             size_t ignored, const std::string& output) {
  return input + ": " + Count(linesRead, "line", "lines") + " read, " +
         Count(ncLines, "NC line", "NC lines") + " written, " + Count(ignored, "line", "lines") +
         " ignored -> " + output;
}

void PrintRunResult(std::string_view word, const Vec4& p) {
  // The word is printed by its length, so a string_view without a terminating null prints
  // correctly. The four axes follow, separated by commas.
  std::printf("%.*s %s,%s,%s,%s\n", static_cast<int>(word.size()), word.data(),
              PosFormat(p.X).c_str(), PosFormat(p.Y).c_str(), PosFormat(p.Z).c_str(),
              PosFormat(p.A).c_str());
}

std::string ConnectingLine(const LinkSettings& link) {
  return "connecting to " + LinkTarget(link) + "...";
}

std::string NoAnswerLine(const LinkSettings& link) {
  return "no answer from the controller at " + LinkTarget(link);
}

std::string LinkFailedLine(const LinkSettings& link) {
  return "the link to " + LinkTarget(link) + " failed";
}

}  // namespace tessil::cli
