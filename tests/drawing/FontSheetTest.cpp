// Every glyph of every shipped font, drawn. The test holds each font to the
// characters an engraving shop needs (printable ASCII and the Czech letters of
// code page 1250) and checks that each draws on the sheet; with
// TESSIL_FONT_SHEETS=<folder> it also writes one PNG per font there, a sheet
// to look the glyphs over by eye.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "base/TextFile.h"
#include "drawing/Entity.h"
#include "drawing/FontTable.h"
#include "drawing/UniText.h"

namespace tessil {
namespace {

namespace fs = std::filesystem;

// A grey image, 0 white .. 255 black, written as an 8-bit PNG with stored
// (uncompressed) deflate blocks.
class Sheet {
 public:
  // ink_ holds one darkness value per pixel, row by row; 0 is white, 255 is full ink.
  Sheet(int width, int height) : w_(width), h_(height), ink_(size_t(width) * height, 0) {}

  void Dot(Real x, Real y) {
    // Rounds to the nearest pixel and inks the 2×2 block to its right and below, clipped at the
    // edges, so every stroke is two pixels wide.
    const int cx = static_cast<int>(std::lround(x));
    const int cy = static_cast<int>(std::lround(y));
    for (int dy = 0; dy <= 1; ++dy) {
      for (int dx = 0; dx <= 1; ++dx) {
        const int px = cx + dx, py = cy + dy;
        if (px >= 0 && py >= 0 && px < w_ && py < h_) ink_[size_t(py) * w_ + px] = 255;
      }
    }
  }

  // A polyline in sheet pixels (y down), arcs followed closely.
  void Draw(const PlineEntity& p, Real ox, Real oy) {
    // x, y is the pen, starting at the polyline's start point. The line lambda moves it, so each
    // vertex is drawn from the previous end point.
    Real x = p.X, y = p.Y;
    auto line = [&](Real x1, Real y1) {
      const Real len = std::hypot(x1 - x, y1 - y);
      // About three dots per unit of length, and at least one step, keep a stroke gapless; i runs
      // from 0 to n, so both ends are inked.
      const int n = std::max(1, static_cast<int>(len * 3));
      for (int i = 0; i <= n; ++i) {
        // y is subtracted from the baseline because drawing y points up while sheet rows count
        // down.
        Dot(ox + x + (x1 - x) * i / n, oy - (y + (y1 - y) * i / n));
      }
      x = x1;
      y = y1;
    };
    for (const PlineVertex& v : p.Vertices) {
      if (v.A == 0) {
        line(v.X, v.Y);
        continue;
      }
      // Centre from the chord and the included angle.
      const Real chord = std::hypot(v.X - x, v.Y - y);
      // Radius from the chord: r = chord / (2·sin(|A|/2)); a half circle (A = π) over a chord of
      // 10 gives r = 5.
      const Real r = chord / (2 * std::sin(std::fabs(v.A) / 2));
      // The direction from start to centre is the chord turned by (π − |A|)/2 to the side that A's
      // sign picks. For A = π the turn is 0 and the centre lands on the chord's midpoint.
      const Real dir = std::atan2(v.Y - y, v.X - x) +
                       (v.A > 0 ? 1 : -1) * (std::numbers::pi_v<Real> - std::fabs(v.A)) / 2;
      const Real cx = x + r * std::cos(dir), cy = y + r * std::sin(dir);
      const Real t0 = std::atan2(y - cy, x - cx);
      // About one step per unit of arc length (|A|·r), with at least four, so even small arcs bend
      // visibly.
      const int n = std::max(4, static_cast<int>(std::fabs(v.A) * r));
      for (int i = 1; i < n; ++i) {
        const Real t = t0 + v.A * i / n;
        line(cx + r * std::cos(t), cy + r * std::sin(t));
      }
      // The points before stop short of the end, so the arc closes exactly on the vertex instead
      // of on a computed point.
      line(v.X, v.Y);
    }
  }

  // Light only raises a pixel's value, so a faint frame never lightens ink or a darker line
  // already there.
  void Frame(int x0, int y0, int x1, int y1, uint8_t grey) {
    for (int x = x0; x <= x1; ++x) Light(x, y0, grey), Light(x, y1, grey);
    for (int y = y0; y <= y1; ++y) Light(x0, y, grey), Light(x1, y, grey);
  }

