#include "drawing/FontTable.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "drawing/IntFont.h"

namespace tessil {
namespace {

using Bytes = std::vector<int8_t>;

Font Read(const std::vector<std::string>& lines, DiagnosticList* refused = nullptr) {
  Font font;
  ReadShapeLines(font, lines, "T.SHP", refused);
  return font;
}

TEST(FontTableTest, DefinitionBytesAndShapeNumbers) {
  const Font font = Read({
      "; a comment before the first shape",
      "*0,4,TEST",
      "10,3,0,0",
      "*041,4,A ; hexadecimal: 65",
      "(2,-3),014,0",  // parentheses only group; "014" is hexadecimal
      "*66,6,B",
      "2,",
      "-0A, 0FF ,127,0",  // continued on a second line; blanks around items
      "*353,1,scaron",    // Unicode numbers of the Czech letters become 1250 codes
      "0",
      "*0010D,1,ccaron",
      "0",
      "*300,1,NOCHAR",  // no character: skipped with its bytes
      "5,5",
  });
  EXPECT_EQ(font.Above(), 10);
  EXPECT_EQ(font.Shapes['A'], (Bytes{2, -3, 20, 0}));
  EXPECT_EQ(font.Shapes['B'], (Bytes{2, -10, -1, 127, 0}));
  EXPECT_TRUE(font.Has(154));
  EXPECT_TRUE(font.Has(232));
  EXPECT_EQ(font.Shapes[232], (Bytes{0}));
  for (int code : {44, 1, 255}) EXPECT_FALSE(font.Has(code)) << code;
  EXPECT_EQ(ShapeNumberToCode(381), 142);
  EXPECT_EQ(ShapeNumberToCode(256), -1);
}

TEST(FontTableTest, RefusedLinesAreListedWithNumberAndReason) {
  DiagnosticList refused;
  const std::string longLine = [] {
    std::string line;
    for (int i = 0; i < 50'000; ++i) line += "1,";
    return line;
  }();
  const Font font = Read(
      {
          "*0,4,T",          // 1
          "10,3,0,0",        // 2
          "*65,3,A",         // 3
          "1e400,--5,7",     // 4: neither reads: 0, 0
          "*xyz,3,BAD",      // 5: refused, the header shape stays
          "1,2,3",           // 6: belongs to the refused shape
          "*66,2,B",         // 7
          longLine,          // 8: 50 000 bytes for a count of 2: 18 kept
          "*67,40,C",        // 9: fewer bytes than the count
          "0",               // 10
          "*68,99999999,D",  // 11: a count beyond 16 bits reads as 0
          "1,0",             // 12
      },
      &refused);
  EXPECT_EQ(font.Above(), 10);
  EXPECT_EQ(font.Shapes['A'], (Bytes{0, 0, 7}));
  EXPECT_EQ(font.Shapes['B'].size(), 18u);
  EXPECT_EQ(font.Shapes['C'], (Bytes{0}));
  EXPECT_EQ(font.Shapes['D'], (Bytes{1, 0}));
  struct Expected {
    size_t line;
    std::string reason;
  };
  const std::vector<Expected> expected = {
      {4, "not a byte, taken as 0: 1e400 (and 1 more)"}, {5, "shape number is not a number: xyz"},
      {8, "49982 bytes beyond the count 2 dropped"},     {9, "fewer bytes than the count 40: 1"},
      {11, "byte count is not a number: 99999999"},
  };
  ASSERT_EQ(refused.items.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(refused.items[i].file, "T.SHP");
    EXPECT_EQ(refused.items[i].line, expected[i].line);
    EXPECT_EQ(refused.items[i].reason, expected[i].reason);
  }
  EXPECT_LE(refused.items[2].text.size(), 203u);  // a long line is quoted cut
}

TEST(FontTableTest, SlotsByNameWithoutRegardToCase) {
  FontTable fonts;
  EXPECT_EQ(fonts.LoadBuiltIn(), 0);
  EXPECT_EQ(fonts.Slot(0)->Shapes[0], (Bytes{100, 34, 0, 0}));
  EXPECT_EQ(fonts.LoadLines("c:\\Font\\Roman.shp", {"*65,2,A", "040,0"}), 1);
  EXPECT_EQ(fonts.Find("ROMAN.SHP"), 1);
  EXPECT_EQ(fonts.Find("roman.Shp"), 1);
  EXPECT_EQ(fonts.Find("kf01.shp"), 0);
  EXPECT_EQ(fonts.Find("MISSING.SHP"), -1);
  EXPECT_EQ(fonts.Find(""), -1);

  // The same name again goes into its own slot: the shapes it defines
  // replace those there, the others stay.
  EXPECT_EQ(fonts.LoadLines("ROMAN.SHP", {"*66,2,B", "020,0"}), 1);
  EXPECT_TRUE(fonts.Slot(1)->Has('A'));
  EXPECT_TRUE(fonts.Slot(1)->Has('B'));
  // A font named like the built-in one goes over it.
  EXPECT_EQ(fonts.LoadLines("KF01.SHP", {"*65,2,A", "010,0"}), 0);
  EXPECT_EQ(fonts.Slot(0)->Shapes['A'], (Bytes{16, 0}));
  EXPECT_TRUE(fonts.Slot(0)->Has('B'));

  // Names are cut to 37 characters, in the table and when looked up.
  const std::string longName(40, 'X');
  EXPECT_EQ(fonts.LoadLines(longName, {}), 2);
  EXPECT_EQ(fonts.Slot(2)->Name, std::string(37, 'X'));
  EXPECT_EQ(fonts.Find(longName), 2);

  // 64 slots, then nothing more.
  for (int i = 3; i < kFontSlots; ++i) {
    EXPECT_EQ(fonts.LoadLines("F" + std::to_string(i) + ".SHP", {}), i);
  }
  EXPECT_EQ(fonts.LoadLines("ONEMORE.SHP", {}), -1);
  EXPECT_EQ(fonts.LoadBuiltIn(), -1);
  EXPECT_EQ(fonts.LoadFile("/nonexistent/X.SHP").slot, -1);
  fonts.Clear();
  EXPECT_EQ(fonts.Count(), 0);
  EXPECT_EQ(fonts.Slot(0), nullptr);
}

TEST(FontTableTest, AFileThatCannotBeReadIsAnError) {
  FontTable fonts;
  const FontLoad load = fonts.LoadFile("/nonexistent/X.SHP");
  EXPECT_EQ(load.slot, -1);
  ASSERT_TRUE(load.error.has_value());
  EXPECT_EQ(load.error->action, "open");
  EXPECT_EQ(fonts.Count(), 0);
}

TEST(FontTableTest, BuiltInFontIsItsShapeFileSource) {
  // The program's table and the shape file it is made from must not drift.
  const std::filesystem::path source = std::getenv("TESSIL_SOURCE_DIR");
  FontTable fonts;
  fonts.LoadBuiltIn();
  DiagnosticList refused;
  FontTable other;
  const FontLoad load = other.LoadFile(source / "data/fonts/KF01.SHP", &refused);
  ASSERT_EQ(load.slot, 0);
  EXPECT_TRUE(refused.items.empty());
  int shapes = 0;
  for (int code = 0; code < 256; ++code) {
    EXPECT_EQ(fonts.Slot(0)->Shapes[code], other.Slot(0)->Shapes[code]) << code;
    shapes += fonts.Slot(0)->Has(code) ? 1 : 0;
  }
  EXPECT_EQ(shapes, kIntFontRowCount);
  EXPECT_STREQ(kIntFontRows[0], "0,4,100,34,0,0");
}

}  // namespace
}  // namespace tessil
