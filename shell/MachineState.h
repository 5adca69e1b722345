#pragma once
// MachineState: the one global state record of Tessil. The application owns it
// for the whole run and hands each part the slice of it that part needs
// (shell/StateSlices.h); there is no other copy and no locking (everything
// runs on the window thread).
//
// Lengths are millimetres, the A axis degrees. Work coordinates are never
// stored: WorkPos() computes them from the machine position and the reference
// points.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "config/MachineConfig.h"
#include "config/MachineParams.h"
#include "drawing/DrawingExtent.h"
#include "drawing/EntityList.h"
#include "drawing/FontTable.h"
#include "drawing/LayerRecord.h"
#include "drawing/SetupValues.h"
#include "drawing/ToolRecord.h"
#include "drawing/Vec4.h"
#include "drawing/WorkFrame.h"
#include "link/LinkSettings.h"
#include "machine/EngineState.h"
#include "nc/GcodeConfig.h"
#include "nc/NcProgram.h"
#include "link/LinkState.h"

namespace tessil {

struct MachineState {
  // --- paths and names ---------------------------------------------------
  std::string CfgFileName = "Default.cfg";  // the machine parameter file
  std::string SetFileName;                  // a tool-set file named on the command line
  std::string DataFileName;                 // a drawing or NC file named on the command line
  std::string CmdLineEcho;                  // every argument, each after two blanks
  std::string DataName;                     // loaded or last saved data, no folder or extension

  // --- controller link -----------------------------------------------------
  LinkSettings Link;          // transport, speed, unit addresses, checksums, blocks
  // The line protocol's state: LinkOnline (the link was opened at start-up),
  // LastAnswer, LinkFailed, InterruptPending, PumpMessages, OutputByte, blocks.
  LinkState Line;
  int32_t MaxLinkLoad = 1200; // maximum load of the link statistics, commands/s
  std::string UnitVer;        // version text of the main unit, as the dialog shows it
  std::string UnitID;         // identification text of the main unit ("?" answer)

  // --- positions (machine coordinates unless said) -------------------------
  Vec4 MachinePos;            // as last read from the controller (MCS)
  Vec4 RefBodGlob;            // global reference point (referenční bod): machine coords of work zero
  Vec4 RefBodLoc;             // local reference point: the work coordinates given to that point
  Vec4 ParkPos;               // parking position
  Vec4 Limit = kDefaultLimit;            // travel per axis; Z counts downwards
  std::array<Vec4, kToolCount> PosTool;  // tool places 1..64 (index 0..63) for automatic change

  // --- machine parameters and settings -----------------------------------
  MachineParams Params;       // every value of the machine parameter file
  SetupValues Setup;          // the SETUP block: display and input settings
  LayerTable Layers;          // layers 1..68
  bool SettingsLocked = true; // the configuration dialog is partly locked; set at every start
  // The password of the settings lock (heslo): "NOLK" (no password), a salted
  // slow hash, or empty (none set: no entry opens the lock). Never in clear.
  std::string CfgPassword;
  std::string CfgPasswordDefault;  // the same, from the host settings; taken when a file has none
  uint8_t WorkPlane = 1;      // plane of the 2D geometry: 1 XY, 2 XZ, 3 YZ

  // --- NC program ------------------------------------------------------------
  tessil::NcProgram NcProgram;  // the NC list: a translated G-code file or generated toolpaths
  GcodeConfig GcodeCfg;         // "Gcode.cfg"
  bool GcodeNoAFeed = true;     // no G1 move of the loaded G-code carries an A word

  // --- tools -----------------------------------------------------------------
  // The tool records (nástroje) of tools 1..64 at index 0..63; a tool's name
  // JmNastroje is "???" until an NC program or a tool set names it.
  ToolTable Tools;
  CommonParams Common;        // the common machining parameters

  // --- drawing ---------------------------------------------------------------
  EntityList MainList;        // the drawing as loaded; what the drawing file stores
  EntityList WorkList;        // made from MainList after each load: flat, sorted by layer
  DrawingExtent Extent;       // of the loaded drawing
  FontTable Fonts;            // the engraving fonts of the texts, loaded at start-up
  // The SETUP block of the drawing last loaded, line for line
  // (MemoSaveKDFsetup): written back into the next drawing saved.
  std::vector<std::string> KdfSetup;

  // --- run state -------------------------------------------------------------
  bool GLActive = false;      // the OpenGL view was started in this run (UseGL at start-up)
  bool StartupDone = false;   // the first showing of the main window has run
  std::array<Real, kToolCount> ToolWorkTime{};  // machining time per tool in this run, s
  EngineState Engine;         // the program execution engine: positions in steps, run flags
};

// The work coordinate system as the reference points place it now.
inline WorkFrame WorkFrameOf(const MachineState& s) {
  return {s.RefBodGlob, s.RefBodLoc};
}

// Work coordinates (WCS) of a machine position.
inline Vec4 WorkPos(const MachineState& s, const Vec4& machine) {
  return WorkFrameOf(s).ToWork(machine);
}
inline Vec4 WorkPos(const MachineState& s) { return WorkPos(s, s.MachinePos); }

}  // namespace tessil
