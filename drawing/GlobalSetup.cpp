/*
 * Reads and writes the setup block, the key=value lines between "SETUP" and "ENDSETUP" that hold
 * the general settings and the layer records. SetupFields binds each key to a member of
 * SetupValues through a variant of typed pointers. Writing formats each target with ValueText, and
 * reading matches the upper-cased key against the same table and assigns through a visitor, so a
 * new setting needs one row. Layer lines are either "LayerN=name,show,colour" after a PACKED line,
 * or separate Show and Color lines. Refusals go to a DiagnosticSink, and TakeSetupValue reuses the
 * reader for a single typed entry.
 */
#include "drawing/GlobalSetup.h"

#include <variant>

#include "base/Strings.h"
#include "base/TextFile.h"
#include "drawing/NumberParser.h"
#include "drawing/RealFormat.h"

namespace tessil {

namespace {

// uint32_t: a colour; int32_t: a whole number; uint8_t: the interface type.
using SetupTarget = std::variant<uint32_t*, Real*, bool*, std::string*, int32_t*, uint8_t*>;

// `key` is the spelling written to files; reading compares it upper-cased.
struct SetupField {
  const char* key;
  SetupTarget target;
};

// The settings in the order they are written.
std::vector<SetupField> SetupFields(SetupValues& s) {
  // The pointers bind to `s`, so the returned table is valid only while that record lives.
  return {
      {"BackColor", &s.BackColor},
      {"OutLimColor", &s.OutLimColor},
      {"GLLimColor", &s.GLLimColor},
      {"GLPosColor", &s.GLPosColor},
      {"GLMinMaxColor", &s.GLMinMaxColor},
      {"GLSymbColor", &s.GLSymbColor},
      {"GridColor", &s.GridColor},
      {"GridDist", &s.GridDist},
      {"ZoomInRatio", &s.ZoomInRatio},
      {"PanRatio", &s.PanRatio},
      {"WheelRatio", &s.WheelRatio},
      {"CheckBoxWheel", &s.CheckBoxWheel},
      {"CheckBoxVypis", &s.CheckBoxVypis},
      {"AutoSaveCfgChange", &s.AutoSaveCfgChange},
      {"AutoSaveCfgProgEnd", &s.AutoSaveCfgProgEnd},
      {"DataDir2D", &s.DataDir2D},
      {"DataDir3D", &s.DataDir3D},
      {"InputFiltr", &s.InputFiltr},
      {"GUItype", &s.GUItype},
      {"UseGL", &s.UseGL},
      {"GLDrawLim3d", &s.GLDrawLim3d},
      {"GLDrawMinMax", &s.GLDrawMinMax},
      {"GLPosPointSize", &s.GLPosPointSize},
      {"GLPosType", &s.GLPosType},
      {"GLLimWidth", &s.GLLimWidth},
      {"GLLimAlpha", &s.GLLimAlpha},
      {"GLWorkFeedWidth", &s.GLWorkFeedWidth},
      {"GLRapidFeedWidth", &s.GLRapidFeedWidth},
      {"GLRapidFeedAlpha", &s.GLRapidFeedAlpha},
      {"GLMinMaxWidth", &s.GLMinMaxWidth},
      {"GLMinMaxAlpha", &s.GLMinMaxAlpha},
  };
}

const char* Bool(bool b) {
  return b ? "TRUE" : "FALSE";
}

// Colours are kept as 0x00BBGGRR and written as the signed 32-bit integers the
// files have always held, so that any value read prints back.
std::string ColorText(uint32_t color) {
  // Example: 0xFFFFFFFF is written as -1, and reading -1 back through int32_t gives 0xFFFFFFFF
  // again.
  return std::to_string(static_cast<int32_t>(color));
}

std::string ValueText(const SetupTarget& target) {
  struct {
    std::string operator()(uint32_t* v) const { return ColorText(*v); }
    std::string operator()(Real* v) const { return FormatReal(*v); }
    std::string operator()(bool* v) const { return Bool(*v); }
    std::string operator()(std::string* v) const { return *v; }
    std::string operator()(int32_t* v) const { return std::to_string(*v); }
    // Any value other than 1 is written as "Tessil".
    std::string operator()(uint8_t* v) const { return *v == 1 ? "QMX" : "Tessil"; }
  } visitor;
  return std::visit(visitor, target);
}

// Reads a layer key "LAYER" n [suffix] with n in 1..68 written without
// leading zeros; false for anything else.
bool SplitLayerKey(std::string_view key, int& layer, std::string_view& suffix) {
  // Callers pass only keys starting with "LAYER".
  key.remove_prefix(5);
  size_t digits = 0;
  while (digits < key.size() && digits < 3 && key[digits] >= '0' && key[digits] <= '9') ++digits;
  // "LAYER0" and "LAYER07" fail here. At most three digits are read, so "LAYER100" or "LAYER1234"
  // fail on the range check.
  if (digits == 0 || key[0] == '0') return false;
  layer = std::stoi(std::string(key.substr(0, digits)));
  if (layer < 1 || layer > kLayerCount) return false;
  suffix = key.substr(digits);
  return true;
}

// The key of a line in upper case: the text before "=" without its leading
// blanks, or the trimmed line when it has no "=".
std::string KeyOf(std::string_view upper) {
  size_t eq = upper.find('=');
  // Only leading blanks are removed, so the key must be followed directly by "=".
  return std::string(eq == std::string_view::npos ? Trim(upper) : TrimLeft(upper.substr(0, eq)));
}

class SetupReader {
 public:
  SetupReader(const std::filesystem::path& path, SetupValues& setup, LayerTable& layers,
              DiagnosticSink* diag)
      : path_(path), layers_(layers), diag_(diag) {
    // Keys are upper-cased once here. The targets point into `setup`, which, like `path` and
    // `layers`, must outlive the reader.
    for (const SetupField& field : SetupFields(setup)) {
      fields_.push_back({UpperAscii(field.key), field.target});
    }
  }

