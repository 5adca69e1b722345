/*
 * Builds the terminal main window and links it to a Terminal in both directions: widget signals
 * and menu actions call Terminal methods, and the Terminal reports back through the TermView
 * overrides, which write to the lists, labels, lamps and buttons. The constructor makes every
 * widget before the Terminal, so any view call the Terminal makes from its constructor or from
 * Apply finds its widgets. Key presses in the send list go through eventFilter to SendKey, where
 * the Terminal decides what a typed line becomes. Closing the window first stops running work,
 * then closes the port and writes the settings.
 */
#include "terminal/ui/Term.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>

#include <cerrno>
#include <cstring>

#include "terminal/SequenceFile.h"
#include "terminal/ui/COntrolDialog.h"
#include "terminal/ui/Help.h"
#include "terminal/ui/Setup.h"

namespace tessil::term {

namespace {

// fromStdString reads the bytes as UTF-8, so Czech text coming from the Terminal shows correctly.
QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

// The return after the switch gives green for any value the switch does not name.
const char* LampColour(Lamp lamp) {
  switch (lamp) {
    case Lamp::Green:
      return "#00c000";
    case Lamp::Red:
      return "#e00000";
    case Lamp::Yellow:
      return "#f0e000";
  }
  return "#00c000";
}

// Called after each append so that the newest line stays in view.
void ScrollToEnd(QPlainTextEdit* memo) {
  memo->verticalScrollBar()->setValue(memo->verticalScrollBar()->maximum());
}

}  // namespace

// Handles pending events during the Terminal's long operations, so button handlers such as Stop
// can run in the middle of them.
void TTermForm::WindowPump::ProcessMessages() {
  QCoreApplication::processEvents();
}

// op_ reads context_.op, which works because context_ is declared before op_ and is therefore
// initialized first; a null op selects the window's own message boxes.
TTermForm::TTermForm(const TermSettings& settings, const PortSettings& savedPort,
                     TermContext context, QWidget* parent)
    : QMainWindow(parent),
      context_(std::move(context)),
      savedPort_(savedPort),
      op_(context_.op != nullptr ? context_.op : &messageBoxes_) {
  setObjectName("TermForm");
  // Message boxes get this window as their parent, so they open over it.
  messageBoxes_.SetParent(this);
  setWindowTitle(kTermCaption);

  auto* central = new QWidget(this);
  auto* layout = new QHBoxLayout(central);

  // The typed commands and their answers.
  auto* lists = new QGridLayout;
  auto* sentLabel = new QLabel("Příkaz (odesláno)");
  auto* recLabel = new QLabel("Odpověď(přijato)");
  memoSend_ = new QPlainTextEdit;
  memoSend_->setObjectName("MemoSend");
  memoSend_->setTabChangesFocus(true);
  memoSend_->setLineWrapMode(QPlainTextEdit::NoWrap);
  // Key presses in the send list reach eventFilter before the editor sees them.
  memoSend_->installEventFilter(this);
  sentLabel->setBuddy(memoSend_);
  memoRec_ = new QPlainTextEdit;
  memoRec_->setObjectName("MemoRec");
  memoRec_->setReadOnly(true);
  memoRec_->setTabChangesFocus(true);
  memoRec_->setLineWrapMode(QPlainTextEdit::NoWrap);
  QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  memoSend_->setFont(fixed);
  memoRec_->setFont(fixed);
  lists->addWidget(sentLabel, 0, 0);
  lists->addWidget(recLabel, 0, 1);
  lists->addWidget(memoSend_, 1, 0);
  lists->addWidget(memoRec_, 1, 1);
  auto* line = new QHBoxLayout;
  auto* prefixLabel = new QLabel("Prefix");
  editPrefix_ = new QLineEdit(Q(settings.Prefix));
  editPrefix_->setObjectName("EditPrefix");
  editPrefix_->setMaximumWidth(80);
  prefixLabel->setBuddy(editPrefix_);
  labelSum_ = new QLabel;
  labelSum_->setObjectName("LabelSum");
  labelSum_->setMinimumWidth(140);
  auto* btnDelete = new QPushButton("Smazat");
  btnDelete->setObjectName("BtnDelete");
  line->addWidget(prefixLabel);
  line->addWidget(editPrefix_);
  line->addWidget(labelSum_);
  line->addStretch();
  line->addWidget(btnDelete);
  lists->addLayout(line, 2, 0, 1, 2);
  // The stretch factors 3 and 2 give the lists three fifths of the width and the sequence column
  // two fifths.
  layout->addLayout(lists, 3);

  // The stored sequences and the input watch.
  auto* right = new QVBoxLayout;
  // The boxes' lambdas read core_ only when clicked, so building them before core_ exists is fine;
  // BuildSequenceBox itself touches only boxes_.
  for (int seq = 0; seq < kSequenceCount; ++seq) right->addWidget(BuildSequenceBox(seq));
  auto* watch = new QHBoxLayout;
  btnWaitInputs_ = new QPushButton("Čekat na vstupy");
  btnWaitInputs_->setObjectName("BtnWaitInputs");
  btnStopWait_ = new QPushButton("Zastavit");
  btnStopWait_->setObjectName("BtnStopWait");
  btnStopWait_->setEnabled(false);
  watch->addWidget(btnWaitInputs_);
  watch->addWidget(btnStopWait_);
  watch->addStretch();
  right->addLayout(watch);
  right->addStretch();
  layout->addLayout(right, 2);
  setCentralWidget(central);

  timerControl_ = new QTimer(this);
  timerControl_->setObjectName("TimerControl");
  // The timer is only configured here; SetInputTimer starts and stops it.
  timerControl_->setInterval(settings.Control.IntervalMs);

  // An empty opener in the context selects SystemPortOpener, built with the same clock, operator,
  // pump and bridge maker.
  PortOpener opener = context_.opener
                          ? context_.opener
                          : SystemPortOpener(context_.clock, op_, &pump_, context_.bridges);
  // core_ must exist before BuildMenus and the setChecked calls, because toggled calls into it.
  core_ = std::make_unique<Terminal>(*this, *op_, pump_, context_.clock, std::move(opener));
  core_->Apply(settings);
  BuildMenus();
  // setChecked emits toggled only when the state changes. A true setting therefore reaches core_
  // again through its setter, while a false one emits nothing.
  checksumMnu_->setChecked(settings.Checksum);
  upperCaseMnu_->setChecked(settings.UpperCase);
  allAnswersMnu_->setChecked(settings.AllAnswers);

  // The prefix edit already holds the settings text before this connection, so that starting value
  // does not pass through SetPrefix here.
  connect(editPrefix_, &QLineEdit::textChanged,
          [this](const QString& text) { core_->SetPrefix(text.toStdString()); });
  connect(btnDelete, &QPushButton::clicked, [this] { core_->ClearLists(); });
  connect(btnWaitInputs_, &QPushButton::clicked, [this] { core_->StartInputWait(); });
  connect(btnStopWait_, &QPushButton::clicked, [this] { core_->StopInputWait(); });
  connect(timerControl_, &QTimer::timeout, [this] { core_->InputTick(); });

  resize(980, 640);
  memoSend_->setFocus();
}

TTermForm::~TTermForm() {
  // The logic reports to this window while it closes its port.
  core_.reset();
}

void TTermForm::BuildMenus() {
  // Port and Help are plain actions on the menu bar, not menus.
  QAction* portMnu = menuBar()->addAction("&Port");
  portMnu->setObjectName("PortMnu");
  connect(portMnu, &QAction::triggered, this, &TTermForm::ShowPortDialog);

  QMenu* settingsMenu = menuBar()->addMenu("&Nastavení");
  settingsMenu->setObjectName("NastaveniMnu");
  QAction* controlMnu = settingsMenu->addAction("&Ovládání");
  controlMnu->setObjectName("OvladaniMnu");
  connect(controlMnu, &QAction::triggered, this, &TTermForm::ShowControlDialog);
  checksumMnu_ = settingsMenu->addAction("&Kontrolní součty");
  checksumMnu_->setObjectName("CheckSumMnu");
  checksumMnu_->setCheckable(true);
  connect(checksumMnu_, &QAction::toggled, [this](bool on) { core_->SetChecksum(on); });
  upperCaseMnu_ = settingsMenu->addAction("&Převádět na velká písmena");
  upperCaseMnu_->setObjectName("UpperCaseMnu");
  upperCaseMnu_->setCheckable(true);
  connect(upperCaseMnu_, &QAction::toggled, [this](bool on) { core_->SetUpperCase(on); });
  allAnswersMnu_ = settingsMenu->addAction("&Zobrazovat všechny odpovědi");
  allAnswersMnu_->setObjectName("AllAnswersMnu");
  allAnswersMnu_->setCheckable(true);
  connect(allAnswersMnu_, &QAction::toggled, [this](bool on) { core_->SetAllAnswers(on); });

  QAction* helpMnu = menuBar()->addAction("&Help");
  helpMnu->setObjectName("HelpMnu");
  connect(helpMnu, &QAction::triggered, this, &TTermForm::ShowHelp);
}

QWidget* TTermForm::BuildSequenceBox(int seq) {
  // seq is zero-based, while captions and object names are one-based: seq 0 gives "Sekvence 1" and
  // "BtnSend1".
  const QString n = QString::number(seq + 1);
  SequenceBox& box = boxes_[seq];
  auto* group = new QGroupBox("Sekvence " + n);
  group->setObjectName("GrBoxSekvence" + n);
  auto* grid = new QGridLayout(group);

  box.memo = new QPlainTextEdit;
  box.memo->setObjectName("MemoMakro" + n);
  box.memo->setTabChangesFocus(true);
  box.memo->setLineWrapMode(QPlainTextEdit::NoWrap);
  box.memo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  box.memo->setMinimumHeight(70);
  grid->addWidget(box.memo, 0, 0, 1, 4);

  auto* send = new QPushButton("1x Odeslat");
  send->setObjectName("BtnSend" + n);
  auto* clear = new QPushButton("Smazat");
  clear->setObjectName("BtnClear" + n);
  auto* open = new QPushButton("Otevřít");
  open->setObjectName("BtnOpen" + n);
  auto* save = new QPushButton("Uložit");
  save->setObjectName("BtnSave" + n);
  grid->addWidget(send, 1, 0);
  grid->addWidget(clear, 1, 1);
  grid->addWidget(open, 1, 2);
  grid->addWidget(save, 1, 3);

  auto* countLabel = new QLabel("Počet opakování:");
  box.repeatCount = new QLineEdit("1");
  box.repeatCount->setObjectName("EditRepeatCount" + n);
  // The count is limited to five characters, for example "99999". The text goes to the Terminal
  // unparsed through RepeatCountText.
  box.repeatCount->setMaxLength(5);
  box.repeatCount->setMaximumWidth(60);
  countLabel->setBuddy(box.repeatCount);
  box.run = new QPushButton("Spustit");
  box.run->setObjectName("BtnRun" + n);
  box.stop = new QPushButton("Zastavit");
  box.stop->setObjectName("BtnStop" + n);
  box.stop->setEnabled(false);
  grid->addWidget(countLabel, 2, 0);
  grid->addWidget(box.repeatCount, 2, 1);
  grid->addWidget(box.run, 2, 2);
  grid->addWidget(box.stop, 2, 3);

  box.cyclesDone = new QLabel("0");
  box.cyclesDone->setObjectName("LabCyclesDone" + n);
  box.lamp = new QFrame;
  box.lamp->setObjectName("ShpState" + n);
  box.lamp->setFixedSize(18, 18);
  auto* timeLabel = new QLabel("Délka cyklu:");
  box.time = new QLabel;
  box.time->setObjectName("LbTime" + n);
  grid->addWidget(box.cyclesDone, 3, 0);
  grid->addWidget(box.lamp, 3, 1);
  grid->addWidget(timeLabel, 3, 2);
  grid->addWidget(box.time, 3, 3);
  SetLamp(seq, Lamp::Green);

  connect(send, &QPushButton::clicked, [this, seq] { core_->SendOnce(seq); });
  // Clearing is done in the window alone, without the Terminal.
  connect(clear, &QPushButton::clicked, [this, seq] { boxes_[seq].memo->clear(); });
  connect(open, &QPushButton::clicked, [this, seq] { OpenSequence(seq); });
  connect(save, &QPushButton::clicked, [this, seq] { SaveSequence(seq); });
  connect(box.run, &QPushButton::clicked, [this, seq] { core_->RunCycles(seq); });
  // On the press itself: a cycle that runs must stop at once.
  connect(box.stop, &QPushButton::pressed, [this, seq] { core_->StopCycles(seq); });
  return group;
}

// --- the typed command list ---------------------------------------------------------------

bool TTermForm::eventFilter(QObject* watched, QEvent* event) {
  // Returning true swallows the key. Only key presses in the send list are filtered.
  if (watched == memoSend_ && event->type() == QEvent::KeyPress) {
    return SendKey(static_cast<QKeyEvent*>(event));
  }
  return QMainWindow::eventFilter(watched, event);
}

bool TTermForm::SendKey(QKeyEvent* event) {
  QTextCursor cursor = memoSend_->textCursor();
  // Only the line under the cursor counts as the command, not the whole list.
  const QString current = cursor.block().text();
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: {
      std::optional<std::string> shown = core_->SendTyped(current.toStdString());
      // A refused line stays as typed; the key is consumed and the computer beeps.
      if (!shown) {
        QApplication::beep();
        return true;
      }
      // The typed line is replaced with the text the Terminal returns, for example "abc" becomes
      // "ABC". The cursor then goes to the end, and an empty line is added if the last line has
      // text, so the next command starts on a fresh line even when Enter was pressed on an earlier
      // line.
      cursor.movePosition(QTextCursor::StartOfBlock);
      cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
      cursor.insertText(Q(*shown));
      cursor.movePosition(QTextCursor::End);
      if (!cursor.block().text().isEmpty()) cursor.insertBlock();
      memoSend_->setTextCursor(cursor);
      ScrollToEnd(memoSend_);
      return true;
    }
    case Qt::Key_Backspace:
      // Backspace is swallowed only on an empty line, so it never joins a line onto the one above
      // it.
      return current.isEmpty();
    default:
      break;
  }
  // Printable characters typed without Ctrl or Alt (Shift is allowed) are swallowed once
  // TakesCharacter refuses the line. Arrows and shortcuts always pass.
  if (!event->text().isEmpty() && event->text().at(0).isPrint() &&
      (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) == 0) {
    return !Terminal::TakesCharacter(current.toStdString());
  }
  return false;
}

