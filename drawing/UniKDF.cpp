/*
 * Writes the KDF drawing text format and reads it back into an entity list. Writing: WriteHead
 * puts out the version, date, time, the stored SETUP lines, the MACHINE reference points and the
 * tool lines. EntityWriter then walks the list, entering groups with deeper indentation, into a
 * TextOut that gathers CR LF lines into chunks before each file write. Reading: ReadKdf hands
 * every line to KdfReader, which runs separate passes on each line: SETUP lines kept, MACHINE
 * values parsed, tool lines given to ToolsReader, and the OBJECTS block built into records through
 * a PlineBuilder. Finish then closes blocks cut off by the end of the file.
 */
#include "drawing/UniKDF.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <unordered_map>

#include "base/Paths.h"
#include "base/SaveWithBackup.h"
#include "base/Strings.h"
#include "base/TextFile.h"
#include "drawing/DrawingLines.h"
#include "drawing/KdfNumber.h"
#include "drawing/NumberParser.h"
#include "drawing/PlineBuilder.h"
#include "drawing/RealFormat.h"
#include "drawing/ToolsBlock.h"
#include "drawing/UniGroup.h"

namespace tessil {

namespace {

using namespace std::string_view_literals;

constexpr Real kPi = std::numbers::pi_v<Real>;
constexpr Real kDegToRad = kPi / 180;
constexpr Real kRadToDeg = 180 / kPi;
constexpr Real kStraight = 1e-6L;  // rad: a vertex angle below this is a straight segment

// --- small text helpers ------------------------------------------------------

char Upper(char c) {
  // ASCII only: every byte outside a..z, UTF-8 bytes included, comes back unchanged.
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Where `upperNeedle` (upper-case ASCII) occurs in `hay`, whatever its case
// there. The candidates are found by memchr on both cases of the first
// character: a reader asks this several times of every vertex line.
size_t FindNoCase(std::string_view hay, std::string_view upperNeedle) {
  // An empty needle, or one longer than the text, never matches.
  if (upperNeedle.empty() || upperNeedle.size() > hay.size()) return std::string_view::npos;
  const char upper = upperNeedle[0];
  const char lower = upper >= 'A' && upper <= 'Z' ? static_cast<char>(upper - 'A' + 'a') : upper;
  const char* const begin = hay.data();
  // The last offset at which the whole needle still fits: a text of 10 and a needle of 3 give
  // offset 7, so the comparison below never reads past the text.
  const char* const last = begin + (hay.size() - upperNeedle.size());  // last possible start
  const char* p = begin;
  while (p <= last) {
    // left counts the candidate starts from p up to last inclusive, so memchr never reports a
    // first character where the needle cannot fit.
    const size_t left = static_cast<size_t>(last - p) + 1;
    const char* u = static_cast<const char*>(std::memchr(p, upper, left));
    // For a first character that is not a letter both cases are the same byte, and the second
    // search is skipped.
    const char* l =
        lower == upper ? nullptr : static_cast<const char*>(std::memchr(p, lower, left));
    const char* at = u == nullptr ? l : (l == nullptr || u < l ? u : l);
    if (at == nullptr) return std::string_view::npos;
    size_t j = 1;
    while (j < upperNeedle.size() && Upper(at[j]) == upperNeedle[j]) ++j;
    if (j == upperNeedle.size()) return static_cast<size_t>(at - begin);
    // The search goes on one past the failed candidate, so a match overlapping it is still found.
    p = at + 1;
  }
  return std::string_view::npos;
}

bool ContainsNoCase(std::string_view hay, std::string_view upperNeedle) {
  return FindNoCase(hay, upperNeedle) != std::string_view::npos;
}

// The line, without blanks around it, is the keyword.
bool IsKeyword(std::string_view line, std::string_view upperKeyword) {
  line = Trim(line);
  // The length is checked first, so "PLINE3D" never matches "PLINE", while "  pline " does.
  if (line.size() != upperKeyword.size()) return false;
  for (size_t i = 0; i < line.size(); ++i) {
    if (Upper(line[i]) != upperKeyword[i]) return false;
  }
  return true;
}

// Text written on one line: a line end inside it would end the line.
std::string OneLine(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    // Each CR or LF becomes a blank, so the length of the text stays the same.
    if (c == '\r' || c == '\n') c = ' ';
  }
  return out;
}

// Only spaces are trimmed; tabs stay.
std::string_view TrimRightBlanks(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// --- writing -------------------------------------------------------------------

// The text of the lines written, ended by CR LF, gathered into chunks of
// about 64 KiB: a writer appends straight into the chunk, and a million
// vertex lines cost a few hundred writes to the file. Without a file the
// whole text is kept (for KdfEntityLines).
class TextOut {
 public:
  // The extra room lets the line that crosses the chunk size usually fit without the string
  // growing.
  explicit TextOut(TextFileWriter* file) : file_(file) { text_.reserve(kChunk + 4096); }

  // The text to append the next line to (without its line end).
  std::string& NewLine() {
    // The line end goes before every line but the first, so text_ never ends with CR LF; the
    // writer's WriteLine gives the last one.
    if (lines_++ > 0) text_ += "\r\n";
    return text_;
  }
  // The line appended is complete.
  void EndLine() {
    // Flushes only at a line's end and only with a file, so a line is never split across chunks
    // and, without a file, everything stays for Lines.
    if (file_ != nullptr && text_.size() >= kChunk) Flush();
  }
  void Line(std::string_view line) {
    NewLine() += line;
    EndLine();
  }
  // The text file writer adds the last line end of a chunk; a chunk of one
  // empty line is that line end alone.
  void Flush() {
    // With no line gathered nothing is written, not even a lone line end.
    if (file_ != nullptr && lines_ > 0) file_->WriteLine(text_);
    text_.clear();
    lines_ = 0;
  }
  // Everything written, line by line (no line holds a line end).
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    // Splits at each CR LF up to lines_ pieces; the last line has no line end, so find gives npos
    // and min clamps it to the size. "A\r\nB" with 2 lines gives "A", then from offset 3, "B".
    for (size_t at = 0; lines.size() < lines_;) {
      const size_t end = std::min(text_.find("\r\n", at), text_.size());
      lines.emplace_back(text_, at, end - at);
      at = end + 2;
    }
    return lines;
  }

 private:
  static constexpr size_t kChunk = 1 << 16;
  TextFileWriter* file_;
  std::string text_;
  size_t lines_ = 0;  // lines in text_
};

const std::string& LayerName(const LayerTable& layers, uint8_t layer) {
  // A layer outside 1..kLayerCount, 0 for example, is written with the name of layer kLayerCount.
  return layers[layer >= 1 && layer <= kLayerCount ? layer : kLayerCount].Name;
}

class EntityWriter {
 public:
  EntityWriter(TextOut& out, const LayerTable& layers) : out_(out), layers_(layers) {}