  // Each row gets filter byte 0, and darkness is inverted so unmarked pixels come out white.
  bool Write(const fs::path& path) const {
    std::string raw;
    for (int y = 0; y < h_; ++y) {
      raw += '\0';  // no filter
      for (int x = 0; x < w_; ++x) raw += static_cast<char>(255 - ink_[size_t(y) * w_ + x]);
    }
    std::string z = "\x78\x01";
    // Stored blocks hold at most 65535 bytes each: a first byte of 1 marks the last block,
    // followed by the length and its complement, low byte first. at == 0 makes an empty image
    // still emit one block.
    for (size_t at = 0; at < raw.size() || at == 0; at += 65535) {
      const size_t n = std::min<size_t>(65535, raw.size() - at);
      z += static_cast<char>(at + n >= raw.size() ? 1 : 0);
      z += static_cast<char>(n & 0xFF);
      z += static_cast<char>(n >> 8);
      z += static_cast<char>(~n & 0xFF);
      z += static_cast<char>((~n >> 8) & 0xFF);
      z.append(raw, at, n);
      if (n == 0) break;
    }
    // Adler-32 of the uncompressed rows, appended big-endian after the blocks as zlib requires.
    uint32_t a = 1, b = 0;
    for (unsigned char c : raw) a = (a + c) % 65521, b = (b + a) % 65521;
    Be32(z, (b << 16) | a);
    std::string ihdr;
    Be32(ihdr, static_cast<uint32_t>(w_));
    Be32(ihdr, static_cast<uint32_t>(h_));
    ihdr += std::string("\x08\x00\x00\x00\x00", 5);  // 8-bit grey
    std::string png = "\x89PNG\r\n\x1a\n";
    Chunk(png, "IHDR", ihdr);
    Chunk(png, "IDAT", z);
    Chunk(png, "IEND", "");
    std::ofstream out(path, std::ios::binary);
    out << png;
    return bool(out);
  }

  // Dark pixels inside a rectangle.
  int InkIn(int x0, int y0, int x1, int y1) const {
    int n = 0;
    for (int y = std::max(0, y0); y < std::min(h_, y1); ++y) {
      for (int x = std::max(0, x0); x < std::min(w_, x1); ++x) n += ink_[size_t(y) * w_ + x] == 255;
    }
    return n;
  }

 private:
  void Light(int x, int y, uint8_t grey) {
    if (x >= 0 && y >= 0 && x < w_ && y < h_ && ink_[size_t(y) * w_ + x] < grey) {
      ink_[size_t(y) * w_ + x] = grey;
    }
  }
  static void Be32(std::string& s, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) s += static_cast<char>((v >> shift) & 0xFF);
  }
  // Each chunk is its data length, the type and data, then the CRC-32 of type and data (reflected
  // polynomial, complemented at the end).
  static void Chunk(std::string& png, const char* type, const std::string& data) {
    Be32(png, static_cast<uint32_t>(data.size()));
    const std::string body = type + data;
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : body) {
      crc ^= c;
      for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    png += body;
    Be32(png, ~crc);
  }

