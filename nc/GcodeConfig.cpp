#include "nc/GcodeConfig.h"

#include "base/Operator.h"
#include "base/Paths.h"
#include "base/Strings.h"
#include "base/TextFile.h"
#include "drawing/NumberParser.h"
#include "link/UniLog.h"

namespace tessil {

namespace {

// The value of key='value'. A value without its closing apostrophe runs to
// the end of the line, and one written without apostrophes is the rest of
// the line, so that NasobitelSouradnic=1.5 reads 1.5 and never ".5".
std::string_view ValueOf(std::string_view afterEquals) {
  if (afterEquals.empty() || afterEquals.front() != '\'') return Trim(afterEquals);
  afterEquals.remove_prefix(1);
  size_t close = afterEquals.find('\'');
  return close == std::string_view::npos ? Trim(afterEquals) : afterEquals.substr(0, close);
}

}  // namespace

bool ApplyGcodeCfgLine(GcodeConfig& config, std::string_view line) {
  size_t equals = line.find('=');
  if (equals == std::string_view::npos) return false;
  std::string_view key = line.substr(0, equals);
  std::string_view value = ValueOf(line.substr(equals + 1));

  struct NumberKey {
    const char* key;
    Real GcodeConfig::*field;
  };
  static const NumberKey kNumbers[] = {
      {"NasobitelSouradnic", &GcodeConfig::NasobitelSouradnic},
      {"NasobitelRychlosti", &GcodeConfig::NasobitelRychlosti},
      {"NasobitelOtacek", &GcodeConfig::NasobitelOtacek},
      {"NasobitelProdlev", &GcodeConfig::NasobitelProdlev},
  };
  for (const NumberKey& k : kNumbers) {
    if (key == k.key) return ParseNumberInto(value, config.*k.field, SignRule::NonNegative);
  }

  struct TextKey {
    const char* key;
    std::string GcodeConfig::*field;
  };
  static const TextKey kTexts[] = {
      {"Extenze", &GcodeConfig::Extenze}, {"LaserOn", &GcodeConfig::LaserOn},
      {"LaserOff", &GcodeConfig::LaserOff}, {"OfukOn", &GcodeConfig::OfukOn},
      {"OfukOff", &GcodeConfig::OfukOff},
  };
  for (const TextKey& k : kTexts) {
    if (key == k.key) {
      // Texts are short strings of at most 255 characters.
      config.*k.field = std::string(Utf8Prefix(value, 255));
      return true;
    }
  }
  return false;
}

void LoadGcodeCfg(GcodeConfig& config, const Paths& paths, Operator& op, TLog& log) {
  config = GcodeConfig{};
  std::vector<std::string> lines;
  if (!ReadTextFile(paths.InExeDir(kGcodeCfgName), lines)) {
    ShowMessage(op, "Gcode.cfg nenalezen, pouzity def. hodnoty", PromptKind::Warning);
    log.Event("Error:GcodeCfg");
    return;
  }
  for (const std::string& line : lines) ApplyGcodeCfgLine(config, line);
}

}  // namespace tessil
