/*
 * Produces the status bar, reference point and extent panel texts from the state. Each bar's panel
 * 0 keeps its "WCS" or "MCS" label, so positions start at index 1. The global extent view adds the
 * work frame's shift to the stored work coordinates.
 */
#include "shell/StatusDisplay.h"

#include <cmath>
#include <cstdio>

#include "nc/NcExtent.h"
#include "shell/PosFormat.h"

namespace tessil {

namespace {

constexpr Real kShownAsZero = 0.000001L;  // the extent panel shows smaller magnitudes as 0

std::array<Real, 4> Axes(const Vec4& p) {
  return {p.X, p.Y, p.Z, p.A};
}

// Writes four panels from the given pointer, so four entries must follow it; ShowPosition passes
// index 1, filling 1 to 4.
void PositionPanels(const Vec4& p, std::string* panels) {
  panels[0] = "x" + PosFormat(p.X);
  panels[1] = "y" + PosFormat(p.Y);
  panels[2] = "z" + PosFormat(p.Z);
  panels[3] = "a" + APosFormat(p.A);
}

}  // namespace

std::string APosFormat(Real value) {
  if (value == 0) value = 0;  // a negative zero loses its sign, as in PosFormat
  char text[64];
  // A width of 5 is shorter than most values, so the padding below decides the width: 12.5 gives
  // "12.500", padded with four blanks to 10.
  std::snprintf(text, sizeof text, "%5.3Lf", value);
  std::string s = text;
  if (s.size() < 10) s.insert(0, 10 - s.size(), ' ');
  return s;
}

void ShowPosition(StatusTexts& texts, const MachineState& state, const Vec4& machine) {
  PositionPanels(machine, &texts.Lo[1]);
  PositionPanels(WorkPos(state, machine), &texts.Hi[1]);
}

void ShowMouse(StatusTexts& texts, const MachineState& state, Vec2 machine) {
  texts.Lo[6] = PosFormat(machine.X);
  texts.Lo[7] = PosFormat(machine.Y);
  const Vec4 work = WorkPos(state, Vec4{machine.X, machine.Y, 0, 0});
  texts.Hi[7] = PosFormat(work.X);
  texts.Hi[8] = PosFormat(work.Y);
}

void ShowAllOneTool(StatusTexts& texts, bool on) {
  texts.Hi[5] = on ? kAllOneToolText : "";
}

RefBodTexts RefBodView(const MachineState& state) {
  RefBodTexts texts;
  const std::array<Real, 4> loc = Axes(state.RefBodLoc), glob = Axes(state.RefBodGlob);
  for (size_t i = 0; i < 4; ++i) {
    texts.Loc[i] = PosFormat(loc[i]);
    texts.Glob[i] = PosFormat(glob[i]);
  }
  return texts;
}

DataExtent LoadedDataExtent(const MachineState& state) {
  DataExtent extent;
  // A loaded drawing wins over the NC program; its box counts as valid only when min does not
  // exceed max in X and Y, and Z and A stay 0.
  if (!state.MainList.Empty()) {
    const DrawingExtent& d = state.Extent;
    extent.Valid = d.MinX <= d.MaxX && d.MinY <= d.MaxY;
    extent.Min = {d.MinX, d.MinY, 0, 0};
    extent.Max = {d.MaxX, d.MaxY, 0, 0};
    return extent;
  }
  const NcExtent nc = ProgramExtent(state.NcProgram);
  extent.Valid = nc.Valid;
  extent.Min = nc.Min;
  extent.Max = nc.Max;
  return extent;
}

MinMaxTexts MinMaxView(const MachineState& state, const DataExtent& extent, bool global) {
  MinMaxTexts texts;
  texts.Caption = global ? "Globální" : "Lokální";
  texts.Colour = global ? 0 : kMinMaxLocalColour;
  // With no valid extent the caption and colour are still set and the value texts stay empty.
  if (!extent.Valid) return texts;
  const std::array<Real, 4> shift = Axes(WorkFrameOf(state).Shift());
  const std::array<Real, 4> min = Axes(extent.Min), max = Axes(extent.Max);
  auto shown = [](Real v) { return PosFormat(std::fabs(v) < kShownAsZero ? 0 : v); };
  for (size_t i = 0; i < 4; ++i) {
    const Real moved = global ? shift[i] : 0;
    texts.Min[i] = shown(min[i] + moved);
    texts.Max[i] = shown(max[i] + moved);
  }
  return texts;
}

}  // namespace tessil