void TTermForm::keyPressEvent(QKeyEvent* event) {
  // This handler gets the key only when the focused widget leaves it unhandled.
  if (event->key() == Qt::Key_Escape) {
    core_->StopAll();
    return;
  }
  QMainWindow::keyPressEvent(event);
}

// --- TermView ------------------------------------------------------------------------------

void TTermForm::AppendSent(const std::string& line) {
  // A separate cursor on the document is used. A half-typed line is left on its own line above the
  // appended one, and an empty line follows, so typing goes on below it.
  QTextCursor cursor(memoSend_->document());
  cursor.movePosition(QTextCursor::End);
  if (!cursor.block().text().isEmpty()) cursor.insertBlock();
  cursor.insertText(Q(line));
  cursor.insertBlock();
  memoSend_->setTextCursor(cursor);
  ScrollToEnd(memoSend_);
}

void TTermForm::ClearSent() {
  memoSend_->clear();
}

void TTermForm::AppendAnswer(const std::string& line) {
  // appendPlainText adds the text as a new paragraph.
  memoRec_->appendPlainText(Q(line));
  ScrollToEnd(memoRec_);
}

void TTermForm::ClearAnswers() {
  memoRec_->clear();
}

void TTermForm::SetSumLabel(const std::string& text) {
  labelSum_->setText(Q(text));
}

