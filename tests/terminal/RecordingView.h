/*
 * Implements term::TermView for tests by storing each call's effect in public fields that the test
 * inspects afterwards. Lamp changes are kept per sequence together with the time the shared Clock
 * gives at the call. With a fake clock, a test can check both the order of the lamps and the gaps
 * between them. Sequence lines and repeat counts run the other way: the test fills sequences and
 * repeatCounts before the logic reads them.
 */
#pragma once
// The terminal window of the tests: keeps what the logic shows, with the
// clock's time of each lamp change, and holds the sequence lists and repeat
// counts the test fills in.

#include <array>
#include <string>
#include <vector>

#include "base/Clock.h"
#include "terminal/Terminal.h"

namespace tessil::testing {

class RecordingView final : public term::TermView {
 public:
  // The clock is held by reference, so it must outlive the view.
  explicit RecordingView(Clock& clock) : clock_(clock) {}

  struct LampChange {
    term::Lamp lamp;
    int64_t atMs;
  };

  void AppendSent(const std::string& line) override { sent.push_back(line); }
  void ClearSent() override {
    sent.clear();
    // sentClears counts the clears, since the emptied list alone cannot show that one happened.
    ++sentClears;
  }
  void AppendAnswer(const std::string& line) override { answers.push_back(line); }
  void ClearAnswers() override { answers.clear(); }
  void SetSumLabel(const std::string& text) override { sumLabel = text; }
  void SetTitle(const std::string& text) override { title = text; }
  // seq indexes arrays of three, so it must be 0 to 2; the lines are returned by value.
  std::vector<std::string> SequenceLines(int seq) override { return sequences[seq]; }
  std::string RepeatCountText(int seq) override { return repeatCounts[seq]; }
  // Each change is appended rather than overwritten, so the whole history stays visible.
  void SetLamp(int seq, term::Lamp lamp) override { lamps[seq].push_back({lamp, clock_.NowMs()}); }
  void SetCyclesDone(int seq, long count) override { cyclesDone[seq].push_back(count); }
  void SetCycleTime(int seq, const std::string& text) override { cycleTime[seq] = text; }
  void SetRunEnabled(int seq, bool enabled) override { runEnabled[seq] = enabled; }
  void SetStopEnabled(int seq, bool enabled) override { stopEnabled[seq] = enabled; }
  void SetInputWaitShown(bool waiting) override { inputWaitShown = waiting; }
  void SetInputTimer(bool running, int intervalMs) override {
    timerRunning = running;
    timerIntervalMs = intervalMs;
  }
  void Beep() override { ++beeps; }
  void FocusSend() override {}

  // The lamps of a sequence, in order.
  std::vector<term::Lamp> LampOrder(int seq) const {
    std::vector<term::Lamp> order;
    for (const LampChange& change : lamps[seq]) order.push_back(change.lamp);
    return order;
  }

  std::array<std::vector<std::string>, 3> sequences;
  // Each sequence repeats once unless the test sets another count.
  std::array<std::string, 3> repeatCounts = {"1", "1", "1"};
  std::vector<std::string> sent, answers;
  int sentClears = 0;
  std::string sumLabel, title;
  std::array<std::vector<LampChange>, 3> lamps;
  std::array<std::vector<long>, 3> cyclesDone;
  std::array<std::string, 3> cycleTime;
  // Run starts enabled and Stop disabled for each sequence until the logic changes them.
  std::array<bool, 3> runEnabled = {true, true, true};
  std::array<bool, 3> stopEnabled = {false, false, false};
  bool inputWaitShown = false;
  bool timerRunning = false;
  int timerIntervalMs = 0;
  int beeps = 0;

 private:
  Clock& clock_;
};

}  // namespace tessil::testing
