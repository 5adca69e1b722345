/*
 * Accumulates per-tool seconds, formats minutes with three decimals, builds a run's record and the
 * status-bar text, and appends records to the work-time file beside the executable. WorkTimeRecord
 * produces the lines and AppendWorkTime writes them, so a run too short to leave a record writes
 * nothing.
 */
#include "machine/WorkTime.h"

#include <cmath>
#include <cstdio>

#include "base/TextFile.h"

namespace tessil {

namespace {

constexpr Real kToolTimeMin = 1e-6L;  // s: a tool with less was not used
constexpr Real kRecordMin = 0.001L;   // minutes: a shorter run leaves no record
constexpr size_t kMinutesWidth = 8;   // characters of the minutes column

std::string PadLeft(std::string text, size_t width) {
  if (text.size() < width) text.insert(0, width - text.size(), ' ');
  return text;
}

}  // namespace

void AddToolPeriod(ToolTimes& times, int tool, Real startS, Real nowS) {
  // Tools are numbered from 1, while the array starts at index 0.
  if (tool < 1 || tool > kToolCount) return;
  const Real period = nowS - startS;
  // A zero, negative or non-finite period, for example a start after now, adds nothing.
  if (period > 0 && std::isfinite(period)) times[tool - 1] += period;
}

std::string MinutesText(Real minutes) {
  if (!std::isfinite(minutes)) minutes = 0;
  char buffer[64];
  // For example, 1.5 prints as "1.500" and 0.25 as "0.250".
  std::snprintf(buffer, sizeof buffer, "%5.3Lf", minutes);
  std::string text = buffer;
  // A value that rounds to zero from below prints as "-0.000".
  if (text == "-0.000") text = "0.000";
  return text;
}

std::vector<std::string> WorkTimeRecord(std::string_view fileName, const LocalTime& now,
                                        const ToolTimes& times) {
  Real sum = 0;
  for (Real t : times) sum += t;
  std::vector<std::string> lines;
  // The test is negated so that a NaN sum also yields no record. For example, a total of 0.05 s is
  // about 0.00083 minutes, which is under the 0.001 minimum.
  if (!(sum / 60 >= kRecordMin)) return lines;
  // The leading empty line separates this record from the previous one in the file.
  lines.emplace_back();
  lines.push_back("Soubor: " + std::string(fileName) + " Date: " + ShortDate(now) +
                  " Time: " + ShortTime(now));
  for (int n = 1; n <= kToolCount; ++n) {
    const Real t = times[n - 1];
    // The negated test also skips NaN times; a tool with 1e-6 s or less is left out of the list.
    if (!(t > kToolTimeMin)) continue;
    // One blank after a two-digit number, two after a one-digit one.
    lines.push_back("T" + std::to_string(n) + (n < 10 ? "  " : " ") +
                    PadLeft(MinutesText(t / 60), kMinutesWidth) + " minut");
  }
  // The sum still includes the times of tools skipped above.
  lines.push_back("Sum " + PadLeft(MinutesText(sum / 60), kMinutesWidth) + " minut");
  return lines;
}

std::optional<IoError> AppendWorkTime(const Paths& paths, const std::vector<std::string>& record) {
  if (record.empty()) return std::nullopt;
  return WriteTextFile(paths.InExeDir(kWorkTimeFileName), record, TextFileWriter::Mode::Append);
}

std::string RunTimesText(Real toolMinutes, Real toolEstimateMinutes, Real totalMinutes,
                         Real totalEstimateMinutes) {
  return MinutesText(toolMinutes) + "minut (z " + MinutesText(toolEstimateMinutes) + "minut) " +
         MinutesText(totalMinutes) + "minut (z " + MinutesText(totalEstimateMinutes) + "minut) ";
}

}  // namespace tessil