void TTermForm::SetTitle(const std::string& title) {
  setWindowTitle(Q(title));
}

std::vector<std::string> TTermForm::SequenceLines(int seq) {
  std::vector<std::string> lines;
  // split keeps empty parts. An empty memo gives one empty line, and "A\nB\n" gives {"A", "B",
  // ""}.
  for (const QString& line : boxes_[seq].memo->toPlainText().split('\n')) {
    lines.push_back(line.toStdString());
  }
  return lines;
}

std::string TTermForm::RepeatCountText(int seq) {
  return boxes_[seq].repeatCount->text().toStdString();
}

void TTermForm::SetLamp(int seq, Lamp lamp) {
  QFrame* shape = boxes_[seq].lamp;
  // The property keeps the lamp's value readable on the frame. A 9 px radius on the 18 px frame
  // draws a circle.
  shape->setProperty("lamp", static_cast<int>(lamp));
  shape->setStyleSheet(
      QString("background-color: %1; border: 1px solid #404040; border-radius: 9px;")
          .arg(LampColour(lamp)));
}

void TTermForm::SetCyclesDone(int seq, long count) {
  boxes_[seq].cyclesDone->setText(QString::number(count));
}

void TTermForm::SetCycleTime(int seq, const std::string& text) {
  boxes_[seq].time->setText(Q(text));
}

