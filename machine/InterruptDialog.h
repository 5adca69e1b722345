#pragma once
// The interrupt dialog ("Přerušení", TKovaltIntrDialog) as the machine
// operations see it: the interrupt handler fills a request (caption, cause
// text, the buttons it allows, the current tool's colour and note) and gets
// back the operator's choice as the dialog's result code. The window, the
// terminal and the tests each implement InterruptDialog.
//
// The dialog's contract includes the machine's start and stop inputs: while it
// is open they answer it as its buttons do (start pressed and released =
// "Pokračovat", stop pressed and released = "Ukončit, zaparkovat"), and a
// dialog opened while the stop button is still held waits for its release
// before it takes any answer. InterruptInputWatch does that work; a dialog
// that waits in place runs RunInterruptDialog, the window drives the watch
// from its own 50 ms timer.
//
// "Nová globální poloha Z" opens the position dialog or the reference-point
// dialog (GlobalZDialog) so that the operator sets a new work zero.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/Operator.h"
#include "drawing/Vec4.h"

namespace tessil {

class Engine;

// The dialog's result codes.
enum class IntrChoice : int {
  EndNoMove = 0,     // "Ukončit, strojem nehýbat": end the cycle, do not move
  EndPark = 1,       // "Ukončit, zaparkovat": end and park (the result when it opens)
  EndReference = 2,  // "Ukončit, nalezení počátku": end and run the reference runs
  Continue = 3,      // "Pokračovat"
  MeasureFixed = 4,  // "Měření nástroje (pevný sensor)"
  NewGlobalZ = 5,    // "Nová globální poloha Z"
};
inline constexpr int kIntrChoiceCount = 6;

// The label of the button of `choice`.
const char* IntrChoiceLabel(IntrChoice choice);

inline constexpr std::string_view kStopStuckText = "Je zmáčknutá stopka, uvolni...";
inline constexpr int kInputTickMs = 50;  // the dialog's input timer

struct InterruptRequest {
  std::string Caption;      // "Přerušení  (1. úroveň)"
  std::string Cause;        // the cause label LbPricina: "Příčina: ..."
  uint32_t ToolColour = 0;  // 0x00BBGGRR of the current tool's layer
  std::string ToolNote;     // the memo
  // "Ukončit, strojem nehýbat" and "Ukončit, nalezení počátku" are always usable.
  bool ParkEnabled = true;
  bool ContinueEnabled = true;
  bool NewGlobalZShown = false;
  bool NewGlobalZEnabled = false;
  bool MeasureShown = false;
  bool MeasureEnabled = false;
  // Start positions of the movable and the fixed sensor (machine mm), shown
  // in the position format.
  Vec4 MobileSensorStart;
  Vec4 FixedSensorStart;

  // Whether the button of `choice` is shown and enabled.
  bool Allows(IntrChoice choice) const;
};

// The watch of the start and stop inputs (InputStart / InStartNum,
// InputStop / InStopNum) while the dialog is open. Inputs are read from the
// counter ("I1", "I2"); while it waits for a button's release it lets window
// messages run. A read that fails makes the watch fall silent (the dialog's
// own buttons still answer).
class InterruptInputWatch {
 public:
  InterruptInputWatch(Engine& engine, const InterruptRequest& request);

  // On showing, before anything else: the stop input is in use and at its
  // active level now.
  // The dialog then shows kStopStuckText and calls WaitStopRelease, which
  // logs "Error:StopBtnStuck" and returns once the button is released.
  bool StopHeld();
  void WaitStopRelease();
  // On showing, once the dialog is open: logs "Intr Open".
  void Opened();
  // One tick of the input timer: a choice once the start or the stop input
  // was pressed and then released (the wait for the release happens inside).
  // A press whose button the request does not allow is ignored.
  std::optional<IntrChoice> Tick();
  // Whether ticks do anything: InputStart or InputStop is set.
  bool Watching() const { return watchStart_ || watchStop_; }

 private:
  // Whether `input` is at its active level; nullopt when the read failed.
  std::optional<bool> Active(int input);
  // Reads until `input` leaves its active level.
  void WaitRelease(int input);

  Engine& engine_;
  const InterruptRequest& request_;
  bool watchStart_ = false;
  bool watchStop_ = false;
  int startInput_ = 0;
  int stopInput_ = 0;
  bool silent_ = false;
};

class InterruptDialog {
 public:
  virtual ~InterruptDialog() = default;
  // Shows the dialog modally and returns the result code of the button, or
  // the input, that closed it.
  virtual IntrChoice Show(const InterruptRequest& request, InterruptInputWatch& inputs) = 0;
};

// The dialog's life for one that waits in place: while the stop button is
// still held, `show` gets kStopStuckText and the dialog waits for its
// release; then "Intr Open", and an input tick every 50 ms with `poll` asked
// in between (the dialog's own keys or buttons; it may wait up to the given
// milliseconds for them). The first allowed answer of either closes it.
IntrChoice RunInterruptDialog(const InterruptRequest& request, InterruptInputWatch& inputs,
                              const std::function<void(std::string_view)>& show,
                              const std::function<std::optional<IntrChoice>(int waitMs)>& poll);

// The dialog as a modal prompt of the Operator seam, for a window that has
// no dialog of its own yet: the cause and the tool's note as its text, the
// allowed buttons in the order of their codes. It waits for the stop
// button's release before it asks; the inputs are not watched while it asks.
class PromptInterruptDialog final : public InterruptDialog {
 public:
  explicit PromptInterruptDialog(Operator& op) : op_(op) {}
  IntrChoice Show(const InterruptRequest& request, InterruptInputWatch& inputs) override;

 private:
  Operator& op_;
};

// The position dialog (QMX layout) or the reference-point dialog, opened
// modally so that the operator sets a new work zero: it writes RefBodGlob, and
// moves it starts are positioning moves. The engine is idle meanwhile.
class GlobalZDialog {
 public:
  virtual ~GlobalZDialog() = default;
  virtual void Show(Engine& engine) = 0;
};

}  // namespace tessil