  void List(const EntityList& list) {
    for (const Entity& e : list) One(e);
  }

 private:
  void Begin() {
    // line_ points at the whole gathered text, so everything until Emit lands on this line; a
    // flush is only allowed after the line is complete.
    line_ = &out_.NewLine();
    *line_ += prefix_;
  }
  void Emit() { out_.EndLine(); }
  void Keyword(std::string_view word) {
    Begin();
    *line_ += word;
    Emit();
  }
  void Layer(const Entity& e) {
    Begin();
    *line_ += "  Layer="sv;
    *line_ += OneLine(LayerName(layers_, e.Layer));
    Emit();
  }
  // Appends to the line opened by Begin; it must come between Begin and Emit.
  void Value(std::string_view key, Real v) {
    *line_ += key;
    AppendKdfNumber(*line_, v);
  }
  void Value3D(std::string_view key, Real v) {
    *line_ += key;
    // 3D coordinates are written by AppendFixed12, not in the KDF number form of the 2D records.
    AppendFixed12(*line_, v);
  }
  void TextKey(std::string_view key, std::string_view value) {
    Begin();
    *line_ += key;
    *line_ += value;
    Emit();
  }
  void NumberKey(std::string_view key, Real v) {
    Begin();
    Value(key, v);
    Emit();
  }

  // A vertex line whose numbers the short way holds (nearly all of them),
  // put together on the stack and appended in one piece; false, nothing
  // written, for any other.
  bool ShortVertex(const PlineVertex& v, bool arc) {
    // Room for the 11-character prefix (both prefixes have 11), " y=" (3), "  a=" (4) and three
    // numbers of at most kShortKdfNumberRoom characters each.
    char text[11 + 3 + 4 + 3 * kShortKdfNumberRoom];
    std::memcpy(text, arc ? "  ArcTo  x=" : "  LineTo x=", 11);
    char* p = PutShortKdfNumber(text + 11, v.X);
    // A null means the number does not fit the short form; returning before Begin leaves the
    // output as it was, so One can write the line the general way.
    if (p == nullptr) return false;
    std::memcpy(p, " y=", 3);
    p = PutShortKdfNumber(p + 3, v.Y);
    if (p == nullptr) return false;
    if (arc) {
      std::memcpy(p, "  a=", 4);
      // Angles are kept in radians and written in degrees; the reader converts them back with
      // kDegToRad.
      p = PutShortKdfNumber(p + 4, v.A * kRadToDeg);
      if (p == nullptr) return false;
    }
    Begin();
    line_->append(text, static_cast<size_t>(p - text));
    Emit();
    return true;
  }

