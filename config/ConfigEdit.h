#pragma once
// The configuration dialog without its windows: its edits bound to the keys
// of the machine parameter file and of the setup block (the key tables say
// how each value is written and what is accepted), the lock's view of the
// pages, the names Save refuses, the arc tolerance test, the pages' help
// texts and the commands that set the controller's speed.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/Paths.h"
#include "config/ParamKeys.h"
#include "drawing/Notice.h"
#include "config/MachineConfig.h"

namespace tessil {

class Operator;

inline constexpr const char* kConfigCaption = "Nastavení   (stroje  Kovalt)";
inline constexpr const char* kBadNumberPrefix = "Špatné číslo: ";

// The dialog's edits over one machine configuration. A key names a machine key
// ("KrNaMmX", "PosTool12Z", "Io2Output5") or a setting of the setup block
// ("GridDist"); the inputs' rows (Intr0.., Io1Intr0..) are edited through
// InputParam and IoInputParam directly.
class ConfigFields {
 public:
  explicit ConfigFields(MachineConfig config);

  bool Has(std::string_view key) const;
  // The fixed values a key may take (ports, speeds, unit addresses, the
  // interface type), as written; empty for any other key.
  std::vector<std::string> Choices(std::string_view key) const;

  // ParamToEdit of one edit: the value as the file writes it.
  std::string Text(std::string_view key) const;
  bool Checked(std::string_view key) const { return Text(key) == "TRUE"; }

  // EditToParam of one edit, by the key's own rules. A refused entry is
  // shown as "Špatné číslo: " + entry (when `op` is given) and the value is
  // kept. True when taken.
  bool Take(std::string_view key, std::string_view entry, Operator* op);
  void SetChecked(std::string_view key, bool on);

 private:
  const ParamKey* Machine(std::string_view key) const;

  MachineConfig config_;
  std::vector<ParamKey> keys_;
  std::unordered_map<std::string, size_t> index_;  // upper-case name -> keys_
};

// The name of an input as the dialog takes it: up to its first blank, at most
// 20 characters (what the file gives back, but for the case).
std::string InputNameEntry(std::string_view entry);

// After the entries are taken: the lowest speed derived from the gearing,
// and each of VmaxX, VmaxY, VmaxZ lowered to what MaxPulsu allows with the
// axis' gearing.
void FinishEntries(MachineParams& params);

// What the lock does to the dialog.
struct LockView {
  bool machinePagesEnabled;  // "Komunikace", "Vstupy", "Ovládání", "Mechanika", "Ext. I/O"
  bool lockedEditsEnabled;   // spindle range, sensor use, thickness, speed, button boxes
  bool measureAutoEnabled;   // "Měřit automaticky": never, once it is shown
  bool mpgEnabled;           // "Použít MPG pro polohování stroje"
  std::string caption;
  std::string logLine;
};
LockView LockViewOf(bool locked, bool hasMpgUnit);

// The refusal of "Uložit" for a chosen file name, or nothing when it may be
// written: "Gcode.cfg" never, "Default.cfg" not while the lock is set.
std::optional<Notice> RefusedSaveName(std::string_view path, bool locked);

// "Spočítat" on "Přesnost": R x (1 - cos(pi / N)) for the entries, or "???"
// when either does not read (or N is not positive).
std::string ArcToleranceText(std::string_view radius, std::string_view segments);

// The pages of the dialog in order: caption, help word (empty: no help box)
// and whether the lock disables the page.
struct ConfigPage {
  const char* caption;
  const char* helpWord;
  bool lockable;
};
const std::array<ConfigPage, 14>& ConfigPages();

// The help text of a page: "HelpFile\Help" + word + ".txt" in the program
// folder, or empty when there is none.
std::string PageHelpText(const Paths& paths, std::string_view word);

// "Nastavit Baud": the commands to the main unit that switch it to `baud`,
// in the order sent (each only after the previous one succeeded). Empty for
// a speed above 115200, whose divisor would be 0.
std::vector<std::string> BaudCommands(int32_t baud);

}  // namespace tessil
