/*
 * Reads and writes the machine parameter file through one key table shared by both directions. On
 * reading, FileToParam clears the input masks and passes every line to ParamReader, which finds
 * the upper-cased key, applies its rule or the rule for its target's type, and records the machine
 * keys it takes inside the first setup block. ReadSetup then reads the same file again through a
 * sink that drops the reports for those recorded lines, and DeriveMinStepRate runs last. On
 * writing, MachineLines renders the machine and I/O keys with ValueText, and the packed setup
 * block is appended. InitParam resets the values before a read.
 */
#include "config/MachineParamFile.h"

#include <algorithm>
#include <set>
#include <unordered_map>

#include "base/Operator.h"
#include "base/SaveWithBackup.h"
#include "base/Strings.h"
#include "base/TextFile.h"
#include "config/ParamKeys.h"
#include "drawing/GlobalSetup.h"
#include "drawing/NumberParser.h"
#include "drawing/RealFormat.h"

namespace tessil {

namespace {

// A Baud value must match one entry exactly: 115200 is taken, 115000 is refused and the old speed
// stays.
constexpr int32_t kBauds[] = {9600, 19200, 38400, 57600, 115200, 230400, 460800, 921600};

// Lines that give a file its shape; they carry no value.
const std::set<std::string> kSectionWords = {"MACHINE",   "ENDMACHINE", "I/OSYS",
                                             "ENDI/OSYS", "UNITINFO",   "ENDUNITINFO",
                                             "SETUP",     "ENDSETUP",   "PACKED"};

// Callers pass the value upper-cased and cut at its first blank, so "com2" arrives as "COM2".
bool IsSerialPort(const std::string& value) {
  return value.size() == 4 && value.compare(0, 3, "COM") == 0 && value[3] >= '1' && value[3] <= '8';
}

// The text from the `n`-th character on (1-based), at most `count` characters.
std::string Characters(std::string_view text, size_t n, size_t count) {
  // Counting goes by UTF-8 characters, not bytes: with n = 5, "1,0,Vřeteno" yields "Vřeteno".
  std::string_view skipped = Utf8Prefix(text, n - 1);
  return std::string(Utf8Prefix(text.substr(skipped.size()), count));
}

bool CharIs(const std::string& text, size_t n, char c) {
  // This is false when the text is shorter than n, so "1" with n = 3 does not match.
  return text.size() >= n && text[n - 1] == c;
}

// Each target kind is rendered in the form the reader takes back. InputParam {Enabled, not
// ActiveHigh, "STOP"} gives "1,0,STOP", which holds its flags at characters 1 and 3 and its name
// from character 5.
std::string ValueText(const ParamKey& key) {
  struct {
    // A key with no target is the machine family, written as this fixed word and never read.
    std::string operator()(std::monostate) const { return "Kovalt"; }
    std::string operator()(bool* v) const { return *v ? "TRUE" : "FALSE"; }
    std::string operator()(int32_t* v) const { return std::to_string(*v); }
    std::string operator()(Real* v) const { return FormatReal(*v); }
    std::string operator()(std::string* v) const { return *v; }
    std::string operator()(char* v) const { return std::string(1, *v); }
    std::string operator()(InputParam* v) const {
      return std::string(v->Enabled ? "1" : "0") + "," + (v->ActiveHigh ? "1" : "0") + "," +
             v->Name;
    }
    std::string operator()(IoInputParam* v) const {
      return std::string(v->Alrm1 ? "1" : "0") + "," + (v->Plrt ? "1" : "0") + "," +
             (v->Alrm2 ? "1" : "0") + "," + v->Name;
    }
  } visitor;
  return std::visit(visitor, key.target);
}

// Passes on what the setup reader reports, except for lines the machine
// keys took (a machine key may stand anywhere, also inside the setup block).
class SetupDiagnostics final : public DiagnosticSink {
 public:
  // The set belongs to the ParamReader, which must outlive this sink.
  SetupDiagnostics(DiagnosticSink& next, const std::set<size_t>& taken)
      : next_(next), taken_(taken) {}
  void Report(Diagnostic d) override {
    if (taken_.count(d.line) == 0) next_.Report(std::move(d));
  }