  void One(const Entity& e) {
    switch (e.Type) {
      case EntityType::Point: {
        const auto& p = static_cast<const PointEntity&>(e);
        Keyword("POINT"sv);
        Layer(e);
        Begin();
        Value("  Start x="sv, p.X);
        Value(" y="sv, p.Y);
        Emit();
        Keyword("ENDPOINT"sv);
        break;
      }
      case EntityType::Pline: {
        const auto& p = static_cast<const PlineEntity&>(e);
        Keyword("PLINE"sv);
        Layer(e);
        Begin();
        Value("  Start x="sv, p.X);
        Value(" y="sv, p.Y);
        Emit();
        for (const PlineVertex& v : p.Vertices) {
          // A vertex whose angle is below kStraight is written as LineTo and its angle dropped, so
          // a tiny bulge reads back as 0.
          const bool arc = std::fabs(v.A) >= kStraight;
          if (ShortVertex(v, arc)) continue;
          Begin();
          Value(arc ? "  ArcTo  x="sv : "  LineTo x="sv, v.X);
          Value(" y="sv, v.Y);
          if (arc) Value("  a="sv, v.A * kRadToDeg);
          Emit();
        }
        Keyword("ENDPLINE"sv);
        break;
      }
      case EntityType::Pline3D: {
        const auto& p = static_cast<const Pline3DEntity&>(e);
        Keyword("PLINE3D"sv);
        Layer(e);
        Begin();
        Value3D("  Start x="sv, p.X);
        Value3D(" y="sv, p.Y);
        Value3D(" z="sv, p.Z);
        Emit();
        for (const Pline3DVertex& v : p.Vertices) {
          Begin();
          // 3D vertices never take the short way: all their numbers go through Value3D.
          const bool arc = std::fabs(v.A) >= kStraight;
          Value3D(arc ? "  ArcTo  x="sv : "  LineTo x="sv, v.X);
          Value3D(" y="sv, v.Y);
          Value3D(" z="sv, v.Z);
          if (arc) Value3D("  a="sv, v.A * kRadToDeg);
          Emit();
        }
        Keyword("ENDPLINE3D"sv);
        break;
      }
      case EntityType::Text: {
        const auto& t = static_cast<const TextEntity&>(e);
        Keyword("TEXT"sv);
        Layer(e);
        TextKey("  Text="sv, OneLine(t.Text));
        TextKey("  Font="sv, OneLine(t.Font));
        // The key is spelled as TextLine reads it back ("HEIGTH").
        NumberKey("  Heigth="sv, t.Heigth);
        NumberKey("  WidthFactor="sv, t.WidthFactor);
        NumberKey("  Rotate="sv, t.Rotate * kRadToDeg);
        NumberKey("  Angle="sv, t.Angle * kRadToDeg);
        TextKey("  MirrorY="sv, t.MirrorY ? "TRUE" : "FALSE");
        NumberKey("  OriginX="sv, t.OriginX);
        NumberKey("  OriginY="sv, t.OriginY);
        // Justify is written as a decimal integer; the reader accepts 0..255.
        TextKey("  Justify="sv, std::to_string(t.Justify));
        Keyword("ENDTEXT"sv);
        break;
      }
      case EntityType::Group: {
        Keyword("GROUP"sv);
        // Children are written two blanks deeper; the prefix is cut back afterwards so the group's
        // siblings return to the outer indentation. The reader trims the left side, so indentation
        // only serves the eye.
        prefix_ += "  ";
        List(static_cast<const GroupEntity&>(e).Children);
        prefix_.resize(prefix_.size() - 2);
        Keyword("ENDGROUP"sv);
        break;
      }
    }
  }

  TextOut& out_;
  const LayerTable& layers_;
  std::string prefix_;           // two blanks per level of group nesting
  std::string* line_ = nullptr;  // the line being written
};

// The MACHINE keys written here are the ones MachinePass looks up, upper-cased, on reading.
void WriteHead(TextOut& out, const KdfSideData& side, const LocalTime& now) {
  out.Line(kKdfVersionLine);
  out.Line("Date=" + ShortDate(now));
  out.Line("Time=" + ShortTime(now));
  for (const std::string& line : side.Setup) out.Line(line);
  out.Line("MACHINE");
  const Vec4& g = side.RefBodGlob;
  const Vec4& l = side.RefBodLoc;
  out.Line("  RefBodGlobX=" + FormatReal(g.X));
  out.Line("  RefBodGlobY=" + FormatReal(g.Y));
  out.Line("  RefBodGlobZ=" + FormatReal(g.Z));
  out.Line("  RefBodGlobA=" + FormatReal(g.A));
  out.Line("  RefBodLocX=" + FormatReal(l.X));
  out.Line("  RefBodLocY=" + FormatReal(l.Y));
  out.Line("  RefBodLocZ=" + FormatReal(l.Z));
  out.Line("  RefBodLocA=" + FormatReal(l.A));
  out.Line("ENDMACHINE");
  for (const std::string& line : ToolsLines(side.Tools, side.Common, true)) out.Line(line);
}

// --- reading -------------------------------------------------------------------

enum class Block { None, Point, Pline, Pline3D, Text };

// Reads one file: Line must be called for each line in order, then Finish once.
class KdfReader {
 public:
  KdfReader(const std::filesystem::path& path, EntityList& list, const LayerTable& layers,
            KdfSideData& side, const KdfReadOptions& options)
      : file_(path.string()),
        list_(list),
        side_(side),
        options_(options),
        tools_(side.Tools, side.Common, file_, options.diag) {
    // The last layer of a name wins.
    for (int n = 1; n <= kLayerCount; ++n) layerByName_[UpperAscii(layers[n].Name)] = n;
    // Only this file's SETUP lines end up in side_.Setup.
    side_.Setup.clear();
    ResetPassTables(side_.Tools);
  }

