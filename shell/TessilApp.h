#pragma once
// The spine of Tessil: the program entry, the creation and first showing of
// the main window, the start-up tick, and the shut-down. The window classes
// call these steps; the steps themselves know no window system and reach the
// operator only through the Operator seam.

#include <string>
#include <vector>

#include "base/Clock.h"
#include "base/Operator.h"
#include "base/Paths.h"
#include "base/Pump.h"
#include "link/Controller.h"
#include "link/UniLog.h"
#include "machine/Engine.h"
#include "nc/NcFiles.h"
#include "shell/MachineState.h"
#include "workshop/Workshop.h"

namespace tessil {

inline constexpr const char* kAppTitle = "Tessil";
inline constexpr const char* kMainCaption = "Tessil 1.173";
inline constexpr int kStartupTickMs = 500;  // the first TimerWarning tick after the first showing
// The wait for what the controller still sends at the end, ms.
inline constexpr int kComBuffWaitMs = 1000;
// Shown at start-up while the link runs without checksums.
inline constexpr const char* kNoChecksumText =
    "Kontrolní součty přenosu jsou vypnuté.\r\n"
    "Poškozenou odpověď stroje pak nelze vždy rozpoznat.";

// Buttons of the end dialog TEndDialog, left to right.
enum class EndChoice { Save = 0, DontSave = 1, Cancel = 2 };

class TessilApp {
 public:
  // Without `transports` the controller is reached through this computer's
  // serial ports, USB bridge or network; tests hand in their own.
  TessilApp(MachineState& state, TLog& log, const Paths& paths, Clock& clock, Operator& op,
            Pump& pump, TransportFactory transports = {});

  // Program entry: logs the start, parses the arguments (without the program
  // name) and refuses to go on without the machine parameter file. False means
  // the program must end at once, with a non-zero status.
  bool ProgramEntry(const std::vector<std::string>& args);

  // Main window creation (FormCreate).
  void FormCreate();
  // The first showing (FormShow); later showings do nothing. The caller then
  // starts the start-up tick kStartupTickMs later.
  void FormShow();
  // The one tick of TimerWarning.
  void TimerWarning();
  // The close request (FormClose): false when the operator chose to go back
  // to the program, or chose to save and the save did not happen.
  bool FormClose();

  // The text of the start-up question (StartupQuestion) for the current state.
  std::string StartupQuestion() const;

  MachineState& State() { return state_; }
  TLog& Log() { return log_; }
  Operator& Op() { return op_; }
  const Paths& GetPaths() const { return paths_; }
  Clock& GetClock() { return clock_; }
  // The one wait point of the machine's operations: window messages run
  // through it while an operation waits.
  Pump& GetPump() { return workshop_; }
  // The machine's operations: the controller link over the link settings
  // and state of MachineState, the engine on it, the interrupt handler.
  Workshop& Shop() { return workshop_; }
  ControllerLink& Link() { return workshop_.Link(); }
  // The execution engine; its face and hand-overs are the window's.
  // Interrupts go to the interrupt handler, asking through the operator
  // until the window hands in a handler with its own dialog.
  Engine& GetEngine() { return workshop_.GetEngine(); }
  void SetEngineSeams(EngineSeams seams) { workshop_.SetSeams(seams); }
  // The message window of the start-up tick's load ("Načítám soubor").
  void SetLoadProgress(LoadProgress progress) { loadProgress_ = std::move(progress); }
  // What the start-up tick's load reported: the ignored text, the extent.
  const Reload3DResult& LastLoad() const { return lastLoad_; }

 private:
  // The "Chyba komunikace" box with the possible causes of a failed connection.
  void ShowLinkFailure();
  // "ANO" in the end dialog: the loaded data saved as "Uložit" saves them
  // (the drawing as "Uložit 2D", else the NC program as "Uložit 3D", each
  // asking where). False when nothing was saved that should have been.
  bool SaveDataOnExit();

  MachineState& state_;
  TLog& log_;
  const Paths& paths_;
  Clock& clock_;
  Operator& op_;
  Pump& pump_;
  Workshop workshop_;
  LoadProgress loadProgress_;
  Reload3DResult lastLoad_;
};

}  // namespace tessil