 private:
  DiagnosticSink& next_;
  const std::set<size_t>& taken_;
};

class ParamReader {
 public:
  ParamReader(MachineConfig config, const std::filesystem::path& path,
              const ParamReadOptions& options)
      : config_(config), path_(path), options_(options) {
    // All three key lists share one lookup, so any key may stand anywhere in the file. The
    // pointers stay valid because the vectors are never resized after construction.
    for (auto* list : {&machine_, &ioSys_, &readOnly_}) {
      for (ParamKey& key : *list) keys_.emplace(UpperAscii(key.name), &key);
    }
  }

  // ParamLine: one line of the file.
  void Line(size_t lineNo, const std::string& line) {
    // The line is held by address only, so Note is valid only during this call.
    lineNo_ = lineNo;
    line_ = &line;
    // A password line in any other form than "CfgHeslo=" + value is refused
    // whole: its text may be the password.
    if (IsPasswordLine(line) && !IsWellFormedPasswordLine(line)) {
      // This keeps the setup reader from reporting the refused line a second time.
      if (inSetup_) takenInSetup_.insert(lineNo);
      RefusePassword("password line not of the form CfgHeslo=value: refused");
      return;
    }
    size_t eq = line.find('=');
    // Without '=', substr(0, npos) takes the whole line, so the key is the whole upper-cased line.
    std::string key = UpperAscii(TrimLeft(std::string_view(line).substr(0, eq)));
    // The lines of the first setup block are the setup reader's to report.
    if (eq == std::string::npos) {
      std::string word(Trim(key));
      // Only the first SETUP opens setup mode. A later SETUP is still a section word, so it passes
      // without a note.
      if (!inSetup_ && !setupDone_ && word == "SETUP") {
        inSetup_ = true;
      } else if (inSetup_ && word == "ENDSETUP") {
        inSetup_ = false;
        setupDone_ = true;
      }
      // Inside the setup block, unknown words are left for the setup reader to report.
      if (!inSetup_ && !word.empty() && kSectionWords.count(word) == 0) Note("not a key line");
      return;
    }
    auto found = keys_.find(key);
    if (found == keys_.end()) {
      // Unknown keys inside the setup block belong to the setup reader.
      if (!inSetup_) {
        bool info = key == "UNITVER" || key == "UNITID";
        Note(info ? "written for information, not read" : "unknown key");
      }
      return;
    }
    if (inSetup_) takenInSetup_.insert(lineNo);
    // raw keeps the original case and blanks. working is upper-cased and cut at its first blank,
    // so "true  ; x" becomes "TRUE" and a value beginning with a blank becomes empty.
    std::string raw = line.substr(eq + 1);
    std::string working = UpperAscii(raw);
    size_t blank = working.find(' ');
    if (blank != std::string::npos) working.resize(blank);
    Apply(*found->second, raw, working);
  }

  const std::set<size_t>& TakenInSetup() const { return takenInSetup_; }

 private:
  void Note(const std::string& reason) {
    if (options_.diag == nullptr) return;
    // The line is shown as it stands; password lines go through RefusePassword, which hides the
    // value.
    options_.diag->Report({path_.string(), lineNo_, *line_, reason});
  }

  // A password the file meant to set and that is not taken: the lock keeps
  // its previous password, and the operator hears of it; neither message
  // shows the value.
  void RefusePassword(const std::string& reason) {
    if (options_.diag != nullptr) {
      options_.diag->Report({path_.string(), lineNo_, HiddenPasswordLine(*line_), reason});
    }
    if (options_.op != nullptr) {
      // The operator is told the line number and the file, never the value.
      ShowMessage(*options_.op,
                  "Chybný zápis hesla (CfgHeslo) na řádku " + std::to_string(lineNo_) +
                      " souboru " + path_.string() + ", heslo nepřevzato.",
                  PromptKind::Error);
    }
  }