  // Every line goes through every pass, each with its own state, so a line inside one block is
  // also offered to the others.
  void Line(size_t lineNo, std::string_view line) {
    lineNo_ = lineNo;
    line_ = line;
    SetupPass(line);
    MachinePass(line);
    tools_.Line(lineNo, line);
    EntityPass(line);
  }

  KdfReadResult Finish() {
    // Blocks cut off are counted first, so the truncation notice below sees them; each notice is
    // added at most once.
    EndOfFile();
    if (!result_.missingFonts.empty()) result_.notices.push_back(kKdfMissingFont);
    if (depthRefused_) result_.notices.push_back(kKdfGroupDepth);
    if (result_.unfinishedBlocks > 0) result_.notices.push_back(kKdfTruncated);
    result_.loaded = true;
    return std::move(result_);
  }

 private:
  // Only a diagnostic: reading goes on with the next line.
  void Refuse(std::string reason) {
    if (options_.diag != nullptr) {
      options_.diag->Report({file_, lineNo_, std::string(line_), std::move(reason)});
    }
  }

  // The SETUP block, kept line for line.
  void SetupPass(std::string_view line) {
    // Only the first SETUP..ENDSETUP block is kept, both of its keyword lines included; the test
    // is case-sensitive and at the line's first character.
    if (setupState_ == 2) return;
    if (setupState_ == 0) {
      if (!line.starts_with("SETUP")) return;
      setupState_ = 1;
    }
    side_.Setup.emplace_back(line);
    if (line.starts_with("ENDSETUP")) setupState_ = 2;
  }

  // The reference points.
  void MachinePass(std::string_view line) {
    if (machineState_ == 2) return;
    // The key is the text before the first '=' (the whole line without one), trimmed and
    // upper-cased: "  RefBodGlobX=12.5" gives REFBODGLOBX and "12.5".
    const size_t eq = line.find('=');
    const std::string key = UpperAscii(Trim(line.substr(0, eq)));
    if (machineState_ == 0) {
      if (key == "MACHINE") machineState_ = 1;
      return;
    }
    if (key == "ENDMACHINE") {
      machineState_ = 2;
      return;
    }
    // Blank lines inside the block pass silently.
    if (key.empty()) return;
    const std::string value =
        eq == std::string_view::npos ? std::string() : UpperAscii(line.substr(eq + 1));
    struct Target {
      const char* key;
      Real* value;
      SignRule rule;
    };
    // Global reference values carry sign rules: X and Y must be >= 0, Z and A <= 0; a value that
    // fails its rule is refused.
    const Target targets[] = {
        {"REFBODGLOBX", &side_.RefBodGlob.X, SignRule::NonNegative},
        {"REFBODGLOBY", &side_.RefBodGlob.Y, SignRule::NonNegative},
        {"REFBODGLOBZ", &side_.RefBodGlob.Z, SignRule::NonPositive},
        {"REFBODGLOBA", &side_.RefBodGlob.A, SignRule::NonPositive},
        {"REFBODLOCX", &side_.RefBodLoc.X, SignRule::Any},
        {"REFBODLOCY", &side_.RefBodLoc.Y, SignRule::Any},
        {"REFBODLOCZ", &side_.RefBodLoc.Z, SignRule::Any},
        {"REFBODLOCA", &side_.RefBodLoc.A, SignRule::Any},
    };
    for (const Target& t : targets) {
      if (key == t.key) {
        if (!ParseNumberInto(value, *t.value, t.rule)) {
          Refuse(t.rule == SignRule::Any           ? "not a number"
                 : t.rule == SignRule::NonNegative ? "not a number >= 0"
                                                   : "not a number <= 0");
        }
        return;
      }
    }
    // Any other key inside MACHINE is reported and skipped.
    Refuse("unknown key");
  }

  // --- the entities ---

  EntityList& Target() { return groups_.empty() ? list_ : groups_.back()->Children; }

