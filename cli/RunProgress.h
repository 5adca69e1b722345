#pragma once
// The progress of `tessil-cli run` on standard error. On a terminal: one
// status line, redrawn at most ten times a second and cut to the terminal's
// width, with the line done of the program, the position last read (the
// controller's queue runs ahead of the machine, so the line last sent is
// shown as well, last, where the width cuts it first), the tool, the
// elapsed time and the estimate of what remains. Elsewhere (a log, a pipe):
// a compact line every five seconds, "line 120 of 480, 25%, 1:02 elapsed,
// ~3:06 remaining". Both go on while the machine works off its queue after
// the last line has been sent: the pump calls Tick.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>

#include "base/Clock.h"
#include "machine/MachineFace.h"

namespace tessil::cli {

class RunProgress final : public MachineFace, public TViewPos {
 public:
  static constexpr int64_t kRedrawMs = 100;    // terminal
  static constexpr int64_t kLogLineMs = 5000;  // not a terminal
  static constexpr int64_t kEstimateAfterMs = 3000;

  // `columns` gives the terminal's width each time the line is drawn.
  RunProgress(Clock& clock, std::ostream& out, bool terminal, std::function<int()> columns);

  // The NC lines of the program about to run; 0 before a run (the reference).
  void SetProgramLines(size_t lines) { total_ = lines; }

  void Show(const Vec4& machinePos) override;
  void OnlineShowLine(std::string_view line) override;
  void ShowTool(std::string_view text, std::string_view note) override;
  void RunEnded() override;
  void SetRefStatus(int axis, std::string_view text, LabelColour colour) override;

  // The time moves on with nothing new from the machine.
  void Tick();
  // Ends the status line, so that what follows starts on a line of its own.
  void Finish();

  // The width of the terminal on `fd`; 80 when it cannot be told.
  static int TerminalColumns(int fd);

 private:
  void Draw(bool force);
  std::string StatusText(int64_t now) const;
  std::string CompactText(int64_t now) const;
  std::string Remaining(int64_t now) const;

  Clock& clock_;
  std::ostream& out_;
  bool terminal_;
  std::function<int()> columns_;
  size_t total_ = 0;
  size_t sent_ = 0;  // NC lines sent so far
  int64_t startMs_ = 0;
  int64_t lastDrawMs_ = 0;
  bool drawn_ = false;  // a status line stands unfinished on the terminal
  bool anyDrawn_ = false;
  std::string line_, position_, tool_;
};

}  // namespace tessil::cli
