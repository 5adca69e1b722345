// The golden cases of the translator: each tests/data/gcode/NAME.gcode is
// translated by `tessil-cli translate` and must give NAME.expected line for
// line (CR LF, as written). An expected file whose first line starts with
// "! " is a stopped translation: that line is part of the message, nothing is
// written, and the rest are the lines the translator made before the stop. Optional
// beside a case: NAME.ignored (the ignored lines, in order), NAME.Gcode.cfg
// and NAME.Default.cfg (the program folder's files for this case; otherwise
// those of data/demo).

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "base/Clock.h"
#include "base/Operator.h"
#include "base/Paths.h"
#include "base/TextFile.h"
#include "config/MachineParamFile.h"
#include "link/UniLog.h"
#include "nc/NcFiles.h"
#include "nc/NcInput.h"
#include "shell/MachineState.h"
#include "shell/StateSlices.h"
#include "tests/cli/CliRun.h"
#include "tests/nc/ProgramLines.h"
#include "tests/support/TempDir.h"

namespace tessil {
namespace {

namespace fs = std::filesystem;
using testing::CliRun;
using testing::RunCli;
using testing::SourcePath;
using testing::TempDir;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

struct Case {
  std::string name;
  fs::path input;
  fs::path expected;
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

std::vector<Case> Cases() {
  std::vector<Case> cases;
  fs::path dir = SourcePath("tests/data/gcode");
  for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
    if (entry.path().extension() != ".gcode") continue;
    fs::path expected = entry.path();
    expected.replace_extension(".expected");
    cases.push_back({entry.path().stem().string(), entry.path(), expected});
  }
  // The demo program of the program folder.
  cases.push_back({"Demo", SourcePath("data/demo/Demo.nc"), dir / "Demo.expected"});
  std::sort(cases.begin(), cases.end(),
            [](const Case& a, const Case& b) { return a.name < b.name; });
  return cases;
}

// Prompts are the command line's business here; they are answered with OK.
class QuietOperator final : public Operator {
 public:
  int Ask(const Prompt&) override { return 0; }
};

// The NC program as the translator leaves it, with the machine parameters
// and Gcode.cfg of the program folder `home`.
std::vector<std::string> TranslatedBeforeStop(const TempDir& home, const fs::path& input) {
  MachineState state;
  InitParam(ConfigSlice(state));
  FileToParam(ConfigSlice(state), home / "Default.cfg");
  Paths paths(home.Path());
  SystemClock clock;
  QuietOperator op;
  TLog log(paths, clock, &op);
  std::vector<std::string> ignored;
  std::vector<std::string> warnings;
  GcodeJob job{state.GcodeCfg,  GcodeSettingsOf(state), state.NcProgram,
               state.WorkPlane, state.GcodeNoAFeed,     ignored};
  TranslateNcInput(input, NcInputKind::Gcode, job, warnings, paths, op, log);
  return testing::ProgramLines(state.NcProgram);
}

class GoldenTest : public ::testing::TestWithParam<Case> {};

TEST_P(GoldenTest, TranslatesAsWorkedOutByHand) {
  const Case& c = GetParam();
  TempDir home;
  fs::path dir = c.input.parent_path();
  for (const char* file : {"Gcode.cfg", "Default.cfg"}) {
    fs::path own = SourcePath("tests/data/gcode") / (c.name + "." + file);
    fs::copy_file(fs::exists(own) ? own : SourcePath("data/demo") / file, home / file);
  }

  fs::path out = home / "out.nc";
  CliRun run = RunCli(home, {"translate", c.input.string(), "-o", out.string()});
  ASSERT_NE(run.status, -1);

  std::vector<std::string> expected;
  ASSERT_TRUE(ReadTextFile(c.expected, expected)) << c.expected;
  std::string message;
  if (!expected.empty() && expected.front().rfind("! ", 0) == 0) {
    message = expected.front().substr(2);
    expected.erase(expected.begin());
  }
  const std::string& errors = run.err;
  if (message.empty()) {
    EXPECT_EQ(run.status, 0) << errors;
  } else {
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(errors.find(message), std::string::npos) << errors;
  }

  if (message.empty()) {
    std::vector<std::string> written;
    ASSERT_TRUE(ReadTextFile(out, written));
    EXPECT_EQ(written, expected);
    // Written as the program writes text files: CR LF after every line.
    std::string bytes = home.ReadBytes("out.nc");
    EXPECT_EQ(static_cast<size_t>(std::count(bytes.begin(), bytes.end(), '\n')), written.size());
    EXPECT_EQ(static_cast<size_t>(std::count(bytes.begin(), bytes.end(), '\r')), written.size());
  } else {
    // A stopped translation writes nothing; the lines before the stop are
    // the translator's, with the same program folder.
    EXPECT_FALSE(fs::exists(out));
    EXPECT_EQ(TranslatedBeforeStop(home, c.input), expected);
  }

  std::vector<std::string> ignored;
  std::vector<std::string> errorLines = Lines(errors);
  auto header = std::find(errorLines.begin(), errorLines.end(), "Ignorované Gkódy:");
  if (header != errorLines.end()) ignored.assign(header + 1, errorLines.end());
  fs::path ignoredFile = SourcePath("tests/data/gcode") / (c.name + ".ignored");
  std::vector<std::string> expectedIgnored;
  if (fs::exists(ignoredFile)) ReadTextFile(ignoredFile, expectedIgnored);
  EXPECT_EQ(ignored, expectedIgnored);
}

INSTANTIATE_TEST_SUITE_P(Cases, GoldenTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return info.param.name;
                         });

}  // namespace
}  // namespace tessil
