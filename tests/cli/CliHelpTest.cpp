// tessil-cli's own command line: the usage, each command's help, the version
// and the naming of a wrong command or option.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/cli/CliRun.h"
#include "tests/support/TempDir.h"

namespace tessil {
namespace {

using testing::CliRun;
using testing::RunCli;
using testing::TempDir;

// When there is no newline, find returns npos and substr yields the whole text.
std::string FirstLine(const std::string& text) {
  return text.substr(0, text.find('\n'));
}

// Every form of help, including "-h" after a file argument, exits 0, writes only to standard
// output and leaves standard error empty.
TEST(CliHelpTest, HelpAndVersionGoToStandardOutput) {
  TempDir home;
  const struct {
    std::vector<std::string> args;
    std::string firstLine;
  } cases[] = {
      {{"--help"}, "usage: tessil-cli COMMAND [ARGS]"},
      {{"-h"}, "usage: tessil-cli COMMAND [ARGS]"},
      {{"help"}, "usage: tessil-cli COMMAND [ARGS]"},
      {{"--version"}, "tessil-cli 1.173"},
      {{"translate", "--help"}, "usage: tessil-cli translate FILE [-o OUT] [--fc16]"},
      {{"help", "translate"}, "usage: tessil-cli translate FILE [-o OUT] [--fc16]"},
      {{"run", "Demo.nc", "-h"},
       "usage: tessil-cli run [--cfg FILE] [--reference] "
       "[--on-interrupt=WHAT] [--on-tool-change=WHAT] FILE"},
      {{"calc", "--help"}, "usage: tessil-cli calc EXPR [VAR=VALUE...]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.front());
    CliRun run = RunCli(home, c.args);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(FirstLine(run.out), c.firstLine);
    EXPECT_EQ(run.err, "");
  }
}

// Every command the usage lists has its help: one line per option, an example.
TEST(CliHelpTest, EveryCommandHasItsOptionsAndAnExample) {
  TempDir home;
  CliRun usage = RunCli(home, {"--help"});
  // 10 is the length of "commands:\n", so the parse starts at the first line of the command list.
  std::istringstream lines(usage.out.substr(usage.out.find("commands:\n") + 10));
  std::vector<std::string> commands;
  // The list ends at the first empty line. Only lines indented by exactly two spaces name a
  // command, taken up to the next space: "  translate FILE" yields "translate". Lines indented
  // further are skipped.
  for (std::string line; std::getline(lines, line) && !line.empty();) {
    if (line.starts_with("  ") && line[2] != ' ')
      commands.push_back(line.substr(2, line.find(' ', 2) - 2));
  }
  // This lower bound keeps the loop below from passing vacuously when the parse finds no commands.
  ASSERT_GE(commands.size(), 8u) << usage.out;
  for (const std::string& command : commands) {
    SCOPED_TRACE(command);
    CliRun help = RunCli(home, {command, "--help"});
    EXPECT_EQ(help.status, 0);
    // rfind with start position 0 returns 0 only when the line begins with the prefix. The
    // trailing space keeps "run" from matching a longer command name.
    EXPECT_EQ(FirstLine(help.out).rfind("usage: tessil-cli " + command + " ", 0), 0u) << help.out;
    EXPECT_NE(help.out.find("\nexample:\n  tessil-cli " + command + " "), std::string::npos);
  }
  // Option lines start with two spaces and end the option with two spaces, so each option and its
  // description are checked in the same form.
  CliRun run = RunCli(home, {"run", "--help"});
  EXPECT_NE(run.out.find("\n  --cfg FILE  "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\n  --on-interrupt=WHAT  "), std::string::npos);
  EXPECT_NE(run.out.find("(park, stop, reference or continue)\n"), std::string::npos);
}

// Every usage error exits with status 2, prints nothing on standard output, and names the wrong
// command or option in the first line of standard error.
TEST(CliHelpTest, WrongCommandOrOptionIsNamed) {
  TempDir home;
  const struct {
    std::vector<std::string> args;
    std::string firstLine;
  } cases[] = {
      {{}, "usage: tessil-cli COMMAND [ARGS]"},
      {{"frobnicate"}, "tessil-cli: unknown command \"frobnicate\""},
      {{"--foo"}, "tessil-cli: unknown option --foo"},
      {{"help", "frobnicate"}, "tessil-cli help: unknown command \"frobnicate\""},
      {{"translate", "part.gcode", "--foo"}, "tessil-cli translate: unknown option --foo"},
      {{"config", "-x", "Default.cfg"}, "tessil-cli config: unknown option -x"},
      {{"run", "--cfg"}, "tessil-cli run: option --cfg needs a value (FILE)"},
      {{"run", "--on-interrupt=later", "Demo.nc"},
       "tessil-cli run: option --on-interrupt takes park, stop, reference or continue, not later"},
      {{"send", "--cfg=Other.cfg", "0?"},
       "tessil-cli send: option --cfg takes its value as the next word: --cfg FILE"},
      {{"send", "--bloks", "0?"}, "tessil-cli send: unknown option --bloks"},
  };
  for (const auto& c : cases) {
    // The last argument is the one that differs most between cases. The empty case is traced as
    // "".
    SCOPED_TRACE(c.args.empty() ? "" : c.args.back());
    CliRun run = RunCli(home, c.args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(FirstLine(run.err), c.firstLine) << run.err;
  }
  // A formula may start with a minus.
  EXPECT_EQ(RunCli(home, {"calc", "-3+4"}).status, 0);
}

}  // namespace
}  // namespace tessil
