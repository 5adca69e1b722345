// The layers, tool, common-parameter, HPGL and placement dialogs offscreen.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <algorithm>

#include "config/MachineParamFile.h"
#include "drawing/Entity.h"
#include "drawing/GlobalSetup.h"
#include "shell/ui/GenParamDialog.h"
#include "shell/ui/ToolDialog.h"
#include "shell/ui/ViewDialog.h"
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

// It inherits the shared fixture, so each test edits the start-up tool table and reads the
// folder's event log.
class ToolDialogsTest : public testing::SettingsDialogTest {};

// The dialog opens on tool 3, which is Tools[2], since the table counts from zero. Pass row 1 is
// Pruchod[1].
TEST_F(ToolDialogsTest, ToolDialogTakesThePassesOnOkAndDropsThemOnEsc) {
  WhenShown<TToolDialog>([](TToolDialog& d) {
    EXPECT_EQ(d.ShownTool(), 3);
    // A decimal comma is accepted: after the tool is stored and shown again, it reads back as
    // "0.6".
    d.Passes()->item(1, 0)->setText("0,6");
    for (int c = 1; c < 4; ++c) d.Passes()->item(1, c)->setText(c == 3 ? "12000" : "2");
    // Switching to tool 4 stores tool 3's rows first. The name typed next therefore belongs to
    // tool 4 (Tools[3]).
    d.ShowTool(4);  // switching stores the tool
    d.Edit("JmNastroje")->setText("Rytec");
    d.ShowTool(3);
    EXPECT_EQ(d.Passes()->item(1, 0)->text(), "0.6");
    Key(d, Qt::Key_Return);
  });
  EXPECT_TRUE(ShowToolDialog(nullptr, env_, 3));
  EXPECT_EQ(state_.Tools[2].Pruchod[1].Hloubka, 0.6L);
  EXPECT_EQ(state_.Tools[2].Pruchod[1].Otacky, 12000);
  EXPECT_EQ(state_.Tools[3].JmNastroje, "Rytec");

  WhenShown<TToolDialog>([](TToolDialog& d) {
    d.ClearPasses();
    d.Edit("JmNastroje")->setText("Jiny");
    Key(d, Qt::Key_Escape);
  });
  EXPECT_FALSE(ShowToolDialog(nullptr, env_, 3));
  EXPECT_EQ(state_.Tools[2].Pruchod[1].Hloubka, 0.6L);
  EXPECT_EQ(state_.Tools[2].JmNastroje, "???");
}

TEST_F(ToolDialogsTest, ToolDialogButtons) {
  // The dialog is built without being run, and each button's handler is called as a method.
  TToolDialog d(nullptr, env_, 1);
  // "Konst. přírůstek hloubky" with row 1 empty and row 4 = 2.0.
  d.ClearPasses();
  const char* row4[] = {"2.0", "1", "5", "10000"};
  for (int c = 0; c < 4; ++c) d.Passes()->item(3, c)->setText(row4[c]);
  // Rows 1 to 3 are empty and row 4 holds 2.0, so the depth is split into equal steps of 2.0 / 4 =
  // 0.5, which gives 0.5, 1.0, 1.5 and 2.0.
  d.ConstantIncrement();
  for (int r = 0; r < 4; ++r) {
    EXPECT_EQ(d.Passes()->item(r, 0)->text().toDouble(), 0.5 * (r + 1));
  }
  // "Test" of a V tool at 2 mm: 0.1 + 2.
  d.Edit("SpodniPrumer")->setText("0.2");
  d.Edit("Radius")->setText("0");
  d.Edit("UhelSpicky")->setText("90");
  d.Edit("HorniPrumer")->setText("5");
  EXPECT_EQ(d.TestText(), "Vzdálenost osy nástroje od originálu\n\rv největší hloubce:2.1");
  // With no pass depths there is no deepest pass, and the text becomes the message that nothing
  // can be computed.
  d.ClearPasses();
  EXPECT_EQ(d.TestText(), "Nelze spočíst vzdálenost osy nástroje od originálu");
  // "Doplnit z V": a cone 3 mm wide climbing 1.5 mm is a right angle.
  d.Edit("HorniPrumer")->setText("3.2");
  d.Edit("Vyska")->setText("1.5");
  d.FillFromHeight();
  EXPECT_EQ(d.Edit("UhelSpicky")->text(), "90");
}

TEST_F(ToolDialogsTest, ShortEdgeWarnsButTheValuesAreTaken) {
  // The 0.2 edge is shorter than the 0.5 pass. Accepting shows the warning and logs ShortToolEdge,
  // yet it stores the passes anyway.
  TToolDialog d(nullptr, env_, 2);
  d.Edit("DelkaBritu")->setText("0.2");
  const char* rows[2][4] = {{"0.2", "1", "5", "10000"}, {"0.5", "1", "5", "10000"}};
  for (int r = 0; r < 2; ++r) {
    for (int c = 0; c < 4; ++c) d.Passes()->item(r, c)->setText(rows[r][c]);
  }
  op_.Expect("Pro zvolené hloubky je délka břitu malá");
  d.accept();
  EXPECT_TRUE(op_.AllAnswered());
  EXPECT_EQ(state_.Tools[1].Pruchod[1].Hloubka, 0.5L);
  const std::vector<std::string> events = LoggedEvents(dir_);
  EXPECT_NE(std::find(events.begin(), events.end(), "Error:ShortToolEdge"), events.end());
}

