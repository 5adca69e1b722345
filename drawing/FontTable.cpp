/*
 * Reads single-stroke shape fonts from text lines into a table of 64 font slots, and picks the
 * slot each font goes to. Every line passes through ShapeReader. A line starting with "*" closes
 * the open shape, storing its bytes under its character code, and opens a new one from the
 * header's number and byte count. The lines that follow add comma-separated bytes to the open
 * shape, up to the count plus a slack. Problems go to an optional DiagnosticSink. LoadFile and
 * LoadLines choose the slot by upper-cased name, and LoadStartupFonts clears the table, loads the
 * built-in font, then each ".shp" file of the FONT folder.
 */
#include "drawing/FontTable.h"

#include <cerrno>
#include <charconv>
#include <cstdio>

#include "base/Strings.h"
#include "base/TextFile.h"
#include "drawing/IntFont.h"

namespace tessil {

namespace {

// Room the reader gives a shape beyond its declared byte count: bytes past
// count + 16 are dropped and reported.
constexpr size_t kShapeSlack = 16;
constexpr size_t kMaxDeclaredCount = 65535;  // the count is a 16-bit value
constexpr size_t kDiagnosticTextMax = 200;   // characters of a line quoted in a diagnostic

// Result of ParseShapeNumber: when `ok` is false, `value` is left at 0 and callers choose their
// own fallback.
struct Number {
  bool ok = false;
  long value = 0;
};

// A number of a font file: decimal, or hexadecimal when it begins with "0";
// one leading "-" negates. Values beyond `limit` do not convert.
Number ParseShapeNumber(std::string_view item, long limit) {
  item = Trim(item);
  bool negative = false;
  if (!item.empty() && item.front() == '-') {
    negative = true;
    item.remove_prefix(1);
  }
  // An empty item or a bare "-" does not convert.
  if (item.empty()) return {};
  // "010" reads as hexadecimal 16; a lone "0" is 0 either way.
  const bool hex = item.front() == '0';
  long value = 0;
  for (char c : item) {
    int digit = -1;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (hex && c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (hex && c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    }
    if (digit < 0) return {};
    value = value * (hex ? 16 : 10) + digit;
    // The limit is checked after every digit and applies to the magnitude, so "-255" passes a
    // limit of 255 while "256" does not, and the value never grows far past the limit.
    if (value > limit) return {};
  }
  return {true, negative ? -value : value};
}

// Lines longer than 200 characters are cut to 200 and marked with "...".
std::string Quote(std::string_view line) {
  if (line.size() <= kDiagnosticTextMax) return std::string(line);
  return std::string(line.substr(0, kDiagnosticTextMax)) + "...";
}

// The states move from Before to Shape on each accepted header and to Skip on a refused header or
// a finished shape. Line must be fed lines in order, and FinishShape called once after the last
// one.
class ShapeReader {
 public:
  ShapeReader(Font& font, std::string_view file, DiagnosticSink* sink)
      : font_(font), file_(file), sink_(sink) {}

  void Line(size_t number, std::string_view line) {
    // The open shape is stored before the new header is read, so its bytes never run into the next
    // shape.
    if (!line.empty() && line.front() == '*') {
      FinishShape();
      Header(number, line);
      return;
    }
    if (state_ != State::Shape) return;  // before the first shape, or a skipped one
    Definition(number, line);
  }

  void FinishShape() {
    // Only an open shape is stored. It replaces the whole entry for its code, so a shape with no
    // bytes leaves that code empty, which Font::Has treats as absent.
    if (state_ == State::Shape) {
      if (bytes_.size() < declared_) {
        Report(headerLine_, headerText_,
               "fewer bytes than the count " + std::to_string(declared_) + ": " +
                   std::to_string(bytes_.size()));
      }
      font_.Shapes[code_] = std::move(bytes_);
    }
    // Leaves the moved-from vector in a known empty state for the next shape.
    bytes_.clear();
    state_ = State::Skip;
  }

 private:
  enum class State { Before, Shape, Skip };

  void Report(size_t line, std::string_view text, std::string reason) {
    if (sink_ != nullptr) sink_->Report({std::string(file_), line, Quote(text), std::move(reason)});
  }

  // "*number,count,name": the name is not used.
  void Header(size_t number, std::string_view line) {
    // Skip is set first so that every early return refuses the shape and the definition lines
    // after it are ignored.
    state_ = State::Skip;
    std::string_view rest = line.substr(1);
    const size_t comma = rest.find(',');
    const std::string_view numberItem = rest.substr(0, comma);
    std::string_view countItem;
    if (comma != std::string_view::npos) {
      countItem = rest.substr(comma + 1);
      // Anything after a second comma (the name) is cut off; without any comma the count is empty
      // and is reported below.
      countItem = countItem.substr(0, countItem.find(','));
    }
    // A shape number that does not read would otherwise land on the header
    // shape and leave the font without its height: the shape is refused.
    const Number shape = ParseShapeNumber(numberItem, 1L << 24);
    if (!shape.ok) {
      Report(number, line, "shape number is not a number: " + std::string(Trim(numberItem)));
      return;
    }
    // Negative numbers and numbers above 255 that are not in the table give -1 and are refused.
    const int code = ShapeNumberToCode(shape.value);
    if (code < 0) {
      Report(number, line, "shape " + std::to_string(shape.value) + " has no character");
      return;
    }
    Number count = ParseShapeNumber(countItem, static_cast<long>(kMaxDeclaredCount));
    // A count above 65535, a negative count, or a missing one is reported, but the shape is still
    // read, with a count of 0.
    if (!count.ok || count.value < 0) {
      Report(number, line, "byte count is not a number: " + std::string(Trim(countItem)));
      count.value = 0;
    }
    state_ = State::Shape;
    code_ = code;
    declared_ = static_cast<size_t>(count.value);
    // Example: a count of 10 gives room for 26 bytes, and the 27th byte onward is dropped. A count
    // of 0 still takes 16.
    capacity_ = declared_ + kShapeSlack;
    headerLine_ = number;
    // Copied so that FinishShape can quote the header when the shape turns out short.
    headerText_ = Quote(line);
    bytes_.clear();
  }

  // Bytes separated by commas; parentheses group them for the eye only and
  // ";" starts a comment.
  void Definition(size_t number, std::string_view line) {
    line = line.substr(0, line.find(';'));
    std::string firstBad;
    size_t bad = 0;
    size_t dropped = 0;
    size_t start = 0;
    // The "<=" processes the item after the last comma. Stepping past the end (start = size + 1)
    // ends the loop.
    while (start <= line.size()) {
      size_t end = line.find(',', start);
      if (end == std::string_view::npos) end = line.size();
      std::string item;
      // Example: "2,(0FF,-3)" gives the items "2", "0FF" and "-3", stored as 2, -1 and -3.
      for (char c : line.substr(start, end - start)) {
        if (c != '(' && c != ')') item += c;
      }
      start = end + 1;
      if (Trim(item).empty()) continue;
      const Number value = ParseShapeNumber(item, 255);
      if (!value.ok) {
        // Only the first bad item is quoted; the rest are counted.
        if (bad++ == 0) firstBad = std::string(Trim(item));
      }
      // Items past the capacity are counted as dropped, whether they read or not.
      if (bytes_.size() >= capacity_) {
        ++dropped;
        continue;
      }
      // A byte that does not read counts as 0; -255..255 wrap to a signed byte.
      bytes_.push_back(static_cast<int8_t>(static_cast<uint8_t>(value.ok ? value.value : 0)));
    }
    if (bad > 0) {
      // `line` no longer holds its comment here, so the quoted text is the definition part only.
      Report(number, line,
             "not a byte, taken as 0: " + Quote(firstBad) +
                 (bad > 1 ? " (and " + std::to_string(bad - 1) + " more)" : ""));
    }
    if (dropped > 0) {
      Report(number, line,
             std::to_string(dropped) + " bytes beyond the count " + std::to_string(declared_) +
                 " dropped");
    }
  }

  // The font and the file name are referenced, not copied: both must outlive the reader.
  Font& font_;
  std::string_view file_;
  DiagnosticSink* sink_;
  State state_ = State::Before;
  int code_ = 0;
  size_t declared_ = 0;
  size_t capacity_ = 0;
  size_t headerLine_ = 0;
  std::string headerText_;
  std::vector<int8_t> bytes_;
};

}  // namespace

int ShapeNumberToCode(long number) {
  // Numbers 0..255 are their own codes; larger ones go through a linear scan of the table.
  if (number >= 0 && number < 256) return static_cast<int>(number);
  // Unicode code points of the Czech letters outside Latin-1, to code page 1250.
  static constexpr struct {
    long unicode;
    int code;
  } kCzech[] = {
      {269, 232}, {271, 239}, {283, 236}, {328, 242}, {345, 248}, {353, 154},
      {357, 157}, {367, 249}, {382, 158}, {268, 200}, {270, 207}, {282, 204},
      {327, 210}, {344, 216}, {352, 138}, {356, 141}, {366, 217}, {381, 142},
  };
  for (const auto& entry : kCzech) {
    if (entry.unicode == number) return entry.code;
  }
  return -1;
}

std::string FontNameOf(std::string_view fileName) {
  // Either separator is accepted. "fonts/kf01.shp" gives "KF01.SHP". A name ending in a separator
  // gives "", which callers refuse.
  const size_t slash = fileName.find_last_of("\\/");
  if (slash != std::string_view::npos) fileName.remove_prefix(slash + 1);
  std::string name = UpperAscii(fileName);
  // Two file names that share their first 37 characters map to the same font.
  if (name.size() > static_cast<size_t>(kFontNameMax)) name.resize(kFontNameMax);
  return name;
}

void ReadShapeLines(Font& font, const std::vector<std::string>& lines, std::string_view file,
                    DiagnosticSink* sink) {
  ShapeReader reader(font, file, sink);
  // Line numbers in diagnostics start at 1.
  for (size_t i = 0; i < lines.size(); ++i) reader.Line(i + 1, lines[i]);
  // Stores the last shape, which no following header closes.
  reader.FinishShape();
}

void FontTable::Clear() {
  // A default Font has an empty name, which marks the slot free, and no shapes.
  for (Font& font : slots_) font = Font{};
}

int FontTable::SlotFor(const std::string& name) const {
  const int own = Find(name);
  // Reusing the font's own slot makes a reload merge into that font, replacing only the shapes the
  // file defines.
  if (own >= 0) return own;
  for (int i = 0; i < kFontSlots; ++i) {
    if (slots_[i].Free()) return i;
  }
  return -1;
}

int FontTable::LoadBuiltIn() {
  for (int i = 0; i < kFontSlots; ++i) {
    if (!slots_[i].Free()) continue;
    slots_[i] = Font{};
    slots_[i].Name = kBuiltInFontName;
    // Each row: the code, the byte count, the bytes, in decimal.
    for (int row = 0; row < kIntFontRowCount; ++row) {
      std::string_view text = kIntFontRows[row];
      std::vector<int> values;
      while (!text.empty()) {
        int value = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        // A row stops at its first item that does not convert; the values read before it are kept.
        if (ec != std::errc()) break;
        values.push_back(value);
        text.remove_prefix(static_cast<size_t>(end - text.data()));
        // Skips the single separator after each number.
        if (!text.empty()) text.remove_prefix(1);  // the comma
      }
      // Rows with fewer than two values or a code outside 0..255 are skipped. The count,
      // values[1], is not used: the bytes are whatever follows it.
      if (values.size() < 2 || values[0] < 0 || values[0] > 255) continue;
      std::vector<int8_t>& shape = slots_[i].Shapes[values[0]];
      shape.clear();
      for (size_t b = 2; b < values.size(); ++b) {
        shape.push_back(static_cast<int8_t>(static_cast<uint8_t>(values[b])));
      }
    }
    return i;
  }
  return -1;
}

int FontTable::LoadLines(std::string_view name, const std::vector<std::string>& lines,
                         DiagnosticSink* sink) {
  const std::string fontName = FontNameOf(name);
  // An empty name would match every free slot, so it is refused here.
  if (fontName.empty()) return -1;
  const int slot = SlotFor(fontName);
  if (slot < 0) return -1;
  // The name is set before reading, so the slot is taken even when no shape in the lines reads.
  slots_[slot].Name = fontName;
  ReadShapeLines(slots_[slot], lines, name, sink);
  return slot;
}

FontLoad FontTable::LoadFile(const std::filesystem::path& path, DiagnosticSink* sink) {
  FontLoad result;
  const std::string fontName = FontNameOf(path.filename().string());
  // A full table returns before the file is read, with `slot` at -1 and no error.
  if (fontName.empty() || SlotFor(fontName) < 0) return result;
  std::vector<std::string> lines;
  // Cleared so a value left by an earlier call is not reported as this failure.
  errno = 0;
  if (!ReadTextFile(path, lines)) {
    result.error = IoError{path.string(), errno, "open"};
    return result;
  }
  result.slot = LoadLines(path.filename().string(), lines, sink);
  return result;
}

FontStartup LoadStartupFonts(FontTable& fonts, const Paths& paths, DiagnosticSink* sink) {
  FontStartup result;
  fonts.Clear();
  fonts.LoadBuiltIn();
  std::error_code ec;
  const std::filesystem::path folder = paths.InExeDir("FONT");
  // A listing error ends the loop without being reported; a missing folder leaves only the
  // built-in font.
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (LowerExtension(name) != ".shp" || it->is_directory(ec)) continue;
    // Every matching name is listed, including files that found no slot.
    result.found.push_back(name);
    FontLoad load = fonts.LoadFile(it->path(), sink);
    if (load.error) result.failed.push_back(*load.error);
  }
  return result;
}

int FontTable::Find(std::string_view fileName) const {
  const std::string name = FontNameOf(fileName);
  // Without this check an empty name would match the first free slot.
  if (name.empty()) return -1;
  for (int i = 0; i < kFontSlots; ++i) {
    if (slots_[i].Name == name) return i;
  }
  return -1;
}

const Font* FontTable::Slot(int slot) const {
  // Out-of-range and free slots both give null.
  if (slot < 0 || slot >= kFontSlots || slots_[slot].Free()) return nullptr;
  return &slots_[slot];
}

int FontTable::Count() const {
  int n = 0;
  for (const Font& font : slots_) n += font.Free() ? 0 : 1;
  return n;
}

}  // namespace tessil