  // Nothing is read before a line that is exactly OBJECTS, nor after the ENDOBJECTS that closes
  // it.
  void EntityPass(std::string_view line) {
    if (objectsState_ == 2) return;
    if (objectsState_ == 0) {
      if (IsKeyword(line, "OBJECTS"sv)) objectsState_ = 1;
      return;
    }
    const std::string_view view = TrimLeft(line);
    // Inside a block every line goes to that block's handler, so a GROUP or PLINE line there is
    // never taken as a new block.
    switch (block_) {
      case Block::Text:
        TextLine(view);
        return;
      case Block::Point:
      case Block::Pline:
      case Block::Pline3D:
        ShapeLine(view);
        return;
      case Block::None:
        break;
    }
    if (IsKeyword(view, "POINT"sv)) return Begin(Block::Point);
    if (IsKeyword(view, "PLINE"sv)) return Begin(Block::Pline);
    if (IsKeyword(view, "PLINE3D"sv)) return Begin(Block::Pline3D);
    if (IsKeyword(view, "TEXT"sv)) return Begin(Block::Text);
    if (IsKeyword(view, "GROUP"sv)) return OpenGroup();
    if (IsKeyword(view, "ENDGROUP"sv)) return CloseGroup();
    if (IsKeyword(view, "ENDOBJECTS"sv)) {
      // ENDOBJECTS counts only with no group open or refused; otherwise entities keep being read.
      if (groups_.empty() && skippedGroups_ == 0) {
        objectsState_ = 2;
      } else {
        Refuse("ENDOBJECTS inside a GROUP: ignored");
      }
      return;
    }
    // Blank lines between blocks pass silently.
    if (!Trim(view).empty()) Refuse("not an entity block: ignored");
  }

  void Begin(Block block) {
    block_ = block;
    blockLine_ = lineNo_;
    // Until a LAYER line, records of the block go on layer kLayerCount.
    layer_ = kLayerCount;
    started_ = false;
    vertices_ = 0;
    if (block == Block::Text) {
      text_ = std::make_unique<TextEntity>();
      text_->Layer = kLayerCount;
      text_->Font = kKdfDefaultFont;
    }
  }

  void OpenGroup() {
    // At the depth limit the GROUP is not opened but counted, so that its ENDGROUP is matched in
    // CloseGroup rather than closing a real group.
    if (static_cast<int>(groups_.size()) >= kMaxGroupDepth) {
      // Its entities stay where they are read, in the enclosing group.
      ++skippedGroups_;
      depthRefused_ = true;
      Refuse("GROUP nested deeper than " + std::to_string(kMaxGroupDepth) +
             " levels: its entities kept in the enclosing group");
      return;
    }
    groups_.push_back(std::make_unique<GroupEntity>());
    groupLines_.push_back(lineNo_);
  }

  void CloseGroup() {
    // Refused groups sit inside the deepest open group, so their ENDGROUP lines come before that
    // group's own and are taken first.
    if (skippedGroups_ > 0) {
      --skippedGroups_;
      return;
    }
    if (groups_.empty()) {
      Refuse("ENDGROUP without GROUP: ignored");
      return;
    }
    std::unique_ptr<GroupEntity> group = std::move(groups_.back());
    groups_.pop_back();
    groupLines_.pop_back();
    // After the pop, Target is the enclosing group or the list, so the closed group lands there.
    Append(Target(), std::move(group));
  }

  // The layer named in a "LAYER=" line: the ten characters after it without
  // trailing blanks. A name that matches no layer leaves the layer as it was.
  void LayerLine(std::string_view view) {
    // ShapeLine calls this only after finding "LAYER=", so at is valid; +6 steps past the key.
    // "Layer=Cut       " gives "CUT".
    const size_t at = FindNoCase(view, "LAYER="sv);
    std::string name = UpperAscii(TrimRightBlanks(view.substr(at + 6, 10)));
    auto it = layerByName_.find(name);
    if (it != layerByName_.end()) {
      layer_ = static_cast<uint8_t>(it->second);
    } else {
      Refuse("no layer of this name: the layer stays " + std::to_string(layer_));
    }
  }

  // The value of `letter` in a keyword line: the text after the first
  // "L=" up to the next blank; 0 when the line has none.
  bool Coordinate(std::string_view view, char letter, Real& value) {
    // Case-insensitive and the first match anywhere in the line, so 'X' finds "x=". A missing key
    // gives 0 and counts as read.
    const char key[2] = {letter, '='};
    const size_t at = FindNoCase(view, std::string_view(key, 2));
    if (at == std::string_view::npos) {
      value = 0;
      return true;
    }
    std::string_view text = view.substr(at + 2);
    // The value runs to the next blank or the end of the line.
    text = text.substr(0, text.find(' '));
    if (ParsePlainDecimal(text, value)) return true;
    Refuse(std::string("the value of ") + letter + " is not a number: line ignored");
    return false;
  }

  bool Point2(std::string_view view, Vec4& p) {
    // p is cleared first, so Z and A stay 0 for 2D records.
    p = {};
    return Coordinate(view, 'X', p.X) && Coordinate(view, 'Y', p.Y);
  }

  bool Point3(std::string_view view, Vec4& p) {
    // Z is read only after X and Y were read.
    return Point2(view, p) && Coordinate(view, 'Z', p.Z);
  }