TEST_F(ToolDialogsTest, ToolSetSavedAndOpenedInTheToolFolder) {
  std::filesystem::create_directories(dir_ / "TOOL");
  {
    TToolDialog d(nullptr, env_, 5);
    d.Edit("JmNastroje")->setText("Kopie, fréza");
    // The name is given without an extension, and the file is saved as Sada.set in the TOOL
    // folder. The folder the prompt opened in is checked below.
    op_.ExpectFile("Uložit   *.SET", (dir_ / "TOOL" / "Sada").string());
    d.SaveSet();
    EXPECT_EQ(d.windowTitle(), "Parametry obrábění Sada.set");
  }
  ASSERT_TRUE(std::filesystem::exists(dir_ / "TOOL" / "Sada.set"));
  EXPECT_EQ(op_.FilesSeen().back().folder, (dir_ / "TOOL").string());
  // A fresh dialog starts from the state. The saved name is not there, because the first dialog
  // was never accepted.
  TToolDialog d(nullptr, env_, 5);
  EXPECT_EQ(d.Edit("JmNastroje")->text(), "???") << "not taken without OK";
  op_.ExpectFile("Otevřít   *.SET", (dir_ / "TOOL" / "Sada.set").string());
  d.OpenSet();
  // After the save and reopen, the comma in the name comes back as a full stop.
  EXPECT_EQ(d.Edit("JmNastroje")->text(), "Kopie. fréza");
  const std::vector<std::string> events = LoggedEvents(dir_);
  EXPECT_NE(std::find(events.begin(), events.end(), "Set Save:Sada.set"), events.end());
  EXPECT_NE(std::find(events.begin(), events.end(), "Set Load:Sada.set"), events.end());
}

TEST_F(ToolDialogsTest, LayersDialogCouplesShowAndMachine) {
  // Point entities on layer 2 in both lists make its box available, while empty layer 3 stays
  // disabled.
  auto point = std::make_unique<PointEntity>();
  point->Layer = 2;
  Append(state_.MainList, std::move(point));
  auto work = std::make_unique<PointEntity>();
  work->Layer = 2;
  Append(state_.WorkList, std::move(work));

  WhenShown<TViewDialog>([](TViewDialog& d) {
    EXPECT_TRUE(d.ShowBox(2)->isEnabled());
    EXPECT_FALSE(d.ShowBox(3)->isEnabled()) << "layer 3 holds nothing";
    // Hiding a layer also clears its machining box, and checking machining shows the layer again.
    QTest::mouseClick(d.ShowBox(2), Qt::LeftButton);  // hide: no machining
    EXPECT_FALSE(d.MachineBox(2)->isChecked());
    Key(d, Qt::Key_Return);
  });
  EXPECT_TRUE(ShowViewDialog(nullptr, env_));
  EXPECT_FALSE(state_.Layers[2].Show);
  EXPECT_FALSE(state_.Layers[2].Machine);

  WhenShown<TViewDialog>([](TViewDialog& d) {
    QTest::mouseClick(d.MachineBox(2), Qt::LeftButton);  // machine: shown again
    EXPECT_TRUE(d.ShowBox(2)->isChecked());
    Key(d, Qt::Key_Escape);
  });
  EXPECT_FALSE(ShowViewDialog(nullptr, env_));
  EXPECT_FALSE(state_.Layers[2].Show);
  const std::vector<std::string> expected = {"ToolPar Open", "ToolPar Close:OK", "ToolPar Open",
                                             "ToolPar Close:Cancel"};
  std::vector<std::string> events = LoggedEvents(dir_);
  // rfind at position 0 is a prefix test, so only events starting with "ToolPar" remain for the
  // comparison.
  events.erase(std::remove_if(events.begin(), events.end(),
                              [](const std::string& e) { return e.rfind("ToolPar", 0) != 0; }),
               events.end());
  EXPECT_EQ(events, expected);
}

TEST_F(ToolDialogsTest, CommonParametersRefuseBadNumbersAndKeepTheRapidFeedInBounds) {
  state_.Params.Vmax = {30, 12, 20, 10};
  WhenShown<TGenParamDialog>([](TGenParamDialog& d) {
    d.Edit("Rychloposuv")->setText("50");
    // -3 is refused with a box and PrejezdNadMat keeps 1. The other fields are still taken, and
    // the dialog returns true.
    d.Edit("PrejezdNadMat")->setText("-3");
    d.Edit("DefaultPosuv")->setText("8");
    d.Edit("MatPolot")->setText("Dural");
    Key(d, Qt::Key_Return);
  });
  op_.Expect("Špatné číslo: -3");
  EXPECT_TRUE(ShowGenParamDialog(nullptr, env_));
  EXPECT_EQ(state_.Common.Rychloposuv, 12) << "lowered to the slowest axis";
  EXPECT_EQ(state_.Common.PrejezdNadMat, 1);
  EXPECT_EQ(state_.Params.DefaultPosuv, 8);
  EXPECT_EQ(state_.Common.MatPolot, "Dural");
}

}  // namespace
}  // namespace tessil
