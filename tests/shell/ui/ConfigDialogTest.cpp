// The configuration dialog offscreen: the lock, the password form, Save and
// Load, the round trip through the file, and the keyboard.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <algorithm>

#include "base/Strings.h"
#include "base/TextFile.h"
#include "config/CfgPassword.h"
#include "config/MachineParamFile.h"
#include "drawing/GlobalSetup.h"
#include "shell/StateSlices.h"
#include "shell/ui/ConfigDialog.h"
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

// Types into the focused control of the modal dialog once it is up, then Enter.
void TypeWhenShown(const QString& text) {
  // A zero-delay timer runs only once the event loop turns, which happens inside the modal
  // dialog's own loop; so the call that opens the dialog may block, and the keys still reach it.
  QTimer::singleShot(0, [text] {
    QWidget* dialog = QApplication::activeModalWidget();
    ASSERT_NE(dialog, nullptr);
    // Keys go to the focused control when there is one, otherwise to the dialog itself.
    QWidget* target = dialog->focusWidget() != nullptr ? dialog->focusWidget() : dialog;
    QTest::keyClicks(target, text);
    QTest::keyClick(target, Qt::Key_Return);
  });
}

void PressWhenShown(Qt::Key key) {
  // Same deferred delivery as TypeWhenShown, but with a single key and no Enter after it.
  QTimer::singleShot(0, [key] {
    QWidget* dialog = QApplication::activeModalWidget();
    ASSERT_NE(dialog, nullptr);
    QWidget* target = dialog->focusWidget() != nullptr ? dialog->focusWidget() : dialog;
    QTest::keyClick(target, key);
  });
}

// Stands in for the controller link: it records what the dialog sends and how often it reads, so
// tests can count side effects.
class CountingMachine final : public ConfigMachine {
 public:
  void SendChecksumMode(bool on) override { checksum = on; }
  void ReadMpgConfig() override { ++mpgReads; }
  bool LinkUp() const override { return true; }
  std::optional<uint16_t> ReadInputs(char address) override {
    ++inputReads;
    lastAddress = address;
    // Only bit 3 is set, so input row 3 shows 1 and row 2 shows 0 on the inputs page.
    return uint16_t{1u << 3};
  }
  int inputReads = 0;
  char lastAddress = 0;
  void ResendLimits() override { ++limitsSent; }
  // Starts at -1 so a test can tell that SendChecksumMode was called, including a call with false,
  // which stores 0.
  int checksum = -1;
  int mpgReads = 0;
  int limitsSent = 0;
};

class ConfigDialogTest : public ::testing::Test {
 protected:
  // The initialisers depend on declaration order: dir_ comes before paths_, and paths_, clock_ and
  // op_ come before log_.
  ConfigDialogTest() : paths_(dir_.Path()), log_(paths_, clock_, &op_) {
    InitParam(ConfigSlice(state_));
    SetSetupDefaults(state_.Setup, state_.Layers, "");
    // A minimal hash cost keeps the test fast; the state starts locked so each test begins on the
    // partly locked dialog.
    state_.CfgPassword = HashPassword("FREZKA", HashCost::Minimal);
    state_.SettingsLocked = true;
  }

  QLineEdit* Edit(TKovaltConfigDialog& d, const std::string& key) {
    // qobject_cast gives null when the control is not a line edit, and the expectation then names
    // the key.
    auto* edit = qobject_cast<QLineEdit*>(d.Control(key));
    EXPECT_NE(edit, nullptr) << key;
    return edit;
  }
  int PageIndex(TKovaltConfigDialog& d, const QString& caption) {
    for (int i = 0; i < d.Pages()->count(); ++i) {
      if (d.Pages()->tabText(i) == caption) return i;
    }
    // -1 when no tab has the caption, which the callers check before using the index.
    return -1;
  }