  // A vertex line of a 2D polyline as WriteKdf writes it ("LineTo x=1.5
  // y=-2.0", "ArcTo  x=1.0 y=2.0  a=90.0"), its numbers in the plain form:
  // read straight through, as the keyword searches below read it. Any other
  // form (another case or spacing, an exponent, a sign, a long number, a
  // value that does not convert) takes the general way.
  bool WrittenVertex(std::string_view view) {
    constexpr std::string_view kLine = "LineTo x=", kArc = "ArcTo  x=";
    const bool arc = view.starts_with(kArc);
    if (!arc && !view.starts_with(kLine)) return false;
    // "LineTo x=" and "ArcTo  x=" both have 9 characters, so one offset serves both.
    const char* p = view.data() + kLine.size();
    const char* const end = view.data() + view.size();
    Real x = 0, y = 0, a = 0;
    p = ScanShortDecimal(p, end, x);
    if (p == nullptr || end - p < 3 || std::memcmp(p, " y=", 3) != 0) return false;
    p = ScanShortDecimal(p + 3, end, y);
    if (p == nullptr) return false;
    if (arc) {
      if (end - p < 4 || std::memcmp(p, "  a=", 4) != 0) return false;
      p = ScanShortDecimal(p + 4, end, a);
      if (p == nullptr) return false;
      a *= kDegToRad;
    }
    // Any text after the last number sends the line the general way; nothing has been counted or
    // added yet, so ShapeLine reads it again cleanly.
    if (p != end) return false;
    ++vertices_;
    builder_.AddVertex(a, Vec4{x, y, 0, 0}, options_.inputFiltr);
    return true;
  }

  void ShapeLine(std::string_view view) {
    // The fast path only serves 2D polylines after their Start; any other line takes the checks
    // below.
    if (block_ == Block::Pline && started_ && WrittenVertex(view)) return;
    const std::string_view end = block_ == Block::Point   ? "ENDPOINT"sv
                                 : block_ == Block::Pline ? "ENDPLINE"sv
                                                          : "ENDPLINE3D"sv;
    // The end keyword is tested before LAYER and START, so an end line is never taken for one of
    // them.
    if (IsKeyword(view, end)) return EndShape();
    // A LAYER line changes layer_ for records made after it; a point made earlier in the block
    // keeps its layer.
    if (ContainsNoCase(view, "LAYER="sv)) return LayerLine(view);
    const bool space = block_ == Block::Pline3D;
    Vec4 p;
    // Any line that contains START, in any case, is a start line.
    if (ContainsNoCase(view, "START"sv)) {
      if (!(space ? Point3(view, p) : Point2(view, p))) return;
      // Each Start in a POINT block makes its own point at once and widens the extent whatever its
      // layer.
      if (block_ == Block::Point) {
        auto point = std::make_unique<PointEntity>();
        point->X = p.X;
        point->Y = p.Y;
        point->Layer = layer_;
        result_.extent.Widen(p.X, p.Y);
        Append(Target(), std::move(point));
        return;
      }
      if (started_) {
        // A second start in one block: what was read is kept as its own
        // polyline, and a new one begins.
        Refuse("a second Start in the block: the polyline so far is kept, a new one begins");
        // The polyline so far is made on the current layer, and started_ is cleared before the new
        // Start.
        MakeShape();
      }
      space ? builder_.Start3D(p) : builder_.Start(p);
      started_ = true;
      vertices_ = 0;
      return;
    }
    if (block_ == Block::Point) {
      if (!Trim(view).empty()) Refuse("not a line of a POINT block: ignored");
      return;
    }
    // LINETO is tested first, so a line containing both words is a straight vertex.
    const bool line = ContainsNoCase(view, "LINETO"sv);
    const bool arc = !line && ContainsNoCase(view, "ARCTO"sv);
    if (!line && !arc) {
      if (!Trim(view).empty()) Refuse("not a line of a polyline block: ignored");
      return;
    }
    if (!started_) {
      Refuse("a vertex before Start: ignored");
      return;
    }
    if (!(space ? Point3(view, p) : Point2(view, p))) return;
    Real a = 0;
    if (arc) {
      if (!Coordinate(view, 'A', a)) return;
      a *= kDegToRad;
    }
    ++vertices_;
    if (space) {
      builder_.AddVertex3D(a, p);
    } else {
      builder_.AddVertex(a, p, options_.inputFiltr);
    }
  }

  // Makes the record(s) of the polyline read so far and widens the extent:
  // 2D polylines only on the tool layers, 3D polylines on any layer.
  void MakeShape() {
    // Only 2D polylines are finished with the input filter; 3D ones go straight to their record.
    if (block_ == Block::Pline) builder_.Finish(options_.inputFiltr);
    EntityList& target = Target();
    // MakeRecord may give several records, chained by Next from the returned one, or none
    // (nullptr).
    Entity* made = builder_.MakeRecord(layer_, target);
    // A 2D polyline on a layer above kToolLayerCount is kept in the list but leaves the extent as
    // it was.
    const bool widen = block_ == Block::Pline3D || (layer_ >= 1 && layer_ <= kToolLayerCount);
    for (Entity* e = made; e != nullptr && widen; e = e->Next) {
      const ExtentBox box = EntityExtent(*e);
      if (box.Empty()) continue;
      result_.extent.Widen(box.Min.X, box.Min.Y);
      result_.extent.Widen(box.Max.X, box.Max.Y);
    }
    started_ = false;
  }