void TTermForm::SetRunEnabled(int seq, bool enabled) {
  boxes_[seq].run->setEnabled(enabled);
}

void TTermForm::SetStopEnabled(int seq, bool enabled) {
  boxes_[seq].stop->setEnabled(enabled);
}

void TTermForm::SetInputWaitShown(bool waiting) {
  btnWaitInputs_->setEnabled(!waiting);
  btnStopWait_->setEnabled(waiting);
}

void TTermForm::SetInputTimer(bool running, int intervalMs) {
  // The interval is set even when the timer stops.
  timerControl_->setInterval(intervalMs);
  if (running) {
    timerControl_->start();
  } else {
    timerControl_->stop();
  }
}

void TTermForm::Beep() {
  QApplication::beep();
}

void TTermForm::FocusSend() {
  memoSend_->setFocus();
}

// --- files and dialogs ---------------------------------------------------------------------

void TTermForm::OpenSequence(int seq) {
  const QString n = QString::number(seq + 1);
  QString name = QFileDialog::getOpenFileName(
      this, "Otevřít soubor sekvence " + n, QDir::currentPath(), "Soubory sekvencí (*.SQV *.sqv)");
  // An empty name means the dialog was cancelled.
  if (name.isEmpty()) return;
  std::vector<std::string> lines;
  if (!LoadSequence(name.toStdString(), lines)) {
    // The message adds the text of errno as it stands after LoadSequence returns false.
    ShowMessage(*op_, "Chyba čtení souboru " + name.toStdString() + ": " + std::strerror(errno),
                PromptKind::Error);
    return;
  }
  QStringList text;
  for (const std::string& line : lines) text << Q(line);
  // Joining with '\n' is the inverse of the split in SequenceLines.
  boxes_[seq].memo->setPlainText(text.join('\n'));
}

