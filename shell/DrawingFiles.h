#pragma once
// Loading and saving drawings: a KDF drawing or an HPGL plot into the main
// list, and the main list saved as a KDF drawing. The open and save dialogs,
// the placement and HPGL input dialogs stay with the GUI, which hands in the
// file name and the choices they gave.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/Diagnostics.h"
#include "base/Operator.h"
#include "drawing/Notice.h"
#include "drawing/Placement.h"
#include "drawing/UniKDF.h"
#include "shell/MachineState.h"

namespace tessil {

class TLog;

struct Load2DRequest {
  std::string fileName;    // as chosen; ".kdf" is added to a name without extension
  bool byStartup = false;  // the data file of the command line, at the start-up tick
  // A KDF drawing's placement from the placement dialog; without it the
  // file's coordinates are kept. A plot is placed by InHpglBottomLeft.
  std::optional<Placement> placement;
  // The font table, for the texts of a drawing; without hooks the fonts
  // loaded at start-up (MachineState::Fonts) serve.
  KdfTextHooks text;
  DiagnosticSink* diag = nullptr;  // every line refused or ignored
};

struct Load2DResult {
  bool loaded = false;          // the file was read (also when reading stopped early)
  std::vector<Notice> notices;  // shown and logged already
  std::vector<std::string> missingFonts;
};

// "Načíst 2D" after the open dialog: the old drawing goes, the tool names
// become "???" (unless a tool set of the command line was loaded and this
// is the start-up's load), every layer is shown and switched for machining
// as OnLoadOn says; the file is read, placed, and made into the work list.
// Every notice of the reader is shown and logged.
Load2DResult Load2D(MachineState& state, const Load2DRequest& request, Operator& op, TLog& log);

// "Uložit 2D" after the save dialog: a name without extension gets ".kdf",
// another extension is refused; an existing file is replaced only when the
// operator confirms. True when the drawing was written.
bool Save2D(MachineState& state, const std::string& fileName, Clock& clock, Operator& op,
            TLog& log);

// "Uložit 2D": the save dialog "Uložit 2D jako" (started in DataDir2D, else
// the program folder, with the data name proposed), then Save2D. False when
// the operator cancelled or the drawing was not written.
bool Save2DAs(MachineState& state, const Paths& paths, Clock& clock, Operator& op, TLog& log);

// The slice of the machine state a drawing file carries besides its entities.
KdfSideData KdfSide(MachineState& state);

// The drawing reader's view of a font table: which fonts are loaded, and the
// layout of a text in them. `fonts` must outlive the hooks.
KdfTextHooks FontHooks(const FontTable& fonts);

// How texts become polylines with the settings of `state`.
TextOutput TextOutputOf(const MachineState& state);

}  // namespace tessil
