/*
 * Implements the small shared dialogs. Each builds its widgets in the constructor and is driven by
 * the method that runs it. TMessageDialog has two modes that share waiting_: ShowMessage runs it
 * modally through exec, while Progress shows it once and updates it on later calls until Finish
 * hides it, with progressOpen_ marking the first call. AskPasswordAndUnlock connects TFormHeslo's
 * entry to EnterPassword on the state's config slice.
 */
#include "shell/ui/SmallDialogs.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "config/SettingsLock.h"
#include "shell/MachineState.h"
#include "shell/StateSlices.h"

namespace tessil {

namespace {

// A row of buttons, the default one taking Enter.
QPushButton* AddButton(QBoxLayout* row, const QString& text, QDialog* dialog, bool isDefault) {
  auto* button = new QPushButton(text, dialog);
  // Auto-default follows isDefault, so focusing a non-default button does not move Enter onto it.
  button->setAutoDefault(isDefault);
  button->setDefault(isDefault);
  button->setMinimumWidth(90);
  row->addWidget(button);
  return button;
}

// The system's fixed-width font keeps the columns of the listed lines aligned.
QFont MonoFont() {
  return QFontDatabase::systemFont(QFontDatabase::FixedFont);
}

}  // namespace

// --- TConfirmDialog ---------------------------------------------------------------

TConfirmDialog::TConfirmDialog(QWidget* parent) : QDialog(parent) {
  setObjectName("ConfirmDialog");
  setWindowTitle("Pozor");
  auto* layout = new QVBoxLayout(this);
  question_ = new QLabel(this);
  QFont bold = question_->font();
  bold.setBold(true);
  question_->setFont(bold);
  question_->setWordWrap(true);
  question_->setMinimumWidth(260);
  layout->addWidget(question_);
  auto* row = new QHBoxLayout;
  row->addStretch();
  // Ano takes Enter, and Ne maps to reject, as Esc does.
  QPushButton* yes = AddButton(row, "Ano", this, true);
  QPushButton* no = AddButton(row, "Ne", this, false);
  layout->addLayout(row);
  connect(yes, &QPushButton::clicked, this, &QDialog::accept);
  connect(no, &QPushButton::clicked, this, &QDialog::reject);
}

bool TConfirmDialog::Ask(const QString& question) {
  // The question is shown both as the window title and as the bold label.
  setWindowTitle(question);
  question_->setText(question);
  return exec() == QDialog::Accepted;
}

// --- TMessageDialog ---------------------------------------------------------------

TMessageDialog::TMessageDialog(QWidget* parent) : QDialog(parent) {
  setObjectName("MessageDialog");
  setWindowTitle("Message");
  auto* layout = new QVBoxLayout(this);
  text_ = new QPlainTextEdit(this);
  text_->setReadOnly(true);
  text_->setFocusPolicy(Qt::NoFocus);
  layout->addWidget(text_);
  bar_ = new QProgressBar(this);
  bar_->setRange(0, 100);
  layout->addWidget(bar_);
  auto* row = new QHBoxLayout;
  row->addStretch();
  button_ = AddButton(row, "OK", this, true);
  row->addStretch();
  layout->addLayout(row);
  // The button clears waiting_ before closing, so a running Progress returns false on its next
  // call.
  connect(button_, &QPushButton::clicked, this, [this] {
    waiting_ = false;
    accept();
  });
}

// Esc and the close box clear the flag the same way the button does.
void TMessageDialog::reject() {
  waiting_ = false;
  QDialog::reject();
}

// The dialog is centred on the parent's top-level window. Without a parent, Qt's own placement
// stands.
void TMessageDialog::Centre() {
  QWidget* main = parentWidget() != nullptr ? parentWidget()->window() : nullptr;
  if (main == nullptr) return;
  // adjustSize runs first, so rect() has the size the dialog will show with when it is centred.
  adjustSize();
  move(main->geometry().center() - rect().center());
}

void TMessageDialog::ShowMessage(const QString& caption, const QString& text) {
  setWindowTitle(caption);
  text_->setPlainText(text);
  text_->setVisible(true);
  bar_->setVisible(false);
  resize(240, 320);
  waiting_ = true;
  Centre();
  exec();
  // waiting_ is cleared however exec ended.
  waiting_ = false;
}

bool TMessageDialog::Progress(const QString& text, int percent) {
  // Only the first call after construction or Finish switches to progress mode; later calls just
  // update the title and bar.
  if (!progressOpen_) {
    progressOpen_ = true;
    setWindowTitle(text);
    text_->setVisible(false);
    bar_->setVisible(true);
    bar_->setValue(0);
    resize(320, 90);
    waiting_ = true;
    // Modal but shown with show(), so the call returns at once and the caller keeps working.
    setModal(true);
    Centre();
    show();
  }
  // Once the operator pressed the button, this returns false without touching the window.
  if (!waiting_) return false;
  const bool newText = windowTitle() != text;
  if (newText) setWindowTitle(text);
  // Out-of-range input is clamped, for example 130 to 100 and -5 to 0.
  const int value = std::clamp(percent, 0, 100);
  // Events are pumped only on a change. Calls with 40, 40 and 41 pump twice.
  if (bar_->value() != value || newText) {
    bar_->setValue(value);
    // The window is modal: only its own button takes input meanwhile.
    QApplication::processEvents();
  }
  // waiting_ is read again after the pump, because a click handled inside processEvents clears it.
  return waiting_;
}

// Resetting progressOpen_ lets the next Progress set the window up again.
void TMessageDialog::Finish() {
  progressOpen_ = false;
  waiting_ = false;
  hide();
}

// --- TFormIgnore ------------------------------------------------------------------

TFormIgnore::TFormIgnore(QWidget* parent) : QDialog(parent) {
  setObjectName("FormIgnore");
  setWindowTitle("Ignorované Gkódy");
  auto* layout = new QVBoxLayout(this);
  memo_ = new QPlainTextEdit(this);
  memo_->setObjectName("MemoIgnore");
  memo_->setReadOnly(true);
  memo_->setFont(MonoFont());
  // With wrapping off, each ignored G-code stays on one line.
  memo_->setLineWrapMode(QPlainTextEdit::NoWrap);
  layout->addWidget(memo_);
  auto* row = new QHBoxLayout;
  row->addStretch();
  QPushButton* ok = AddButton(row, "OK", this, true);
  layout->addLayout(row);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  resize(460, 360);
}

void TFormIgnore::ShowLines(const std::vector<std::string>& lines) {
  QStringList text;
  for (const std::string& line : lines) text << QString::fromStdString(line);
  memo_->setPlainText(text.join('\n'));
  exec();
}

// --- TFormHeslo -------------------------------------------------------------------

TFormHeslo::TFormHeslo(QWidget* parent) : QDialog(parent) {
  setObjectName("FormHeslo");
  setWindowTitle("Heslo");
  auto* layout = new QVBoxLayout(this);
  edit_ = new QLineEdit(this);
  edit_->setObjectName("EditHeslo");
  edit_->setEchoMode(QLineEdit::Password);
  edit_->setMinimumWidth(200);
  layout->addWidget(edit_);
  auto* row = new QHBoxLayout;
  row->addStretch();
  QPushButton* ok = AddButton(row, "OK", this, true);
  layout->addLayout(row);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  // Enter in the edit accepts, just as the OK button does.
  connect(edit_, &QLineEdit::returnPressed, this, &QDialog::accept);
}

void TFormHeslo::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The edit is cleared on every showing, so an earlier entry never reappears.
  edit_->clear();
  edit_->setFocus();
}