  void EndShape() {
    // A POINT block's points were appended at their Start lines, so its end makes nothing.
    if (block_ != Block::Point) {
      if (started_) {
        MakeShape();
      } else {
        Refuse("a polyline without Start: nothing made");
      }
    }
    block_ = Block::None;
  }

  void TextLine(std::string_view view) {
    if (IsKeyword(view, "ENDTEXT"sv)) return EndText();
    const size_t eq = view.find('=');
    if (eq == std::string_view::npos) {
      if (!Trim(view).empty()) Refuse("not a key line: ignored");
      return;
    }
    const std::string key = UpperAscii(Trim(view.substr(0, eq)));
    const std::string_view raw = view.substr(eq + 1);
    TextEntity& t = *text_;
    if (key == "TEXT") {
      // The text is kept as written, neither trimmed nor upper-cased; every other value is
      // upper-cased below, fonts included.
      t.Text = raw;
      return;
    }
    const std::string value = UpperAscii(raw);
    // factor turns degrees into radians; on a failed parse the field keeps the value it had.
    auto number = [&](Real& field, SignRule rule, Real factor = 1) {
      if (std::optional<Real> v = ParseNumber(value, rule)) {
        field = *v * factor;
      } else {
        Refuse(rule == SignRule::NonNegative ? "not a number >= 0: the start value stays"
                                             : "not a number: the start value stays");
      }
    };
    if (key == "LAYER") {
      // Here the whole value without trailing blanks names the layer, not the ten characters
      // LayerLine takes.
      auto it = layerByName_.find(std::string(TrimRightBlanks(value)));
      if (it != layerByName_.end()) {
        t.Layer = static_cast<uint8_t>(it->second);
      } else {
        Refuse("no layer of this name: the layer stays " + std::to_string(t.Layer));
      }
    } else if (key == "FONT") {
      t.Font = value;
      // Measured and cut in UTF-8 characters, so a multi-byte character is never split.
      if (Utf8Length(t.Font) > kFontNameMaxChars) {
        t.Font = Utf8Prefix(t.Font, kFontNameMaxChars);
        Refuse("font name longer than 37 characters: cut");
      }
    } else if (key == "HEIGTH") {
      number(t.Heigth, SignRule::NonNegative);
    } else if (key == "WIDTHFACTOR") {
      number(t.WidthFactor, SignRule::NonNegative);
    } else if (key == "ROTATE") {
      number(t.Rotate, SignRule::Any, kDegToRad);
    } else if (key == "ANGLE") {
      number(t.Angle, SignRule::Any, kDegToRad);
    } else if (key == "MIRRORY") {
      // Only TRUE in any case gives true; any other value gives false.
      t.MirrorY = value == "TRUE";
    } else if (key == "ORIGINX") {
      number(t.OriginX, SignRule::Any);
    } else if (key == "ORIGINY") {
      number(t.OriginY, SignRule::Any);
    } else if (key == "JUSTIFY") {
      std::optional<long long> j = ParseWholeInteger(value);
      if (j && *j >= 0 && *j <= 255) {
        t.Justify = static_cast<uint8_t>(*j);
      } else {
        Refuse("not a justification code: the start value stays");
      }
    } else {
      Refuse("unknown key: ignored");
    }
  }

  void EndText() {
    std::unique_ptr<TextEntity> text = std::move(text_);
    block_ = Block::None;
    const KdfTextHooks& hooks = options_.text;
    // The font check runs only with a hook; each missing name is listed once, and the text falls
    // back to the default font.
    if (hooks.fontLoaded && !hooks.fontLoaded(text->Font)) {
      if (std::find(result_.missingFonts.begin(), result_.missingFonts.end(), text->Font) ==
          result_.missingFonts.end()) {
        result_.missingFonts.push_back(text->Font);
      }
      text->Font = kKdfDefaultFont;
    }
    if (hooks.layout) {
      hooks.layout(*text);
    } else {
      // Without a layout hook every layout point is the origin, so the text's extent is that
      // single point.
      const Vec2 origin{text->OriginX, text->OriginY};
      text->X = origin.X;
      text->Y = origin.Y;
      text->Min = text->Max = origin;
      text->Corners.fill(origin);
    }
    // Like 2D polylines, only texts on tool layers widen the extent.
    if (text->Layer >= 1 && text->Layer <= kToolLayerCount) {
      const ExtentBox box = EntityExtent(*text);
      if (!box.Empty()) {
        result_.extent.Widen(box.Min.X, box.Min.Y);
        result_.extent.Widen(box.Max.X, box.Max.Y);
      }
    }
    Append(Target(), std::move(text));
  }

