#pragma once
// What the main window shows about positions, reference points and the
// extent of the loaded data: the texts of both status bars (StatBarHi in work
// coordinates, StatBarLo in machine coordinates), of the reference point
// panel (RefBodView) and of the extent panel (MinMaxView). The window puts
// the texts into its labels and decides nothing itself.

#include <array>
#include <cstdint>
#include <string>

#include "drawing/Vec4.h"
#include "shell/MachineState.h"

namespace tessil {

inline constexpr int kStatBarHiPanels = 9;
inline constexpr int kStatBarLoPanels = 8;
// Panel widths in pixels at the system's usual font.
inline constexpr std::array<int, kStatBarHiPanels> kStatBarHiWidths = {30,  80,  80, 80, 100,
                                                                       170, 600, 80, 50};
inline constexpr std::array<int, kStatBarLoPanels> kStatBarLoWidths = {30,  80, 80, 80,
                                                                       100, 80, 80, 80};
inline constexpr const char* kAllOneToolText = "Vše jedním nástrojem ";

// The A value of the status bars: three decimals in a field of 5, padded on
// the left to 10 characters.
std::string APosFormat(Real value);

struct StatusTexts {
  std::array<std::string, kStatBarHiPanels> Hi{"WCS"};
  std::array<std::string, kStatBarLoPanels> Lo{"MCS"};
};

// TViewPos: the machine position in StatBarLo panels 1..4 and the work
// position in StatBarHi panels 1..4.
void ShowPosition(StatusTexts& texts, const MachineState& state, const Vec4& machine);
// The mouse over the 2D view (machine coordinates): StatBarLo panels 6 and 7,
// and the same point in work coordinates in StatBarHi panels 7 and 8.
void ShowMouse(StatusTexts& texts, const MachineState& state, Vec2 machine);
// StatBarHi panel 5 while every layer is machined with one tool.
void ShowAllOneTool(StatusTexts& texts, bool on);

// RefBodView: LbRefBodLocX..A and LbRefBodGlobX..A.
struct RefBodTexts {
  std::array<std::string, 4> Loc;
  std::array<std::string, 4> Glob;
};
RefBodTexts RefBodView(const MachineState& state);

// The extent of the loaded data in work coordinates: the drawing's when a
// drawing is loaded, else the NC program's.
struct DataExtent {
  bool Valid = false;
  Vec4 Min;
  Vec4 Max;
};
DataExtent LoadedDataExtent(const MachineState& state);

// MinMaxView(global): the caption "Globální" with both corners in machine
// coordinates in black, or "Lokální" with the stored work coordinates in
// blue. Empty values while nothing is loaded.
struct MinMaxTexts {
  std::string Caption;
  std::array<std::string, 4> Min;
  std::array<std::string, 4> Max;
  uint32_t Colour = 0;  // 0x00BBGGRR
};
inline constexpr uint32_t kMinMaxLocalColour = 0xFF0000;  // blue
MinMaxTexts MinMaxView(const MachineState& state, const DataExtent& extent, bool global);

}  // namespace tessil
