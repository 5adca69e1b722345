#pragma once
// The terminal window: the typed command list, the answer list, the prefix,
// the three stored sequences and the input watch. It shows and forwards; the
// work is Terminal's.

#include <QMainWindow>

#include <array>
#include <filesystem>
#include <memory>

#include "base/Clock.h"
#include "base/Pump.h"
#include "terminal/Terminal.h"
#include "terminal/ui/TermOperator.h"

class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimer;

namespace tessil::term {

// What the window works with besides its settings.
struct TermContext {
  Clock& clock;
  PortOpener opener;                     // empty: the ports of this computer
  BridgeMaker bridges = MakeFtdiBridge;  // for the USB device list
  Operator* op = nullptr;                // empty: message boxes
  std::filesystem::path settingsFile;    // written when the window closes; empty: never
};

class TTermForm final : public QMainWindow, public TermView {
  Q_OBJECT

 public:
  // `savedPort` is the port the settings file holds: it is written back
  // unless the operator opens another one in the port dialog (a port given
  // on the command line is for this run only).
  TTermForm(const TermSettings& settings, const PortSettings& savedPort, TermContext context,
            QWidget* parent = nullptr);
  ~TTermForm() override;

  // Opens the port of the settings, as at start-up.
  void OpenStartPort();
  Terminal& Core() { return *core_; }

  // TermView
  void AppendSent(const std::string& line) override;
  void ClearSent() override;
  void AppendAnswer(const std::string& line) override;
  void ClearAnswers() override;
  void SetSumLabel(const std::string& text) override;
  void SetTitle(const std::string& title) override;
  std::vector<std::string> SequenceLines(int seq) override;
  std::string RepeatCountText(int seq) override;
  void SetLamp(int seq, Lamp lamp) override;
  void SetCyclesDone(int seq, long count) override;
  void SetCycleTime(int seq, const std::string& text) override;
  void SetRunEnabled(int seq, bool enabled) override;
  void SetStopEnabled(int seq, bool enabled) override;
  void SetInputWaitShown(bool waiting) override;
  void SetInputTimer(bool running, int intervalMs) override;
  void Beep() override;
  void FocusSend() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  // The window's message processing, for the long operations.
  class WindowPump final : public Pump {
   public:
    void ProcessMessages() override;
  };

  struct SequenceBox {
    QPlainTextEdit* memo = nullptr;    // MemoMakro
    QLineEdit* repeatCount = nullptr;  // EditRepeatCount
    QPushButton* run = nullptr;        // "Spustit"
    QPushButton* stop = nullptr;       // "Zastavit"
    QLabel* cyclesDone = nullptr;      // LabCyclesDone
    QLabel* time = nullptr;            // LbTime
    QFrame* lamp = nullptr;            // ShpState
  };

  void BuildMenus();
  QWidget* BuildSequenceBox(int seq);
  // Enter, the character limit and Backspace of the typed command list.
  bool SendKey(QKeyEvent* event);
  void OpenSequence(int seq);
  void SaveSequence(int seq);
  void ShowPortDialog();
  void ShowControlDialog();
  void ShowHelp();

  TermContext context_;
  PortSettings savedPort_;
  bool portChosen_ = false;
  TermOperator messageBoxes_;
  Operator* op_;
  WindowPump pump_;

  QPlainTextEdit* memoSend_ = nullptr;
  QPlainTextEdit* memoRec_ = nullptr;
  QLineEdit* editPrefix_ = nullptr;
  QLabel* labelSum_ = nullptr;
  QAction* checksumMnu_ = nullptr;
  QAction* upperCaseMnu_ = nullptr;
  QAction* allAnswersMnu_ = nullptr;
  std::array<SequenceBox, kSequenceCount> boxes_;
  QPushButton* btnWaitInputs_ = nullptr;
  QPushButton* btnStopWait_ = nullptr;
  QTimer* timerControl_ = nullptr;
  std::unique_ptr<Terminal> core_;
};

}  // namespace tessil::term