  // One line of the block, after "SETUP" and before "ENDSETUP": `raw` as
  // written, `upper` in upper case, `key` its key (KeyOf).
  void Line(size_t lineNo, const std::string& raw, const std::string& upper,
            const std::string& key) {
    lineNo_ = lineNo;
    // `raw_` is used by Refuse during this call only, while the caller's string is alive.
    raw_ = &raw;
    size_t eq = upper.find('=');
    // Taken from the upper-cased line so that TRUE, FALSE and QMX match in any case.
    std::string value = eq == std::string::npos ? std::string() : upper.substr(eq + 1);
    // Blank lines and lines starting with "=" are ignored without a report.
    if (key.empty()) return;
    // PACKED switches the layer lines that follow to the one-line form.
    if (key == "PACKED") {
      packed_ = true;
      return;
    }
    // Every key starting with LAYER goes to the layer handling, whatever follows it.
    if (key.compare(0, 5, "LAYER") == 0) {
      LayerLine(key, value);
      return;
    }
    for (const Field& field : fields_) {
      if (key == field.upperKey) {
        // The folders keep their case: on this system "/home/x" and
        // "/HOME/X" are different folders.
        std::string rawValue = eq == std::string::npos ? std::string() : raw.substr(eq + 1);
        Assign(field, value, rawValue);
        return;
      }
    }
    Refuse(eq == std::string::npos ? "not a key line" : "unknown setup key");
  }

 private:
  void Refuse(const std::string& reason) {
    if (diag_ != nullptr) diag_->Report({path_.string(), lineNo_, *raw_, reason});
  }

  struct Field {
    std::string upperKey;
    SetupTarget target;
  };

