#pragma once
// The part of the application's state record that the machine operations
// read and write: the engine's own state, the line, the link settings, the
// machine parameters, the reference points and the tool data of a run. It
// holds references only; the record itself stays with its one owner.
//
// It is made from any record that has fields of these names and types (the
// application's state record has them all), so that the machine layer needs
// no knowledge of the record that holds them.

#include <array>
#include <string>
#include <type_traits>

#include "config/MachineParams.h"
#include "drawing/LayerRecord.h"
#include "drawing/SetupValues.h"
#include "drawing/ToolRecord.h"
#include "drawing/Vec4.h"
#include "link/LinkSettings.h"
#include "link/LinkState.h"
#include "machine/EngineState.h"
#include "nc/GcodeConfig.h"

namespace tessil {

struct MachineRecord {
  template <class Record>
    requires(!std::is_same_v<std::remove_const_t<Record>, MachineRecord>)
  MachineRecord(Record& r)  // NOLINT(google-explicit-constructor): a view of the record
      : Engine(r.Engine),
        Line(r.Line),
        Link(r.Link),
        Params(r.Params),
        MachinePos(r.MachinePos),
        RefBodGlob(r.RefBodGlob),
        RefBodLoc(r.RefBodLoc),
        ParkPos(r.ParkPos),
        Limit(r.Limit),
        Setup(r.Setup),
        GcodeCfg(r.GcodeCfg),
        Tools(r.Tools),
        Layers(r.Layers),
        ToolWorkTime(r.ToolWorkTime),
        DataName(r.DataName) {}

  EngineState& Engine;
  LinkState& Line;
  const LinkSettings& Link;
  MachineParams& Params;
  Vec4& MachinePos;  // as last read from the controller, machine mm
  Vec4& RefBodGlob;  // global reference point: machine coordinates of work zero
  Vec4& RefBodLoc;   // local reference point: the work coordinates of that point
  Vec4& ParkPos;
  Vec4& Limit;  // travel per axis; Z counts downwards
  const SetupValues& Setup;
  GcodeConfig& GcodeCfg;  // "Gcode.cfg", refilled by every translation
  const ToolTable& Tools;
  const LayerTable& Layers;
  std::array<Real, kToolCount>& ToolWorkTime;  // machining time per tool in this run, s
  const std::string& DataName;                 // the data loaded, for the work-time record
};

// Work coordinates (mm, A degrees) of a machine position: machine -
// RefBodGlob + RefBodLoc.
inline Vec4 WorkOf(const MachineRecord& r, const Vec4& machine) {
  return {machine.X - r.RefBodGlob.X + r.RefBodLoc.X, machine.Y - r.RefBodGlob.Y + r.RefBodLoc.Y,
          machine.Z - r.RefBodGlob.Z + r.RefBodLoc.Z, machine.A - r.RefBodGlob.A + r.RefBodLoc.A};
}

}  // namespace tessil
