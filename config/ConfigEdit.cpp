/*
 * Carries the configuration dialog's logic with no windows. ConfigFields works on its own copy of
 * a MachineConfig and routes each key first to the machine key table (MachineKeys followed by
 * IoSysKeys, looked up in any case), otherwise to the setup block; Text reads and Take writes
 * through the same routing. The free functions compute what the dialog shows or sends: the lock's
 * view of the pages, refused save names, the arc tolerance, the page list with its help texts, and
 * the baud commands, which SetControllerBaud sends in order.
 */
#include "config/ConfigEdit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/Operator.h"
#include "base/Strings.h"
#include "base/TextFile.h"
#include "config/ConfigMachine.h"
#include "config/MachineParamFile.h"
#include "drawing/GlobalSetup.h"
#include "drawing/NumberParser.h"
#include "drawing/RealFormat.h"

namespace tessil {

// The config is taken by value, so edits change only this copy. emplace keeps the first index when
// two keys share an upper-case name, so a machine key wins over an IoSys key.
ConfigFields::ConfigFields(MachineConfig config) : config_(config) {
  keys_ = MachineKeys(config);
  std::vector<ParamKey> io = IoSysKeys(config);
  keys_.insert(keys_.end(), io.begin(), io.end());
  for (size_t i = 0; i < keys_.size(); ++i) index_.emplace(UpperAscii(keys_[i].name), i);
}

const ParamKey* ConfigFields::Machine(std::string_view key) const {
  auto found = index_.find(UpperAscii(key));
  return found == index_.end() ? nullptr : &keys_[found->second];
}

bool ConfigFields::Has(std::string_view key) const {
  // A key missing from the table still exists when the setup block gives a value for it.
  return Machine(key) != nullptr || SetupValueText(config_.Setup, key).has_value();
}

std::vector<std::string> ConfigFields::Choices(std::string_view key) const {
  const ParamKey* param = Machine(key);
  if (param == nullptr) {
    // The interface type is offered only when no machine key has that name.
    if (UpperAscii(key) == "GUITYPE") return {"Tessil", "QMX"};
    return {};
  }
  std::vector<std::string> choices;
  switch (param->rule) {
    case KeyRule::ComPort:
    case KeyRule::VmonPort:
      // COM1 to COM8 for both port rules; only ComPort also gets USB and LAN.
      for (int n = 1; n <= 8; ++n) choices.push_back("COM" + std::to_string(n));
      if (param->rule == KeyRule::ComPort) {
        choices.push_back("USB");
        choices.push_back("LAN");
      }
      break;
    case KeyRule::Baud:
      for (int32_t baud : kBaudRates) choices.push_back(std::to_string(baud));
      break;
    case KeyRule::Address:
      // The addresses 0 to 7, then kNoUnit for "no unit".
      for (char c = '0'; c <= '7'; ++c) choices.push_back(std::string(1, c));
      choices.push_back(std::string(1, kNoUnit));
      break;
    default:
      break;
  }
  return choices;
}

std::string ConfigFields::Text(std::string_view key) const {
  // A key unknown to both tables gives empty text, so Checked is false for it.
  if (const ParamKey* param = Machine(key)) return ParamValueText(*param);
  return SetupValueText(config_.Setup, key).value_or(std::string());
}

bool ConfigFields::Take(std::string_view key, std::string_view entry, Operator* op) {
  // The same order as Text: a machine key first, otherwise the setup block.
  const bool taken = Machine(key) != nullptr ? TakeParamValue(config_, key, entry)
                                             : TakeSetupValue(config_.Setup, key, entry);
  if (!taken && op != nullptr) {
    ShowMessage(*op, kBadNumberPrefix + std::string(entry), PromptKind::Error);
  }
  return taken;
}

void ConfigFields::SetChecked(std::string_view key, bool on) {
  // With no Operator, a refused value shows no message and the old value stays.
  Take(key, on ? "TRUE" : "FALSE", nullptr);
}

std::string InputNameEntry(std::string_view entry) {
  // The entry is cut at its first blank, then Utf8Prefix limits it to 20.
  return std::string(Utf8Prefix(entry.substr(0, entry.find(' ')), 20));
}

void FinishEntries(MachineParams& params) {
  // The lowest speed is derived before the Vmax caps.
  DeriveMinStepRate(params);
  const Real gearing[3] = {params.KrNaMmX, params.KrNaMmY, params.KrNaMmZ};
  Real* vmax[3] = {&params.Vmax.X, &params.Vmax.Y, &params.Vmax.Z};
  for (int axis = 0; axis < 3; ++axis) {
    // A gearing that is zero or negative is skipped; dividing by it would give no usable limit.
    if (gearing[axis] <= 0) continue;
    // With MaxPulsu 20000 and gearing 200, highest is 100: a Vmax of 150 drops to 100, and 80 is
    // kept.
    const Real highest = params.MaxPulsu / gearing[axis];
    if (*vmax[axis] > highest) *vmax[axis] = highest;
  }
}

LockView LockViewOf(bool locked, bool hasMpgUnit) {
  // Locked: every flag is off.
  if (locked) {
    return {false, false, false, false, std::string(kConfigCaption) + " - částečně uzamčeno",
            "MachineParam Locked"};
  }
  // Unlocked: machine pages and locked edits are on, automatic measuring stays off, and MPG is on
  // only with an MPG unit.
  return {true, true, false, hasMpgUnit, std::string(kConfigCaption) + " - vše přístupné",
          "MachineParam UnLocked"};
}

std::optional<Notice> RefusedSaveName(std::string_view path, bool locked) {
  const std::string upper = UpperAscii(path);
  // A substring test on the upper-cased path, so "myGCODE.cfg" is refused as well.
  if (upper.find("GCODE.CFG") != std::string::npos) {
    return Notice{"Nepovolený název souboru: Gcode.cfg", "Error:ReservedCfgName"};
  }
  // Checked after the reserved name, so a path matching both gets the reserved-name notice.
  if (locked && upper.find("DEFAULT.CFG") != std::string::npos) {
    return Notice{"Nastavení je uzamčeno, nejde přepsat Default.cfg", "Error:CfgLocked"};
  }
  return std::nullopt;
}

std::string ArcToleranceText(std::string_view radius, std::string_view segments) {
  std::optional<Real> r = ParseNumber(radius);
  std::optional<Real> n = ParseNumber(segments);
  if (!r || !n || *n <= 0) return "???";
  // acos(-1) is pi. This is the sagitta of a chord spanning 1/N of the circle: R 10 and N 4 give
  // 10 × (1 − cos 45°) ≈ 2.93.
  return FormatReal(*r * (1 - std::cos(std::acos(-1.0L) / *n)));
}

const std::array<ConfigPage, 14>& ConfigPages() {
  // The PLC page has an empty help word, so PageHelpText gives it no text.
  static const std::array<ConfigPage, 14> pages = {{
      {"Různé", "View", false},
      {"Zobrazení", "Zobrazeni", false},
      {"Komunikace", "Komunikace", true},
      {"Vstupy", "Vstupy", true},
      {"Ovládání", "Ovladani", true},
      {"Výstupy", "Vystupy", false},
      {"Mechanika", "Mechanika", true},
      {"Osa A", "OsaA", false},
      {"Přesnost", "Presnost", false},
      {"Sensory", "Sensory", false},
      {"Výměna", "Vymena", false},
      {"Ext. I/O", "ExtIO", true},
      {"Automatika", "Automatika", false},
      {"PLC", "", false},
  }};
  return pages;
}

std::string PageHelpText(const Paths& paths, std::string_view word) {
  if (word.empty()) return {};
  std::vector<std::string> lines;
  // A missing or unreadable file gives empty text.
  if (!ReadTextFile(paths.InExeDir("HelpFile\\Help" + std::string(word) + ".txt"), lines)) return {};
  std::string text;
  for (const std::string& line : lines) {
    // Lines are joined with '\n' and get no trailing newline.
    if (!text.empty()) text += '\n';
    text += line;
  }
  return text;
}

std::vector<std::string> BaudCommands(int32_t baud) {
  // A speed above 115200 gives the divisor 0, which no unit can count with.
  if (baud <= 0 || baud > 115200) return {};
  // Integer division: 9600 gives 12 (0C), 38400 gives 3, and 7000 truncates to 16.
  const int divisor = 115200 / baud;
  auto hex = [](int value) {
    char text[8];
    std::snprintf(text, sizeof text, "%02X", value & 0xFF);
    return std::string(text);
  };
  std::vector<std::string> commands;
  // For 9600 this sends EWB0,0C through EWBF,0C, then EWFE,0C and J: 18 commands.
  for (int reg = 0xB0; reg <= 0xBF; ++reg) commands.push_back("EW" + hex(reg) + "," + hex(divisor));
  commands.push_back("EWFE," + hex(divisor));
  commands.push_back("J");
  return commands;
}

bool SetControllerBaud(ConfigMachine& machine, int32_t baud) {
  std::vector<std::string> commands = BaudCommands(baud);
  if (commands.empty()) return false;
  for (const std::string& command : commands) {
    // Stops at the first failed send; the commands before it have already gone out.
    if (!machine.SendMainUnit(command)) return false;
  }
  // Waits 100 ms after the last command before reporting success.
  machine.WaitMs(100);
  return true;
}

}  // namespace tessil
