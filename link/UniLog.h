#pragma once
// The log: the trace ring of recent protocol lines, written out to a file at
// chosen moments, and the event log of single events with a time stamp.
//
// The trace costs no disk access while the machine runs: lines go to a ring
// in memory and reach a file only when it is dumped (end of a run, end of a
// reference run, closing the configuration dialog or the program, manual
// moves). While the debug flag is set every trace line is also appended to
// "r:\Test.log" at once.

#include <vector>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "base/Clock.h"
#include "base/IoError.h"
#include "base/Paths.h"

namespace tessil {

class Operator;

// Named trace dumps.
inline constexpr std::string_view kDumpObrab = "c:\\Obrab.log";      // end of a program run
inline constexpr std::string_view kDumpRefer = "c:\\Refer.log";      // end of a reference run
inline constexpr std::string_view kDumpSetup = "c:\\Setup.log";      // configuration confirmed
inline constexpr std::string_view kDumpLast = "c:\\Last.log";        // program closed
inline constexpr std::string_view kDumpPojezdy = "c:\\Pojezdy.log";  // manual moves (pojezdy)
inline constexpr std::string_view kEventLogName = "c:\\Tessil.log";
inline constexpr std::string_view kDebugLogName = "r:\\Test.log";

// Appends one event line to "c:\Tessil.log". Needs no log object: the program
// entry logs before anything else exists. A text containing "Tessil Start"
// opens a new day block ("======", then the date and the text).
std::optional<IoError> AppendEvent(const Paths& paths, Clock& clock, std::string_view text);

class TLog {
 public:
  static constexpr size_t kRingSize = 32768;
  static constexpr size_t kLineMax = 128;  // characters kept of a trace line

  // File errors are shown through `op` (when given) as the file layer's error box.
  TLog(const Paths& paths, Clock& clock, Operator* op);

  // Empties the ring (a program run starts with a clean trace).
  void Clear();
  // Adds a trace line, cut to 128 characters; overwrites the oldest when full.
  void Add(std::string_view line);
  // Writes the ring to `name` ("c:\Obrab.log" and the like) or, with an empty
  // name, to "List.log" in the working directory, keeping one older
  // generation as "List.bak". Empties the ring when the file was written; a
  // failed write keeps the ring and reports the error.
  bool Dump(std::string_view name = {});
  // Appends an event line to "c:\Tessil.log".
  bool Event(std::string_view text);

  bool Debug() const { return debug_; }
  void SetDebug(bool on) { debug_ = on; }

  // Read access for the statistics and for tests: entries oldest first.
  template <typename Fn>
  void ForEachLine(Fn&& fn) const {
    for (size_t i = 0; i < kRingSize; ++i) {
      const std::string& entry = ring_[(writeIndex_ + i) & kMask];
      if (!entry.empty()) fn(entry);
    }
  }

 private:
  static constexpr uint16_t kMask = 0x7FFF;

  void Report(const std::filesystem::path& file, const std::optional<IoError>& error);

  const Paths& paths_;
  Clock& clock_;
  Operator* op_;
  std::vector<std::string> ring_;
  uint16_t writeIndex_ = 0;  // next entry written; the oldest once the ring has wrapped
  bool debug_ = false;
  std::set<std::string> failing_;  // files whose failure was shown
};

// One ring entry as the dump writes it: a ";" line unchanged, otherwise the
// part up to and including the first blank padded to 16 characters and the
// part from that blank on after it.
std::string DumpLine(std::string_view entry);

}  // namespace tessil
