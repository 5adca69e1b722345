#pragma once
// MachineConfig: what the configuration files and the settings lock read and
// write, as references into the one state record that owns it (the
// application makes it with ConfigSlice). It holds no values of its own:
// copy it freely and pass it by value; a function that only writes a file
// out takes it as const&.

#include <array>
#include <cstdint>
#include <string>

#include "config/MachineParams.h"
#include "drawing/LayerRecord.h"
#include "drawing/SetupValues.h"
#include "drawing/ToolRecord.h"
#include "drawing/Vec4.h"
#include "link/LinkSettings.h"

namespace tessil {

// The travel of a machine whose parameter file does not give one, mm (A
// degrees); Z counts downwards.
inline constexpr Vec4 kDefaultLimit{180, 120, -50, 360};

struct MachineConfig {
  MachineParams& Params;                  // every value of the machine parameter file
  LinkSettings& Link;                     // transport, speed, units; ComDevice from the host
  Vec4& Limit;                            // travel per axis
  Vec4& ParkPos;                          // parking position, machine coordinates
  std::array<Vec4, kToolCount>& PosTool;  // tool places 1..64 (index 0..63)
  Vec4& RefBodGlob;                       // global reference point (machine coords of work zero)
  Vec4& RefBodLoc;                        // local reference point
  int32_t& MaxLinkLoad;                   // commands/s; read, never written
  SetupValues& Setup;                     // the setup block of the parameter file
  LayerTable& Layers;                     // and its layers
  std::string& CfgPassword;               // the settings lock's password: "NOLK", a hash or empty
  std::string& CfgPasswordDefault;        // the same from the host settings
  bool& SettingsLocked;                   // the configuration dialog is partly locked
  const std::string& UnitVer;             // written to the file for information only
  const std::string& UnitID;
};

}  // namespace tessil
