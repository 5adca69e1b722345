#pragma once
// The plane of the 2D angle and distance functions. MachineState keeps it as
// the byte 1..3; geometry takes it as this type.

#include <cstdint>

namespace tessil {

enum class WorkPlane : uint8_t {
  XY = 1,  // coordinates X, Y
  XZ = 2,  // coordinates X, Z
  YZ = 3,  // coordinates Y, Z
};

// The byte of MachineState; anything but 2 or 3 is the XY plane.
inline WorkPlane ToWorkPlane(uint8_t value) {
  return value == 2 ? WorkPlane::XZ : value == 3 ? WorkPlane::YZ : WorkPlane::XY;
}

}  // namespace tessil