  // A file that ends inside blocks: every entity read whole stays (a
  // group with the children it got), an entity cut off is reported and left
  // out.
  void EndOfFile() {
    // The reports below refer to the line where a block began, not to a current line.
    line_ = {};
    auto cutOff = [this](size_t at, const std::string& what) {
      ++result_.unfinishedBlocks;
      lineNo_ = at;
      Refuse(what);
    };
    switch (block_) {
      case Block::Point:
        // Its points were appended at their Start lines, so they stay.
        cutOff(blockLine_, "POINT without ENDPOINT: the file ends; its point is kept");
        break;
      case Block::Pline:
      case Block::Pline3D:
        cutOff(blockLine_, std::string(block_ == Block::Pline ? "PLINE" : "PLINE3D") +
                               " without its end line: the file ends; the polyline (" +
                               std::to_string(vertices_) + " vertices) is not read");
        break;
      case Block::Text:
        cutOff(blockLine_, "TEXT without ENDTEXT: the file ends; the text is not read");
        break;
      case Block::None:
        break;
    }
    block_ = Block::None;
    text_.reset();
    // Refused groups are forgotten so that CloseGroup below closes the real ones.
    skippedGroups_ = 0;
    // Open groups close innermost first, each appended to its enclosing one, so all of them end in
    // the list with what they got; each counts as unfinished.
    while (!groups_.empty()) {
      cutOff(groupLines_.back(), "GROUP without ENDGROUP: the file ends; the group is kept with " +
                                     std::to_string(groups_.back()->ChildCount()) + " entities");
      CloseGroup();
    }
  }

  std::string file_;
  EntityList& list_;
  KdfSideData& side_;
  const KdfReadOptions& options_;
  ToolsReader tools_;
  std::unordered_map<std::string, int> layerByName_;
  KdfReadResult result_;

  size_t lineNo_ = 0;
  std::string_view line_;  // the line being read, until the next one
  int setupState_ = 0;     // 0 before the block, 1 in it, 2 done
  int machineState_ = 0;   // the same
  int objectsState_ = 0;   // the same

  Block block_ = Block::None;
  size_t blockLine_ = 0;
  uint8_t layer_ = kLayerCount;
  bool started_ = false;
  size_t vertices_ = 0;
  PlineBuilder builder_;
  std::unique_ptr<TextEntity> text_;
  std::vector<std::unique_ptr<GroupEntity>> groups_;  // the open groups, innermost last
  std::vector<size_t> groupLines_;                    // the line of each open GROUP
  int skippedGroups_ = 0;                             // GROUP lines refused for depth
  bool depthRefused_ = false;
};

}  // namespace

std::vector<std::string> KdfEntityLines(const EntityList& list, const LayerTable& layers) {
  // Only the entity lines, without the head or the OBJECTS lines; with no file TextOut keeps
  // everything for Lines.
  TextOut out(nullptr);
  EntityWriter(out, layers).List(list);
  return out.Lines();
}

std::optional<IoError> WriteKdf(const std::filesystem::path& path, const EntityList& list,
                                const LayerTable& layers, const KdfSideData& side,
                                const LocalTime& now) {
  TextFileWriter file;
  // When Open fails nothing is written; Close and Error still run, and the writer's error is
  // returned.
  if (file.Open(path, TextFileWriter::Mode::Create)) {
    TextOut out(&file);
    WriteHead(out, side, now);
    out.Line("OBJECTS");
    EntityWriter(out, layers).List(list);
    out.Line("ENDOBJECTS");
    out.Line("EOF");
    // Writes the lines gathered since the last full chunk.
    out.Flush();
  }
  file.Close();
  return file.Error();
}

std::optional<IoError> SaveKdf(const std::filesystem::path& path, const EntityList& list,
                               const LayerTable& layers, const KdfSideData& side,
                               const LocalTime& now) {
  // WriteKdf writes into the scratch path SaveWithBackup hands over, never straight to path.
  return SaveWithBackup(path, [&](const std::filesystem::path& scratch) {
    return WriteKdf(scratch, list, layers, side, now);
  });
}

std::optional<IoError> AutoSaveKdf(const EntityList& list, const LayerTable& layers,
                                   const KdfSideData& side, const LocalTime& now) {
  // An empty list writes nothing and reports no error.
  if (list.Empty()) return std::nullopt;
  return WriteKdf(Paths::InWorkingDir(kAutoSaveKdfName), list, layers, side, now);
}

KdfReadResult ReadKdf(const std::filesystem::path& path, EntityList& list, const LayerTable& layers,
                      KdfSideData& side, const KdfReadOptions& options) {
  DrawingLineReader file;
  if (!file.Open(path)) {
    KdfReadResult result;
    result.notices.push_back(kKdfMissingFile);
    return result;
  }
  KdfReader reader(path, list, layers, side, options);
  std::string_view line;
  while (file.ReadLine(line)) reader.Line(file.LineNumber(), line);
  return reader.Finish();
}

}  // namespace tessil