  void Apply(const ParamKey& key, const std::string& raw, const std::string& working) {
    switch (key.rule) {
      // These rules are handled whole here; every other key falls to the Take overload for its
      // target type.
      case KeyRule::MachineFamily:
        Note("machine family: written, not read");
        return;
      case KeyRule::RawText:
        *std::get<std::string*>(key.target) = raw;
        return;
      case KeyRule::ComPort:
        // The port text and the link kind are written into the link settings directly, whatever
        // the key's target is.
        if (IsSerialPort(working) || working == "USB" || working == "LAN") {
          config_.Link.ComPort = working;
          config_.Link.Kind = working == "USB"   ? LinkKind::Usb
                              : working == "LAN" ? LinkKind::Lan
                                                 : LinkKind::Serial;
        } else {
          Note("not one of COM1..COM8, USB, LAN");
        }
        return;
      case KeyRule::VmonPort:
        if (IsSerialPort(working)) {
          *std::get<std::string*>(key.target) = working;
        } else {
          Note("not one of COM1..COM8");
        }
        return;
      case KeyRule::Address:
        // Because working is upper-cased, a lowercase "n" also selects kNoUnit.
        if (!working.empty() && working[0] >= '0' && working[0] <= '7') {
          *std::get<char*>(key.target) = working[0];
        } else if (!working.empty() && working[0] == 'N') {
          *std::get<char*>(key.target) = kNoUnit;
        } else {
          Note("not an address 0..7 or n");
        }
        return;
      case KeyRule::Password:
        Password(raw);
        return;
      case KeyRule::IoOutput:
        IoOutput(*std::get<int32_t*>(key.target), working);
        return;
      default:
        break;
    }
    // The visit picks the Take overload by the target's type; the int overload narrows further by
    // rule.
    std::visit([&](auto target) { Take(key, target, working); }, key.target);
  }

  void Take(const ParamKey&, std::monostate, const std::string&) {}

  void Take(const ParamKey&, bool* target, const std::string& working) {
    *target = working == "TRUE";
    if (working != "TRUE" && working != "FALSE") Note("neither TRUE nor FALSE: taken as FALSE");
  }

  void Take(const ParamKey& key, int32_t* target, const std::string& working) {
    std::optional<long long> value = ParseWholeInteger(working);
    // A value that does not parse leaves the old value in place.
    if (!value) {
      Note("not a whole number");
      return;
    }
    switch (key.rule) {
      case KeyRule::Baud:
        if (std::find(std::begin(kBauds), std::end(kBauds), *value) == std::end(kBauds)) {
          Note("not one of the serial speeds 9600..921600");
          return;
        }
        break;
      case KeyRule::PackLen:
        if (*value < 4 || *value > 64) {
          // For example, PackLen=100 is taken as 64 and noted as "clamped to 64".
          value = std::clamp(*value, 4LL, 64LL);
          Note("clamped to " + std::to_string(*value));
        }
        break;
      case KeyRule::InputNumber:
        // An input number must be 0..15, one of the main unit's 16 inputs.
        if (*value < 0 || *value > 15) {
          Note("not an input 0..15");
          return;
        }
        break;
      default:
        break;
    }
    *target = static_cast<int32_t>(*value);
  }

  void Take(const ParamKey& key, Real* target, const std::string& working) {
    SignRule rule = key.rule == KeyRule::NonNegative   ? SignRule::NonNegative
                    : key.rule == KeyRule::NonPositive ? SignRule::NonPositive
                                                       : SignRule::Any;
    // This returns early when the number was taken under the sign rule chosen from the key's rule.
    if (ParseNumberInto(working, *target, rule)) return;
    Note(rule == SignRule::NonNegative   ? "not a number >= 0"
         : rule == SignRule::NonPositive ? "not a number <= 0"
                                         : "not a number");
  }

  // Unlike RawText, a string target gets the upper-cased value, cut at its first blank.
  void Take(const ParamKey&, std::string* target, const std::string& working) { *target = working; }

  void Take(const ParamKey&, char* target, const std::string& working) {
    // An empty value keeps the old character.
    if (!working.empty()) *target = working[0];
  }

  // Intr<n>: enable "1" first, polarity "1" third, the name from the fifth
  // character. The masks were cleared before the file, so a line only sets.
  void Take(const ParamKey&, InputParam* input, const std::string& working) {
    if (CharIs(working, 1, '1')) input->Enabled = true;
    if (CharIs(working, 3, '1')) input->ActiveHigh = true;
    // The name comes from working, so it is upper-cased and stops at the first blank:
    // "1,1,Spindle" gives Enabled, ActiveHigh and "SPINDLE".
    input->Name = Characters(working, 5, 20);
  }

