/*
 * Maps each PlcEvent to a short readable name by using the enum's underlying value as an index
 * into a table of 48 names, kept in the same order as the enum's declaration.
 */
#include "machine/PlcEvents.h"

#include <cstddef>

namespace tessil {

const char* PlcEventName(PlcEvent event) {
  static constexpr const char* kNames[] = {
      "spindle CW on", "spindle CW off", "spindle CCW on", "spindle CCW off",
      "coolant on", "coolant off", "laser on", "laser off", "air on", "air off",
      "dwell on", "dwell off", "manual tool change on", "manual tool change off",
      "reference on", "reference off",
      "ready", "JOG on", "JOG off", "MPG on", "MPG off", "rapid on", "rapid off",
      "work feed on", "work feed off",
      "clamp A on", "clamp A off", "M10", "M11",
      "M90", "M91", "M92", "M93", "M94", "M95", "M96", "M97", "M98", "M99",
      "lubrication on", "lubrication off", "A brake engage", "A brake release",
      "devices off", "restore", "state ready", "state waiting", "state running",
  };
  std::size_t index = static_cast<size_t>(event);
  // A value past the end of the table, such as one cast from a raw byte, gives "?" instead of a
  // read outside the array.
  return index < sizeof kNames / sizeof kNames[0] ? kNames[index] : "?";
}

}  // namespace tessil
