#pragma once
// The slices of the one state record that the lower layers take. A slice
// (…Slice) is a view of references into the record: what the function given
// it reads and fills. A value (…Of) is worked out from the record at the
// moment it is made.

#include "config/MachineConfig.h"
#include "machine/TravelCheck.h"
#include "nc/NcFiles.h"
#include "nc/UniGcode.h"
#include "shell/MachineState.h"

namespace tessil {

// The machine parameter file, the host settings and the settings lock.
inline MachineConfig ConfigSlice(MachineState& s) {
  return {.Params = s.Params,
          .Link = s.Link,
          .Limit = s.Limit,
          .ParkPos = s.ParkPos,
          .PosTool = s.PosTool,
          .RefBodGlob = s.RefBodGlob,
          .RefBodLoc = s.RefBodLoc,
          .MaxLinkLoad = s.MaxLinkLoad,
          .Setup = s.Setup,
          .Layers = s.Layers,
          .CfgPassword = s.CfgPassword,
          .CfgPasswordDefault = s.CfgPasswordDefault,
          .SettingsLocked = s.SettingsLocked,
          .UnitVer = s.UnitVer,
          .UnitID = s.UnitID};
}

// What a translation takes from the machine state: the start point (work
// coordinates of the machine position), the merge distance, the A gearing
// and the approach distance.
inline GcodeSettings GcodeSettingsOf(const MachineState& s) {
  GcodeSettings settings;
  settings.Start = WorkPos(s);
  settings.InputFiltr = s.Setup.InputFiltr;
  settings.KrNaStupen = s.Params.KrNaStupen;
  settings.VzdalenostPriblizeni = s.Params.VzdalenostPriblizeni;
  return settings;
}

// Loading and saving NC programs. The translation settings and the frame are
// taken as they stand now.
inline NcDocument NcDocumentSlice(MachineState& s) {
  return {.Program = s.NcProgram,
          .GcodeCfg = s.GcodeCfg,
          .WorkPlane = s.WorkPlane,
          .GcodeNoAFeed = s.GcodeNoAFeed,
          .DataName = s.DataName,
          .MainList = s.MainList,
          .WorkList = s.WorkList,
          .Layers = s.Layers,
          .Tools = s.Tools,
          .DataDir3D = s.Setup.DataDir3D,
          .Gcode = GcodeSettingsOf(s),
          .Frame = WorkFrameOf(s)};
}

// The travel check of a machining cycle.
inline TravelSpace TravelSpaceOf(const MachineState& s) {
  return {s.Limit, WorkFrameOf(s)};
}

}  // namespace tessil