  // Declared first so the QApplication exists before any widget is built.
  QApplication& qt_ = QtApp();
  TempDir dir_;
  Paths paths_;
  FakeClock clock_;
  ScriptedOperator op_;
  TLog log_;
  MachineState state_;
  CountingMachine machine_;
};

TEST_F(ConfigDialogTest, LockedPagesAreDisabledAndAWrongPasswordKeepsTheLock) {
  TKovaltConfigDialog dialog(nullptr, state_, paths_, log_, op_, machine_);
  dialog.show();
  // The title's suffix reports whether the dialog is partly locked or fully open.
  EXPECT_EQ(dialog.windowTitle(), "Nastavení   (stroje  Kovalt) - částečně uzamčeno");
  for (const char* page : {"Komunikace", "Vstupy", "Ovládání", "Mechanika", "Ext. I/O"}) {
    const int i = PageIndex(dialog, page);
    ASSERT_GE(i, 0) << page;
    EXPECT_FALSE(dialog.Pages()->isTabEnabled(i)) << page;
    EXPECT_FALSE(dialog.Pages()->widget(i)->isEnabled()) << page;
  }
  EXPECT_TRUE(dialog.Pages()->isTabEnabled(PageIndex(dialog, "Osa A")));
  // Keys from pages that stay enabled are disabled too, so the lock works per control and not only
  // per page.
  for (const char* key : {"CheckSum", "KrNaMmX", "LimitX", "UseMpg", "MinOtacky", "MaxOtacky",
                          "PohybSensThick", "PevnySensTlac", "PevnySensAuto"}) {
    EXPECT_FALSE(dialog.Control(key)->isEnabled()) << key;
  }
  EXPECT_TRUE(dialog.Control("KrNaStupen")->isEnabled());
  EXPECT_TRUE(dialog.Control("PohybSensStartX")->isEnabled());

  // The wrong word is refused and the lock stays.
  TypeWhenShown("frezak");
  dialog.LockClick();
  EXPECT_TRUE(state_.SettingsLocked);
  EXPECT_FALSE(dialog.Control("KrNaMmX")->isEnabled());

  // Typed in lower case, this matches the hash of FREZKA because the entry is upper-cased before
  // comparing.
  TypeWhenShown("frezka");  // compared in upper case
  dialog.LockClick();
  EXPECT_FALSE(state_.SettingsLocked);
  EXPECT_TRUE(dialog.Control("KrNaMmX")->isEnabled());
  EXPECT_TRUE(dialog.Control("MinOtacky")->isEnabled());
  // Unlocking does not enable controls whose hardware is absent.
  EXPECT_FALSE(dialog.Control("UseMpg")->isEnabled()) << "no MPG unit";
  EXPECT_FALSE(dialog.Control("PevnySensAuto")->isEnabled());
  EXPECT_EQ(dialog.windowTitle(), "Nastavení   (stroje  Kovalt) - vše přístupné");

  dialog.LockClick();  // locking asks nothing
  EXPECT_TRUE(state_.SettingsLocked);
  dialog.reject();

  const std::vector<std::string> events = LoggedEvents(dir_);
  // Between Open and Close:Cancel come four lock entries, one more than the three LockClick calls;
  // the wrong password leaves a Locked entry.
  const std::vector<std::string> expected = {"MachineParam Open",     "MachineParam Locked",
                                             "MachineParam Locked",   "MachineParam UnLocked",
                                             "MachineParam Locked",   "MachineParam Close:Cancel"};
  EXPECT_EQ(events, expected);
}

TEST_F(ConfigDialogTest, NoPasswordOpensTheLockAtOnce) {
  // NOLK marks that no password is set, so the dialog opens unlocked.
  state_.CfgPassword = "NOLK";
  TKovaltConfigDialog dialog(nullptr, state_, paths_, log_, op_, machine_);
  dialog.show();
  EXPECT_FALSE(state_.SettingsLocked);
  EXPECT_TRUE(dialog.Control("CheckSum")->isEnabled());
  dialog.LockClick();
  EXPECT_TRUE(state_.SettingsLocked);
  // LockClick toggles; with no password, unlocking asks nothing.
  dialog.LockClick();  // no password form
  EXPECT_FALSE(state_.SettingsLocked);
  dialog.reject();
}

