/*
 * Tests the setup block of the machine parameter file: filling defaults, rendering the values and
 * the 68-entry layer table as text lines, reading a SETUP block back from a file, and writing one.
 * SetupState pairs the values with the layer table, starts from the defaults, and renders either
 * the packed form (one line per layer) or the unpacked form (Name, Show and Color lines per
 * layer). Reading takes only the first SETUP block and keeps the current value wherever a line is
 * malformed. A later line overrides an earlier one, and writing appends to an existing file.
 */
#include "drawing/GlobalSetup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "base/TextFile.h"
#include "tests/support/TempDir.h"

namespace tessil {
namespace {

using testing::TempDir;

struct SetupState {
  SetupValues values;
  LayerTable layers;
  // Each state starts from the defaults with /data as the data folder, giving every test the same
  // baseline to compare against.
  SetupState() { SetSetupDefaults(values, layers, "/data"); }
  std::vector<std::string> Lines(bool packed = true) const {
    return SetupLines(values, layers, packed);
  }
};

// SetSetupDefaults overwrites everything, values and layer names changed before it included, and
// sets both data folders to the given path.
TEST(GlobalSetupTest, Defaults) {
  SetupState s;
  s.values.GridDist = 3;
  s.layers[2].Name = "X";
  SetSetupDefaults(s.values, s.layers, "/work/data");
  EXPECT_EQ(s.values.GridDist, 10);
  EXPECT_EQ(s.values.DataDir2D, "/work/data");
  EXPECT_EQ(s.values.DataDir3D, "/work/data");
  // The layers: names, all shown, colours from the cycle of eight.
  const struct {
    int n;
    const char* name;
    uint32_t color;
  } layers[] = {{1, "T1", 0x0000FF},    {2, "T2", 0x00FFFF},    {8, "T8", 0xC0C0C0},
                {9, "T9", 0x0000FF},    {64, "T64", 0xC0C0C0},  {65, "Mat", 0x8000FF},
                {66, "Upin", 0x0080FF}, {67, "Koty", 0x00FFFF}, {68, "Orig", 0xFFFFFF}};
  for (const auto& l : layers) {
    EXPECT_EQ(s.layers[l.n].Name, l.name);
    EXPECT_TRUE(s.layers[l.n].Show) << l.n;
    EXPECT_EQ(s.layers[l.n].Color, l.color) << l.n;
  }
}

// The packed block of the defaults, as the machine parameter file carries it.
TEST(GlobalSetupTest, WritesTheSettingsInOrderThenTheLayers) {
  SetupState s;
  // Colours appear as decimal integers, so 0x0000FF is 255 and 0x00FFFF is 65535. Booleans appear
  // as TRUE or FALSE, and GUItype is written as a word rather than its number.
  std::vector<std::string> expected = {
      "SETUP",
      "  PACKED",
      "  BackColor=0",
      "  OutLimColor=4868663",
      "  GLLimColor=8421504",
      "  GLPosColor=16776960",
      "  GLMinMaxColor=65536",
      "  GLSymbColor=16777215",
      "  GridColor=255",
      "  GridDist=10",
      "  ZoomInRatio=2",
      "  PanRatio=0.1",
      "  WheelRatio=1.5",
      "  CheckBoxWheel=FALSE",
      "  CheckBoxVypis=FALSE",
      "  AutoSaveCfgChange=FALSE",
      "  AutoSaveCfgProgEnd=FALSE",
      "  DataDir2D=/data",
      "  DataDir3D=/data",
      "  InputFiltr=0",
      "  GUItype=Tessil",
      "  UseGL=FALSE",
      "  GLDrawLim3d=TRUE",
      "  GLDrawMinMax=TRUE",
      "  GLPosPointSize=5",
      "  GLPosType=0",
      "  GLLimWidth=5",
      "  GLLimAlpha=9",
      "  GLWorkFeedWidth=2",
      "  GLRapidFeedWidth=1",
      "  GLRapidFeedAlpha=8",
      "  GLMinMaxWidth=5",
      "  GLMinMaxAlpha=3",
      "  Layer1=T1,1,255",
      "  Layer2=T2,1,65535",
  };
  std::vector<std::string> lines = s.Lines();
  // The 35 expected lines include two layer lines. The 33 header and setting lines, plus 68 layer
  // lines, plus ENDSETUP give 102.
  ASSERT_EQ(lines.size(), expected.size() - 2 + 68 + 1);
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + expected.size()), expected);
  EXPECT_EQ(lines[lines.size() - 2], "  Layer68=Orig,1,16777215");
  EXPECT_EQ(lines.back(), "ENDSETUP");

  // The unpacked form has no PACKED line and three lines per layer. Hiding layer 3 shows up as
  // Show=FALSE, and its default colour 0x00FF00 as 65280.
  s.layers[3].Show = false;
  std::vector<std::string> unpacked = s.Lines(false);
  EXPECT_EQ(std::count(unpacked.begin(), unpacked.end(), "  PACKED"), 0);
  auto at = std::find(unpacked.begin(), unpacked.end(), "  Layer3Name=T3");
  ASSERT_NE(at, unpacked.end());
  EXPECT_EQ(at[1], "  Layer3Show=FALSE");
  EXPECT_EQ(at[2], "  Layer3Color=65280");
}

