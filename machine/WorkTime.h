#pragma once
// Work-time statistics: how long each tool was in use during a program run
// (seconds, kept in MachineState::ToolWorkTime by the engine), the live text
// of the status bar beside the estimate, and the record appended to
// "WorkTime.txt" in the program folder at the end of every run that lasted
// at least a moment:
//
//   (empty line)
//   Soubor: Priruba Date: 5.3.2026 Time: 7:04:09
//   T7     1.500 minut
//   T12    0.250 minut
//   Sum    1.750 minut
//
// A tool used in several periods of one run is charged for all of them.

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Clock.h"
#include "base/IoError.h"
#include "base/Paths.h"
#include "drawing/ToolRecord.h"

namespace tessil {

inline constexpr const char* kWorkTimeFileName = "WorkTime.txt";

// Seconds per tool 1..64 at index 0..63.
using ToolTimes = std::array<Real, kToolCount>;

// The period from `startS` to `nowS` added to `tool`'s time; nothing for a
// tool outside 1..64.
void AddToolPeriod(ToolTimes& times, int tool, Real startS, Real nowS);

// Minutes as the record and the status bar write them: three decimals in a
// field of at least five characters ("-0.000" loses its minus sign).
std::string MinutesText(Real minutes);

// The record of a run, or nothing when all its times add up to less than
// 0.001 minutes. Minutes are padded on the left to eight characters so that
// the columns of "T7  " and "T12 " line up.
std::vector<std::string> WorkTimeRecord(std::string_view fileName, const LocalTime& now,
                                        const ToolTimes& times);

// Appends a record to "WorkTime.txt" in the program folder (created when
// missing); nothing for an empty record.
std::optional<IoError> AppendWorkTime(const Paths& paths, const std::vector<std::string>& record);

// The status bar's text while a run goes: the current tool's minutes and
// its estimate, then the run's minutes and the estimated total.
std::string RunTimesText(Real toolMinutes, Real toolEstimateMinutes, Real totalMinutes,
                         Real totalEstimateMinutes);

}  // namespace tessil
