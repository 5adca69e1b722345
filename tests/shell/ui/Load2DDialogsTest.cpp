// The HPGL input and placement dialogs offscreen, and "Načíst 2D" through them.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <algorithm>

#include "config/MachineParamFile.h"
#include "drawing/Entity.h"
#include "drawing/GlobalSetup.h"
#include "shell/ui/HpglInputDialog.h"
#include "shell/ui/Load2DDialogs.h"
#include "shell/ui/PlacementDialog.h"
#include "shell/ui/ToolDialog.h"
#include "shell/StateSlices.h"
#include "tests/shell/ui/SettingsDialogTest.h"
#include "tests/support/EventLog.h"

namespace tessil {
namespace {

using testing::FakeClock;
using testing::Key;
using testing::LoggedEvents;
using testing::ScriptedOperator;
using testing::TempDir;
using testing::WhenShown;

// The fixture takes everything from SettingsDialogTest: a temporary program folder, a state set up
// as at start-up, a scripted operator and the event log.
class Load2DDialogsTest : public testing::SettingsDialogTest {};

// "4O" has a letter O, so the scale is not a number and its box is refused. The placement picked
// in the same dialog is still stored, and the dialog still returns true.
TEST_F(Load2DDialogsTest, HpglDialogRefusesABadScaleAndStillEndsWithOk) {
  state_.Params.InHpglX = 40;
  // The action is queued on a zero timer. It runs inside the modal loop that ShowHpglInputDialog
  // starts, with the dialog already active.
  WhenShown<THPInputDialog>([](THPInputDialog& d) {
    auto* x = d.findChild<QLineEdit*>("EditXscale");
    EXPECT_EQ(x->text(), "40");
    EXPECT_TRUE(d.findChild<QRadioButton*>("ZachovatPolohu")->isChecked());
    x->setFocus();
    x->selectAll();
    QTest::keyClicks(x, "4O");
    d.findChild<QRadioButton*>("BottomLeft")->setChecked(true);
    QTest::keyClick(x, Qt::Key_Return);
  });
  // The error box comes up while the dialog is open, so its expectation must be queued before the
  // call.
  op_.Expect("Špatné číslo - neuloženo");
  EXPECT_TRUE(ShowHpglInputDialog(nullptr, state_, log_, op_));
  EXPECT_EQ(state_.Params.InHpglX, 40);
  EXPECT_TRUE(state_.Params.InHpglBottomLeft);
  const std::vector<std::string> expected = {"HpglIn Open", "Error:HpglXscaleBadNum",
                                             "HpglIn Close:OK"};
  EXPECT_EQ(LoggedEvents(dir_), expected);
}

// The plot draws pen 1's square from 500,500 to 1500,1500. At 50 units per mm, bottom-left
// placement moves its 10 mm start to 0, which gives an extent of 0 to 20 mm.
TEST_F(Load2DDialogsTest, PlotLoadedWithScaleAndBottomLeftPlacement) {
  state_.Params.OnLoadOn = true;  // the pens' layers are machined
  dir_.WriteBytes("Ctverec.plt", "IN;SP1;PU500,500;PD1500,500,1500,1500;PU;");
  WhenShown<THPInputDialog>([](THPInputDialog& d) {
    d.findChild<QLineEdit*>("EditXscale")->setText("50");
    d.findChild<QLineEdit*>("EditYscale")->setText("50");
    d.findChild<QRadioButton*>("BottomLeft")->setChecked(true);
    Key(d, Qt::Key_Return);
  });
  // The HPGL dialog opened here is the one driven by the queued action above.
  Load2DResult result = Load2DWithDialogs(nullptr, env_, (dir_ / "Ctverec.plt").string());
  ASSERT_TRUE(result.loaded);
  EXPECT_NEAR(static_cast<double>(state_.Extent.MinX), 0, 1e-9);
  EXPECT_NEAR(static_cast<double>(state_.Extent.MaxX), 20, 1e-9);  // 1000 units at 50 per mm
  EXPECT_NEAR(static_cast<double>(state_.Extent.MaxY), 20, 1e-9);

  // A second pass for pen 1's tool: the toolpaths are made again, longer.
  const size_t onePass = state_.NcProgram.Size();
  // The program is generated on load only because OnLoadOn is set, so an empty program would make
  // the comparison below meaningless.
  ASSERT_GT(onePass, 0u);
  WhenShown<TToolDialog>([](TToolDialog& d) {
    // Row 1 is the second pass. As in the tool dialog tests, column 0 is taken as the depth and
    // column 3 as Otacky.
    const char* pass2[] = {"0.4", "1", "5", "10000"};
    for (int c = 0; c < 4; ++c) d.Passes()->item(1, c)->setText(pass2[c]);
    Key(d, Qt::Key_Return);
  });
  // Accepting the tool dialog rebuilds the program from the loaded drawing. With two passes it
  // must come out longer.
  EXPECT_TRUE(ShowToolDialog(nullptr, env_, 1));
  EXPECT_GT(state_.NcProgram.Size(), onePass);

  // Cancelled: nothing is loaded.
  WhenShown<THPInputDialog>([](THPInputDialog& d) { Key(d, Qt::Key_Escape); });
  // Escape closes the HPGL dialog as cancelled, and Load2DWithDialogs reports nothing loaded.
  EXPECT_FALSE(Load2DWithDialogs(nullptr, env_, (dir_ / "Ctverec.plt").string()).loaded);
}

TEST_F(Load2DDialogsTest, PlacementDialogWithTheKeyboard) {
  WhenShown<TDxfInputDialog>([](TDxfInputDialog& d) { Key(d, Qt::Key_Return); });
  // Return takes the dialog's default, bottom-left. Escape falls back to the file's own
  // coordinates and is logged as "00".
  EXPECT_EQ(AskPlacement(nullptr, log_), Placement::BottomLeft);
  WhenShown<TDxfInputDialog>([](TDxfInputDialog& d) { Key(d, Qt::Key_Escape); });
  EXPECT_EQ(AskPlacement(nullptr, log_), Placement::FileCoordinates);
  const std::vector<std::string> expected = {"DxfKdfIn BottomLeft", "DxfKdfIn 00"};
  EXPECT_EQ(LoggedEvents(dir_), expected);
}

}  // namespace
}  // namespace tessil
