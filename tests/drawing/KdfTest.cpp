/*
 * Tests the drawing file format at two levels. The number tests pin down three things: values
 * written rounded to the nearest 1e-9 with a point, the plain decimal conversion, and a short-form
 * scanner that must agree bit for bit with that conversion on random texts. The file tests use two
 * helpers. Side holds the reference points, setup lines, tool table, common parameters and layers
 * that KdfSideData refers to. Read stores a UTF-8 text in the file's encoding, reads it back and
 * collects the diagnostics. Together they cover round trips, the written layout, lenient reading,
 * refusals line by line, truncation, group depth, placement and autosave.
 */
#include "drawing/UniKDF.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <random>

#include "base/TextFile.h"
#include "drawing/GlobalSetup.h"
#include "drawing/KdfNumber.h"
#include "drawing/Placement.h"
#include "drawing/ToolsBlock.h"
#include "drawing/UniPline.h"
#include "drawing/UniPoint.h"
#include "tests/support/TempDir.h"

namespace tessil {
namespace {

using testing::TempDir;

constexpr Real kPi = std::numbers::pi_v<Real>;
// A fixed time keeps the Date and Time header lines the same on every write, so files written
// within a test compare byte for byte.
const LocalTime kNoon{2025, 3, 14, 12, 0, 5};

// Values print rounded half away from zero to nine decimals. Trailing zeros are dropped but one is
// kept, so 10 gives 10.0. −4e-10 rounds to zero and prints without a sign, while 5e-10 rounds up
// to the last decimal.
TEST(KdfNumberTest, WrittenRoundedToTheNanometreWithAPoint) {
  const struct {
    Real value;
    const char* text;
  } cases[] = {
      {10, "10.0"},
      {-2.5L, "-2.5"},
      {1.0L / 3, "0.333333333"},
      {2.0L / 3, "0.666666667"},
      {0, "0.0"},
      {-4e-10L, "0.0"},  // rounds to zero: no "-0.0"
      {5e-10L, "0.000000001"},
      {-1234567.125L, "-1234567.125"},
      {123456789012.5L, "123456789012.5"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatKdfNumber(c.value), c.text) << c.text;
  std::string text;
  AppendFixed12(text, 1.0L / 3);
  EXPECT_EQ(text, "0.333333333333");  // 3D polylines are not rounded
  // The tool table's form: cut to 20 characters.
  EXPECT_EQ(FormatNcStyle(12345678.123456789123L), "12345678.12345678912");
  EXPECT_EQ(FormatNcStyle(0.25L), "0.25");
}

// The conversion accepts an optional sign, a point at either end and an exponent. It rejects a
// decimal comma, a doubled sign, hex, inf, an empty or sign-only text, a bare e and a second
// point. 1e400 fits in Real while 1e5000 overflows and is refused. On refusal the output keeps its
// earlier 42.
TEST(KdfNumberTest, PlainDecimalConversion) {
  const struct {
    const char* text;
    bool ok;
    Real value;
  } cases[] = {
      {"1.5", true, 1.5L},     {"-2", true, -2},
      {"+3", true, 3},         {".5", true, 0.5L},
      {"5.", true, 5},         {"1e3", true, 1000},
      {"1E-2", true, 0.01L},   {"0.333333333", true, 0.333333333L},
      {"1e400", true, 1e400L}, {"1,5", false, 0},
      {"--5", false, 0},       {"1e5000", false, 0},
      {"", false, 0},          {"-", false, 0},
      {"1-2", false, 0},       {"0x10", false, 0},
      {"inf", false, 0},       {"1e", false, 0},
      {"1.2.3", false, 0},
  };
  for (const auto& c : cases) {
    Real v = 42;
    EXPECT_EQ(ParsePlainDecimal(c.text, v), c.ok) << c.text;
    EXPECT_EQ(v, c.ok ? c.value : 42) << c.text;
  }
}

// The same value to the last bit, the sign of a zero included.
bool SameBits(Real a, Real b) {
  // Plain == holds for 0 and −0, so the sign bits are compared as well.
  return a == b && std::signbit(a) == std::signbit(b);
}

// Many texts of numbers, written and odd: the short-form scanner gives what
// the plain conversion gives for the same text, and leaves what it does not
// take to it.
TEST(KdfNumberTest, ShortFormReadsAsThePlainConversion) {
  // The short form is an optional minus and digits, with more digits after a point if there is
  // one. It stops before a blank, so 0.0 y=1 takes three characters. It refuses the whole text
  // when what follows would carry the number on: a trailing point, an exponent or a second point.
  // A leading plus or point is refused too, and so is a run of twenty digits, while nineteen
  // digits with a point are taken.
  const struct {
    const char* text;
    int taken;  // characters taken by the short form, -1 for none
  } cases[] = {
      {"12.5", 4},
      {"-0.001", 6},
      {"7", 1},
      {"-0", 2},
      {"0.0 y=1", 3},
      {"5.", -1},
      {".5", -1},
      {"+3", -1},
      {"1e3", -1},
      {"2.5E-1", -1},
      {"1.2.3", -1},
      {"-", -1},
      {"", -1},
      {"--5", -1},
      {"1234567890.123456789", 20},
      {"12345678901234567890", -1},
      {"0.00000000000000000001", -1},
  };
  for (const auto& c : cases) {
    Real v = 42;
    const char* end = ScanShortDecimal(c.text, c.text + std::strlen(c.text), v);
    // A null end means refused, and then the output must be untouched.
    EXPECT_EQ(end == nullptr ? -1 : end - c.text, c.taken) << c.text;
    if (end == nullptr) {
      EXPECT_EQ(v, 42) << c.text;
    }
  }

  // The fixed seed keeps the 300000 texts the same on every run.
  std::mt19937_64 random(1173);
  const std::string tails[] = {"", "", "", " ", "e2", "E-3", ".", "x", "-1", "0"};
  int taken = 0;
  for (int i = 0; i < 300000; ++i) {
    std::string text = random() % 4 == 0 ? "-" : random() % 50 == 0 ? "+" : "";
    const int digits = 1 + static_cast<int>(random() % 24);
    // A point goes before digit d only when d equals point and is not 0. Point values of 0, digits
    // and digits+1 therefore leave the text without a point.
    const int point = static_cast<int>(random() % (digits + 2));  // none beyond the digits
    for (int d = 0; d < digits; ++d) {
      if (d == point && d > 0) text += '.';
      // Leading zeros and runs of nines now and then.
      const uint64_t r = random() % 20;
      text += static_cast<char>(r < 3 ? '0' : r < 5 ? '9' : '0' + static_cast<int>(random() % 10));
    }
    // The tails test where the scan must stop or refuse: after a blank or a letter, or before an
    // exponent, a point, a sign or another digit.
    text += tails[random() % std::size(tails)];
    Real fast = 42;
    const char* end = ScanShortDecimal(text.data(), text.data() + text.size(), fast);
    if (end == nullptr) {
      ASSERT_EQ(fast, 42) << text;
      continue;
    }
    ++taken;
    // Whatever prefix was taken must read through the plain conversion to exactly the same bits,
    // −0 included.
    const std::string_view number(text.data(), static_cast<size_t>(end - text.data()));
    Real plain = 0;
    ASSERT_TRUE(ParsePlainDecimal(number, plain)) << text;
    ASSERT_TRUE(SameBits(fast, plain)) << text;
    // The scan stops where a blank or another key would follow, never
    // inside a number the plain conversion would read further.
    Real whole = 0;
    if (ParsePlainDecimal(text, whole)) {
      ASSERT_EQ(number, text) << text;
    }
  }
  // At least a third of the texts must take the fast path, or the comparison would prove little.
  EXPECT_GT(taken, 100000);
}

// AppendKdfNumber against the rule it implements, the value times 10^9
// rounded half away from zero and printed: values of drawings, halves of the
// last decimal, values near zero and near the limit of the fast path, and
// beyond it.
TEST(KdfNumberTest, WrittenNumbersAreTheNearestNanometre) {
  // This is the reference rule: llround of value·1e9, split into a whole part and nine decimals,
  // with trailing zeros trimmed to one. For 2.5 the integer is 2500000000, giving 2 and 500000000,
  // trimmed to 5, so 2.5.
  auto expected = [](Real value) -> std::string {
    const long long whole = std::llround(value * 1e9L);
    if (whole == 0) return "0.0";
    // Negating in unsigned arithmetic keeps the most negative llround result from overflowing.
    const unsigned long long magnitude = whole < 0 ? 0ULL - static_cast<unsigned long long>(whole)
                                                   : static_cast<unsigned long long>(whole);
    std::string decimals = std::to_string(magnitude % 1'000'000'000);
    decimals.insert(0, 9 - decimals.size(), '0');
    while (decimals.size() > 1 && decimals.back() == '0') decimals.pop_back();
    return (whole < 0 ? "-" : "") + std::to_string(magnitude / 1'000'000'000) + "." + decimals;
  };
  std::mt19937_64 random(1173);
  std::uniform_real_distribution<double> unit(0, 1);
  for (int i = 0; i < 300000; ++i) {
    Real value = 0;
    // Six families of values are used in turn. Case 2 scales a unit value by a power of two down
    // to 2^-39 for tiny magnitudes, case 3 stays just inside ±1e6, and the default spreads over
    // ±1e6.
    switch (i % 6) {
      case 0:  // a drawing's coordinates in micrometres
        value = static_cast<Real>(static_cast<int64_t>(random() % 2'000'000'000) - 1'000'000'000) /
                1000;
        break;
      case 1:  // a half of the last decimal, as near as the reals hold it
        value = (static_cast<Real>(random() % 1'000'000'000'000) + 0.5L) / 1e9L;
        break;
      case 2:
        value = std::ldexp(Real(unit(random)), -static_cast<int>(random() % 40));
        break;
      case 3:
        value = 999'999.999'999'999L * Real(unit(random) * 2 - 1);
        break;
      case 4:  // degrees of arcs as the writer computes them
        value = Real(unit(random)) * 6.28L * (180 / std::numbers::pi_v<Real>);
        break;
      default:
        value = Real(unit(random) - 0.5) * 2e6L;
        break;
    }
    if (std::fabs(value) >= 1e6L) continue;  // longer numbers are printed by the C library
    ASSERT_EQ(FormatKdfNumber(value), expected(value)) << static_cast<double>(value);
    // Checking −value as well makes sure halves round away from zero on both sides.
    ASSERT_EQ(FormatKdfNumber(-value), expected(-value)) << static_cast<double>(value);
  }
}

// The state a drawing file reads and writes, as the program holds it.
struct Side {
  // The reference points are non-zero, the fourth component included, so a round trip can tell
  // they were written and read.
  Vec4 glob{10, 20, -30, 0};
  Vec4 loc{1, 2, 3, 4};
  std::vector<std::string> setup;
  ToolTable tools;
  CommonParams common;
  LayerTable layers;
  // data is built from the members above it. Members are initialised in declaration order, so it
  // must stay declared after them.
  KdfSideData data{glob, loc, setup, tools, common};

  Side() {
    SetupValues values;
    SetSetupDefaults(values, layers, "");
    // InitTool gives the tool table its starting state; the missing-file test expects tool 0 to
    // report one used pass.
    InitTool(tools, common);
  }
};

// A drawing with every kind of entity, on every one of the 68 layers, with
// groups nested three deep and texts in Czech.
EntityList EveryKind() {
  // The kind rotates with layer % 4: 0 gives a point, 1 a polyline with a line and two arcs, 2 a
  // text and 3 a 3D polyline. Each sits at x = 10·layer so none overlap. A group tree follows: the
  // outer group holds a point and a middle group, which holds an inner group with one polyline on
  // layer 66, and an empty group.
  EntityList list;
  for (int layer = 1; layer <= kLayerCount; ++layer) {
    const Real x = layer * 10;
    const auto l = static_cast<uint8_t>(layer);
    switch (layer % 4) {
      case 0:
        TEnPoint::Create(x + 1.0L / 3, -x, l, list);
        break;
      case 1:
        // Vertices are {sweep in radians, x, y}. A sweep of 0 is a straight line, and arcs are
        // written with their sweep in degrees.
        TEnPline::Create({x, 0}, {{0, x + 5, 0}, {kPi / 2, x + 10, 5}, {-kPi / 3, x, 7.25L}}, l,
                         list);
        break;
      case 2: {
        auto text = std::make_unique<TextEntity>();
        text->Layer = l;
        text->Text = "Žluťoučký kůň úpěl ďábelské ódy, T" + std::to_string(layer);
        text->Font = "KF01.SHP";
        text->Heigth = 3.5L;
        text->WidthFactor = 0.8L;
        text->Rotate = kPi / 6;
        text->Angle = -kPi / 12;
        text->MirrorY = layer % 8 == 2;
        // Justify cycles through 0 to 8, and MirrorY is set on layers 2, 10, 18 and so on, so both
        // values vary across the file.
        text->Justify = static_cast<uint8_t>(layer % 9);
        text->OriginX = x;
        text->OriginY = -2.125L;
        Append(list, std::move(text));
        break;
      }
      case 3: {
        auto p = std::make_unique<Pline3DEntity>();
        p->Layer = l;
        p->X = x;
        p->Y = 1.0L / 7;
        p->Z = -0.5L;
        // 3D vertices are {sweep, x, y, z}.
        p->Vertices = {{0, x + 1, 2, -1}, {kPi / 4, x + 2, 3, -1.5L}};
        Append(list, std::move(p));
        break;
      }
    }
  }
  auto outer = std::make_unique<GroupEntity>();
  TEnPoint::Create(1, 2, 5, outer->Children);
  auto middle = std::make_unique<GroupEntity>();
  auto inner = std::make_unique<GroupEntity>();
  TEnPline::Create({0, 0}, {{0, 1, 1}}, 66, inner->Children);
  Append(middle->Children, std::move(inner));
  Append(middle->Children, std::make_unique<GroupEntity>());  // an empty group
  Append(outer->Children, std::move(middle));
  Append(list, std::move(outer));
  return list;
}

TEST(KdfTest, WriteAndReadGiveTheSameDrawingAndTheSameFileTwice) {
  TempDir dir;
  Side side;
  side.setup = {"SETUP", "  GridDist=5", "  Poznámka=ž", "ENDSETUP"};
  side.tools[6].JmNastroje = "fréza";
  side.tools[6].Pruchod[2] = {1.5L, 1, 2, 3};
  side.common.MatPolot = "Hliník";
  const EntityList drawing = EveryKind();
  ASSERT_FALSE(WriteKdf(dir / "a.kdf", drawing, side.layers, side.data, kNoon));

  Side back;
  // Zeroing the reference points makes the read prove that it restores them through data.
  back.glob = back.loc = {};
  EntityList read;
  const KdfReadResult result = ReadKdf(dir / "a.kdf", read, back.layers, back.data);
  ASSERT_TRUE(result.loaded);
  EXPECT_TRUE(result.notices.empty());
  // Comparing the rendered entity lines covers every layer and kind at once. The counts check that
  // nothing in the nested groups is merged or lost.
  EXPECT_EQ(KdfEntityLines(read, back.layers), KdfEntityLines(drawing, side.layers));
  EXPECT_EQ(CountEntities(read), CountEntities(drawing));
  EXPECT_EQ(back.glob, side.glob);
  EXPECT_EQ(back.loc, side.loc);
  EXPECT_EQ(back.setup, side.setup);
  EXPECT_EQ(back.tools[6].JmNastroje, "fréza");
  EXPECT_EQ(back.tools[6].Pruchod[2], side.tools[6].Pruchod[2]);
  EXPECT_EQ(back.common.MatPolot, "Hliník");
  // Values come back rounded to 1e-9; 3D polylines as written.
  const auto& point = static_cast<const PointEntity&>(*read.Head->Next->Next->Next);
  EXPECT_EQ(point.X, 40.333333333L);
  EXPECT_EQ(point.Layer, 4);

  // A second write of what was read must give identical bytes, so one pass through the format is
  // stable.
  ASSERT_FALSE(WriteKdf(dir / "b.kdf", read, back.layers, back.data, kNoon));
  EXPECT_EQ(dir.ReadBytes("b.kdf"), dir.ReadBytes("a.kdf"));
}

TEST(KdfTest, FileLayoutAsWritten) {
  TempDir dir;
  Side side;
  EntityList list;
  TEnPline::Create({0, 0}, {{0, 10, 0}, {kPi / 2, 10, 10}, {-kPi / 2, 0, 10}}, 1, list);
  auto group = std::make_unique<GroupEntity>();
  TEnPoint::Create(1.5L, -2, 66, group->Children);
  auto p3 = std::make_unique<Pline3DEntity>();
  p3->Layer = 3;
  p3->Vertices = {{0, 1, 2, -0.5L}, {kPi, 3, 2, -0.5L}};
  Append(group->Children, std::move(p3));
  Append(list, std::move(group));
  auto text = std::make_unique<TextEntity>();
  text->Layer = 2;
  text->Text = " Štítek ";
  text->Font = "KF01.SHP";
  text->Rotate = kPi / 2;
  text->Justify = 4;
  Append(list, std::move(text));
  ASSERT_FALSE(WriteKdf(dir / "a.kdf", list, side.layers, side.data, kNoon));

  const std::vector<std::string> lines = dir.ReadLines("a.kdf");
  ASSERT_GT(lines.size(), 20u);
  // The header comes first, then the MACHINE block with the global and then the local reference
  // point from Side. The tool table starts right after it.
  EXPECT_EQ(
      std::vector<std::string>(lines.begin(), lines.begin() + 13),
      (std::vector<std::string>{"Ver=Tessil 1.173", "Date=14.3.2025", "Time=12:00:05", "MACHINE",
                                "  RefBodGlobX=10", "  RefBodGlobY=20", "  RefBodGlobZ=-30",
                                "  RefBodGlobA=0", "  RefBodLocX=1", "  RefBodLocY=2",
                                "  RefBodLocZ=3", "  RefBodLocA=4", "ENDMACHINE"}));
  EXPECT_EQ(lines[13], "TOOLS");
  const auto objects = std::find(lines.begin(), lines.end(), "OBJECTS");
  ASSERT_NE(objects, lines.end());
  // Group members are indented two more blanks per level. ArcTo has two blanks before x and before
  // a, with the sweep in degrees. A 3D polyline starts at the entity's own position and adds a z.
  // A text keeps its blanks, and unset text values write their defaults, Heigth 10 and WidthFactor
  // 1.
  EXPECT_EQ(std::vector<std::string>(objects, lines.end()),
            (std::vector<std::string>{"OBJECTS",
                                      "PLINE",
                                      "  Layer=T1",
                                      "  Start x=0.0 y=0.0",
                                      "  LineTo x=10.0 y=0.0",
                                      "  ArcTo  x=10.0 y=10.0  a=90.0",
                                      "  ArcTo  x=0.0 y=10.0  a=-90.0",
                                      "ENDPLINE",
                                      "GROUP",
                                      "  POINT",
                                      "    Layer=Upin",
                                      "    Start x=1.5 y=-2.0",
                                      "  ENDPOINT",
                                      "  PLINE3D",
                                      "    Layer=T3",
                                      "    Start x=0.0 y=0.0 z=0.0",
                                      "    LineTo x=1.0 y=2.0 z=-0.5",
                                      "    ArcTo  x=3.0 y=2.0 z=-0.5  a=180.0",
                                      "  ENDPLINE3D",
                                      "ENDGROUP",
                                      "TEXT",
                                      "  Layer=T2",
                                      "  Text= Štítek ",
                                      "  Font=KF01.SHP",
                                      "  Heigth=10.0",
                                      "  WidthFactor=1.0",
                                      "  Rotate=90.0",
                                      "  Angle=0.0",
                                      "  MirrorY=FALSE",
                                      "  OriginX=0.0",
                                      "  OriginY=0.0",
                                      "  Justify=4",
                                      "ENDTEXT",
                                      "ENDOBJECTS",
                                      "EOF"}));
  // Windows-1250 with CR LF on disk.
  const std::string bytes = dir.ReadBytes("a.kdf");
  EXPECT_NE(bytes.find("Text= \x8At\xEDtek \r\n"), std::string::npos);
}

// Reads `text` as a drawing file.
struct Read {
  TempDir dir;
  Side side;
  EntityList list;
  DiagnosticList diag;
  KdfReadResult result;

  // The text is stored in the file's encoding first, so test texts can be written in UTF-8.
  // Diagnostics go to this object's list.
  explicit Read(std::string_view text, KdfReadOptions options = {}) {
    dir.WriteBytes("d.kdf", Utf8ToCp1250(text));
    options.diag = &diag;
    result = ReadKdf(dir / "d.kdf", list, side.layers, side.data, options);
  }
  std::vector<std::string> Lines() const { return KdfEntityLines(list, side.layers); }
  // Only line numbers and reasons are kept, so two texts spelled differently can be compared for
  // the same refusals.
  std::vector<std::pair<size_t, std::string>> Refused() const {
    std::vector<std::pair<size_t, std::string>> r;
    for (const Diagnostic& d : diag.items) r.emplace_back(d.line, d.reason);
    return r;
  }
};

// CR LF, LF and a lone CR as line ends must read the same. A lower-case key with capital X and Y
// names is accepted and written back in the normal form.
TEST(KdfTest, LinesEndedByCrLfLfOrCrReadAlike) {
  const std::string body =
      "OBJECTS|PLINE|  Layer=T2|  Start x=1.0 y=2.0|  ArcTo  x=3.0 y=2.0  a=-90.0|"
      "  lineto X=3 Y=5|ENDPLINE|ENDOBJECTS|EOF|";
  auto with = [&body](const char* end) {
    std::string text;
    for (char c : body) text += c == '|' ? std::string(end) : std::string(1, c);
    return text;
  };
  const Read crlf(with("\r\n"));
  const Read lf(with("\n"));
  const Read cr(with("\r"));
  const std::vector<std::string> expected = {"PLINE",
                                             "  Layer=T2",
                                             "  Start x=1.0 y=2.0",
                                             "  ArcTo  x=3.0 y=2.0  a=-90.0",
                                             "  LineTo x=3.0 y=5.0",
                                             "ENDPLINE"};
  EXPECT_EQ(crlf.Lines(), expected);
  EXPECT_EQ(lf.Lines(), expected);
  EXPECT_EQ(cr.Lines(), expected);
  const auto& pline = static_cast<const PlineEntity&>(*lf.list.Head);
  // The −90 degrees on file is held as −π/2 radians.
  EXPECT_NEAR(pline.Vertices[0].A, -kPi / 2, 1e-18L);  // clockwise quarter arc
  EXPECT_EQ(pline.Layer, 2);
}

// Vertex lines as the writer writes them are read straight through; the
// same values in any other form (another case, more blanks, a key in capitals)
// take the general way. Both give the same polylines to the last bit, the
// same extent, and refuse the same lines; so do odd numbers in the written
// form ("5.", "+3", "1e2", 25 digits) and lines that only start like it.
TEST(KdfTest, WrittenVertexLinesReadAsAnyOtherForm) {
  std::mt19937_64 random(1173);
  std::uniform_real_distribution<double> unit(0, 1);
  const std::string odd[] = {"5.",
                             "+3",
                             "1e2",
                             "-0",
                             "007.50",
                             "1234567890123456789012345",
                             "1,5",
                             "--5",
                             ".25",
                             "0.1e-2",
                             "-0.0000",
                             "99999999999999999.99",
                             "1234567890.12345678901"};
  // One number in ten comes from the odd list. The rest are written values, sometimes cut by up to
  // two characters, which can leave a trailing point.
  auto number = [&] {
    if (random() % 10 == 0) return odd[random() % std::size(odd)];
    std::string text = FormatKdfNumber(Real((unit(random) - 0.3) * 500));
    if (random() % 5 == 0) text.resize(text.size() - random() % 3);  // fewer decimals, maybe "12."
    return text;
  };
  std::string written = "OBJECTS\r\n";
  std::string other = written;
  // 40 polylines of 200 vertices each, on layers T1 to T3, are built twice: once in the written
  // form and once with other case, blanks or tabs.
  for (int n = 0; n < 40; ++n) {
    const std::string start = "PLINE\r\n  Layer=T" + std::to_string(n % 3 + 1) +
                              "\r\n  Start x=" + number() + " y=" + number() + "\r\n";
    written += start;
    other += start;
    for (int i = 0; i < 200; ++i) {
      const std::string x = number(), y = number(), a = number();
      switch (random() % 4) {
        case 0:
          written += "  ArcTo  x=" + x + " y=" + y + "  a=" + a + "\r\n";
          other += "arcto x=" + x + "   Y=" + y + " A=" + a + "\r\n";
          break;
        case 1:  // starts like a written line, ends otherwise
          // This written line starts like the fast form but ends in a blank or an extra a=. The
          // reader must ignore that tail, since the results and refusals have to match the other
          // text's plain line without it.
          written += "  LineTo x=" + x + " y=" + y + (random() % 2 ? " " : "  a=" + a) + "\r\n";
          other += "  LINETO X=" + x + "  y=" + y + "\r\n";
          break;
        default:
          written += "  LineTo x=" + x + " y=" + y + "\r\n";
          other += "\tlineTo  x=" + x + "  y=" + y + "\r\n";
          break;
      }
    }
    written += "ENDPLINE\r\n";
    other += "ENDPLINE\r\n";
  }
  written += "ENDOBJECTS\r\nEOF\r\n";
  other += "ENDOBJECTS\r\nEOF\r\n";

  KdfReadOptions options;
  // A non-zero filter makes both ways also agree on which points are dropped.
  options.inputFiltr = 0.01L;
  const Read fast(written, options);
  const Read general(other, options);
  auto plines = [](const EntityList& list) {
    std::vector<const PlineEntity*> out;
    for (const Entity& e : list) {
      if (e.Type == EntityType::Pline) out.push_back(&static_cast<const PlineEntity&>(e));
    }
    return out;
  };
  const auto a = plines(fast.list), b = plines(general.list);
  ASSERT_EQ(a.size(), b.size());
  ASSERT_GT(a.size(), 30u);
  for (size_t i = 0; i < a.size(); ++i) {
    ASSERT_TRUE(SameBits(a[i]->X, b[i]->X) && SameBits(a[i]->Y, b[i]->Y)) << i;
    ASSERT_EQ(a[i]->Vertices.size(), b[i]->Vertices.size()) << i;
    for (size_t j = 0; j < a[i]->Vertices.size(); ++j) {
      const PlineVertex& u = a[i]->Vertices[j];
      const PlineVertex& v = b[i]->Vertices[j];
      ASSERT_TRUE(SameBits(u.A, v.A) && SameBits(u.X, v.X) && SameBits(u.Y, v.Y)) << i << " " << j;
    }
  }
  EXPECT_TRUE(SameBits(fast.result.extent.MinX, general.result.extent.MinX));
  EXPECT_TRUE(SameBits(fast.result.extent.MaxY, general.result.extent.MaxY));
  // The same lines refused, for the same reasons (the line texts differ).
  EXPECT_EQ(fast.Refused(), general.Refused());
  // The odd numbers must cause some refusals, or the comparison of refusals would prove nothing.
  EXPECT_FALSE(fast.Refused().empty());
}

// With a filter of 0.1, (0.05, 0) lies within it of the start and is dropped. (10.05, 0.05) lies
// within it of (10, 0); being the last point, it takes that point's place rather than being lost.
// A polyline with only its start becomes a POINT.
TEST(KdfTest, RepeatedPointsAreDroppedAndAPlineOfOnePointIsAPoint) {
  KdfReadOptions options;
  options.inputFiltr = 0.1L;
  const Read r(
      "OBJECTS\r\n"
      "PLINE\r\n  Layer=T1\r\n  Start x=0 y=0\r\n  LineTo x=0.05 y=0\r\n  LineTo x=10 y=0\r\n"
      "  LineTo x=10.05 y=0.05\r\nENDPLINE\r\n"
      "PLINE\r\n  Layer=T1\r\n  Start x=5 y=5\r\nENDPLINE\r\n"
      "ENDOBJECTS\r\n",
      options);
  EXPECT_EQ(r.Lines(),
            (std::vector<std::string>{"PLINE", "  Layer=T1", "  Start x=0.0 y=0.0",
                                      // the closing point dropped within the filter still ends it
                                      "  LineTo x=10.05 y=0.05", "ENDPLINE", "POINT", "  Layer=T1",
                                      "  Start x=5.0 y=5.0", "ENDPOINT"}));
  // The converted entity also has the size of a point.
  EXPECT_EQ(r.list.Tail->Size(), kPointSize);
}

TEST(KdfTest, LayersByNameAndTheExtentOfWhatIsOnThem) {
  // Layer names match without regard to case. An unknown name puts the entity on layer 68 and is
  // reported at its line.
  const Read r(
      "OBJECTS\r\n"
      "PLINE\r\n  Layer=nowhere\r\n  Start x=-50 y=-50\r\n  LineTo x=500 y=500\r\nENDPLINE\r\n"
      "PLINE\r\n  layer=upin\r\n  Start x=-40 y=0\r\n  LineTo x=0 y=0\r\nENDPLINE\r\n"
      "POINT\r\n  Layer=Orig\r\n  Start x=-1 y=2\r\nENDPOINT\r\n"
      "PLINE3D\r\n  Layer=Mat\r\n  Start x=0 y=0 z=0\r\n  LineTo x=0 y=9 z=-1\r\nENDPLINE3D\r\n"
      "PLINE\r\n  Layer=T7\r\n  Start x=0 y=0\r\n  ArcTo  x=4 y=0  a=180\r\nENDPLINE\r\n"
      "TEXT\r\n  Layer=Koty\r\n  OriginX=300\r\nENDTEXT\r\n"
      "TEXT\r\n  Layer=t9\r\n  OriginX=3\r\n  OriginY=-4\r\nENDTEXT\r\n"
      "ENDOBJECTS\r\n");
  std::vector<int> layers;
  for (const Entity& e : r.list) layers.push_back(e.Layer);
  EXPECT_EQ(layers, (std::vector<int>{68, 66, 68, 65, 7, 67, 9}));
  // Polylines and texts count only on the tool layers; points and 3D
  // polylines on any. The arc bulges down to y = -2.
  EXPECT_EQ(r.result.extent.MinX, -1);
  EXPECT_EQ(r.result.extent.MinY, -4);
  EXPECT_EQ(r.result.extent.MaxX, 4);
  EXPECT_EQ(r.result.extent.MaxY, 9);
  EXPECT_EQ(r.Refused(), (std::vector<std::pair<size_t, std::string>>{
                             {3, "no layer of this name: the layer stays 68"}}));
}

TEST(KdfTest, MissingFontsAreReplacedWithOneMessagePerFile) {
  KdfReadOptions options;
  int laidOut = 0;
  // Only the internal font counts as loaded. The layout hook gives each text a box 10 wide and its
  // height tall above its origin, and counts the calls.
  options.text.fontLoaded = [](std::string_view font) { return font == "KF01.SHP"; };
  options.text.layout = [&laidOut](TextEntity& t) {
    ++laidOut;
    t.Min = {t.OriginX, t.OriginY};
    t.Max = {t.OriginX + 10, t.OriginY + t.Heigth};
  };
  const Read r(
      "OBJECTS\r\n"
      "TEXT\r\n  Layer=T1\r\n  Font=gothic.shp\r\n  Text=Číslo 1\r\n  Heigth=5\r\nENDTEXT\r\n"
      "TEXT\r\n  Layer=T1\r\n  Font=GOTHIC.SHP\r\n  Text=a\r\n  OriginY=20\r\nENDTEXT\r\n"
      "TEXT\r\n  Layer=T1\r\n  Font=Script.SHP\r\n  Text=b\r\nENDTEXT\r\n"
      "TEXT\r\n  Layer=T1\r\n  Text=c\r\nENDTEXT\r\n"
      "ENDOBJECTS\r\n",
      options);
  // A file gives one notice however many fonts are missing. The missing names are listed once
  // each, upper-cased, in order of first use, so gothic.shp and GOTHIC.SHP count as one.
  EXPECT_EQ(r.result.notices, (std::vector<Notice>{kKdfMissingFont}));
  EXPECT_EQ(kKdfMissingFont.text,
            "Všechny fonty, které nejsou k dispozici\r\n    byly nahrazeny fontem KF01.SHP");
  EXPECT_EQ(kKdfMissingFont.logTag, "Error:Missing Font, used internal");
  EXPECT_EQ(r.result.missingFonts, (std::vector<std::string>{"GOTHIC.SHP", "SCRIPT.SHP"}));
  // Layout runs for all four texts, the one without a Font included.
  EXPECT_EQ(laidOut, 4);
  const auto& first = static_cast<const TextEntity&>(*r.list.Head);
  EXPECT_EQ(first.Font, "KF01.SHP");
  EXPECT_EQ(first.Text, "Číslo 1");
  // The extent comes from the layout boxes: MaxX is 0 + 10, and MaxY comes from the second text,
  // origin 20 plus the default height 10.
  EXPECT_EQ(r.result.extent.MaxX, 10);
  EXPECT_EQ(r.result.extent.MaxY, 30);
}

TEST(KdfTest, TextValuesAndTheirRules) {
  // A refused value keeps its start value (Heigth 10, Justify 0) and is reported with its line. A
  // decimal comma and the expression 15+15 are accepted, and degrees become radians. The font name
  // is upper-cased and cut to 37 characters, a missing Layer leaves 68, and an unknown key is
  // ignored.
  const Read r(
      "OBJECTS\r\n"
      "TEXT\r\n"
      "  Text=  mixed Case = kept  \r\n"
      "  Heigth=-2\r\n"  // negative: the start value stays
      "  WidthFactor=1,5\r\n"
      "  Rotate=90\r\n"
      "  Angle=15+15\r\n"
      "  MirrorY=true\r\n"
      "  Justify=4.0\r\n"  // not a whole number
      "  OriginX=-7\r\n"
      "  Font=" +
      std::string(40, 'f') +
      "\r\n"
      "  Colour=red\r\n"
      "ENDTEXT\r\n"
      "ENDOBJECTS\r\n");
  ASSERT_EQ(CountEntities(r.list), 1);
  const auto& t = static_cast<const TextEntity&>(*r.list.Head);
  EXPECT_EQ(t.Layer, 68);
  EXPECT_EQ(t.Text, "  mixed Case = kept  ");
  EXPECT_EQ(t.Heigth, 10);
  EXPECT_EQ(t.WidthFactor, 1.5L);
  EXPECT_NEAR(t.Rotate, kPi / 2, 1e-18L);
  EXPECT_NEAR(t.Angle, kPi / 6, 1e-18L);
  EXPECT_TRUE(t.MirrorY);
  EXPECT_EQ(t.Justify, 0);
  EXPECT_EQ(t.OriginX, -7);
  EXPECT_EQ(t.Font, std::string(37, 'F'));
  // Without a layout the text stands at its origin.
  EXPECT_EQ(t.X, -7);
  EXPECT_EQ(t.Min, (Vec2{-7, 0}));
  EXPECT_EQ(r.Refused(), (std::vector<std::pair<size_t, std::string>>{
                             {4, "not a number >= 0: the start value stays"},
                             {9, "not a justification code: the start value stays"},
                             {11, "font name longer than 37 characters: cut"},
                             {12, "unknown key: ignored"}}));
}

// Global X must be ≥ 0 and global Z ≤ 0, or the start value stays. Values accept a decimal comma
// and an expression such as 2*3. A line after ENDMACHINE is neither read nor reported.
TEST(KdfTest, ReferencePointsTakeTheirSignRules) {
  Read r(
      "MACHINE\r\n"
      "  RefBodGlobX=-1\r\n"  // must be >= 0: ignored
      "  refbodglobY=2,5\r\n"
      "  RefBodGlobZ=5\r\n"  // must be <= 0: ignored
      "  RefBodGlobA=-90\r\n"
      "  RefBodLocX=-3\r\n"
      "  RefBodLocY=2*3\r\n"
      "  RefBodLocZ=x\r\n"
      "ENDMACHINE\r\n"
      "  RefBodLocA=7\r\n");  // after the block: not its
  EXPECT_EQ(r.side.glob, (Vec4{10, 2.5L, -30, -90}));
  EXPECT_EQ(r.side.loc, (Vec4{-3, 6, 3, 4}));
  EXPECT_EQ(r.Refused(),
            (std::vector<std::pair<size_t, std::string>>{
                {2, "not a number >= 0"}, {4, "not a number <= 0"}, {8, "not a number"}}));
}

// The block is kept line for line, a line that means nothing included, and is not applied to the
// layers. The writer puts it back between the Time line and MACHINE.
TEST(KdfTest, SetupBlockIsKeptAndWrittenIntoTheNextFile) {
  const std::string setup =
      "SETUP\r\n  PACKED\r\n  GridDist=2,5\r\n  Layer7=T7,0,255\r\n  weird line\r\nENDSETUP\r\n";
  Read r("Ver=Tessil 1.173\r\n" + setup + "OBJECTS\r\nENDOBJECTS\r\n");
  EXPECT_EQ(r.side.setup,
            (std::vector<std::string>{"SETUP", "  PACKED", "  GridDist=2,5", "  Layer7=T7,0,255",
                                      "  weird line", "ENDSETUP"}));
  EXPECT_TRUE(r.side.layers[7].Show);  // kept, not applied
  ASSERT_FALSE(WriteKdf(r.dir / "next.kdf", r.list, r.side.layers, r.side.data, kNoon));
  EXPECT_NE(r.dir.ReadBytes("next.kdf").find("Time=12:00:05\r\n" + setup + "MACHINE\r\n"),
            std::string::npos);
  // A file without the block leaves none to write.
  Read none("OBJECTS\r\nENDOBJECTS\r\n");
  EXPECT_TRUE(none.side.setup.empty());
}

// The file ends inside a LineTo value. That line is refused, the open polyline is dropped, and the
// open group is kept with its one finished polyline. Refusals are listed from the innermost block
// outward, and two blocks count as unfinished.
TEST(KdfTest, TruncatedFileKeepsWhatWasReadWhole) {
  const Read r(
      "OBJECTS\r\n"
      "POINT\r\n  Layer=T1\r\n  Start x=1 y=1\r\nENDPOINT\r\n"
      "GROUP\r\n"
      "  PLINE\r\n    Layer=T1\r\n    Start x=0 y=0\r\n    LineTo x=5 y=0\r\n  ENDPLINE\r\n"
      "  PLINE\r\n    Layer=T1\r\n    Start x=9 y=9\r\n    LineTo x=50 y=");
  EXPECT_EQ(r.Lines(),
            (std::vector<std::string>{"POINT", "  Layer=T1", "  Start x=1.0 y=1.0", "ENDPOINT",
                                      "GROUP", "  PLINE", "    Layer=T1", "    Start x=0.0 y=0.0",
                                      "    LineTo x=5.0 y=0.0", "  ENDPLINE", "ENDGROUP"}));
  EXPECT_EQ(r.result.unfinishedBlocks, 2);
  EXPECT_EQ(r.result.notices, (std::vector<Notice>{kKdfTruncated}));
  EXPECT_EQ(r.Refused(),
            (std::vector<std::pair<size_t, std::string>>{
                {15, "the value of Y is not a number: line ignored"},
                {12,
                 "PLINE without its end line: the file ends; the polyline (0 vertices) is "
                 "not read"},
                {6, "GROUP without ENDGROUP: the file ends; the group is kept with 1 entities"}}));
  EXPECT_EQ(r.result.extent.MaxX, 5);  // the cut polyline did not widen it
}

// Groups beyond kMaxGroupDepth are refused with one diagnostic each, and their ENDGROUP lines are
// matched to them. The point therefore stays in the deepest kept group, and the last point lands
// at the top level.
TEST(KdfTest, GroupsDeeperThanTheLimitAreRefusedWithoutLosingTheirEntities) {
  std::string text = "OBJECTS\n";
  const int depth = kMaxGroupDepth + 5;
  for (int i = 0; i < depth; ++i) text += "GROUP\n";
  text += "POINT\nLayer=T1\nStart x=1 y=2\nENDPOINT\n";
  for (int i = 0; i < depth; ++i) text += "ENDGROUP\n";
  text += "POINT\nStart x=3 y=4\nENDPOINT\nENDOBJECTS\n";
  const Read r(text);
  EXPECT_EQ(r.result.notices, (std::vector<Notice>{kKdfGroupDepth}));
  EXPECT_EQ(r.result.unfinishedBlocks, 0);
  ASSERT_EQ(CountEntities(r.list), 2);
  int levels = 0;
  const Entity* e = r.list.Head;
  // Walks down the first child of each group to the point.
  while (e->Type == EntityType::Group) {
    ++levels;
    e = static_cast<const GroupEntity*>(e)->Children.Head;
  }
  EXPECT_EQ(levels, kMaxGroupDepth);
  EXPECT_EQ(static_cast<const PointEntity*>(e)->Y, 2);
  EXPECT_EQ(r.list.Tail->Type, EntityType::Point);  // the groups closed where they should
  EXPECT_EQ(r.diag.items.size(), 5u);
}

// Each bad line is refused on its own while the rest still read. The bad lines are an overflow, a
// doubled sign and a decimal comma in a vertex, an unknown key in a polyline, a vertex outside any
// entity and a stray ENDGROUP. A text of 100000 characters is read whole.
TEST(KdfTest, BadInputIsRefusedLineByLine) {
  const std::string longText(100'000, 'x');
  const Read r(
      "OBJECTS\r\n"
      "PLINE\r\n  Layer=T1\r\n  Start x=0 y=0\r\n"
      "  LineTo x=1e5000 y=0\r\n"
      "  LineTo x=--5 y=0\r\n"
      "  LineTo x=1,5 y=0\r\n"
      "  LineTo x=2 y=1\r\n"
      "  Zig x=3\r\n"
      "ENDPLINE\r\n"
      "TEXT\r\n  Text=" +
      longText +
      "\r\nENDTEXT\r\n"
      "LineTo x=1 y=1\r\n"
      "ENDGROUP\r\n"
      "ENDOBJECTS\r\n");
  // After the start, only the x=2 line survives.
  EXPECT_EQ(r.Lines()[3], "  LineTo x=2.0 y=1.0");
  EXPECT_EQ(static_cast<const TextEntity&>(*r.list.Tail).Text, longText);  // read whole
  EXPECT_EQ(r.Refused(), (std::vector<std::pair<size_t, std::string>>{
                             {5, "the value of X is not a number: line ignored"},
                             {6, "the value of X is not a number: line ignored"},
                             {7, "the value of X is not a number: line ignored"},
                             {9, "not a line of a polyline block: ignored"},
                             {14, "not an entity block: ignored"},
                             {15, "ENDGROUP without GROUP: ignored"}}));
}

// A missing file returns loaded false with its notice. It leaves the list, the setup lines and the
// tools as they were, and tool 0 still reports one used pass.
TEST(KdfTest, MissingFileChangesNothing) {
  TempDir dir;
  Side side;
  EntityList list;
  TEnPoint::Create(1, 1, 1, list);
  side.setup = {"SETUP", "ENDSETUP"};
  const KdfReadResult r = ReadKdf(dir / "none.kdf", list, side.layers, side.data);
  EXPECT_FALSE(r.loaded);
  EXPECT_EQ(r.notices, (std::vector<Notice>{{"Vstupní soubor není dostupný !", "Error:FileKDF"}}));
  EXPECT_EQ(CountEntities(list), 1);
  EXPECT_EQ(side.setup.size(), 2u);
  EXPECT_EQ(UsedPasses(side.tools[0]), 1);
}

// The input filter is not applied to 3D polylines; only points that coincide within about 1e-6 are
// dropped, so x 0.5000001 and z −2.0000005 go. Unlike the 2D case, a dropped last point is not
// moved onto the kept one. A 3D polyline with only its start stays a 3D polyline.
TEST(KdfTest, Pline3DDropsOnlyRepeatedPointsAndIsNeverFinished) {
  KdfReadOptions options;
  options.inputFiltr = 1;  // not for 3D polylines
  const Read r(
      "OBJECTS\r\nPLINE3D\r\n  Layer=T1\r\n  Start x=0 y=0 z=0\r\n"
      "  LineTo x=0.5 y=0 z=0\r\n  LineTo x=0.5000001 y=0 z=0\r\n  LineTo x=0.5 y=0 z=-2\r\n"
      "  LineTo x=0.5 y=0 z=-2.0000005\r\nENDPLINE3D\r\n"
      "PLINE3D\r\n  Layer=T1\r\n  Start x=7 y=7 z=7\r\nENDPLINE3D\r\nENDOBJECTS\r\n",
      options);
  ASSERT_EQ(CountEntities(r.list), 2);
  const auto& p = static_cast<const Pline3DEntity&>(*r.list.Head);
  ASSERT_EQ(p.Vertices.size(), 2u);
  EXPECT_EQ(p.Vertices[1].Z, -2);                     // the last point, dropped, stays dropped
  EXPECT_EQ(r.list.Tail->Type, EntityType::Pline3D);  // no vertex: still a 3D polyline
}

// FileCoordinates moves nothing. In the second drawing the polyline on Upin is left out of the
// extent, which therefore comes from the T1 polyline alone, (10, 20) to (30, 25). BottomLeft then
// moves every entity, the Upin one included, by (−10, −20), and the extent becomes 0..20 by 0..5.
TEST(KdfTest, BottomLeftPlacementMovesEveryEntity) {
  Read r(
      "OBJECTS\r\nPLINE\r\n  Layer=T1\r\n  Start x=10 y=20\r\n  LineTo x=30 y=25\r\nENDPLINE\r\n"
      "GROUP\r\nPOINT\r\n  Layer=Upin\r\n  Start x=0 "
      "y=0\r\nENDPOINT\r\nENDGROUP\r\nENDOBJECTS\r\n");
  DrawingExtent extent = r.result.extent;
  EXPECT_EQ(extent.MinX, 0);  // the point counts on any layer
  ApplyPlacement(Placement::FileCoordinates, r.list, extent);
  EXPECT_EQ(static_cast<const PlineEntity&>(*r.list.Head).X, 10);
  Read again(
      "OBJECTS\r\nPLINE\r\n  Layer=T1\r\n  Start x=10 y=20\r\n  LineTo x=30 y=25\r\nENDPLINE\r\n"
      "PLINE\r\n  Layer=Upin\r\n  Start x=0 y=0\r\n  LineTo x=1 y=1\r\nENDPLINE\r\nENDOBJECTS\r\n");
  extent = again.result.extent;
  ApplyPlacement(Placement::BottomLeft, again.list, extent);
  EXPECT_EQ(again.Lines(), (std::vector<std::string>{"PLINE", "  Layer=T1", "  Start x=0.0 y=0.0",
                                                     "  LineTo x=20.0 y=5.0", "ENDPLINE", "PLINE",
                                                     "  Layer=Upin", "  Start x=-10.0 y=-20.0",
                                                     "  LineTo x=-9.0 y=-19.0", "ENDPLINE"}));
  EXPECT_EQ(extent.MaxX, 20);
  EXPECT_EQ(extent.MaxY, 5);
}

// AutoSaveKdf writes AutoSave.kdf into the current folder, which Enter sets to the temporary one.
// An empty drawing writes no file, and the call returns false both when it skips and when it
// writes.
TEST(KdfTest, AutoSaveWritesANonEmptyDrawingToTheWorkingFolder) {
  TempDir dir;
  dir.Enter();
  Side side;
  EntityList list;
  ASSERT_FALSE(AutoSaveKdf(list, side.layers, side.data, kNoon));
  EXPECT_FALSE(std::filesystem::exists(dir / "AutoSave.kdf"));
  TEnPoint::Create(1, 2, 3, list);
  ASSERT_FALSE(AutoSaveKdf(list, side.layers, side.data, kNoon));
  EXPECT_TRUE(std::filesystem::exists(dir / "AutoSave.kdf"));
}

}  // namespace
}  // namespace tessil
