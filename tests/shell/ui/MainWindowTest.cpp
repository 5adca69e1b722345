// The main window offscreen: the program named on the command line drawn
// over the table after the start-up tick, the status display, the view's keys.

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "drawing/ui/View2DWidget.h"
#include "shell/PosFormat.h"
#include "shell/TessilApp.h"
#include "shell/ui/TComStatDialog.h"
#include "shell/ui/TMainForm.h"
#include "sim/ControllerSim.h"
#include "sim/LoopbackTransport.h"
#include "tests/shell/ui/QtApp.h"
#include "tests/support/EventLog.h"
#include "tests/support/FakeClock.h"
#include "tests/support/ScriptedOperator.h"
#include "tests/support/TempDir.h"

namespace tessil {
namespace {

using testing::FakeClock;
using testing::LoggedEvents;
using testing::QtApp;
using testing::ScriptedOperator;
using testing::TempDir;

TEST(MainWindowTest, ShowsTheProgramOverTheTableAndFollowsTheViewKeys) {
  QtApp();
  TempDir dir;
  dir.Enter();  // Control.nc goes to the working folder
  dir.WriteBytes("Default.cfg", "MACHINE\r\n  CheckSum=TRUE\r\nENDMACHINE\r\n");
  dir.WriteBytes("Gcode.cfg", "NasobitelSouradnic='1'\r\n");
  dir.WriteBytes("Prog.nc", "T1\r\nG0 X10 Y10 Z0\r\nG1 Z-1 F5\r\nG1 X60 F10\r\n");
  Paths paths(dir.Path());
  FakeClock clock;
  ScriptedOperator op;
  NoPump pump;
  MachineState state;
  TLog log(paths, clock, &op);
  sim::ControllerSim controller{sim::SimConfig{}};
  TessilApp app(state, log, paths, clock, op, pump, [&](LinkKind) {
    return std::make_unique<sim::LoopbackTransport>(controller, clock);
  });
  ASSERT_TRUE(app.ProgramEntry({"Prog.nc"}));

  op.Expect("Provést nalezení počátku", kButtonNo);
  TMainForm form(app);
  form.resize(900, 600);
  form.show();
  QElapsedTimer waited;
  waited.start();
  while (!form.TimSwitchMain()->isActive() && waited.elapsed() < 10000)
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  ASSERT_TRUE(form.TimSwitchMain()->isActive()) << "the start-up tick ran";
  ASSERT_FALSE(state.WorkList.Empty());

  // The feed move along Y = 10 in the first tool's colour, over the table.
  View2D& view = form.View();
  const QImage& image = form.ViewWidget()->Bitmap().Image();
  const Pixel mid = view.ToPixel(35, 10);
  const QColor layer1 = ColourOf(state.Layers[1].Color);
  EXPECT_EQ(image.pixelColor(static_cast<int>(mid.Col), static_cast<int>(mid.Row)), layer1);

  // The position read at start-up stands in both bars.
  EXPECT_EQ(form.Texts().Lo[1], "x" + PosFormat(state.MachinePos.X));
  EXPECT_EQ(form.Texts().Hi[3], "z" + PosFormat(WorkPos(state).Z));

  // The extent panel in work coordinates, switched to machine coordinates.
  EXPECT_EQ(form.findChild<QLabel*>("LbMinMax")->text(), "Lokální");
  EXPECT_EQ(form.findChild<QLabel*>("LbMaxX")->text(), "  60.000");
  QTest::mouseClick(form.findChild<QPushButton*>("SBtnLocGlob"), Qt::LeftButton);
  EXPECT_EQ(form.findChild<QLabel*>("LbMinMax")->text(), "Globální");
  EXPECT_EQ(LoggedEvents(dir).back(), "MinMax:Glob");

  // The pointer's position, then F2 zooms in around it and F3 back.
  QTest::mouseMove(form.ViewWidget(), QPoint(100, 80));
  const Vec2 pointer = view.ToMachine(100, 80);
  EXPECT_EQ(form.Texts().Lo[6], PosFormat(pointer.X));
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  const ViewRect before = view.Window();
  QTest::keyClick(form.windowHandle(), Qt::Key_F2);
  EXPECT_EQ(view.ZoomDepth(), 1);
  EXPECT_NEAR(static_cast<double>((view.Window().MinX + view.Window().MaxX) / 2),
              static_cast<double>(pointer.X), 1e-9);
  QTest::keyClick(form.windowHandle(), Qt::Key_F3);
  EXPECT_EQ(view.ZoomDepth(), 0);
  EXPECT_EQ(view.Window(), before);
  QTest::keyClick(form.windowHandle(), Qt::Key_Right);
  EXPECT_GT(view.Window().MinX, before.MinX);

  // Without "Přejezdy" and "Rastr(2D)" nothing but the paths is drawn in
  // the table's area.
  QTest::keyClick(form.windowHandle(), Qt::Key_F5);
  QTest::keyClick(form.windowHandle(), Qt::Key_F7);
  const Pixel origin = view.ToPixel(0, 0);
  EXPECT_EQ(image.pixelColor(static_cast<int>(origin.Col), static_cast<int>(origin.Row)),
            ColourOf(state.Setup.BackColor));

  // The key permission: refused with its box while the key input is off,
  // granted while it is on; the start-input timer runs on either way.
  state.Params.InputKey = true;
  state.Params.InKeyNum = 6;  // pulled low when pressed, as the simulation wires it
  EXPECT_FALSE(form.KeyPermission());
  auto* box = form.findChild<QLabel*>("TimedInfo");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->text(), "Tato funkce je dostupná jen s klíčem");
  controller.Machine().Press(6);
  EXPECT_TRUE(form.KeyPermission());
  EXPECT_TRUE(form.TimSwitchMain()->isActive());

  // The statistics window counts on the link from its first refresh until
  // it is closed.
  form.ShowComStat();
  auto* comStat = form.findChild<TComStatDialog*>();
  ASSERT_NE(comStat, nullptr);
  EXPECT_FALSE(state.Line.Counters.Counting);
  comStat->Refresh();
  EXPECT_TRUE(state.Line.Counters.Counting);
  comStat->close();
  EXPECT_FALSE(state.Line.Counters.Counting);
  const std::vector<std::string> events = LoggedEvents(dir);
  EXPECT_NE(std::find(events.begin(), events.end(), "ComStat Open"), events.end());
  EXPECT_EQ(events.back(), "ComStat Close");

  op.Expect("Uložit soubor ?", "NE");
  EXPECT_TRUE(form.close());
}

}  // namespace
}  // namespace tessil