  void Assign(const Field& field, const std::string& value, const std::string& rawValue) {
    struct Visitor {
      SetupReader& r;
      const std::string& value;
      const std::string& rawValue;
      void operator()(uint32_t* v) const {
        // Whole numbers are narrowed to 32 bits, so a colour of -1 becomes 0xFFFFFFFF.
        if (std::optional<long long> n = ParseWholeInteger(value)) {
          *v = static_cast<uint32_t>(static_cast<int32_t>(*n));
        } else {
          r.Refuse("not a whole number");
        }
      }
      void operator()(int32_t* v) const {
        if (std::optional<long long> n = ParseWholeInteger(value)) {
          *v = static_cast<int32_t>(*n);
        } else {
          r.Refuse("not a whole number");
        }
      }
      void operator()(Real* v) const {
        if (!ParseNumberInto(value, *v, SignRule::NonNegative)) r.Refuse("not a number >= 0");
      }
      void operator()(bool* v) const {
        *v = value == "TRUE";
        if (value != "TRUE" && value != "FALSE") r.Refuse("neither TRUE nor FALSE: taken as FALSE");
      }
      // Strings take the text after "=" in its written case, blanks included.
      void operator()(std::string* v) const { *v = rawValue; }
      void operator()(uint8_t* v) const {
        *v = value == "QMX" ? 1 : 0;
        // "TESSIL" is accepted silently; any other value sets 0 and is reported.
        if (value != "QMX" && value != "TESSIL") r.Refuse("not QMX: the standard interface");
      }
    };
    std::visit(Visitor{*this, value, rawValue}, field.target);
  }

  void LayerLine(const std::string& key, const std::string& value) {
    int n = 0;
    std::string_view suffix;
    if (!SplitLayerKey(key, n, suffix)) {
      Refuse("no layer 1..68");
      return;
    }
    // The layer table is indexed from 1, as the range check above allows.
    LayerRecord& layer = layers_[n];
    if (packed_) {
      if (!suffix.empty()) {
        Refuse("unpacked layer line in a packed block");
        return;
      }
      // name,show,colour. The name may itself hold commas, so the show flag
      // and the colour are taken from the right.
      size_t first = value.find(',');
      if (first == std::string::npos) {
        Refuse("no show flag and colour");
        return;
      }
      size_t last = value.rfind(',');
      size_t showComma = first;
      // Example: "A,B,1,255" gives first 1, last 5 and showComma 3, so show reads "1" and the
      // colour "255". The name is never read.
      if (last != first) showComma = value.rfind(',', last - 1);
      // The layer shows only if the character right after that comma is '1'. With a single comma,
      // the show flag is still set before the missing colour is refused.
      layer.Show = showComma + 1 < value.size() && value[showComma + 1] == '1';
      if (last == first) {
        Refuse("no colour");
        return;
      }
      if (std::optional<long long> color = ParseWholeInteger(value.substr(last + 1))) {
        layer.Color = static_cast<uint32_t>(static_cast<int32_t>(*color));
      } else {
        Refuse("colour not a whole number");
      }
      return;
    }
    if (suffix == "SHOW") {
      // Any value other than TRUE hides the layer.
      layer.Show = value == "TRUE";
    } else if (suffix == "COLOR") {
      if (std::optional<long long> color = ParseWholeInteger(value)) {
        layer.Color = static_cast<uint32_t>(static_cast<int32_t>(*color));
      } else {
        Refuse("colour not a whole number");
      }
    } else if (suffix == "NAME") {
      // Layer names come from SetLayerDefaults only.
      Refuse("layer names are not read");
    } else {
      Refuse("unknown layer key");
    }
  }