  int w_, h_;
  std::vector<uint8_t> ink_;
};

constexpr int kCell = 72;      // px
constexpr Real kGlyphPx = 30;  // capital height, px
constexpr int kColumns = 16;

// Lays the text out at origin 0,0, then draws its 2D polylines shifted by x, y. It returns what
// Polylines reports, which the checks below use as a stroke count.
int DrawText(Sheet& sheet, const FontTable& fonts, const std::string& font, const std::string& utf8,
             Real x, Real y, Real height) {
  TextEntity text;
  text.Font = font;
  text.Text = utf8;
  text.Heigth = height;
  text.OriginX = 0;
  text.OriginY = 0;
  TEnText::Layout(text, fonts);
  EntityList polylines;
  const int made = TEnText::Polylines(text, fonts, polylines);
  for (const Entity& e : polylines) {
    if (e.Type == EntityType::Pline) sheet.Draw(static_cast<const PlineEntity&>(e), x, y);
  }
  return made;
}

// The characters every font must carry: printable ASCII and the Czech
// letters (code page 1250 codes).
std::vector<int> RequiredCodes() {
  std::vector<int> codes;
  // Codes 33 to 126: printable ASCII without the space.
  for (int c = 33; c < 127; ++c) codes.push_back(c);
  // Each byte of the converted letters becomes one required code.
  const std::string czech = Utf8ToCp1250("áčďéěíňóřšťúůýžÁČĎÉĚÍŇÓŘŠŤÚŮÝŽ");
  for (char c : czech) codes.push_back(static_cast<uint8_t>(c));
  return codes;
}

TEST(FontSheetTest, EveryShippedFontDrawsEveryRequiredCharacter) {
  const fs::path source = std::getenv("TESSIL_SOURCE_DIR");
  FontTable fonts;
  fonts.LoadBuiltIn();
  std::vector<std::string> names = {kBuiltInFontName};
  for (const auto& entry : fs::directory_iterator(source / "data/demo/FONT")) {
    DiagnosticList refused;
    FontLoad load = fonts.LoadFile(entry.path(), &refused);
    ASSERT_GE(load.slot, 0) << entry.path();
    EXPECT_TRUE(refused.items.empty()) << entry.path() << ": " << refused.items[0].reason;
    names.push_back(entry.path().filename().string());
  }
  // The built-in font plus at least two loaded files.
  ASSERT_GE(names.size(), 3u);
  const char* out = std::getenv("TESSIL_FONT_SHEETS");
  const std::vector<int> required = RequiredCodes();

  for (const std::string& name : names) {
    const Font* font = fonts.FindFont(name);
    ASSERT_NE(font, nullptr) << name;
    std::vector<int> codes;
    // Shapes at codes that no text can hold (the accents the letters call)
    // show inside those letters.
    for (int c = 1; c < 256; ++c) {
      const std::string one(1, static_cast<char>(c));
      // A code is kept only if the font has it and it survives a 1250 → UTF-8 → 1250 round trip,
      // so every cell can be made from text.
      if (font->Has(c) && Utf8ToCp1250(Cp1250ToUtf8(one)) == one) codes.push_back(c);
    }
    // Rounds up: 100 codes give 7 rows. The three extra cell heights hold the sample lines below
    // the grid.
    const int rows = static_cast<int>(codes.size() + kColumns - 1) / kColumns;
    Sheet sheet(kColumns * kCell, rows * kCell + 3 * kCell);
    for (size_t i = 0; i < codes.size(); ++i) {
      const int col = static_cast<int>(i) % kColumns, row = static_cast<int>(i) / kColumns;
      const int x0 = col * kCell, y0 = row * kCell;
      sheet.Frame(x0, y0, x0 + kCell - 1, y0 + kCell - 1, 40);
      // Baseline and capital height, faint.
      sheet.Frame(x0 + 4, y0 + 50, x0 + kCell - 5, y0 + 50, 60);
      const std::string one = Cp1250ToUtf8(std::string(1, static_cast<char>(codes[i])));
      DrawText(sheet, fonts, name, one, x0 + 14, y0 + 50, kGlyphPx);
      const bool needed = std::find(required.begin(), required.end(), codes[i]) != required.end();
      if (needed) {
        // More than 8 full-ink pixels inside the cell's frame means the glyph actually drew
        // something.
        EXPECT_GT(sheet.InkIn(x0 + 1, y0 + 1, x0 + kCell - 1, y0 + kCell - 1), 8)
            << name << " code " << codes[i] << " draws nothing";
      }
    }
    // Checked apart from the grid, because a required code the font lacks never gets a cell there.
    for (int c : required) EXPECT_TRUE(font->Has(c)) << name << " lacks code " << c;
    const int base = rows * kCell;
    // Each pangram must yield more than 20 polylines.
    EXPECT_GT(
        DrawText(sheet, fonts, name, "Příliš žluťoučký kůň úpěl ďábelské ódy.", 10, base + 45, 22),
        20)
        << name;
    EXPECT_GT(
        DrawText(sheet, fonts, name, "PŘÍLIŠ ŽLUŤOUČKÝ KŮŇ ÚPĚL ĎÁBELSKÉ ÓDY!", 10, base + 110, 22),
        20)
        << name;
    // This line is only drawn for looking over by eye; nothing is checked.
    DrawText(sheet, fonts, name, "Tessil 1.173: [x=12,5 mm] {A*B} @#$%&", 10, base + 175, 22);
    if (out != nullptr) {
      fs::create_directories(out);
      EXPECT_TRUE(sheet.Write(fs::path(out) / (name + ".png")));
    }
  }
}

}  // namespace
}  // namespace tessil
