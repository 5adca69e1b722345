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
#include "nc/NcExtent.h"
#include "nc/NcInput.h"
#include "nc/NcInputOutcome.h"
#include "nc/UniGcode.h"

namespace tessil {

struct MachineState;
class NcProgram;

inline constexpr const char* kControlNcName = "Control.nc";

// The message window of a long load: its text and its progress bar, 0..100.
// It answers whether to go on: false cancels the translation, and the
// program in memory stays.
using LoadProgress = std::function<bool(const std::string& text, int percent)>;

// Writes the program one NC line per text line (Windows-1250, CR LF).
std::optional<IoError> WriteNcProgram(const NcProgram& program, const std::filesystem::path& path,
                                      const TranslateProgress& progress = {});

// The message for a first move after a tool change that lacks a coordinate.
std::string FirstMoveMessage(int tool);

// What a translation takes from the machine state: the start point (work
// coordinates of the machine position), the merge distance, the A gearing
// and the approach distance.
GcodeSettings GcodeSettingsOf(const MachineState& state);

struct Reload3DResult {
  bool loaded = false;           // the file existed and was read
  std::optional<IoError> error;  // it exists and could not be read (the operator was told)
  NcInputOutcome outcome;
  std::vector<std::string> ignored;   // for the ignored-text window (MemoIgnore)
  std::vector<std::string> warnings;  // FC16: problems that did not stop the program
  NcExtent extent;                    // of the program, for fitting the views
};

// Loads an NC file into state.NcProgram: a G-code file (its extension found
// in Extenze) is translated and, when translation completed, shown (the view
// builder, NcView.h); then the program is written to "Control.nc" in the
// working folder, unless that is the file just read. A name without
// extension gets ".nc". A file that does not exist loads nothing and says
// nothing; one that cannot be read is reported ("Error:Data3D Read") and
// loads nothing. Either way the program in memory stays as it was.
// `chosen` is the filter of the open dialog: a file of an Extenze extension
// is read as plain G-code or, with the FC16 filter, as FC16; a *.ncp file as
// NCP.
Reload3DResult Reload3D(MachineState& state, const std::string& fileName, const Paths& paths,
                        Operator& op, TLog& log, const LoadProgress& progress = {},
                        NcInputKind chosen = NcInputKind::Gcode);

// "Načíst 3D" after the open dialog: the plane back to XY, every tool name
// "???", the log line, then Reload3D.
Reload3DResult Load3D(MachineState& state, const std::string& fileName, const Paths& paths,
                      Operator& op, TLog& log, const LoadProgress& progress = {},
                      NcInputKind chosen = NcInputKind::Gcode);

// Saves state.NcProgram under `fileName` (".nc" added when it has no
// extension; any other extension is refused). An existing file is replaced
// only when the operator confirms, through save with backup (it becomes the
// ".bak"). True when the file was written.
bool Save3D(MachineState& state, const std::string& fileName, Operator& op, TLog& log);

// "Uložit 3D" with its dialog ("Uložit 3D jako", *.nc), started in DataDir3D
// (else the program folder) with the current data name proposed, then
// Save3D. False when the operator cancelled or nothing was written.
bool Save3DAs(MachineState& state, const Paths& paths, Operator& op, TLog& log);

}  // namespace tessil