TEST_F(ConfigDialogTest, SaveRefusesReservedAndLockedNames) {
  // Written as raw CRLF bytes so the test can check afterwards that the file was left untouched.
  dir_.WriteBytes("Default.cfg", "MACHINE\r\nENDMACHINE\r\n");
  TKovaltConfigDialog dialog(nullptr, state_, paths_, log_, op_, machine_);
  dialog.show();
  // The scripted operator answers the save dialog with this path and then expects the refusal
  // message.
  op_.ExpectFile("Uložit", (dir_ / "Gcode.cfg").string())
      .Expect("Nepovolený název souboru: Gcode.cfg");
  dialog.SaveClick();
  // The lower-case name is still matched to Default.cfg, and saving over it is refused while the
  // settings are locked.
  op_.ExpectFile("Uložit", (dir_ / "default.cfg").string())
      .Expect("Nastavení je uzamčeno, nejde přepsat Default.cfg");
  dialog.SaveClick();
  EXPECT_FALSE(std::filesystem::exists(dir_ / "Gcode.cfg"));
  EXPECT_EQ(dir_.ReadBytes("Default.cfg"), "MACHINE\r\nENDMACHINE\r\n");

  // Open, the existing file is replaced after the question, with a backup.
  state_.SettingsLocked = false;
  Edit(dialog, "LimitX")->setText("250");
  // Once unlocked, overwriting an existing file asks first; the Yes answer lets the save go ahead.
  op_.ExpectFile("Uložit", (dir_ / "Default.cfg").string()).Expect("Přepsat soubor ?", kButtonYes);
  dialog.SaveClick();
  EXPECT_TRUE(op_.AllAnswered());
  // The old file is kept as a .bak copy before it is replaced.
  EXPECT_TRUE(std::filesystem::exists(dir_ / "Default.bak"));
  MachineState reread;
  // Reading the file back into a fresh state shows that the edited LimitX field was saved.
  ASSERT_TRUE(FileToParam(ConfigSlice(reread), dir_ / "Default.cfg"));
  EXPECT_EQ(reread.Limit.X, 250);
  dialog.reject();

  const std::vector<std::string> events = LoggedEvents(dir_);
  for (const char* line : {"Error:ReservedCfgName", "Error:CfgLocked"}) {
    EXPECT_NE(std::find(events.begin(), events.end(), line), events.end()) << line;
  }
  EXPECT_NE(std::find(events.begin(), events.end(),
                      "MachineParam Save:" + (dir_ / "Default.cfg").string()),
            events.end());
}

