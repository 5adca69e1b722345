#pragma once
// Loading and saving NC programs: a G-code file translated into the NC
// program, the control copy "Control.nc" written after every load, and the
// program saved as a *.nc file. Windows (the open and save dialogs, the
// message window, the ignored-text window) stay with the GUI, which reaches
// these through the operator seam and the progress callback.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/IoError.h"
#include "drawing/EntityList.h"
#include "drawing/LayerRecord.h"
#include "drawing/ToolRecord.h"
#include "drawing/WorkFrame.h"
#include "nc/GcodeConfig.h"
#include "nc/NcExtent.h"
#include "nc/NcInput.h"
#include "nc/NcInputOutcome.h"
#include "nc/UniGcode.h"

namespace tessil {

class NcProgram;

inline constexpr const char* kControlNcName = "Control.nc";

// The message window of a long load: its text and its progress bar, 0..100.
// It answers whether to go on: false cancels the translation, and the
// program in memory stays.
using LoadProgress = std::function<bool(const std::string& text, int percent)>;

// Writes the program one NC line per text line (Windows-1250, CR LF).
std::optional<IoError> WriteNcProgram(const NcProgram& program, const std::filesystem::path& path,
                                      const TranslateProgress& progress = {});

// A name without extension is an NC file: ".nc" added.
std::string NcFileName(const std::string& fileName);

// The message for a first move (at the start of the program or after a tool
// change) that lacks a coordinate: where, its line as written, and what it
// lacks.
std::string FirstMoveMessage(const TranslateOutcome& outcome);

// What loading and saving an NC program reads and fills: references into
// the one state record that owns them, and the translation settings and work
// frame as they stood when the loading began (NcDocumentSlice in the shell
// makes it). Pass it by value.
struct NcDocument {
  NcProgram& Program;            // the NC list
  GcodeConfig& GcodeCfg;         // "Gcode.cfg", refilled by every translation
  uint8_t& WorkPlane;            // plane of the 2D geometry: 1 XY, 2 XZ, 3 YZ
  bool& GcodeNoAFeed;            // no G1 move of the loaded G-code carries an A word
  std::string& DataName;         // loaded or last saved data, no folder or extension
  EntityList& MainList;          // the drawing as loaded; emptied by a program's view
  EntityList& WorkList;          // what the 2D view draws: the program's view
  LayerTable& Layers;            // tool layers marked for the tools the program names
  ToolTable& Tools;              // and those tools named
  const std::string& DataDir3D;  // start folder of the save dialog
  GcodeSettings Gcode;           // start point, merge distance, A gearing, approach
  WorkFrame Frame;               // where the view of a program starts
};

struct Reload3DResult {
  bool loaded = false;           // the file existed and was read
  std::optional<IoError> error;  // it exists and could not be read (the operator was told)
  NcInputOutcome outcome;
  std::vector<std::string> ignored;   // for the ignored-text window (MemoIgnore)
  std::vector<std::string> warnings;  // FC16: problems that did not stop the program
  NcExtent extent;                    // of the program, for fitting the views
};

// Loads an NC file into doc.Program: a G-code file (its extension found
// in Extenze) is translated and, when translation completed, shown (the view
// builder, NcView.h); then the program is written to "Control.nc" in the
// working folder, unless that is the file just read. A name without
// extension gets ".nc". A file that does not exist loads nothing and says
// nothing; one that cannot be read is reported ("Error:Data3D Read") and
// loads nothing. Either way the program in memory stays as it was.
// `chosen` is the filter of the open dialog: a file of an Extenze extension
// is read as plain G-code or, with the FC16 filter, as FC16; a *.ncp file as
// NCP.
// A G-code load the operator cancels (`cancel` set while the progress shows)
// loads nothing: the program in memory stays.
Reload3DResult Reload3D(NcDocument doc, const std::string& fileName, const Paths& paths,
                        Operator& op, TLog& log, const LoadProgress& progress = {},
                        NcInputKind chosen = NcInputKind::Gcode, const bool* cancel = nullptr);

// "Načíst 3D" after the open dialog: the plane back to XY, every tool name
// "???", the log line, then Reload3D.
Reload3DResult Load3D(NcDocument doc, const std::string& fileName, const Paths& paths, Operator& op,
                      TLog& log, const LoadProgress& progress = {},
                      NcInputKind chosen = NcInputKind::Gcode);

// Saves doc.Program under `fileName` (".nc" added when it has no
// extension; any other extension is refused). An existing file is replaced
// only when the operator confirms, through save with backup (it becomes the
// ".bak"). True when the file was written.
bool Save3D(NcDocument doc, const std::string& fileName, Operator& op, TLog& log);

// "Uložit 3D" with its dialog ("Uložit 3D jako", *.nc), started in DataDir3D
// (else the program folder) with the current data name proposed, then
// Save3D. False when the operator cancelled or nothing was written.
bool Save3DAs(NcDocument doc, const Paths& paths, Operator& op, TLog& log);

}  // namespace tessil
