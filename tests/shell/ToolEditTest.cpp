/*
 * Checks the editing helpers behind the tool and layer dialogs: layer rows built from the machine
 * state and written back, single tool fields read from text with a scripted operator answering the
 * errors, the pass grid turned into texts and back, evenly spaced pass depths, and the text giving
 * the tool axis offset. Each helper works on plain values, so no window is needed.
 */
#include "shell/ToolEdit.h"

#include <gtest/gtest.h>

#include "drawing/Entity.h"
#include "drawing/GlobalSetup.h"
#include "tests/support/ScriptedOperator.h"

namespace tessil {
namespace {

using testing::ScriptedOperator;

// Puts one point entity on the given layer, enough to mark that layer as holding an entity.
void AddPoint(EntityList& list, uint8_t layer) {
  auto point = std::make_unique<PointEntity>();
  point->Layer = layer;
  Append(list, std::move(point));
}

TEST(ToolEditTest, LayerRowsFollowWhatIsLoadedAndNeverMachineAHiddenLayer) {
  MachineState s;
  SetLayerDefaults(s.Layers);
  s.Layers[5].UsedByProgram = true;
  LayerRows rows = LayerRowsOf(s);
  EXPECT_TRUE(rows[5].enabled) << "no drawing: the NC program's tools";
  EXPECT_FALSE(rows[3].enabled);
  EXPECT_TRUE(rows[66].enabled) << "the clamps row always";

  // With points in both lists a drawing counts as loaded, so the enabled rows now come from the
  // entities' layers and the program's use of layer 5 no longer counts.
  AddPoint(s.MainList, 3);
  AddPoint(s.WorkList, 3);
  rows = LayerRowsOf(s);
  EXPECT_TRUE(rows[3].enabled) << "a drawing: the layers that hold an entity";
  EXPECT_FALSE(rows[5].enabled);

  LayerRow& row = rows[3];
  // Hiding a layer clears its machining flag, and turning machining on shows the layer again, so a
  // hidden layer is never machined.
  SetLayerShow(row, false);
  EXPECT_FALSE(row.machine);
  SetLayerMachine(row, true);
  EXPECT_TRUE(row.show);
  SetLayerShow(rows[7], false);
  rows[7].color = 0x123456;
  // TakeLayerRows copies each row's show, machine and colour values back into the layer table.
  TakeLayerRows(rows, s.Layers);
  EXPECT_FALSE(s.Layers[7].Show);
  EXPECT_FALSE(s.Layers[7].Machine);
  EXPECT_EQ(s.Layers[7].Color, 0x123456u);
  EXPECT_TRUE(s.Layers[3].Machine);
}

TEST(ToolEditTest, ToolEntriesTakeNumbersAtLeastZero) {
  ToolRecord tool;
  std::vector<ToolEntry> entries = ToolEntries(tool);
  auto entry = [&](const char* key) {
    for (const ToolEntry& e : entries) {
      if (std::string_view(e.key) == key) return e;
    }
    ADD_FAILURE() << key;
    return entries[0];
  };
  ScriptedOperator op;
  // The comma is read as a decimal point and the sign is dropped for this field, so -2,5 is stored
  // as 2.5.
  EXPECT_TRUE(TakeToolEntry(entry("HloubkaRychloposuvem"), "-2,5", &op));
  EXPECT_EQ(tool.HloubkaRychloposuvem, 2.5L) << "kept as its size";
  op.Expect("Špatné číslo: -1");
  // This field refuses a negative number outright: the operator sees the message and the default
  // 0.2 stays.
  EXPECT_FALSE(TakeToolEntry(entry("SpodniPrumer"), "-1", &op));
  EXPECT_EQ(tool.SpodniPrumer, 0.2L);
  op.Expect("Špatné číslo: 2.5");
  // OfukCount takes whole numbers only, so 2.5 is refused and 1 stays.
  EXPECT_FALSE(TakeToolEntry(entry("OfukCount"), "2.5", &op));
  EXPECT_EQ(tool.OfukCount, 1);
  // Text fields are kept exactly as typed, commas included.
  EXPECT_TRUE(TakeToolEntry(entry("JmNastroje"), "Fréza 3,2", &op));
  EXPECT_EQ(tool.JmNastroje, "Fréza 3,2");
  EXPECT_TRUE(op.AllAnswered());
}

TEST(ToolEditTest, PassGridAsTexts) {
  ToolRecord tool;
  tool.Pruchod[1] = {0.5L, 2, 8, 12000};
  tool.Pruchod[3] = {1.25L, 2, 8, 12000};  // row 3 stays out of use
  // Passes out of use give empty cells; the default first pass shows its depth as 0.2.
  PassTexts texts = PassTextsOf(tool);
  EXPECT_EQ(texts[0][0], "0.2");
  EXPECT_EQ(texts[2][0], "");
  EXPECT_EQ(texts[3][3], "12000");

  ToolRecord back = tool;
  // When every cell is valid, no operator is needed, and the texts rebuild the same record.
  EXPECT_TRUE(TakePassTexts(texts, back, nullptr));
  EXPECT_EQ(back, tool);

  // An emptied depth takes the pass out of use; a bad cell keeps its value
  // and the other cells are taken.
  texts[1][0] = "";
  texts[3][2] = "rychle";
  texts[3][1] = "3";
  ScriptedOperator op;
  op.Expect("Špatné číslo: rychle");
  // False reports the refused cell, but the other edits are still applied instead of stopping at
  // the first error.
  EXPECT_FALSE(TakePassTexts(texts, back, &op));
  EXPECT_FALSE(back.Pruchod[1].InUse());
  EXPECT_EQ(back.Pruchod[3].Posuv, 8);
  EXPECT_EQ(back.Pruchod[3].Zapich, 3);
}

TEST(ToolEditTest, ConstantIncrementFillsTheRowsUpToTheLastFullOne) {
  struct Case {
    const char* first;  // depth of row 1
    std::vector<std::string> depths;
  } cases[] = {
      {"", {"0.5", "1", "1.5", "2"}},        // from zero
      {"0.8", {"0.8", "1.2", "1.6", "2"}},   // from row 1's depth
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first);
    PassTexts texts;
    texts[0][0] = c.first;
    texts[3] = {"2.0", "1", "5", "10000"};
    PassGrid grid = PassGridOf(texts);
    // Row 4 is the last full row, so four rows are filled. From zero the step is 2.0 / 4 = 0.5;
    // from 0.8 it is (2.0 − 0.8) / 3 = 0.4.
    ASSERT_EQ(ConstantDepthIncrement(grid), 4);
    WritePassRows(grid, 4, texts);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(texts[i][0], c.depths[i]);
      // The feed of the last full row is copied into each filled row.
      EXPECT_EQ(texts[i][2], "5");
    }
    // Rows past the last full one stay empty.
    EXPECT_EQ(texts[4][0], "");
  }
}

TEST(ToolEditTest, ToolDistText) {
  ToolRecord v;  // a V tool at 0.5 mm: 0.1 + 0.5
  v.SpodniPrumer = 0.2L;
  v.Radius = 0;
  v.UhelSpicky = 90;
  v.HorniPrumer = 3;
  v.Pruchod[0].Hloubka = 0.5L;
  // 0.1 is half the bottom diameter; with a 90° tip the cone's side adds as much as the depth,
  // here 0.5.
  EXPECT_EQ(ToolDistText(v), "Vzdálenost osy nástroje od originálu\n\rv největší hloubce:0.6");
  for (ToolPass& pass : v.Pruchod) pass.Hloubka = -1;
  // With no pass depth in use there is no deepest depth, so the text says the distance cannot be
  // computed.
  EXPECT_EQ(ToolDistText(v), "Nelze spočíst vzdálenost osy nástroje od originálu");
}

}  // namespace
}  // namespace tessil
