#pragma once
// The terminal's settings: the port of the port dialog, the control dialog's
// input watch, the prefix and the menu switches; and their file
// "LinkTerm.cfg" in the program folder, kept in the system's text-file form
// (a "LINKTERM" section of "  Key=Value" lines, Windows-1250, CR LF).

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/IoError.h"

namespace tessil::term {

inline constexpr const char* kSettingsFileName = "LinkTerm.cfg";
inline constexpr int kSequenceCount = 3;

// How DTR or RTS is driven: "Zapnout", "Vypnout", "Zapnout při odesílání".
enum class LineMode { On, Off, WhileSending };

// The speeds the port dialog offers, in baud.
inline constexpr std::array<int, 13> kBaudRates = {
    300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200, 230400, 460800, 921600};

struct PortSettings {
  std::string Port = "COM1";  // "COM1".."COM8", "USB" or "LAN"
  int Baud = 115200;          // one of kBaudRates
  char Parity = 'n';          // 'n' none, 'o' odd, 'e' even, 'm' mark, 's' space
  int DataBits = 8;           // 5..8
  double StopBits = 1;        // 1, 1.5 or 2
  LineMode Dtr = LineMode::Off;
  LineMode Rts = LineMode::Off;
  int DtrLeadMs = 100;  // "Předstih [ms]": from raising the line to the first byte
  int DtrLagMs = 100;   // "Přesah [ms]": from the last byte to dropping the line
  int RtsLeadMs = 100;
  int RtsLagMs = 100;
  int AnswerTimeoutMs = 1000;  // "Doba čekání na odpověď", at least 10
  std::string UsbDescription;  // the bridge chosen in the device list
  std::string LanHost;         // "IP/Name" of the device server
  int LanPort = 14000;
  // The devices of COM1..COM8 on this computer (a pseudo-terminal of linksim
  // may stand in for one).
  std::array<std::string, 8> ComDevice = {"/dev/ttyS0", "/dev/ttyS1", "/dev/ttyS2", "/dev/ttyS3",
                                          "/dev/ttyS4", "/dev/ttyS5", "/dev/ttyS6", "/dev/ttyS7"};

  friend bool operator==(const PortSettings&, const PortSettings&) = default;
};

// The control dialog: the input watch.
struct ControlSettings {
  int IntervalMs = 1000;     // TimerControl; 1000 until the dialog sets one
  bool IntervalSet = false;  // the dialog proposes 50 until then
  std::array<bool, kSequenceCount> UseInput = {false, false, false};
  std::array<int, kSequenceCount> InputNumber = {0, 1, 2};  // 0..14

  friend bool operator==(const ControlSettings&, const ControlSettings&) = default;
};

struct TermSettings {
  PortSettings Port;
  std::string Prefix = "!0";  // put before every command
  bool Checksum = false;      // "Kontrolní součty"
  bool UpperCase = true;      // "Převádět na velká písmena"
  bool AllAnswers = false;    // "Zobrazovat všechny odpovědi"
  ControlSettings Control;

  friend bool operator==(const TermSettings&, const TermSettings&) = default;
};

// The device of a serial port name: COM1..COM8 through the table, a path as
// it is; empty for anything else.
std::string SerialDeviceOf(const PortSettings& port);

// The field rules of the port dialog.
// "Doba čekání na odpověď": 1000 when not a number, at least 10.
int AnswerTimeoutFromText(std::string_view text);
// "Předstih" and "Přesah": 100 when not a number, 1 for 0.
int LeadLagFromText(std::string_view text);
// The LAN "Port": a whole number 1..65535, else nothing (the port is not opened).
std::optional<int> LanPortFromText(std::string_view text);

// Reads the file into `settings`: keys without regard to case, unknown keys
// skipped, a value that does not read keeps the old one. False when the file
// cannot be opened (nothing changes).
bool ReadTermSettings(const std::filesystem::path& path, TermSettings& settings);
// Writes the file, keeping the previous one as ".bak".
std::optional<IoError> WriteTermSettings(const std::filesystem::path& path,
                                         const TermSettings& settings);

// A port named on the command line: "COM1".."COM8", "USB", "LAN", a device
// path (taken as COM1's device) or HOST:PORT (LAN). False when it is none.
bool ApplyPortArgument(std::string_view argument, PortSettings& port);

}  // namespace tessil::term