  // IO<u>INTR<m>: Alrm1, Plrt, Alrm2 at characters 1, 3, 5; the name from 7.
  void Take(const ParamKey&, IoInputParam* input, const std::string& working) {
    if (CharIs(working, 1, '1')) input->Alrm1 = true;
    if (CharIs(working, 3, '1')) input->Plrt = true;
    if (CharIs(working, 5, '1')) input->Alrm2 = true;
    // For example, "1,0,1,DOOR" sets Alrm1 and Alrm2 and names the input "DOOR"; SIZE_MAX puts no
    // limit on the name's length.
    input->Name = Characters(working, 7, SIZE_MAX);
  }

  void IoOutput(int32_t& target, const std::string& working) {
    std::optional<long long> value = ParseWholeInteger(working);
    // A negative code or a non-number keeps the old code, and is both shown to the operator and
    // noted.
    if (value && *value >= 0) {
      target = static_cast<int32_t>(*value);
      return;
    }
    if (options_.op != nullptr)
      ShowMessage(*options_.op, "Špatné číslo: " + working, PromptKind::Error);
    Note("not a whole number >= 0");
  }

  // The password is never shown, not even in a diagnostic. An older file
  // keeps it in clear; from now on it is kept hashed and the next save
  // writes the hash.
  void Password(const std::string& raw) {
    // The raw value is passed untouched; when it is refused, the lock keeps the password it had.
    if (std::optional<std::string> stored = PasswordFromFile(raw, options_.hashCost)) {
      config_.CfgPassword = *stored;
    } else {
      RefusePassword("not a valid password hash");
    }
  }

