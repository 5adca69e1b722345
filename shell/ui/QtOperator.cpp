#include "shell/ui/QtOperator.h"

#include <QAbstractButton>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <vector>

#include "shell/TessilApp.h"

namespace tessil {

namespace {

QMessageBox::Icon IconOf(PromptKind kind) {
  switch (kind) {
    case PromptKind::Information: return QMessageBox::Information;
    case PromptKind::Warning: return QMessageBox::Warning;
    case PromptKind::Error: return QMessageBox::Critical;
    case PromptKind::Confirmation: return QMessageBox::Question;
  }
  return QMessageBox::NoIcon;
}

// The standard buttons keep the window system's own labels and keys.
QMessageBox::StandardButton StandardOf(const std::string& label) {
  if (label == kButtonOk) return QMessageBox::Ok;
  if (label == kButtonYes) return QMessageBox::Yes;
  if (label == kButtonNo) return QMessageBox::No;
  return QMessageBox::NoButton;
}

// "Description (*.x)|*.x|..." as the window system's filter list.
QString FilterOf(const std::string& filter) {
  QStringList parts = QString::fromStdString(filter).split('|');
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString description = parts[i];
    if (!description.contains('(')) description += " (" + parts[i + 1] + ")";
    filters << description;
  }
  return filters.join(";;");
}

}  // namespace

std::string QtOperator::ChooseFile(const FileChoice& choice) {
  const QString caption = QString::fromStdString(choice.caption);
  const QString start =
      QDir(QString::fromStdString(choice.folder)).filePath(QString::fromStdString(choice.fileName));
  // The caller asks "Přepsat soubor ?" itself.
  const QString path =
      choice.save ? QFileDialog::getSaveFileName(parent_, caption, start, FilterOf(choice.filter),
                                                 nullptr, QFileDialog::DontConfirmOverwrite)
                  : QFileDialog::getOpenFileName(parent_, caption, start, FilterOf(choice.filter));
  return path.toStdString();
}

int QtOperator::Ask(const Prompt& prompt) {
  QMessageBox box(parent_);
  box.setIcon(IconOf(prompt.kind));
  box.setWindowTitle(QString::fromStdString(prompt.caption.empty() ? kAppTitle : prompt.caption));
  QString text = QString::fromStdString(prompt.text);
  text.replace("\r\n", "\n");
  box.setText(text);

  std::vector<std::string> labels = prompt.buttons;
  if (labels.empty()) labels.push_back(kButtonOk);
  std::vector<QAbstractButton*> buttons;
  for (const std::string& label : labels) {
    QMessageBox::StandardButton standard = StandardOf(label);
    buttons.push_back(standard != QMessageBox::NoButton
                          ? static_cast<QAbstractButton*>(box.addButton(standard))
                          : box.addButton(QString::fromStdString(label), QMessageBox::ActionRole));
  }
  int cancel = prompt.cancelButton >= 0 ? prompt.cancelButton : static_cast<int>(labels.size()) - 1;
  if (prompt.defaultButton >= 0 && prompt.defaultButton < static_cast<int>(buttons.size()))
    box.setDefaultButton(qobject_cast<QPushButton*>(buttons[prompt.defaultButton]));
  if (cancel >= 0 && cancel < static_cast<int>(buttons.size())) box.setEscapeButton(buttons[cancel]);

  if ((prompt.offsetX != 0 || prompt.offsetY != 0) && parent_ != nullptr) {
    QPoint centre = parent_->mapToGlobal(parent_->rect().center());
    box.move(centre + QPoint(prompt.offsetX, prompt.offsetY));
  }
  box.exec();
  QAbstractButton* clicked = box.clickedButton();
  for (size_t i = 0; i < buttons.size(); ++i) {
    if (buttons[i] == clicked) return static_cast<int>(i);
  }
  return cancel;
}

}  // namespace tessil