TEST(GlobalSetupTest, ReadingTakesWhatItCanAndKeepsTheRest) {
  struct Case {
    const char* what;
    std::string block;  // lines between SETUP and ENDSETUP
    std::function<void(const SetupState&)> check;
  };
  // Each block sits after an empty MACHINE block and before a second SETUP block that sets
  // GridDist to 7. No case ends with 7, which shows that only the first block is read.
  const Case cases[] = {
      {"a negative ratio is ignored", "  ZoomInRatio=-2\r\n",
       [](const SetupState& s) { EXPECT_EQ(s.values.ZoomInRatio, 2); }},
      {"a decimal comma", "  GridDist=2,5\r\n",
       [](const SetupState& s) { EXPECT_EQ(s.values.GridDist, 2.5L); }},
      {"a packed layer line hides, colours, keeps the name", "  PACKED\r\n  Layer7=Other,0,255\r\n",
       [](const SetupState& s) {
         EXPECT_FALSE(s.layers[7].Show);
         EXPECT_EQ(s.layers[7].Color, 255u);
         // A packed layer line sets Show and Color only; its name field is skipped.
         EXPECT_EQ(s.layers[7].Name, "T7");
       }},
      {"a packed line in an unpacked block is ignored", "  Layer7=T7,0,255\r\n",
       [](const SetupState& s) { EXPECT_TRUE(s.layers[7].Show); }},
      {"commas in a layer name", "  PACKED\r\n  Layer5=a,b,0,42\r\n",
       [](const SetupState& s) {
         // The fields are taken from the end, so with extra commas in the name the last two are
         // still Show and Color.
         EXPECT_FALSE(s.layers[5].Show);
         EXPECT_EQ(s.layers[5].Color, 42u);
       }},
      {"unpacked layer lines; names are not read",
       "  Layer3Name=Frézy\r\n  layer3show=false\r\n  Layer3Color=65280\r\n",
       [](const SetupState& s) {
         // Keys match without regard to case, as layer3show shows. Names in unpacked lines are
         // skipped, as in packed ones.
         EXPECT_EQ(s.layers[3].Name, "T3");
         EXPECT_FALSE(s.layers[3].Show);
         EXPECT_EQ(s.layers[3].Color, 0x00FF00u);
       }},
      {"GUItype other than QMX is the standard interface", "  GUItype=QMX\r\n  GUItype=Jiny\r\n",
       [](const SetupState& s) { EXPECT_EQ(s.values.GUItype, 0); }},
      {"GUItype QMX in any case", "  guitype=qmx\r\n",
       [](const SetupState& s) { EXPECT_EQ(s.values.GUItype, 1); }},
      {"booleans are TRUE exactly", "  UseGL=TRUE\r\n  GLDrawLim3d=yes\r\n",
       [](const SetupState& s) {
         EXPECT_TRUE(s.values.UseGL);
         // Only TRUE counts as true, so yes turns the default TRUE off.
         EXPECT_FALSE(s.values.GLDrawLim3d);
       }},
      {"colours and GLPosType only as whole integers",
       "  GridColor=12.5\r\n  BackColor=-1\r\n  GLPosType=2\r\n  GLPosType=x\r\n",
       [](const SetupState& s) {
         // 12.5 is refused, leaving 0x0000FF. −1 is accepted and wraps to 0xFFFFFFFF. GLPosType=x
         // is refused, so the earlier 2 stays.
         EXPECT_EQ(s.values.GridColor, 0x0000FFu);
         EXPECT_EQ(s.values.BackColor, 0xFFFFFFFFu);
         EXPECT_EQ(s.values.GLPosType, 2);
       }},
      {"folders keep their case", "  DataDir2D=/home/Jana/Výkresy\r\n",
       [](const SetupState& s) { EXPECT_EQ(s.values.DataDir2D, "/home/Jana/Výkresy"); }},
      {"a blank before = makes the key match nothing", "  GridDist =5\r\n",
       [](const SetupState& s) { EXPECT_EQ(s.values.GridDist, 10); }},
      {"a value with a comment", "  PanRatio=0.25 krok\r\n",
       [](const SetupState& s) { EXPECT_EQ(s.values.PanRatio, 0.25L); }},
      {"layers outside 1..68 and odd lines change nothing",
       "  PACKED\r\n  Layer0=a,0,1\r\n  Layer69=a,0,1\r\n  Layer07=a,0,1\r\n  Layer=\r\n"
       "  Layer9999999999999=a,0,1\r\n=\r\n\r\n  Layer2=\r\n",
       [](const SetupState& s) {
         // None of these lines may touch the state: layer numbers outside 1..68, with a leading
         // zero or too long to fit; lines without a key or value; and blank lines. The check goes
         // through the rendered lines.
         SetupState d;
         EXPECT_EQ(s.Lines(), d.Lines());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    // The UTF-8 test text is converted by Utf8ToCp1250 before being stored, and lines end in CR
    // LF.
    dir.WriteBytes("a.cfg", Utf8ToCp1250("MACHINE\r\nENDMACHINE\r\nSETUP\r\n" + c.block +
                                         "ENDSETUP\r\nSETUP\r\n  GridDist=7\r\nENDSETUP\r\n"));
    SetupState s;
    // ReadSetup returns true whenever the file opens, even when some of its lines were refused.
    ASSERT_TRUE(ReadSetup(dir / "a.cfg", s.values, s.layers));
    c.check(s);
  }
}

// A GridDist line inside MACHINE and an ENDSETUP without SETUP change nothing. ReadSetup reports
// true for the existing file and false for the missing one, and leaves the values untouched in
// both cases.
TEST(GlobalSetupTest, FileWithoutTheBlockOrNoFileChangesNothing) {
  TempDir dir;
  dir.WriteBytes("a.cfg", "MACHINE\r\n  GridDist=3\r\nENDMACHINE\r\n  ENDSETUP\r\n");
  SetupState s, defaults;
  EXPECT_TRUE(ReadSetup(dir / "a.cfg", s.values, s.layers));
  EXPECT_EQ(s.Lines(), defaults.Lines());
  EXPECT_FALSE(ReadSetup(dir / "missing.cfg", s.values, s.layers));
  EXPECT_EQ(s.Lines(), defaults.Lines());
}

// Every value away from its default, written in both forms and read back.
TEST(GlobalSetupTest, WrittenAndReadBackReproducesEveryValue) {
  SetupState changed;
  SetupValues& v = changed.values;
  v.BackColor = 1;
  v.OutLimColor = 2;
  v.GLLimColor = 3;
  v.GLPosColor = 4;
  v.GLMinMaxColor = 5;
  v.GLSymbColor = 6;
  v.GridColor = 7;
  v.GridDist = 2.5L;
  v.ZoomInRatio = 3;
  v.PanRatio = 0.2L;
  v.WheelRatio = 1.25L;
  v.CheckBoxWheel = true;
  v.CheckBoxVypis = true;
  v.AutoSaveCfgChange = true;
  v.AutoSaveCfgProgEnd = true;
  v.DataDir2D = "/home/jana/Výkresy";
  v.DataDir3D = "/home/jana/NC";
  v.InputFiltr = 0.001L;
  v.GUItype = 1;
  v.UseGL = true;
  v.GLDrawLim3d = false;
  v.GLDrawMinMax = false;
  v.GLPosPointSize = 6;
  v.GLPosType = 2;
  v.GLLimWidth = 4;
  v.GLLimAlpha = 0.5L;
  v.GLWorkFeedWidth = 3;
  v.GLRapidFeedWidth = 1.5L;
  v.GLRapidFeedAlpha = 7;
  v.GLMinMaxWidth = 0.00002L;
  v.GLMinMaxAlpha = 4;
  for (int n = 1; n <= kLayerCount; ++n) {
    changed.layers[n].Show = n % 2 == 0;
    changed.layers[n].Color = 0x010203u * n;
  }
  changed.layers[1].Color = 0xFF000000u;  // beyond 24 bits survives as the signed value

  SetupState defaults;
  std::vector<std::string> d = defaults.Lines();
  std::vector<std::string> c = changed.Lines();
  // Starting at 2 skips SETUP and PACKED, and the bound skips ENDSETUP. Every other line must
  // differ from the defaults, so the round trip below exercises each value and each layer.
  for (size_t i = 2; i + 1 < c.size(); ++i) EXPECT_NE(c[i], d[i]) << "unchanged: " << c[i];

  for (bool packed : {true, false}) {
    SCOPED_TRACE(packed ? "packed" : "unpacked");
    TempDir dir;
    dir.WriteBytes("a.cfg", "MACHINE\r\nENDMACHINE\r\n");
    // WriteSetup returns false when it succeeds. Both blocks are appended after the MACHINE block,
    // the changed one first, so reading the first block must give the changed values.
    ASSERT_FALSE(WriteSetup(dir / "a.cfg", packed, changed.values, changed.layers));
    ASSERT_FALSE(WriteSetup(dir / "a.cfg", packed, defaults.values, defaults.layers));
    std::vector<std::string> file = dir.ReadLines("a.cfg");
    ASSERT_GE(file.size(), 3u);
    EXPECT_EQ(file[0], "MACHINE");  // appended, not overwritten
    EXPECT_EQ(file[2], "SETUP");
    SetupState read;
    ASSERT_TRUE(ReadSetup(dir / "a.cfg", read.values, read.layers));  // the first block only
    // Compared in the form that was written, since packed and unpacked lines differ.
    EXPECT_EQ(read.Lines(packed), changed.Lines(packed));
  }

  TempDir dir;
  // Writing to a file that does not exist creates it holding exactly the packed block.
  ASSERT_FALSE(WriteSetup(dir / "new.cfg", true, changed.values, changed.layers));
  EXPECT_EQ(dir.ReadLines("new.cfg"), changed.Lines());
}

}  // namespace
}  // namespace tessil
