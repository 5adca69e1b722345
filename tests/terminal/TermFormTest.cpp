// The terminal window offscreen against the simulated controller in the same
// process: a command typed into the real window is answered in the answer
// list, the typing rules hold, a sequence runs its cycles from its button,
// and closing keeps the settings. Saves a picture of the window when
// TESSIL_SCREENSHOT_DIR is set.

#include "terminal/ui/Term.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <cstdlib>

#include "sim/ControllerSim.h"
#include "sim/LoopbackTransport.h"
#include "tests/support/ScriptedOperator.h"
#include "tests/support/TempDir.h"

namespace tessil::term {
namespace {

using testing::ScriptedOperator;
using testing::TempDir;

template <typename T>
T* Child(QWidget& form, const char* name) {
  T* child = form.findChild<T*>(name);
  EXPECT_NE(child, nullptr) << name;
  return child;
}

TEST(TermFormTest, TypedCommandIsAnsweredInTheListAndASequenceRunsFromItsButton) {
  SystemClock clock;
  sim::ControllerSim controller{sim::SimConfig{}};
  ScriptedOperator op;
  PortOpener loopback = [&](const PortSettings&) -> std::unique_ptr<TermPort> {
    auto loop = std::make_unique<sim::LoopbackTransport>(controller, clock, 10.0);
    loop->Open(LinkSettings{});
    return std::make_unique<LinkTransportPort>(std::move(loop));
  };
  TempDir dir;
  // The port as the command line named it, for this run only.
  TermSettings settings;
  settings.Port.ComDevice[0] = "/dev/pts/99";
  const PortSettings savedPort;
  TTermForm form(settings, savedPort,
                 TermContext{clock, loopback, MakeFtdiBridge, &op, dir / kSettingsFileName});
  form.show();
  form.OpenStartPort();
  EXPECT_EQ(form.windowTitle(),
            "linkterm " TESSIL_VERSION " - port COM1 115200,N,8,1 (/dev/pts/99)");

  auto* memoSend = Child<QPlainTextEdit>(form, "MemoSend");
  auto* memoRec = Child<QPlainTextEdit>(form, "MemoRec");
  ASSERT_TRUE(memoSend && memoRec);
  QTest::keyClicks(memoSend, "?");
  QTest::keyClick(memoSend, Qt::Key_Return);
  EXPECT_EQ(memoRec->toPlainText(), "0IP-SIM 1.0");
  EXPECT_EQ(memoSend->toPlainText(), "?\n");

  // Backspace on the empty line does nothing; Enter there repeats "?".
  QTest::keyClick(memoSend, Qt::Key_Backspace);
  EXPECT_EQ(memoSend->toPlainText(), "?\n");
  QTest::keyClick(memoSend, Qt::Key_Return);
  EXPECT_EQ(memoSend->toPlainText(), "?\n?\n");
  EXPECT_EQ(memoRec->toPlainText(), "0IP-SIM 1.0\n0IP-SIM 1.0");

  // A line takes no more characters once it holds more than 32.
  QTest::keyClicks(memoSend, QString(40, 'W'));
  EXPECT_EQ(memoSend->textCursor().block().text(), QString(33, 'W'));
  QTest::keyClick(memoSend, Qt::Key_Home);
  QTest::keyClick(memoSend, Qt::Key_End, Qt::ShiftModifier);
  QTest::keyClick(memoSend, Qt::Key_Delete);
  QTest::keyClicks(memoSend, "p4");
  Child<QLineEdit>(form, "EditPrefix")->setText("!1");
  QTest::keyClick(memoSend, Qt::Key_Return);
  EXPECT_TRUE(memoRec->toPlainText().endsWith("0:8000,8000,-800,0"));
  Child<QLineEdit>(form, "EditPrefix")->setText("!0");

  // Sequence 1, twice, from its button.
  Child<QPlainTextEdit>(form, "MemoMakro1")->setPlainText("V5000\nL200\npause 50\nL-200");
  Child<QLineEdit>(form, "EditRepeatCount1")->setText("2");
  QTest::mouseClick(Child<QPushButton>(form, "BtnRun1"), Qt::LeftButton);
  EXPECT_TRUE(op.Seen().empty());
  EXPECT_EQ(Child<QLabel>(form, "LabCyclesDone1")->text(), "2");
  EXPECT_TRUE(Child<QLabel>(form, "LbTime1")->text().endsWith("us"));
  EXPECT_EQ(Child<QFrame>(form, "ShpState1")->property("lamp").toInt(), int(Lamp::Green));
  EXPECT_TRUE(Child<QPushButton>(form, "BtnRun1")->isEnabled());
  EXPECT_FALSE(Child<QPushButton>(form, "BtnStop1")->isEnabled());
  EXPECT_EQ(controller.Machine().Taken().size() > 4, true);

  // Keep something in the lists for the picture.
  Child<QPlainTextEdit>(form, "MemoMakro2")->setPlainText("O0,FE\npause 500\nO0,FF");
  QTest::keyClicks(memoSend, "?");
  QTest::keyClick(memoSend, Qt::Key_Return);
  if (const char* dir = std::getenv("TESSIL_SCREENSHOT_DIR")) {
    QDir().mkpath(dir);
    EXPECT_TRUE(form.grab().save(QString(dir) + "/linkterm.png"));
  }
  Child<QAction>(form, "AllAnswersMnu")->setChecked(true);
  EXPECT_TRUE(form.close());

  // Closing keeps the settings, but the port of the file.
  TermSettings kept;
  ASSERT_TRUE(ReadTermSettings(dir / kSettingsFileName, kept));
  EXPECT_EQ(kept.Port, savedPort);
  EXPECT_TRUE(kept.AllAnswers);
}

}  // namespace
}  // namespace tessil::term

// The application lives on main's stack: the test tool's input devices must
// go before it, not among the static objects after main.
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
