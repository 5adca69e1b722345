// The position poll and the stable read.

#include <charconv>
#include <cstdint>

#include "base/Strings.h"
#include "base/TextFile.h"
#include "machine/Engine.h"
#include "machine/Position.h"

namespace tessil {

// Splits the answer on commas and parses at most four fields into a scratch array, so `steps`
// changes only after every check has passed. Fields past the fourth are counted but not parsed, so
// a fifth field makes the count 5 and fails the answer.
bool ParsePositionAnswer(std::string_view answer, bool hasAxisA, Steps4& steps) {
  if (answer.size() < 2) return false;
  std::string_view rest = answer.substr(2);
  Steps4 values{};
  int count = 0;
  for (;;) {
    size_t comma = rest.find(',');
    std::string_view part = rest.substr(0, comma);
    if (count < 4) {
      // std::from_chars does not accept a leading '+', so a single one is stripped before parsing.
      if (!part.empty() && part[0] == '+') part.remove_prefix(1);
      int64_t value = 0;
      auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
      // An empty field, as in "xx12,,3", or characters after the digits, such as a trailing space,
      // fail the whole answer.
      if (part.empty() || error != std::errc() || end != part.data() + part.size()) return false;
      values[count] = value;
    }
    ++count;
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  // For example, "xx10,-20,30" passes with count 3 when there is no A axis; with an A axis, four
  // fields are required.
  if (count != 4 && !(count == 3 && !hasAxisA)) return false;
  // The counter counts Z upwards; the smallest count has no upward twin.
  if (values[2] == INT64_MIN) return false;
  // A counter value of 500 becomes Z = -500.
  values[2] = -values[2];
  // With four fields but no A axis, the fourth value is parsed and then discarded.
  if (!hasAxisA) values[3] = 0;
  steps = values;
  return true;
}

// Sends the counter address followed by "P4" without blocking and stamps the poll time whatever
// the outcome. On success it stores the steps, shows machine coordinates and, while a run is busy,
// shows the current tool's minutes and the total minutes.
Engine::PollResult Engine::PositionPoll() {
  EngineState& run = state_.Engine;
  command_.assign(1, state_.Link.AddrCounter);
  command_ += "P4";
  lastPollCode_ = link_.SendUnblocked(command_);
  run.LastPollMs = clock_.NowMs();
  // A failure flagged earlier on the line also fails this poll, even when this send completed.
  if (lastPollCode_ != LinkCode::Done || state_.Line.LinkFailed) {
    state_.Line.LinkFailed = true;
    return PollResult::Failed;
  }
  Steps4 read;
  if (!ParsePositionAnswer(state_.Line.LastAnswer, run.Settings.HasAxisA, read)) {
    return PollResult::Unreadable;
  }
  run.Read = read;
  state_.MachinePos = StepsToMachine(read, scales_);
  view_->Show(state_.MachinePos);
  if (run.Busy) {
    const Real now = NowS();
    Real total = 0;
    for (Real t : state_.ToolWorkTime) total += t;
    // Running time is charged to a tool only when CurrentTool is above 0 and FirstTool is clear.
    const bool toolRunning = run.CurrentTool > 0 && !run.FirstTool;
    const Real running = toolRunning ? now - run.ToolStartS : 0;
    // The current tool's earlier periods of this run count as its time too.
    const Real tool = running + (toolRunning ? state_.ToolWorkTime[run.CurrentTool - 1] : 0);
    face_->ShowRunTimes(static_cast<double>(tool / 60),
                        static_cast<double>((total + running) / 60));
  }
  return PollResult::Read;
}

// The unreadable answer is shown as is when it is plain ASCII, and otherwise converted from
// Windows-1250.
void Engine::PositionUnreadable() {
  const std::string& answer = state_.Line.LastAnswer;
  LinkProblem("Error:PosRead", "odpověď na dotaz polohy " + command_ + " nelze přečíst: \"" +
                                   (IsAscii(answer) ? answer : Cp1250ToUtf8(answer)) + "\"");
}

// Polls until two consecutive readable answers give identical steps, so it takes at least two
// polls. An unreadable answer pauses and restarts the comparison; the fifth unreadable one reports
// the problem and returns false.
bool Engine::StableRead() {
  int restarts = 0;
  bool havePrevious = false;
  Steps4 previous{};
  for (;;) {
    PollResult result = PositionPoll();
    if (result == PollResult::Failed) return false;
    if (result == PollResult::Unreadable) {
      if (++restarts > 4) {
        PositionUnreadable();
        return false;
      }
      clock_.SleepMs(kPollIntervalMs);
      havePrevious = false;
      continue;
    }
    if (havePrevious && state_.Engine.Read == previous) return true;
    previous = state_.Engine.Read;
    havePrevious = true;
  }
}

}  // namespace tessil
