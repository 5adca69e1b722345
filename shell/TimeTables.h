#pragma once
// The texts of the two time windows: the estimate before machining
// (TLengthDialog, "Délky drah, předpokládané časy obrobení") and the measured
// time of the last machining (TTimeDialog, "Skutečný čas obrábění").

#include <array>
#include <string>
#include <vector>

#include "drawing/ToolRecord.h"
#include "nc/TimeEstimate.h"

namespace tessil {

inline constexpr const char* kLengthCaption = "Délky drah, předpokládané časy obrobení";
inline constexpr const char* kTimeCaption = "Skutečný čas obrábění";

// Two header rows, the 64 tool layers and the sum row "Součet", seven
// columns: layer, length (mm), plunges, feeds, rapids, dwells, sum (min).
using TableRow = std::vector<std::string>;
std::vector<TableRow> EstimateTable(const TimeEstimate& estimate);

// "T1".."T64" (and the tool's name unless it is "???"), the minutes of each
// tool, then "Součet".
std::vector<TableRow> RealTimeTable(const std::array<Real, kToolCount>& seconds,
                                    const ToolTable& tools);

}  // namespace tessil