// What the dialog shows of a file and takes back is the file again.
TEST_F(ConfigDialogTest, RoundTripThroughTheFileChangesNothing) {
  // The file covers a range of value kinds: an expression, a LAN port, input definitions, an I/O
  // block and setup values, all in CRLF.
  dir_.WriteBytes("Dilna.cfg",
                  "MACHINE\r\n  KrNaMmX=2*40.5\r\n  LimitZ=-75\r\n  ComPort=LAN\r\n"
                  "  Baud=115200\r\n  IpAdr=3\r\n  Io2Adr=N\r\n  PackLen=16\r\n"
                  "  Intr3=1,0,KONEC X\r\n  Intr7=0,1,DVERE\r\n  UseReferA=TRUE\r\n"
                  "  PohybSensUse=TRUE\r\n  PevnySensUse=TRUE\r\n  PevnySensStartZ=-12.5\r\n"
                  "  PosTool5Y=33.25\r\n  ParkA=90\r\n  CheckSum=TRUE\r\n"
                  " I/OSYS\r\n  Io1Intr2=1,1,0,TLAK\r\n  Io3Output7=4\r\n ENDI/OSYS\r\n"
                  "ENDMACHINE\r\nSETUP\r\n  GridDist=2.5\r\n  GUItype=QMX\r\n  GridColor=65280\r\n"
                  "  DataDir2D=/home/dilna/Data\r\nENDSETUP\r\n");
  ASSERT_TRUE(FileToParam(ConfigSlice(state_), dir_ / "Dilna.cfg"));
  const std::vector<std::string> before = ParamLines(ConfigSlice(state_));

  {
    TKovaltConfigDialog dialog(nullptr, state_, paths_, log_, op_, machine_);
    // KrNaMmX=2*40.5 is evaluated on reading, so the edit shows the product 81 and not the
    // expression.
    EXPECT_EQ(Edit(dialog, "KrNaMmX")->text(), "81");
    // Writing every edit back without changes must leave the parameters exactly as they were read.
    dialog.EditToParam();
  }
  EXPECT_EQ(ParamLines(ConfigSlice(state_)), before);
  // The assertion expects false from this write; the read of Kopie.cfg below confirms the file was
  // written.
  ASSERT_FALSE(ParamToFile(ConfigSlice(state_), dir_ / "Kopie.cfg"));

  // Built with the same InitParam and setup defaults as the fixture, so the comparison covers only
  // what the file supplies.
  MachineState again;  // as the next start makes it
  InitParam(ConfigSlice(again));
  SetSetupDefaults(again.Setup, again.Layers, "");
  ASSERT_TRUE(FileToParam(ConfigSlice(again), dir_ / "Kopie.cfg"));
  const std::vector<std::string> reread = ParamLines(ConfigSlice(again));
  {
    TKovaltConfigDialog dialog(nullptr, again, paths_, log_, op_, machine_);
    EXPECT_EQ(Edit(dialog, "KrNaMmX")->text(), "81");
    dialog.EditToParam();
  }
  EXPECT_EQ(ParamLines(ConfigSlice(again)), reread);
  // The file gave every value back; only the inputs' names come back in
  // upper case, as a file always gives them.
  ASSERT_EQ(reread.size(), before.size());
  // Compared ignoring ASCII case, because the input names come back upper-cased.
  for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(UpperAscii(reread[i]), UpperAscii(before[i]));
}

TEST_F(ConfigDialogTest, BadNumberIsRefusedWithoutLosingTheOtherFields) {
  state_.SettingsLocked = false;
  state_.CfgPassword = "NOLK";
  TKovaltConfigDialog dialog(nullptr, state_, paths_, log_, op_, machine_);
  dialog.show();
  // 8O has a letter O, so it is not a number.
  Edit(dialog, "KrNaMmX")->setText("8O");
  Edit(dialog, "LimitX")->setText("150");
  Edit(dialog, "LimitZ")->setText("5");
  // LimitZ refuses 5 as well, so the operator sees two messages in order.
  op_.Expect("Špatné číslo: 8O").Expect("Špatné číslo: 5");
  // accept still closes the dialog: the bad fields keep their old values and the good ones are
  // taken.
  dialog.accept();
  EXPECT_TRUE(op_.AllAnswered());
  EXPECT_EQ(state_.Params.KrNaMmX, 80);
  EXPECT_EQ(state_.Limit.X, 150);
  // The old Z limit -50 is kept.
  EXPECT_EQ(state_.Limit.Z, -50);
  // Accepting sends the limits once, reads the MPG setup once and sends the checksum mode, here
  // off.
  EXPECT_EQ(machine_.limitsSent, 1);
  EXPECT_EQ(machine_.mpgReads, 1);
  EXPECT_EQ(machine_.checksum, 0);
}

