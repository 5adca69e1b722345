#pragma once
// The interrupt handler of the machine operations. When the controller has
// stopped the machine on an interrupt (a stop key, a limit or safety input, a
// tool-sensor contact, a software request) every move loop hands over here
// (Engine::MoveTaken). The handler switches the devices off, reads why the
// machine stopped, lifts Z at the first level, and asks the operator through
// the interrupt dialog: continue exactly where the machine stopped (Z lowered
// back, the work-Z change applied), set a new work Z, end without moving, end
// and park, or end and run the reference runs. Its own moves can be
// interrupted again: that opens the next level.
//
// Steps in Z count downwards from the top (0); the Z lift goes to 0.
//
// The controller may keep the rest of the interrupted motion on "K" and bring
// it back on "R", or discard it. After "R" the handler asks ("SR6"): when no
// motion waits, the rest is sent again from where the machine stopped, move
// by move as it went (Engine::InFlight), so that continue is exact either way.
//
// The run goes on only through "Pokračovat". Every other choice ends it with
// the stop reason OperatorEnd and the choice's code; a command that fails
// leaves LinkFailed set, which ends it too.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "machine/Engine.h"
#include "machine/EngineSeams.h"
#include "machine/InterruptDialog.h"

namespace tessil {

struct NcExtent;

// Causes that leave only the end choices: the reference switches of X, Y and
// Z and the inputs 4, 5 and 6 (bits of the low cause byte).
inline constexpr uint16_t kEndOnlyCauses = 0x77;

inline constexpr std::string_view kToolTooLongText =
    "Použitý nástroj je příliš dlouhý.\r\nPosuv nad limitou Z. Pokud nástroj\r\nnevyměníte, "
    "nebude možné pokračovat.";
inline constexpr std::string_view kToolTooShortText =
    "Použitý nástroj je příliš krátký.\r\nPosuv pod limitou Z. Pokud nástroj\r\nnevyměníte, "
    "nebude možné pokračovat.";

// "Přerušení  (" + level + ". úroveň)".
std::string InterruptCaption(int level);
// "Příčina: neznámá", "Příčina: Software" for the software cause, or
// "\tPříčina: " + the name of the highest cause bit set.
std::string CauseText(uint16_t causes, bool software, const MachineParams& params);

// Whether the tool still lets the program run within the Z travel after a
// new global Z: too long when the global reference Z or the program's highest
// point (machine coordinates) lies above the top of the travel (0), too short
// when either lies below LimitZ. `extent` may be null (no program).
struct ToolLength {
  bool TooLong = false;
  bool TooShort = false;
};
ToolLength CheckToolLength(const MachineRecord& state, const NcExtent* extent);

class Interrupts final : public InterruptHandler {
 public:
  // Without `globalZ` the dialog does not offer a new global Z.
  explicit Interrupts(InterruptDialog& dialog, GlobalZDialog* globalZ = nullptr)
      : dialog_(dialog), globalZ_(globalZ) {}

  void HandleInterrupt(Engine& engine) override;

  // The choice with which the last interrupt ended the run, once its steps
  // were done; nullopt when the run went on or a command failed.
  std::optional<IntrChoice> EndedBy() const { return endedBy_; }

 private:
  struct Level;

  void Handle(Engine& engine, Level& level);
  bool Lift(Engine& engine);
  void DialogLoop(Engine& engine, Level& level);
  InterruptRequest Request(Engine& engine, const Level& level) const;
  void Continue(Engine& engine, Level& level);
  bool Lower(Engine& engine, Level& level);
  // After "R": the rest of the interrupted motion again, when the controller
  // discarded it; `shift` is the change of Z from a new work zero (steps).
  bool ResendRest(Engine& engine, const Level& level, int64_t shift);
  bool ReturnTo(Engine& engine, const Steps4& goal);
  bool NewGlobalZ(Engine& engine);
  void EndPark(Engine& engine);
  void EndReference(Engine& engine);
  void EndNoMove(Engine& engine);
  void Ended(Engine& engine, IntrChoice choice, bool done);
  // A stopping move from Current to `target`, then the wait for the end of
  // the motion with interrupts handed to the next level.
  bool MoveThere(Engine& engine, const Steps4& target);

  InterruptDialog& dialog_;
  GlobalZDialog* globalZ_;
  std::optional<IntrChoice> endedBy_;
};

}  // namespace tessil