bool TFormHeslo::AskEntry(std::string& entry) {
  const bool ok = exec() == QDialog::Accepted;
  if (ok) entry = edit_->text().toStdString();
  // The edit is emptied on OK too, after its text was copied out.
  edit_->clear();
  return ok;
}

bool AskPasswordAndUnlock(TFormHeslo& form, MachineState& state) {
  std::string entry;
  if (!form.AskEntry(entry)) return false;
  const bool open = EnterPassword(ConfigSlice(state), entry);
  // The copy is overwritten with zeros right after the comparison.
  std::fill(entry.begin(), entry.end(), '\0');
  return open;
}

// --- TEndDialog -------------------------------------------------------------------

TEndDialog::TEndDialog(QWidget* parent) : QDialog(parent) {
  setObjectName("EndDialog");
  setWindowTitle("Ukončení programu");
  auto* layout = new QVBoxLayout(this);
  auto* text = new QLabel("Uložit soubor ?", this);
  QFont bold = text->font();
  bold.setBold(true);
  // The question is drawn at 1.2 times the label's point size.
  bold.setPointSizeF(bold.pointSizeF() * 1.2);
  text->setFont(bold);
  text->setAlignment(Qt::AlignCenter);
  layout->addWidget(text);
  auto* row = new QHBoxLayout;
  QPushButton* yes = AddButton(row, "ANO", this, true);
  QPushButton* no = AddButton(row, "NE", this, false);
  QPushButton* back = AddButton(row, "Zpět do programu", this, false);
  layout->addLayout(row);
  connect(yes, &QPushButton::clicked, this, [this] {
    choice_ = EndChoice::Save;
    accept();
  });
  connect(no, &QPushButton::clicked, this, [this] {
    choice_ = EndChoice::DontSave;
    accept();
  });
  // "Zpět do programu" rejects, which Ask turns into Cancel.
  connect(back, &QPushButton::clicked, this, &QDialog::reject);
}

EndChoice TEndDialog::Ask() {
  // Resetting choice_ on every Ask keeps an earlier answer from surviving into the next one.
  choice_ = EndChoice::Cancel;
  if (exec() != QDialog::Accepted) return EndChoice::Cancel;
  return choice_;
}

}  // namespace tessil
