/*
 * Keeps the LINKTERM section of the settings file and the field rules of the port dialog.
 * ReadTermSettings finds the section header, splits each Key=Value line and hands it to ApplyKey.
 * ApplyKey checks the value by the rules of its key, and a value that fails leaves the earlier one
 * in place. WriteTermSettings writes every key in a fixed order through SaveWithBackup.
 * SerialDeviceOf and ApplyPortArgument share the COM1..COM8 naming rule with IsPortName.
 */
#include "terminal/TermSettings.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/NumberParser.h"
#include "base/SaveWithBackup.h"
#include "base/Strings.h"
#include "base/TextFile.h"

namespace tessil::term {

namespace {

constexpr const char* kSection = "LINKTERM";
constexpr const char* kSectionEnd = "ENDLINKTERM";

// Accepts "USB", "LAN" and "COM1".."COM8" in any case; "COM9", "COM0" and "COM10" are refused.
bool IsPortName(std::string_view name) {
  if (EqualsNoCase(name, "USB") || EqualsNoCase(name, "LAN")) return true;
  return name.size() == 4 && EqualsNoCase(name.substr(0, 3), "COM") && name[3] >= '1' &&
         name[3] <= '8';
}

// A whole number in [least, most] read with the number parser; `value` keeps
// its old contents otherwise.
bool ReadWhole(std::string_view text, int least, int most, int& value) {
  // Fractions are refused by the floor test: with range 5..8, "7" gives 7 while "7.5" and "9"
  // leave the value as it was.
  std::optional<Real> parsed = ParseNumber(Trim(text));
  if (!parsed || *parsed != std::floor(*parsed) || *parsed < least || *parsed > most) return false;
  value = static_cast<int>(*parsed);
  return true;
}

// Any text other than TRUE or FALSE, in any case, leaves the value unchanged.
void ReadBool(std::string_view text, bool& value) {
  text = Trim(text);
  if (EqualsNoCase(text, "TRUE")) value = true;
  if (EqualsNoCase(text, "FALSE")) value = false;
}

const char* BoolText(bool value) {
  return value ? "TRUE" : "FALSE";
}

const char* LineModeText(LineMode mode) {
  switch (mode) {
    case LineMode::On:
      return "ON";
    case LineMode::Off:
      return "OFF";
    case LineMode::WhileSending:
      return "SEND";
  }
  // Reached only for a value outside the enum's three members.
  return "OFF";
}

// Compares against the same texts that LineModeText writes, so a written file reads back to the
// same modes; unknown text keeps the mode.
void ReadLineMode(std::string_view text, LineMode& mode) {
  text = Trim(text);
  for (LineMode m : {LineMode::On, LineMode::Off, LineMode::WhileSending}) {
    if (EqualsNoCase(text, LineModeText(m))) mode = m;
  }
}

// Only exactly 1.5 gives "1.5"; values of 2 or more give "2" and everything else "1".
std::string StopBitsText(double stopBits) {
  if (stopBits == 1.5) return "1.5";
  return stopBits >= 2 ? "2" : "1";
}

// The number after a key's stem ("Com3" -> 3), 0 when the key is not the
// stem followed by one digit 1..`count`.
int Numbered(std::string_view key, std::string_view stem, int count) {
  // "Com3" with stem "Com" and count 8 has length 4 = 3 + 1 and a matching stem, so '3' - '0'
  // gives 3; "Com0", "Com9" and "Com10" give 0.
  if (key.size() != stem.size() + 1 || !EqualsNoCase(key.substr(0, stem.size()), stem)) return 0;
  int n = key.back() - '0';
  return n >= 1 && n <= count ? n : 0;
}

// Keys are matched without regard to case, and the first branch that matches takes the line; a key
// matching none is ignored.
void ApplyKey(std::string_view key, std::string_view value, TermSettings& s) {
  PortSettings& p = s.Port;
  ControlSettings& c = s.Control;
  auto is = [&](const char* name) { return EqualsNoCase(key, name); };
  std::string_view trimmed = Trim(value);
  if (is("Port")) {
    // Stored in upper case, so "com2" becomes "COM2".
    if (IsPortName(trimmed)) p.Port = UpperAscii(trimmed);
  } else if (int com = Numbered(key, "Com", 8)) {
    // An empty value keeps the device path already set for that COM port.
    if (!trimmed.empty()) p.ComDevice[com - 1] = std::string(trimmed);
  } else if (is("Baud")) {
    int baud = 0;
    // The number must also be one of kBaudRates: "14400" passes ReadWhole but is not in the list,
    // so the speed stays.
    if (ReadWhole(trimmed, 1, 10000000, baud) &&
        std::find(kBaudRates.begin(), kBaudRates.end(), baud) != kBaudRates.end()) {
      p.Baud = baud;
    }
  } else if (is("Parity")) {
    std::string letter = LowerAscii(trimmed);
    // A single letter out of n, o, e, m, s is kept in lower case, so "E" becomes 'e'.
    if (letter.size() == 1 && std::string_view("noems").find(letter[0]) != std::string::npos) {
      p.Parity = letter[0];
    }
  } else if (is("DataBits")) {
    ReadWhole(trimmed, 5, 8, p.DataBits);
  } else if (is("StopBits")) {
    std::optional<Real> bits = ParseNumber(trimmed);
    // Only exactly 1, 1.5 or 2 is taken; 1.25 leaves the setting as it was.
    if (bits && (*bits == 1 || *bits == 1.5L || *bits == 2))
      p.StopBits = static_cast<double>(*bits);
  } else if (is("Dtr")) {
    ReadLineMode(trimmed, p.Dtr);
  } else if (is("Rts")) {
    ReadLineMode(trimmed, p.Rts);
  } else if (is("DtrLead")) {
    // The file allows 1..60000 ms, so "0" is refused here, while the dialog rule LeadLagFromText
    // turns 0 into 1.
    ReadWhole(trimmed, 1, 60000, p.DtrLeadMs);
  } else if (is("DtrLag")) {
    ReadWhole(trimmed, 1, 60000, p.DtrLagMs);
  } else if (is("RtsLead")) {
    ReadWhole(trimmed, 1, 60000, p.RtsLeadMs);
  } else if (is("RtsLag")) {
    ReadWhole(trimmed, 1, 60000, p.RtsLagMs);
  } else if (is("AnswerTimeout")) {
    ReadWhole(trimmed, 10, 600000, p.AnswerTimeoutMs);
  } else if (is("UsbDescription")) {
    // Taken trimmed but without a check, so an empty value clears the description; the host on the
    // next key is taken the same way.
    p.UsbDescription = std::string(trimmed);
  } else if (is("LanNameIP")) {
    p.LanHost = std::string(trimmed);
  } else if (is("LanPort")) {
    ReadWhole(trimmed, 1, 65535, p.LanPort);
  } else if (is("Prefix")) {
    // Taken as written: blanks may belong to it.
    s.Prefix = std::string(value);
  } else if (is("CheckSum")) {
    ReadBool(trimmed, s.Checksum);
  } else if (is("UpperCase")) {
    ReadBool(trimmed, s.UpperCase);
  } else if (is("AllAnswers")) {
    ReadBool(trimmed, s.AllAnswers);
  } else if (is("InputInterval")) {
    // IntervalSet records that a value was read, and WriteTermSettings writes this key only when
    // it is set.
    if (ReadWhole(trimmed, 1, 600000, c.IntervalMs)) c.IntervalSet = true;
  } else if (int n = Numbered(key, "UseInput", kSequenceCount)) {
    ReadBool(trimmed, c.UseInput[n - 1]);
  } else if (int n = Numbered(key, "InputNo", kSequenceCount)) {
    ReadWhole(trimmed, 0, 14, c.InputNumber[n - 1]);
  }
}

}  // namespace

// "COM3" gives ComDevice[2]; a name starting with '/' is used as the path itself; "USB", "LAN" or
// anything else gives an empty string, which makes TermSerial::Open fail.
std::string SerialDeviceOf(const PortSettings& port) {
  if (port.Port.size() == 4 && EqualsNoCase(port.Port.substr(0, 3), "COM") && port.Port[3] >= '1' &&
      port.Port[3] <= '8') {
    return port.ComDevice[port.Port[3] - '1'];
  }
  if (!port.Port.empty() && port.Port.front() == '/') return port.Port;
  return {};
}

// Not a number or over 600000 gives 1000; otherwise the value is truncated and raised to at least
// 10, so "5" gives 10 and "2500.7" gives 2500.
int AnswerTimeoutFromText(std::string_view text) {
  std::optional<Real> value = ParseNumber(Trim(text));
  if (!value || *value > 600000) return 1000;
  return std::max(10, static_cast<int>(*value));
}

// "0" gives 1, "12.9" gives 12 and "70000" gives 100; text the non-negative parse refuses also
// gives 100.
int LeadLagFromText(std::string_view text) {
  std::optional<Real> value = ParseNumber(Trim(text), SignRule::NonNegative);
  if (!value || *value > 60000) return 100;
  return std::max(1, static_cast<int>(*value));
}

// "0", "65536" and "80.5" give nothing.
std::optional<int> LanPortFromText(std::string_view text) {
  int port = 0;
  if (!ReadWhole(text, 1, 65535, port)) return std::nullopt;
  return port;
}

// Lines before the first LINKTERM line are skipped. Reading stops at ENDLINKTERM, or at the file's
// end if that line is missing. A file without the section still returns true and changes nothing.
bool ReadTermSettings(const std::filesystem::path& path, TermSettings& settings) {
  std::vector<std::string> lines;
  if (!ReadTextFile(path, lines)) return false;
  bool inSection = false;
  for (const std::string& line : lines) {
    std::string_view text = Trim(line);
    if (!inSection) {
      inSection = EqualsNoCase(text, kSection);
      continue;
    }
    if (EqualsNoCase(text, kSectionEnd)) break;
    size_t equals = text.find('=');
    // Lines without '=' inside the section are skipped.
    if (equals == std::string_view::npos) continue;
    // The value as written up to the line end: a prefix may end in a blank.
    std::string_view value = TrimLeft(line);
    value.remove_prefix(value.find('=') + 1);
    // The key is trimmed on both sides, so "Baud = 9600" matches "Baud".
    ApplyKey(Trim(text.substr(0, equals)), value, settings);
  }
  return true;
}

// Every key is written, including all eight Com devices and every input slot, each indented by two
// spaces; InputInterval is the only key that can be left out.
std::optional<IoError> WriteTermSettings(const std::filesystem::path& path, const TermSettings& s) {
  const PortSettings& p = s.Port;
  const ControlSettings& c = s.Control;
  std::vector<std::string> lines;
  auto key = [&](const std::string& name, const std::string& value) {
    lines.push_back("  " + name + "=" + value);
  };
  lines.push_back(kSection);
  key("Port", p.Port);
  for (int i = 0; i < 8; ++i) key("Com" + std::to_string(i + 1), p.ComDevice[i]);
  key("Baud", std::to_string(p.Baud));
  key("Parity", std::string(1, p.Parity));
  key("DataBits", std::to_string(p.DataBits));
  key("StopBits", StopBitsText(p.StopBits));
  key("Dtr", LineModeText(p.Dtr));
  key("DtrLead", std::to_string(p.DtrLeadMs));
  key("DtrLag", std::to_string(p.DtrLagMs));
  key("Rts", LineModeText(p.Rts));
  key("RtsLead", std::to_string(p.RtsLeadMs));
  key("RtsLag", std::to_string(p.RtsLagMs));
  key("AnswerTimeout", std::to_string(p.AnswerTimeoutMs));
  key("UsbDescription", p.UsbDescription);
  key("LanNameIP", p.LanHost);
  key("LanPort", std::to_string(p.LanPort));
  key("Prefix", s.Prefix);
  key("CheckSum", BoolText(s.Checksum));
  key("UpperCase", BoolText(s.UpperCase));
  key("AllAnswers", BoolText(s.AllAnswers));
  if (c.IntervalSet) key("InputInterval", std::to_string(c.IntervalMs));
  for (int i = 0; i < kSequenceCount; ++i) {
    key("UseInput" + std::to_string(i + 1), BoolText(c.UseInput[i]));
    key("InputNo" + std::to_string(i + 1), std::to_string(c.InputNumber[i]));
  }
  lines.push_back(kSectionEnd);
  // The lambda writes the lines to whichever path SaveWithBackup hands it.
  return SaveWithBackup(
      path, [&](const std::filesystem::path& target) { return WriteTextFile(target, lines); });
}

// Tries a port name first, then an absolute device path (which replaces COM1's device and selects
// COM1), then HOST:PORT.
bool ApplyPortArgument(std::string_view argument, PortSettings& port) {
  if (IsPortName(argument)) {
    port.Port = UpperAscii(argument);
    return true;
  }
  if (!argument.empty() && argument.front() == '/') {
    port.Port = "COM1";
    port.ComDevice[0] = std::string(argument);
    return true;
  }
  // The last colon splits host from port, so "a:b:14000" gives host "a:b"; a leading colon (no
  // host) or a bad port number refuses the argument.
  size_t colon = argument.rfind(':');
  if (colon == std::string_view::npos || colon == 0) return false;
  std::optional<int> lanPort = LanPortFromText(argument.substr(colon + 1));
  if (!lanPort) return false;
  port.Port = "LAN";
  port.LanHost = std::string(argument.substr(0, colon));
  port.LanPort = *lanPort;
  return true;
}

}  // namespace tessil::term
