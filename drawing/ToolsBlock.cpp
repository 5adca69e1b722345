/*
 * Turns the tool table and common parameters into the text of a TOOLS block and reads such text
 * back, and does the same for the seven geometry fields of one tool. ToolsLines builds the lines,
 * which WriteTools appends to a file and SaveToolSet writes in packed form through SaveWithBackup.
 * ToolsReader is fed one line at a time and moves from Before to In at "TOOLS" and to Done at
 * "ENDTOOLS". Line handles the common keys and hands T-keys to ToolLine, which routes them to
 * PackedTool, PassLine, the angle or ToolField. ReadTools resets the pass tables before feeding
 * lines, and ReadToolGeo drives the same reader through GeoLine.
 */
#include "drawing/ToolsBlock.h"

#include <utility>

#include "base/SaveWithBackup.h"
#include "base/Strings.h"
#include "base/TextFile.h"
#include "drawing/DrawingLines.h"
#include "drawing/KdfNumber.h"
#include "drawing/NumberParser.h"
#include "drawing/RealFormat.h"

namespace tessil {

namespace {

// The fields of a packed tool line, in their order.
constexpr const char* kPackedFields[] = {
    "JmNastroje", "MatNastroje", "SpodniPrumer", "Radius",    "UhelSpicky",     "HorniPrumer",
    "DelkaBritu", "Poznamka",    "VretTime",     "LaserTime", "ChlazTime",      "OfukTime",
    "OfukCount",  "Chlaz",       "UseLaser",     "UseOfuk",   "VyjezdZapichem", "Obrob"};
// The writer and PackedTool both take this count as the length of a packed tool line, so adding a
// field here changes the format in both directions.
constexpr size_t kPackedFieldCount = std::size(kPackedFields);

// The fields of a tool-geometry file.
constexpr const char* kGeoFields[] = {"JmNastroje", "MatNastroje", "SpodniPrumer", "Radius",
                                      "UhelSpicky", "HorniPrumer", "DelkaBritu"};

// A text written on one line: a line end inside it would end the line.
std::string OneLine(std::string_view text) {
  // Each CR or LF becomes one blank, so a multi-line note stays on its key line and keeps its
  // length.
  std::string out(text);
  for (char& c : out) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  return out;
}

// In a packed line the fields are separated by commas.
std::string PackedText(std::string_view text) {
  // Commas become points after line ends are removed, so a read that splits at every comma finds
  // each text in one field; nothing undoes this on reading, e.g. a name "A,B" comes back as "A.B".
  std::string out = OneLine(text);
  for (char& c : out) {
    if (c == ',') c = '.';
  }
  return out;
}

// A name not listed gives an empty string. Reals use the NC number format, the count and the two
// codes plain integers, and the flags 1 or 0, which ToolField reads back.
std::string FieldText(const ToolRecord& t, std::string_view field, bool packed) {
  auto text = [packed](const std::string& s) { return packed ? PackedText(s) : OneLine(s); };
  auto flag = [](bool b) { return std::string(b ? "1" : "0"); };
  if (field == "JmNastroje") return text(t.JmNastroje);
  if (field == "MatNastroje") return text(t.MatNastroje);
  if (field == "SpodniPrumer") return FormatNcStyle(t.SpodniPrumer);
  if (field == "Radius") return FormatNcStyle(t.Radius);
  if (field == "UhelSpicky") return FormatNcStyle(t.UhelSpicky);
  if (field == "HorniPrumer") return FormatNcStyle(t.HorniPrumer);
  if (field == "DelkaBritu") return FormatNcStyle(t.DelkaBritu);
  if (field == "Poznamka") return text(t.Poznamka);
  if (field == "VretTime") return FormatNcStyle(t.VretTime);
  if (field == "LaserTime") return FormatNcStyle(t.LaserTime);
  if (field == "ChlazTime") return FormatNcStyle(t.ChlazTime);
  if (field == "OfukTime") return FormatNcStyle(t.OfukTime);
  if (field == "OfukCount") return std::to_string(t.OfukCount);
  if (field == "Chlaz") return std::to_string(t.Chlaz);
  if (field == "UseLaser") return flag(t.UseLaser);
  if (field == "UseOfuk") return flag(t.UseOfuk);
  if (field == "VyjezdZapichem") return flag(t.VyjezdZapichem);
  if (field == "Obrob") return std::to_string(t.Obrob);
  return {};
}

// A number 1..max written without leading zeros at the start of `text`;
// `rest` is what follows it. False for anything else.
bool LeadingNumber(std::string_view text, int max, int& n, std::string_view& rest) {
  // At most three digits are taken, greedily: "12PRUCHOD3" gives n = 12 and rest "PRUCHOD3", and
  // "T100" reads 100 and fails the range check instead of passing as tool 10.
  size_t digits = 0;
  while (digits < text.size() && digits < 3 && text[digits] >= '0' && text[digits] <= '9') {
    ++digits;
  }
  // A leading zero is refused, e.g. "05" or "0", so each number has one spelling.
  if (digits == 0 || text[0] == '0') return false;
  n = 0;
  for (size_t i = 0; i < digits; ++i) n = n * 10 + (text[i] - '0');
  if (n < 1 || n > max) return false;
  rest = text.substr(digits);
  return true;
}

// Splits "a,b,c" at every comma.
std::vector<std::string_view> SplitCommas(std::string_view text) {
  // Empty text gives one empty part, and two adjacent commas an empty part between them, so the
  // count is always commas plus one, which callers compare with the expected field count.
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (;;) {
    const size_t comma = text.find(',', start);
    parts.push_back(text.substr(start, comma == std::string_view::npos ? comma : comma - start));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return parts;
}

// The key of a line in upper case (before the first "=", without the blanks
// around it) and the value (after it, as written).
void SplitKeyLine(std::string_view line, std::string& upperKey, std::string_view& value) {
  // Without "=" the whole trimmed line is the key and the value is empty; only the key is trimmed,
  // so texts keep their blanks.
  const size_t eq = line.find('=');
  upperKey = UpperAscii(Trim(eq == std::string_view::npos ? line : line.substr(0, eq)));
  value = eq == std::string_view::npos ? std::string_view() : line.substr(eq + 1);
}

}  // namespace

std::vector<std::string> ToolsLines(const ToolTable& tools, const CommonParams& common,
                                    bool packed) {
  std::vector<std::string> lines{"TOOLS"};
  if (packed) lines.push_back("  PACKED");
  lines.push_back("  Rychloposuv=" + FormatReal(common.Rychloposuv));
  lines.push_back("  PrejezdNadMat=" + FormatReal(common.PrejezdNadMat));
  lines.push_back("  PrejezdNadUpin=" + FormatReal(common.PrejezdNadUpin));
  lines.push_back("  PocatekXY=" + OneLine(common.PocatekXY));
  lines.push_back("  RozmerPolot=" + OneLine(common.RozmerPolot));
  lines.push_back("  MatPolot=" + OneLine(common.MatPolot));
  lines.push_back("  Poznamka=" + OneLine(common.Poznamka));
  for (int n = 1; n <= kToolCount; ++n) {
    const ToolRecord& tool = tools[n - 1];
    const std::string t = "T" + std::to_string(n);
    if (packed) {
      std::string line = "  " + t + "=";
      for (size_t i = 0; i < kPackedFieldCount; ++i) {
        if (i != 0) line += ',';
        line += FieldText(tool, kPackedFields[i], true);
      }
      lines.push_back(std::move(line));
    } else {
      for (const char* field : kPackedFields) {
        lines.push_back("  " + t + field + "=" + FieldText(tool, field, false));
      }
    }
    // Only passes in use are written; ResetPassTables, run before a read, restores the others, so
    // a pass missing from the block reads as not in use.
    for (int k = 1; k <= kPassCount; ++k) {
      const ToolPass& pass = tool.Pruchod[k - 1];
      if (!pass.InUse()) continue;
      const std::string key = t + "Pruchod" + std::to_string(k);
      if (packed) {
        lines.push_back("    " + key + "=" + FormatNcStyle(pass.Hloubka) + "," +
                        FormatNcStyle(pass.Zapich) + "," + FormatNcStyle(pass.Posuv) + "," +
                        FormatNcStyle(pass.Otacky));
      } else {
        lines.push_back("  " + key + "Hloubka=" + FormatNcStyle(pass.Hloubka));
        lines.push_back("  " + key + "Zapich=" + FormatNcStyle(pass.Zapich));
        lines.push_back("  " + key + "Posuv=" + FormatNcStyle(pass.Posuv));
        lines.push_back("  " + key + "Otacky=" + FormatNcStyle(pass.Otacky));
      }
    }
    lines.push_back((packed ? "    " : "  ") + t + "Angle=" + FormatNcStyle(tool.Angle));
  }
  lines.push_back("ENDTOOLS");
  return lines;
}

std::optional<IoError> WriteTools(const std::filesystem::path& path, const ToolTable& tools,
                                  const CommonParams& common, bool packed) {
  return WriteTextFile(path, ToolsLines(tools, common, packed), TextFileWriter::Mode::Append);
}

void ResetPassTables(ToolTable& tools) {
  for (ToolRecord& tool : tools) {
    // Depth -1 puts the pass out of use as InUse tests it; plunge, feed and speed are set too, so
    // an unpacked pass given only its depth gets these values.
    for (ToolPass& pass : tool.Pruchod) pass = {-1, 0.999L, 0.999L, 9999};
    tool.Angle = 0;
  }
}

ToolsReader::ToolsReader(ToolTable& tools, CommonParams& common, std::string fileName,
                         DiagnosticSink* diag)
    : tools_(tools), common_(common), fileName_(std::move(fileName)), diag_(diag) {}

// Without a sink nothing is reported and the read goes on either way. line_ views the caller's
// text, so this may run only while Line or GeoLine handles that line.
void ToolsReader::Refuse(std::string reason) {
  if (diag_ != nullptr) diag_->Report({fileName_, lineNo_, std::string(line_), std::move(reason)});
}

void ToolsReader::Line(size_t lineNo, std::string_view line) {
  // After ENDTOOLS every line is ignored, so one reader reads one block.
  if (state_ == State::Done) return;
  lineNo_ = lineNo;
  line_ = line;
  std::string key;
  std::string_view value;
  SplitKeyLine(line, key, value);
  if (state_ == State::Before) {
    // Before the block only its opening key counts; other lines are skipped without a report.
    if (key == "TOOLS") state_ = State::In;
    return;
  }
  if (key == "ENDTOOLS") {
    state_ = State::Done;
    return;
  }
  // Blank lines and the PACKED marker are skipped: packed and unpacked keys differ in form, so one
  // reader takes both.
  if (key.empty() || key == "PACKED") return;
  // Text without "=" inside the block, e.g. a stray word, is refused.
  if (line.find('=') == std::string_view::npos) {
    Refuse("not a key line");
    return;
  }
  auto number = [&](Real& field) {
    if (!ParseNumberInto(value, field, SignRule::NonNegative)) Refuse("not a number >= 0");
  };
  // The common keys are tested before the T-keys, so the tool note is reached only as
  // "T<n>Poznamka".
  if (key == "RYCHLOPOSUV") return number(common_.Rychloposuv);
  if (key == "PREJEZDNADMAT") return number(common_.PrejezdNadMat);
  if (key == "PREJEZDNADUPIN") return number(common_.PrejezdNadUpin);
  if (key == "POCATEKXY") return void(common_.PocatekXY = value);
  if (key == "ROZMERPOLOT") return void(common_.RozmerPolot = value);
  if (key == "MATPOLOT") return void(common_.MatPolot = value);
  if (key == "POZNAMKA") return void(common_.Poznamka = value);
  int n = 0;
  std::string_view rest;
  // key is not empty here, so key[0] exists; "T7PRUCHOD2HLOUBKA" gives n = 7 and rest
  // "PRUCHOD2HLOUBKA".
  if (key[0] == 'T' && LeadingNumber(std::string_view(key).substr(1), kToolCount, n, rest)) {
    ToolLine(n, rest, value);
    return;
  }
  Refuse("unknown key");
}

void ToolsReader::ToolLine(int n, std::string_view rest, std::string_view value) {
  ToolRecord& tool = tools_[n - 1];
  // A key of just "T<n>" is a packed tool line.
  if (rest.empty()) {
    PackedTool(tool, value);
    return;
  }
  // What follows the pass number is empty for a packed pass line, or names one of its four values.
  if (rest.substr(0, 7) == "PRUCHOD") {
    int k = 0;
    std::string_view field;
    if (!LeadingNumber(rest.substr(7), kPassCount, k, field)) {
      Refuse("no pass 1..50");
      return;
    }
    PassLine(tool, k, field, value);
    return;
  }
  if (rest == "ANGLE") {
    if (!ParseNumberInto(value, tool.Angle, SignRule::NonNegative)) Refuse("not a number >= 0");
    return;
  }
  // ToolField returns false only for a key it does not know; an unreadable value is reported
  // there, not again here.
  if (!ToolField(tool, rest, value)) Refuse("unknown key");
}

void ToolsReader::PackedTool(ToolRecord& tool, std::string_view value) {
  const std::vector<std::string_view> parts = SplitCommas(value);
  // A wrong count is reported, yet the fields present are still taken in order, e.g. 17 parts set
  // the first 17 fields and leave Obrob as it was.
  if (parts.size() != kPackedFieldCount) {
    Refuse(std::to_string(kPackedFieldCount) + " fields expected, " + std::to_string(parts.size()) +
           " found: the first ones taken");
  }
  for (size_t i = 0; i < parts.size() && i < kPackedFieldCount; ++i) {
    ToolField(tool, UpperAscii(kPackedFields[i]), parts[i]);
  }
}

void ToolsReader::PassLine(ToolRecord& tool, int k, std::string_view field,
                           std::string_view value) {
  ToolPass& pass = tool.Pruchod[k - 1];
  // Position in a packed pass line maps to these fields: depth, plunge, feed, speed.
  Real* const order[] = {&pass.Hloubka, &pass.Zapich, &pass.Posuv, &pass.Otacky};
  if (field.empty()) {
    const std::vector<std::string_view> parts = SplitCommas(value);
    // A wrong count is reported and the values present are still read; each unreadable value
    // leaves its field and is reported on its own.
    if (parts.size() != 4) Refuse("4 values expected");
    for (size_t i = 0; i < parts.size() && i < 4; ++i) {
      if (!ParseNumberInto(parts[i], *order[i], SignRule::NonNegative)) {
        Refuse("not a number >= 0");
      }
    }
    return;
  }
  static constexpr std::string_view kNames[] = {"HLOUBKA", "ZAPICH", "POSUV", "OTACKY"};
  for (size_t i = 0; i < 4; ++i) {
    if (field == kNames[i]) {
      if (!ParseNumberInto(value, *order[i], SignRule::NonNegative)) Refuse("not a number >= 0");
      return;
    }
  }
  Refuse("unknown key");
}

bool ToolsReader::ToolField(ToolRecord& tool, std::string_view upperKey, std::string_view value) {
  auto number = [&](Real& field) {
    if (!ParseNumberInto(value, field, SignRule::NonNegative)) Refuse("not a number >= 0");
  };
  // Only integers 0..max are taken, so the cast cannot overflow: OfukCount is bounded by the int32
  // range, Chlaz by the coolant codes 0..3 and Obrob by the machining orders 0..2.
  auto whole = [&](auto& field, long long max) {
    std::optional<long long> v = ParseWholeInteger(Trim(value));
    if (v && *v >= 0 && *v <= max) {
      field = static_cast<std::remove_reference_t<decltype(field)>>(*v);
    } else {
      Refuse("not a whole number 0.." + std::to_string(max));
    }
  };
  // Accepts 1, 0, TRUE or FALSE in any case, with blanks around them.
  auto flag = [&](bool& field) {
    const std::string v = UpperAscii(Trim(value));
    if (v == "1" || v == "TRUE") {
      field = true;
    } else if (v == "0" || v == "FALSE") {
      field = false;
    } else {
      Refuse("neither 0 nor 1");
    }
  };
  // Texts are taken as written, untrimmed. Every known key returns true even when its value is
  // refused and its field left as it was.
  if (upperKey == "JMNASTROJE") return tool.JmNastroje = value, true;
  if (upperKey == "MATNASTROJE") return tool.MatNastroje = value, true;
  if (upperKey == "POZNAMKA") return tool.Poznamka = value, true;
  if (upperKey == "SPODNIPRUMER") return number(tool.SpodniPrumer), true;
  if (upperKey == "RADIUS") return number(tool.Radius), true;
  if (upperKey == "UHELSPICKY") return number(tool.UhelSpicky), true;
  if (upperKey == "HORNIPRUMER") return number(tool.HorniPrumer), true;
  if (upperKey == "DELKABRITU") return number(tool.DelkaBritu), true;
  if (upperKey == "VRETTIME") return number(tool.VretTime), true;
  if (upperKey == "LASERTIME") return number(tool.LaserTime), true;
  if (upperKey == "CHLAZTIME") return number(tool.ChlazTime), true;
  if (upperKey == "OFUKTIME") return number(tool.OfukTime), true;
  if (upperKey == "OFUKCOUNT") return whole(tool.OfukCount, 2147483647LL), true;
  if (upperKey == "CHLAZ") return whole(tool.Chlaz, kChlazLiquid), true;
  if (upperKey == "OBROB") return whole(tool.Obrob, kObrobConfirmLast), true;
  if (upperKey == "USELASER") return flag(tool.UseLaser), true;
  if (upperKey == "USEOFUK") return flag(tool.UseOfuk), true;
  if (upperKey == "VYJEZDZAPICHEM") return flag(tool.VyjezdZapichem), true;
  return false;
}

bool ReadTools(const std::filesystem::path& path, ToolTable& tools, CommonParams& common,
               DiagnosticSink* diag) {
  DrawingLineReader file;
  // The file is opened before anything is reset, so a failed open leaves the table untouched.
  if (!file.Open(path)) return false;
  // Without this reset, passes of the previous table would survive where the new block lists none.
  // Names and other tool fields are not reset and keep their values when the block lacks them.
  ResetPassTables(tools);
  ToolsReader reader(tools, common, path.string(), diag);
  std::string line;
  while (!reader.Done() && file.ReadLine(line)) reader.Line(file.LineNumber(), line);
  return true;
}

std::filesystem::path ToolFolder(const Paths& paths) {
  return paths.InExeDir("TOOL");
}

namespace {
std::filesystem::path InToolFolder(const Paths& paths, std::string_view name,
                                   std::string_view extension) {
  std::string file(name);
  // "mill" becomes "mill.set", while a name already ending in the extension, as LowerExtension
  // reports it, stays as given.
  if (LowerExtension(file) != extension) file += extension;
  return paths.InExeDir("TOOL\\" + file);
}
}  // namespace

std::filesystem::path ToolSetPath(const Paths& paths, std::string_view name) {
  return InToolFolder(paths, name, ".set");
}

std::filesystem::path ToolGeoPath(const Paths& paths, std::string_view name) {
  return InToolFolder(paths, name, ".geo");
}

std::optional<IoError> SaveToolSet(const std::filesystem::path& path, const ToolTable& tools,
                                   const CommonParams& common) {
  return SaveWithBackup(path, [&](const std::filesystem::path& scratch) {
    return WriteTools(scratch, tools, common, true);
  });
}

std::vector<std::string> ToolGeoLines(const ToolRecord& tool) {
  std::vector<std::string> lines;
  for (const char* field : kGeoFields) {
    lines.push_back(std::string(field) + "=" + FieldText(tool, field, false));
  }
  return lines;
}

std::optional<IoError> SaveToolGeo(const std::filesystem::path& path, const ToolRecord& tool) {
  return SaveWithBackup(path, [&](const std::filesystem::path& scratch) {
    return WriteTextFile(scratch, ToolGeoLines(tool));
  });
}

bool ReadToolGeo(const std::filesystem::path& path, ToolRecord& tool, DiagnosticSink* diag) {
  DrawingLineReader file;
  if (!file.Open(path)) return false;
  // GeoLine writes only the tool it is given, so the reader gets a throwaway table and common
  // parameters.
  ToolTable unused;
  CommonParams common;
  ToolsReader reader(unused, common, path.string(), diag);
  std::string line;
  while (file.ReadLine(line)) reader.GeoLine(file.LineNumber(), line, tool);
  return true;
}

void ToolsReader::GeoLine(size_t lineNo, std::string_view line, ToolRecord& tool) {
  lineNo_ = lineNo;
  line_ = line;
  std::string key;
  std::string_view value;
  SplitKeyLine(line, key, value);
  if (key.empty()) return;
  // Only the seven geometry keys are accepted; a key ToolField would know, such as VretTime, is
  // refused here.
  for (const char* field : kGeoFields) {
    if (key == UpperAscii(field)) {
      ToolField(tool, key, value);
      return;
    }
  }
  Refuse("unknown key");
}

}  // namespace tessil
