#pragma once
// Reference runs (homing): each enabled axis in the order Z, Y, X, A drives to
// its reference switch, backs off until the switch releases and moves to its
// home offset; then the counter is zeroed there. Progress goes to the
// reference labels of the machine's face (RefStatX..A, RefDistX..A).

#include "machine/Engine.h"

namespace tessil {

// Interrupt bit of each axis's reference switch (X, Y, Z, A) in the low byte
// of the counter's enable mask.
inline constexpr int kRefSwitchDigit[4] = {1, 2, 4, 8};
inline constexpr std::string_view kTraceRefStart = ";=== Zacatek referenci ===";
inline constexpr std::string_view kTraceRefEnd = ";=== Konec referenci ===";

// The reference runs of every enabled axis. True when each found its switch
// and stands at its home; the trace goes to "c:\Refer.log" either way.
bool RunReference(Engine& engine);

inline constexpr std::string_view kNotConnectedText =
    "Stroj není připojen, nalezení počátku nelze provést.";

// The reference runs and, when they succeed, the positioning move to ParkPos
// (the main window's "Nalezení počátku a zaparkování", the start-up question).
// Without the link (LinkOnline clear) nothing runs and the operator is told
// the machine is not connected.
bool ReferenceAndPark(Engine& engine);

}  // namespace tessil
