/*
 * Writes the event log and keeps the trace ring. Add stores each line, cut to 128 characters, in a
 * fixed ring. Dump writes the ring oldest first through DumpLine and empties it only after a good
 * write. Event appends one time-stamped line. Every file result passes through Report, which shows
 * one error box per failing file until that file is written again.
 */
#include "link/UniLog.h"

#include <system_error>

#include "base/Operator.h"
#include "base/Strings.h"
#include "base/TextFile.h"

namespace tessil {

namespace fs = std::filesystem;

std::optional<IoError> AppendEvent(const Paths& paths, Clock& clock, std::string_view text) {
  LocalTime now = clock.Now();
  std::vector<std::string> lines;
  // A start event begins a block headed by "======" and carries the date; every other line carries
  // only the time.
  if (text.find("Tessil Start") != std::string_view::npos) {
    lines.push_back("======");
    lines.push_back(ShortDate(now) + " " + std::string(text));
  } else {
    lines.push_back(ShortTime(now) + " " + std::string(text));
  }
  return WriteTextFile(paths.InExeDir(kEventLogName), lines, TextFileWriter::Mode::Append);
}

std::string DumpLine(std::string_view entry) {
  if (!entry.empty() && entry.front() == ';') return std::string(entry);
  size_t blank = entry.find(' ');
  if (blank == std::string_view::npos) return std::string(16, ' ') + std::string(entry);
  std::string line(entry.substr(0, blank + 1));
  // The blank is kept on both sides: "abc def" gives "abc " padded to 16 characters, then " def".
  if (line.size() < 16) line.append(16 - line.size(), ' ');
  line.append(entry.substr(blank));
  return line;
}

TLog::TLog(const Paths& paths, Clock& clock, Operator* op)
    : paths_(paths), clock_(clock), op_(op), ring_(kRingSize) {}

void TLog::Clear() {
  for (std::string& entry : ring_) entry.clear();
  writeIndex_ = 0;
}

void TLog::Add(std::string_view line) {
  std::string_view kept = Utf8Prefix(line, kLineMax);
  ring_[writeIndex_].assign(kept);
  // With 32768 entries and a 0x7FFF mask, the write after index 32767 goes to index 0 and
  // overwrites the oldest entry.
  writeIndex_ = (writeIndex_ + 1) & kMask;
  if (debug_) {
    fs::path debugLog = paths_.InExeDir(kDebugLogName);
    Report(debugLog, WriteTextFile(debugLog, {std::string(kept)}, TextFileWriter::Mode::Append));
  }
}

bool TLog::Dump(std::string_view name) {
  fs::path target;
  std::error_code ec;
  if (name.empty()) {
    target = Paths::InWorkingDir("List.log");
    if (fs::exists(target, ec)) {
      fs::path backup = Paths::InWorkingDir("List.bak");
      fs::remove(backup, ec);
      // One earlier List.log survives as List.bak; a failed rename reports and returns false
      // before anything is written, so the ring is kept.
      fs::rename(target, backup, ec);
      if (ec) {
        Report(target, IoError{target.string(), ec.value(), "rename"});
        return false;
      }
    }
  } else {
    target = paths_.InExeDir(name);
  }
  LocalTime now = clock_.Now();
  TextFileWriter writer;
  if (writer.Open(target, TextFileWriter::Mode::Create)) {
    writer.WriteLine(ShortDate(now) + "  " + ShortTime(now));
    ForEachLine([&](const std::string& entry) { writer.WriteLine(DumpLine(entry)); });
  }
  bool written = writer.Close();
  Report(target, writer.Error());
  if (!written) return false;
  Clear();
  return true;
}

bool TLog::Event(std::string_view text) {
  std::optional<IoError> error = AppendEvent(paths_, clock_, text);
  Report(paths_.InExeDir(kEventLogName), error);
  return !error;
}

void TLog::Report(const fs::path& file, const std::optional<IoError>& error) {
  // One box per failing file until it works again: an unwritable log would
  // otherwise raise a box for every line while the machine runs.
  if (!error) {
    failing_.erase(file.string());
    return;
  }
  if (!failing_.insert(file.string()).second) return;
  if (op_ != nullptr) ShowIoError(*op_, *error);
}

}  // namespace tessil