  // config_ is a copy of the references, so writing through it changes the caller's state.
  MachineConfig config_;
  // path_ and options_ are bound to the caller's objects, which must outlive the reader.
  const std::filesystem::path& path_;
  const ParamReadOptions& options_;
  // These are declared after config_, so they are built from an already initialised configuration;
  // moving config_ below them would build the keys from uninitialised references.
  std::vector<ParamKey> machine_ = MachineKeys(config_);
  std::vector<ParamKey> ioSys_ = IoSysKeys(config_);
  std::vector<ParamKey> readOnly_ = ReadOnlyKeys(config_);
  std::unordered_map<std::string, const ParamKey*> keys_;
  // inSetup_ and setupDone_ track only the first SETUP ... ENDSETUP block.
  bool inSetup_ = false;
  bool setupDone_ = false;
  std::set<size_t> takenInSetup_;
  size_t lineNo_ = 0;
  const std::string* line_ = nullptr;
};

// Everything before the setup block.
std::vector<std::string> MachineLines(const MachineConfig& config) {
  std::vector<std::string> lines{"MACHINE"};
  // The keys follow MachineKeys' order; the read-only keys are never written.
  for (const ParamKey& key : MachineKeys(config))
    lines.push_back("  " + key.name + "=" + ValueText(key));
  // The I/O section words are indented by one blank, inside the MACHINE block.
  lines.push_back(" I/OSYS");
  for (const ParamKey& key : IoSysKeys(config))
    lines.push_back("  " + key.name + "=" + ValueText(key));
  lines.push_back(" ENDI/OSYS");
  lines.push_back("ENDMACHINE");
  lines.push_back("UNITINFO");
  lines.push_back("  UnitVer=" + config.UnitVer);
  lines.push_back("  UnitID=" + config.UnitID);
  lines.push_back("ENDUNITINFO");
  return lines;
}

}  // namespace

void InitParam(MachineConfig config) {
  // The copy is taken before the reset so that the tool table's technology defaults can be
  // restored from it.
  MachineParams kept = config.Params;
  config.Params = MachineParams{};
  // The technology defaults belong to the tool table, which sets them first.
  config.Params.DefaultRPM = kept.DefaultRPM;
  config.Params.DefaultPosuv = kept.DefaultPosuv;
  config.Params.DefaultRychloposuv = kept.DefaultRychloposuv;
  config.Params.DefaultPrejezdNadMat = kept.DefaultPrejezdNadMat;
  config.Params.DefaultPrejezdNadUpin = kept.DefaultPrejezdNadUpin;

  // The host's device names survive the reset of the link settings.
  std::array<std::string, 8> devices = config.Link.ComDevice;  // host settings
  config.Link = LinkSettings{};
  config.Link.ComDevice = devices;

  config.Limit = kDefaultLimit;
  config.ParkPos = {};
  // The reference points are not touched here.
  config.PosTool.fill({});
  // The lock goes back to the host's default password, which may be empty.
  config.CfgPassword = config.CfgPasswordDefault;
}

bool FileToParam(MachineConfig config, const std::filesystem::path& path,
                 const ParamReadOptions& options) {
  // A file without CfgHeslo leaves the default password in force.
  config.CfgPassword = config.CfgPasswordDefault;

  // A file that cannot be opened changes nothing else. The input masks are
  // cleared before the file, whose lines only set them.
  TextLineReader file;
  if (!file.Open(path)) {
    // The errno goes only to a caller that asked for it.
    if (options.readError != nullptr) *options.readError = file.Error();
    return false;
  }
  // The masks are cleared only after the file opened, so a missing file leaves them set; the input
  // names are kept.
  for (InputParam& input : config.Params.Intr) input.Enabled = input.ActiveHigh = false;
  for (IoUnitParams& unit : config.Params.Io) {
    for (IoInputParam& input : unit.Inputs) input.Alrm1 = input.Plrt = input.Alrm2 = false;
  }

  // Every line through the key table; a read that fails on the way keeps
  // what was read before it.
  ParamReader reader(config, path, options);
  std::string line;
  while (file.ReadLine(line)) reader.Line(file.LineNumber(), line);
  file.Close();
  // A failed read has already applied the earlier lines and cleared the masks.
  if (file.Error() != 0) {
    if (options.readError != nullptr) *options.readError = file.Error();
    return false;
  }
  if (options.diag != nullptr) {
    for (const TextIssue& issue : file.Issues()) {
      options.diag->Report({path.string(), issue.line, "", issue.detail});
    }
  }

  // The setup block, read apart; the machine keys found inside it are not
  // its to report.
  if (options.diag != nullptr) {
    // The sink lives only within this block, while the reader it points into lives until the
    // function returns.
    SetupDiagnostics setupDiag(*options.diag, reader.TakenInSetup());
    // ReadSetup opens the file again on its own, for the setup block.
    ReadSetup(path, config.Setup, config.Layers, &setupDiag);
  } else {
    ReadSetup(path, config.Setup, config.Layers);
  }
  // This runs after every line, so MinPulsu and the gearings may appear in any order.
  DeriveMinStepRate(config.Params);
  return true;
}

void DeriveMinStepRate(MachineParams& params) {
  // Only X, Y and Z count; the A gearing is in steps per degree. With MinPulsu 40 and gearings 80,
  // 80 and 160, the result is 40 / 80 = 0.5 mm/s.
  Real gearing = std::min({params.KrNaMmX, params.KrNaMmY, params.KrNaMmZ});
  // A zero or negative gearing keeps the previous rate rather than dividing by it.
  if (gearing > 0) params.MinStepRate = params.MinPulsu / gearing;
}

std::vector<std::string> ParamLines(const MachineConfig& config) {
  std::vector<std::string> lines = MachineLines(config);
  std::vector<std::string> setup = SetupLines(config.Setup, config.Layers, /*packed=*/true);
  lines.insert(lines.end(), setup.begin(), setup.end());
  return lines;
}

std::optional<IoError> ParamToFile(const MachineConfig& config, const std::filesystem::path& path) {
  // When the machine lines fail to write, the setup block is not written.
  if (std::optional<IoError> error = WriteTextFile(path, MachineLines(config))) return error;
  return WriteSetup(path, /*packed=*/true, config.Setup, config.Layers);
}

std::optional<IoError> SaveParamFile(const MachineConfig& config,
                                     const std::filesystem::path& target, HashCost cost) {
  return SaveWithBackup(
      target, [&](const std::filesystem::path& scratch) { return ParamToFile(config, scratch); },
      [cost](const std::string& previous) { return HideClearPasswords(previous, cost); });
}

}  // namespace tessil