TEST_F(ConfigDialogTest, KeyboardAloneEndsTheDialog) {
  state_.CfgPassword = "NOLK";
  PressWhenShown(Qt::Key_Escape);
  // Esc cancels, and ShowConfigDialog reports false.
  EXPECT_FALSE(ShowConfigDialog(nullptr, state_, paths_, log_, op_, machine_));

  // Enter in an edit takes OK.
  QTimer::singleShot(0, [] {
    // The edit and its value are set from inside the running dialog, so that Enter takes OK with
    // the new value.
    auto* dialog = qobject_cast<TKovaltConfigDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    auto* edit = qobject_cast<QLineEdit*>(dialog->Control("ZoomInRatio"));
    edit->setFocus();
    edit->setText("3");
    QTest::keyClick(edit, Qt::Key_Return);
  });
  EXPECT_TRUE(ShowConfigDialog(nullptr, state_, paths_, log_, op_, machine_));
  EXPECT_EQ(state_.Setup.ZoomInRatio, 3);
  const std::vector<std::string> events = LoggedEvents(dir_);
  // Each closing logs how it ended, once per dialog.
  EXPECT_EQ(std::count(events.begin(), events.end(), "MachineParam Close:Cancel"), 1);
  EXPECT_EQ(std::count(events.begin(), events.end(), "MachineParam Close:OK"), 1);
}

TEST_F(ConfigDialogTest, InputsPageShowsTheLiveInputsOnlyWhileItIsShown) {
  state_.CfgPassword = "NOLK";
  // The inputs are read at this controller address.
  state_.Link.AddrInterpolator = '2';
  TKovaltConfigDialog dialog(nullptr, state_, paths_, log_, op_, machine_);
  dialog.show();
  // The wait gives the poll timer a chance to fire; none fires while the first page is shown.
  QTest::qWait(100);
  EXPECT_EQ(machine_.inputReads, 0) << "not on the first page";
  // Switching to the inputs page starts the polling.
  dialog.Pages()->setCurrentIndex(PageIndex(dialog, "Vstupy"));
  QTest::qWait(100);
  EXPECT_GT(machine_.inputReads, 0);
  EXPECT_EQ(machine_.lastAddress, '2');
  auto* grid = dialog.findChild<QTableWidget*>("Intr");
  ASSERT_NE(grid, nullptr);
  // Row 3 shows bit 3 of the value CountingMachine returns, and row 2 shows a cleared bit.
  EXPECT_EQ(grid->item(3, 1)->text(), "1");
  EXPECT_EQ(grid->item(2, 1)->text(), "0");
  dialog.Pages()->setCurrentIndex(PageIndex(dialog, "Osa A"));
  const int reads = machine_.inputReads;
  QTest::qWait(100);
  // Leaving the page stops the timer, so the read count stays where it was.
  EXPECT_EQ(machine_.inputReads, reads) << "the timer stops on the other pages";
  dialog.reject();
}

TEST_F(ConfigDialogTest, LoadShowsTheFileAndHelpBoxesShowTheirTexts) {
  // Only LimitY is given, so the load puts that value into both the edit and the state.
  dir_.WriteBytes("Jiny.cfg", "MACHINE\r\n  LimitY=333\r\nENDMACHINE\r\n");
  std::filesystem::create_directories(dir_ / "HelpFile");
  // A help box appears only for a page whose HelpFile text exists; Vstupy has none, so it gets no
  // box.
  dir_.WriteBytes("HelpFile/HelpMechanika.txt", "Pojezdy os\r\n");
  TKovaltConfigDialog dialog(nullptr, state_, paths_, log_, op_, machine_);
  op_.ExpectFile("Načíst", (dir_ / "Jiny.cfg").string());
  dialog.LoadClick();
  EXPECT_EQ(Edit(dialog, "LimitY")->text(), "333");
  EXPECT_EQ(state_.Limit.Y, 333);
  // Loading re-reads the MPG setup once.
  EXPECT_EQ(machine_.mpgReads, 1);
  auto* help = dialog.findChild<QWidget*>("HelpMechanika");
  ASSERT_NE(help, nullptr);
  EXPECT_EQ(dialog.findChild<QWidget*>("HelpVstupy"), nullptr);
}

}  // namespace
}  // namespace tessil
