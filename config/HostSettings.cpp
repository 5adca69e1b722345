/*
 * Reads the host settings file line by line into the configuration's serial device names and
 * default password, and reports each line it skips to an optional sink. Writing turns the same two
 * kinds of value back into a HOST block through save with backup, which also hashes any clear
 * password left in the previous file before it becomes the backup.
 */
#include "config/HostSettings.h"

#include "base/SaveWithBackup.h"
#include "base/Strings.h"
#include "base/TextFile.h"

namespace tessil {

namespace {

const char* const kSectionWords[] = {"HOST", "ENDHOST"};

}  // namespace

bool ReadHostSettings(MachineConfig config, const std::filesystem::path& path, DiagnosticSink* diag,
                      HashCost cost) {
  TextLineReader file;
  if (!file.Open(path)) return false;
  std::string line;
  while (file.ReadLine(line)) {
    // A password line never shows its value.
    auto note = [&](const char* reason) {
      if (diag == nullptr) return;
      std::string text = IsPasswordLine(line) ? HiddenPasswordLine(line) : line;
      diag->Report({path.string(), file.LineNumber(), text, reason});
    };
    if (IsPasswordLine(line) && !IsWellFormedPasswordLine(line)) {
      note("password line not of the form CfgHeslo=value: refused");
      continue;
    }
    size_t eq = line.find('=');
    if (eq == std::string::npos) {
      std::string word = UpperAscii(Trim(line));
      // Blank lines and the HOST and ENDHOST words pass without a note; any other line without '='
      // is noted.
      bool section = word.empty() || word == kSectionWords[0] || word == kSectionWords[1];
      if (!section) note("not a key line");
      continue;
    }
    // The key is trimmed on the left only, so "COM3 =x" gives the five-character key "COM3 ",
    // which falls through to "unknown key".
    std::string key = UpperAscii(TrimLeft(std::string_view(line).substr(0, eq)));
    std::string_view value = std::string_view(line).substr(eq + 1);
    // "com3" is upper-cased to "COM3", so index '3' - '1' = 2 is set; "COM9" and "COM10" are
    // unknown keys.
    if (key.size() == 4 && key.compare(0, 3, "COM") == 0 && key[3] >= '1' && key[3] <= '8') {
      std::string_view device = Trim(value);
      if (device.empty()) {
        note("no device");
      } else {
        config.Link.ComDevice[key[3] - '1'] = std::string(device);
      }
    } else if (key == "CFGHESLO") {
      // The value is passed untrimmed; when no stored form comes back, the old default password
      // stays.
      if (std::optional<std::string> stored = PasswordFromFile(value, cost)) {
        config.CfgPasswordDefault = *stored;
      } else {
        note("not a valid password hash");
      }
    } else {
      note("unknown key");
    }
  }
  if (diag != nullptr) {
    // File-level issues come after the line notes and carry no line text.
    for (const TextIssue& issue : file.Issues()) {
      diag->Report({path.string(), issue.line, "", issue.detail});
    }
  }
  return true;
}

std::vector<std::string> HostLines(const MachineConfig& config) {
  std::vector<std::string> lines{"HOST"};
  for (size_t i = 0; i < config.Link.ComDevice.size(); ++i) {
    // Every slot is written, an empty device name too.
    lines.push_back("  COM" + std::to_string(i + 1) + "=" + config.Link.ComDevice[i]);
  }
  lines.push_back("  CfgHeslo=" + config.CfgPasswordDefault);
  lines.push_back("ENDHOST");
  return lines;
}

std::optional<IoError> WriteHostSettings(const MachineConfig& config,
                                         const std::filesystem::path& path, HashCost cost) {
  return SaveWithBackup(
      path,
      [&](const std::filesystem::path& scratch) {
        return WriteTextFile(scratch, HostLines(config));
      },
      [cost](const std::string& previous) { return HideClearPasswords(previous, cost); });
}

}  // namespace tessil
