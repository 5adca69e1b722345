#pragma once
// The engraving fonts: a table of 64 slots, each a single-stroke shape font
// read from a shape-definition text file (*.SHP in the FONT folder) or the
// built-in font compiled into the program.
//
// A font holds, for each of the 256 character codes of code page 1250, the
// definition bytes of its shape (signed bytes, empty when the font has none).
// Shape 0 is the font's header: its first byte is the height of the capitals
// above the baseline in font units ("above"), which scales every glyph.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Diagnostics.h"
#include "base/IoError.h"
#include "base/Paths.h"

namespace tessil {

inline constexpr int kFontSlots = 64;
inline constexpr int kFontNameMax = 37;  // characters of a font name
inline constexpr const char* kBuiltInFontName = "KF01.SHP";

struct Font {
  std::string Name;  // upper case, at most kFontNameMax characters; empty: a free slot
  std::array<std::vector<int8_t>, 256> Shapes;  // definition bytes per character code

  bool Free() const { return Name.empty(); }
  bool Has(int code) const { return code >= 0 && code < 256 && !Shapes[code].empty(); }
  // The first byte of the header shape, as an unsigned font height; 0 when the
  // font has no header, which leaves it unable to draw.
  int Above() const { return Shapes[0].empty() ? 0 : static_cast<uint8_t>(Shapes[0][0]); }
};

// What loading one font file did.
struct FontLoad {
  int slot = -1;                 // the slot filled, -1 when nothing was loaded
  std::optional<IoError> error;  // the file could not be opened
};

class FontTable {
 public:
  // Frees all 64 slots.
  void Clear();

  // Loads the built-in font "KF01.SHP" into the first free slot; the slot, or
  // -1 when the table is full.
  int LoadBuiltIn();

  // Loads a font file into the slot that has its (upper-cased) file name
  // already, else into the first free slot; nothing when all slots are taken.
  // Shapes the file defines replace those of the slot, the others stay. Lines
  // the reader refuses or repairs go to `sink` (file, line number, reason).
  FontLoad LoadFile(const std::filesystem::path& path, DiagnosticSink* sink = nullptr);

  // The same for lines held in memory (UTF-8, one line each), under `name`.
  int LoadLines(std::string_view name, const std::vector<std::string>& lines,
                DiagnosticSink* sink = nullptr);

  // The slot of a font by file name, compared in upper case; -1 when none.
  int Find(std::string_view fileName) const;

  // The font of a slot (0..63), or of a name; null when free or not found.
  const Font* Slot(int slot) const;
  const Font* FindFont(std::string_view fileName) const { return Slot(Find(fileName)); }

  // Slots in use.
  int Count() const;

 private:
  // The slot for a new font of this name: its own, or the first free one.
  int SlotFor(const std::string& name) const;

  std::vector<Font> slots_ = std::vector<Font>(kFontSlots);  // on the heap: 64 x 6 KB
};

// The fonts of a start: the table cleared, the built-in font, then every
// "FONT\*.SHP" of the program folder (folder and extension in any case) in the
// order the file system lists them.
struct FontStartup {
  std::vector<std::string> found;  // file names, in the order found
  std::vector<IoError> failed;     // files that could not be opened
};
FontStartup LoadStartupFonts(FontTable& fonts, const Paths& paths, DiagnosticSink* sink = nullptr);

// The name a font of this file gets: the file name without folders, upper
// case, cut to kFontNameMax characters.
std::string FontNameOf(std::string_view fileName);

// Reads the lines of a shape-definition file into `font` (shapes it defines
// replace those already there). `file` names the source in diagnostics.
void ReadShapeLines(Font& font, const std::vector<std::string>& lines, std::string_view file,
                    DiagnosticSink* sink);

// The character code of a shape number: itself below 256, the code page 1250
// code of the Czech letters above; -1 for any other.
int ShapeNumberToCode(long number);

}  // namespace tessil
