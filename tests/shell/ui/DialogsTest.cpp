// The shell's dialogs offscreen, answered with real keys.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "config/CfgPassword.h"
#include "machine/Interrupt.h"
#include "shell/TessilApp.h"
#include "shell/ui/QtOperator.h"
#include "shell/ui/SmallDialogs.h"
#include "shell/ui/TKovaltIntrDialog.h"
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

// Once the modal dialog is up, the keys go to the widget that has the focus.
void PressWhenShown(std::vector<std::pair<int, Qt::KeyboardModifiers>> keys) {
  // The keys are sent from a zero-delay timer, so they arrive inside the modal dialog's loop after
  // Show or Ask has blocked.
  QTimer::singleShot(0, [keys] {
    QWidget* dialog = QApplication::activeModalWidget();
    ASSERT_NE(dialog, nullptr);
    for (const auto& [key, modifiers] : keys) {
      // Focus is looked up again for each key, because a Tab moves it to the next control.
      QWidget* target = dialog->focusWidget() != nullptr ? dialog->focusWidget() : dialog;
      QTest::keyClick(target, static_cast<Qt::Key>(key), modifiers);
    }
  });
}

// A pump that runs no Qt events itself; it only lets a test act on each pass of the engine's
// message loop.
class CallbackPump final : public Pump {
 public:
  void ProcessMessages() override {
    if (onPump) onPump();
  }
  std::function<void()> onPump;
};

// Tessil's core on the simulated controller, connected.
class DialogsTest : public ::testing::Test {
 protected:
  DialogsTest()
      : paths_(dir_.Path()),
        log_(paths_, clock_, &op_),
        sim_(sim::SimConfig{}),
        app_(state_, log_, paths_, clock_, op_, pump_,
             [this](LinkKind) { return std::make_unique<sim::LoopbackTransport>(sim_, clock_); }) {
    // The files are written before ProgramEntry so that start-up reads them.
    dir_.WriteBytes("Default.cfg", "MACHINE\r\n  CheckSum=TRUE\r\nENDMACHINE\r\n");
    dir_.WriteBytes("Gcode.cfg", "NasobitelSouradnic='1'\r\n");
    EXPECT_TRUE(app_.ProgramEntry({}));
    app_.FormCreate();
    app_.FormShow();
    // The caption is built for interrupt level 1, and the dialog shows it as its title.
    request_.Caption = InterruptCaption(1);
    // The cause starts with a tab; the dialog's label shows it without that tab.
    request_.Cause = "\tPříčina: STOP";
  }

  IntrChoice ShowIntr(std::vector<std::pair<int, Qt::KeyboardModifiers>> keys) {
    // The watch ties the engine's inputs to this request while Show blocks.
    InterruptInputWatch watch(app_.GetEngine(), request_);
    PressWhenShown(std::move(keys));
    return dialog_.Show(request_, watch);
  }

  QApplication& qt_ = QtApp();  // before any widget
  TempDir dir_;
  Paths paths_;
  FakeClock clock_;
  ScriptedOperator op_;
  CallbackPump pump_;
  MachineState state_;
  TLog log_;
  sim::ControllerSim sim_;
  TessilApp app_;
  InterruptRequest request_;
  // Declared last, so the QApplication and the connected app exist before the dialog is built.
  TKovaltIntrDialog dialog_;
};

TEST_F(DialogsTest, InterruptDialogAnswersWithTheKeyboardAlone) {
  // Enter alone answers with the dialog's default result, which here is ending with a park.
  EXPECT_EQ(ShowIntr({{Qt::Key_Return, Qt::NoModifier}}), IntrChoice::EndPark)
      << "Enter takes the result the dialog opens with";
  EXPECT_EQ(dialog_.windowTitle(), "Přerušení  (1. úroveň)");
  EXPECT_EQ(dialog_.findChild<QLabel*>("LbPricina")->text(), "Příčina: STOP");

  // Esc gives the choice that ends without moving the machine.
  EXPECT_EQ(ShowIntr({{Qt::Key_Escape, Qt::NoModifier}}), IntrChoice::EndNoMove)
      << "Esc ends without moving the machine";

  // "Pokračovat" stands before the default button: Shift+Tab, then Space.
  EXPECT_EQ(ShowIntr({{Qt::Key_Tab, Qt::ShiftModifier}, {Qt::Key_Space, Qt::NoModifier}}),
            IntrChoice::Continue);

  // Without the park, Enter ends without moving.
  request_.ParkEnabled = false;
  // With parking disabled, the default falls to ending without moving, and the park button is
  // disabled.
  EXPECT_EQ(ShowIntr({{Qt::Key_Return, Qt::NoModifier}}), IntrChoice::EndNoMove);
  EXPECT_FALSE(dialog_.findChild<QPushButton*>("BtnIntr1")->isEnabled());

  const std::vector<std::string> events = LoggedEvents(dir_);
  // Each of the four Show calls logs its own open.
  EXPECT_EQ(std::count(events.begin(), events.end(), "Intr Open"), 4);
}