  const std::filesystem::path& path_;
  LayerTable& layers_;
  DiagnosticSink* diag_;
  std::vector<Field> fields_;
  bool packed_ = false;
  size_t lineNo_ = 0;
  const std::string* raw_ = nullptr;
};

}  // namespace

void SetLayerDefaults(LayerTable& layers) {
  static constexpr uint32_t kCycle[8] = {0x0000FF, 0x00FFFF, 0x00FF00, 0xFFFF00,
                                         0xFF0000, 0xFF00FF, 0xFFFFFF, 0xC0C0C0};
  for (int n = 1; n <= kToolLayerCount; ++n) {
    layers[n].Name = "T" + std::to_string(n);
    layers[n].Show = true;
    // The eight colours repeat: layer 9 gets the colour of layer 1.
    layers[n].Color = kCycle[(n - 1) % 8];
    layers[n].Machine = true;
  }
  layers[65] = {"Mat", true, 0x8000FF};   // material
  layers[66] = {"Upin", true, 0x0080FF};  // clamps (upínky)
  layers[67] = {"Koty", true, 0x00FFFF};  // dimensions (kóty)
  layers[68] = {"Orig", true, 0xFFFFFF};  // source drawing
}

void SetSetupDefaults(SetupValues& setup, LayerTable& layers, const std::string& currentDir) {
  // Resets every setting before the folders are set to the current directory.
  setup = SetupValues{};
  setup.DataDir2D = currentDir;
  setup.DataDir3D = currentDir;
  SetLayerDefaults(layers);
}

std::vector<std::string> SetupLines(const SetupValues& setup, const LayerTable& layers,
                                    bool packed) {
  std::vector<std::string> lines{"SETUP"};
  // Must come before the layer lines, since the reader applies it only to layer lines that follow.
  if (packed) lines.push_back("  PACKED");
  SetupValues copy = setup;  // the field table binds to a mutable record
  for (const SetupField& field : SetupFields(copy)) {
    // Lines are indented by two blanks, which KeyOf strips when reading.
    lines.push_back(std::string("  ") + field.key + "=" + ValueText(field.target));
  }
  for (int n = 1; n <= kLayerCount; ++n) {
    const LayerRecord& layer = layers[n];
    std::string prefix = "  Layer" + std::to_string(n);
    if (packed) {
      lines.push_back(prefix + "=" + layer.Name + "," + (layer.Show ? "1" : "0") + "," +
                      ColorText(layer.Color));
    } else {
      lines.push_back(prefix + "Name=" + layer.Name);
      lines.push_back(prefix + "Show=" + Bool(layer.Show));
      lines.push_back(prefix + "Color=" + ColorText(layer.Color));
    }
  }
  lines.push_back("ENDSETUP");
  return lines;
}

std::optional<IoError> WriteSetup(const std::filesystem::path& path, bool packed,
                                  const SetupValues& setup, const LayerTable& layers) {
  // The block is appended to the end of the file; ReadSetup reads only up to the first ENDSETUP.
  return WriteTextFile(path, SetupLines(setup, layers, packed), TextFileWriter::Mode::Append);
}

bool ReadSetup(const std::filesystem::path& path, SetupValues& setup, LayerTable& layers,
               DiagnosticSink* diag) {
  TextLineReader file;
  // False only when the file does not open. Settings that are absent keep their values, so callers
  // set defaults first.
  if (!file.Open(path)) return false;
  std::string line;
  bool inBlock = false;
  SetupReader reader(path, setup, layers, diag);
  while (file.ReadLine(line)) {
    const std::string upper = UpperAscii(line);
    const std::string key = KeyOf(upper);
    if (!inBlock) {
      // Lines before the first SETUP key are skipped. A block without ENDSETUP reads to the end of
      // the file.
      inBlock = key == "SETUP";
      continue;
    }
    if (key == "ENDSETUP") break;
    reader.Line(file.LineNumber(), line, upper, key);
  }
  return true;
}

std::optional<std::string> SetupValueText(const SetupValues& setup, std::string_view key) {
  SetupValues copy = setup;
  const std::string upper = UpperAscii(key);
  for (const SetupField& field : SetupFields(copy)) {
    // Keys compare in any case; layer keys and unknown keys give nullopt.
    if (UpperAscii(field.key) == upper) return ValueText(field.target);
  }
  return std::nullopt;
}

bool TakeSetupValue(SetupValues& setup, std::string_view key, std::string_view value) {
  // The reader reports every value it refuses; an entry is one line of its own.
  struct Refusals final : DiagnosticSink {
    void Report(Diagnostic) override { refused = true; }
    bool refused = false;
  } refusals;
  // Static because the reader holds a reference to the path.
  static const std::filesystem::path kEntry = "entry";
  // Layer keys are refused below, so this table only satisfies the reader's constructor.
  LayerTable unused;
  SetupReader reader(kEntry, setup, unused, &refusals);
  const std::string raw = "  " + std::string(key) + "=" + std::string(value);
  const std::string upper = UpperAscii(raw);
  const std::string upperKey = KeyOf(upper);
  // Example: "UseGL" with "yes" passes this check, sets false, is reported, and returns false: the
  // value is assigned even when refused.
  if (upperKey.compare(0, 5, "LAYER") == 0 || !SetupValueText(setup, key)) return false;
  reader.Line(0, raw, upper, upperKey);
  return !refusals.refused;
}

}  // namespace tessil
