/*
 * Edits an NC file's text in a modal dialog. Edit loads the file into the memo through Reload and
 * blocks in exec. The save button accepts only after SaveGcodeText succeeds, so a true result from
 * Edit means the file on disk was rewritten.
 */
#include "shell/ui/TEditGcodeDialog.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <string>

#include "shell/EditGcode.h"

namespace tessil {

TEditGcodeDialog::TEditGcodeDialog(Operator& op, TLog& log, QWidget* parent)
    : QDialog(parent), op_(op), log_(log) {
  setObjectName("EditGcodeDialog");
  setWindowTitle("Editace G-kódu:");
  auto* layout = new QVBoxLayout(this);
  memo_ = new QPlainTextEdit(this);
  memo_->setObjectName("MemoGcode");
  memo_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  memo_->setLineWrapMode(QPlainTextEdit::NoWrap);
  // Tab moves the focus instead of being typed into the memo.
  memo_->setTabChangesFocus(true);
  layout->addWidget(memo_);
  auto* row = new QHBoxLayout;
  auto* reload = new QPushButton("Znovu načíst", this);
  auto* save = new QPushButton("Uložit a použít", this);
  auto* cancel = new QPushButton("Cancel", this);
  for (QPushButton* button : {reload, save, cancel}) button->setAutoDefault(false);
  // Enter belongs to the memo: the save has its own key.
  save->setShortcut(QKeySequence("Ctrl+S"));
  save->setToolTip("Ctrl+S");
  row->addWidget(reload);
  row->addStretch();
  row->addWidget(save);
  row->addWidget(cancel);
  layout->addLayout(row);
  connect(reload, &QPushButton::clicked, this, &TEditGcodeDialog::Reload);
  connect(save, &QPushButton::clicked, this, &TEditGcodeDialog::SaveAndUse);
  connect(cancel, &QPushButton::clicked, this, &TEditGcodeDialog::reject);
  resize(640, 560);
}

bool TEditGcodeDialog::Edit(const std::filesystem::path& file) {
  file_ = file;
  setWindowTitle(QString::fromStdString(EditGcodeCaption(file)));
  log_.Event("EditGcode Open");
  Reload();
  memo_->setFocus();
  return exec() == QDialog::Accepted;
}

void TEditGcodeDialog::Reload() {
  std::string text;
  // A file that can't be read leaves the memo empty.
  if (!LoadGcodeText(file_, text)) text.clear();
  memo_->setPlainText(QString::fromStdString(text));
}

void TEditGcodeDialog::SaveAndUse() {
  // A failed or declined save keeps the dialog open with the edited text.
  if (SaveGcodeText(file_, memo_->toPlainText().toStdString(), op_, log_)) accept();
}

// The Cancel button and Esc both end here, so each cancel is logged.
void TEditGcodeDialog::reject() {
  log_.Event("EditGcode Close:Cancel");
  QDialog::reject();
}

}  // namespace tessil