TEST_F(DialogsTest, InterruptDialogWaitsForAHeldStopButtonThenTheStartInputAnswers) {
  const sim::SimConfig config;
  state_.Params.InputStop = true;
  state_.Params.InStopNum = config.StopInput;
  state_.Params.InputStart = true;
  state_.Params.InStartNum = config.StartInput;
  // The stop button is already held when the dialog opens.
  sim_.Machine().Press(config.StopInput);

  // The operator lets the stop button go, presses start and lets it go.
  int pumps = 0;
  bool stuckShown = false;
  // The first pump checks the stuck warning and then swaps stop for start; later pumps release
  // start, so the start input answers Continue.
  pump_.onPump = [&] {
    ++pumps;
    if (pumps == 1) {
      stuckShown = dialog_.findChild<QLabel*>("LbStopStuck")->isVisible();
      sim_.Machine().Release(config.StopInput);
      sim_.Machine().Press(config.StartInput);
    } else {
      sim_.Machine().Release(config.StartInput);
    }
  };
  InterruptInputWatch watch(app_.GetEngine(), request_);
  EXPECT_EQ(dialog_.Show(request_, watch), IntrChoice::Continue);
  EXPECT_TRUE(stuckShown);
  // The warning is hidden again once the stop button has been let go.
  EXPECT_FALSE(dialog_.findChild<QLabel*>("LbStopStuck")->isVisible());

  const std::vector<std::string> events = LoggedEvents(dir_);
  const auto stuck = std::find(events.begin(), events.end(), "Error:StopBtnStuck");
  const auto open = std::find(events.begin(), events.end(), "Intr Open");
  ASSERT_NE(stuck, events.end());
  // The stuck button is logged before the dialog opens, as the dialog waits for it first.
  EXPECT_LT(stuck, open);
}

TEST_F(DialogsTest, PasswordFormComparesTheHashAndKeepsNoEntry) {
  state_.CfgPassword = HashPassword("TAJNE", HashCost::Minimal);
  state_.SettingsLocked = true;
  TFormHeslo form;
  auto type = [](const QString& text) {
    QTimer::singleShot(0, [text] {
      QWidget* dialog = QApplication::activeModalWidget();
      ASSERT_NE(dialog, nullptr);
      QWidget* edit = dialog->focusWidget();
      ASSERT_NE(edit, nullptr);
      // The password edit must have the focus without any click, so typing reaches it at once.
      EXPECT_EQ(edit->objectName(), "EditHeslo") << "the edit has the focus at once";
      QTest::keyClicks(edit, text);
      QTest::keyClick(edit, Qt::Key_Return);
    });
  };
  type("spatne");
  EXPECT_FALSE(AskPasswordAndUnlock(form, state_));
  EXPECT_TRUE(state_.SettingsLocked);
  // Lower-case input matches the upper-case TAJNE because entries are compared in upper case.
  type("tajne");  // compared in upper case
  EXPECT_TRUE(AskPasswordAndUnlock(form, state_));
  EXPECT_FALSE(state_.SettingsLocked);
  // The entry is cleared after use.
  EXPECT_TRUE(form.findChild<QLineEdit*>("EditHeslo")->text().isEmpty());
  // No logged line may contain the password in either case.
  for (const std::string& event : LoggedEvents(dir_)) {
    EXPECT_EQ(event.find("TAJNE"), std::string::npos);
    EXPECT_EQ(event.find("tajne"), std::string::npos);
  }
}

TEST_F(DialogsTest, OperatorPromptsOpenTheSystemsOwnDialogs) {
  QtOperator op;
  Prompt end;
  end.kind = PromptKind::Confirmation;
  end.caption = "Ukončení programu";
  end.text = "Uložit soubor ?";
  end.buttons = {"ANO", "NE", "Zpět do programu"};
  PressWhenShown({{Qt::Key_Escape, Qt::NoModifier}});
  // Esc on this three-button confirmation gives Cancel, and Enter gives the Save choice.
  EXPECT_EQ(op.Ask(end), static_cast<int>(EndChoice::Cancel));
  PressWhenShown({{Qt::Key_Return, Qt::NoModifier}});
  EXPECT_EQ(op.Ask(end), static_cast<int>(EndChoice::Save));

  // "Pozor": the question as the caption, Enter = "Ano", Esc = "Ne".
  QTimer::singleShot(0, [] {
    QWidget* dialog = QApplication::activeModalWidget();
    ASSERT_NE(dialog, nullptr);
    // The question is shown as the window title.
    EXPECT_EQ(dialog->windowTitle(), "Přepsat soubor ?");
    QTest::keyClick(dialog, Qt::Key_Return);
  });
  EXPECT_TRUE(AskYesNo(op, "Přepsat soubor ?"));
  PressWhenShown({{Qt::Key_Escape, Qt::NoModifier}});
  // Esc answers no.
  EXPECT_FALSE(AskYesNo(op, "Přepsat soubor ?"));

  // A question placed off the centre (the start-up question) is a message
  // box: its buttons in Czech as well, and "Ne" answers no.
  QWidget window;
  window.resize(800, 600);
  window.show();
  QtOperator placed;
  // With a parent and an offset position, AskYesNo shows a message box with Czech buttons instead
  // of the dialog above.
  placed.SetParent(&window);
  QTimer::singleShot(0, [] {
    QWidget* dialog = QApplication::activeModalWidget();
    ASSERT_NE(dialog, nullptr);
    QStringList labels;
    QPushButton* no = nullptr;
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
      labels << button->text();
      if (button->text() == "Ne") no = button;
    }
    labels.sort();
    EXPECT_EQ(labels.join(","), "Ano,Ne");
    ASSERT_NE(no, nullptr);
    // Clicking Ne makes AskYesNo return false.
    QTest::mouseClick(no, Qt::LeftButton);
  });
  EXPECT_FALSE(AskYesNo(placed, "Provést nalezení počátku?", -200, -100));
}

}  // namespace
}  // namespace tessil