void TTermForm::SaveSequence(int seq) {
  const QString n = QString::number(seq + 1);
  QString name = QFileDialog::getSaveFileName(
      this, "Uložit soubor sekvence " + n, QDir::currentPath(), "Soubory sekvencí (*.SQV *.sqv)");
  if (name.isEmpty()) return;
  // The term:: qualification picks the free function rather than this member of the same name.
  std::optional<IoError> error =
      term::SaveSequence(SequenceSaveName(name.toStdString()), SequenceLines(seq));
  if (error) ShowIoError(*op_, *error);
}

void TTermForm::ShowPortDialog() {
  TFormSetup dialog(*core_, context_.bridges, *op_, this);
  dialog.exec();
  // Only a port opened in the dialog replaces savedPort_ and marks it chosen, so closeEvent writes
  // that port.
  if (dialog.PortOpened()) {
    portChosen_ = true;
    savedPort_ = core_->Settings().Port;
  }
}

void TTermForm::ShowControlDialog() {
  TControlDg dialog(core_->Settings().Control, *op_, this);
  if (dialog.exec() == QDialog::Accepted) {
    core_->SetControl(dialog.Control());
    // A stopped timer gets its interval from the next SetInputTimer call.
    if (timerControl_->isActive()) timerControl_->setInterval(dialog.Control().IntervalMs);
  }
}

void TTermForm::ShowHelp() {
  TFormHelp help(this);
  help.exec();
}

void TTermForm::OpenStartPort() {
  core_->OpenPort(core_->Settings().Port);
}

void TTermForm::closeEvent(QCloseEvent* event) {
  // ignore keeps the window open, so the user has to close it again once the work has stopped.
  if (core_->Busy()) {
    // A sequence runs: it stops first, the window closes at the next try.
    core_->StopAll();
    event->ignore();
    return;
  }
  core_->ClosePort();
  if (!context_.settingsFile.empty()) {
    TermSettings settings = core_->Settings();
    // Without a port chosen in the dialog, the file's port is written back. For example, with COM1
    // in the file and --port USB on the command line, the file keeps COM1.
    if (!portChosen_) settings.Port = savedPort_;
    // A write failure is reported, but the window still closes.
    if (std::optional<IoError> error = WriteTermSettings(context_.settingsFile, settings)) {
      ShowIoError(*op_, *error);
    }
  }
  event->accept();
}

}  // namespace tessil::term
