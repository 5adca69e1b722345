/*
 * Shows an Operator prompt as a modal QMessageBox and returns the index of the button the user
 * clicked, in the order of the prompt's labels.
 */
#include "terminal/ui/TermOperator.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>
#include <vector>

#include "terminal/Terminal.h"

namespace tessil::term {

namespace {

QMessageBox::Icon IconOf(PromptKind kind) {
  switch (kind) {
    case PromptKind::Information:
      return QMessageBox::Information;
    case PromptKind::Warning:
      return QMessageBox::Warning;
    case PromptKind::Error:
      return QMessageBox::Critical;
    case PromptKind::Confirmation:
      return QMessageBox::Question;
  }
  return QMessageBox::NoIcon;
}

QMessageBox::StandardButton StandardOf(const std::string& label) {
  if (label == kButtonOk) return QMessageBox::Ok;
  if (label == kButtonYes) return QMessageBox::Yes;
  if (label == kButtonNo) return QMessageBox::No;
  return QMessageBox::NoButton;
}

}  // namespace

int TermOperator::Ask(const Prompt& prompt) {
  QMessageBox box(parent_);
  box.setIcon(IconOf(prompt.kind));
  box.setWindowTitle(
      QString::fromStdString(prompt.caption.empty() ? kTermCaption : prompt.caption));
  box.setText(QString::fromStdString(prompt.text));
  std::vector<std::string> labels = prompt.buttons;
  // A prompt without buttons gets a single OK button.
  if (labels.empty()) labels.push_back(kButtonOk);
  std::vector<QAbstractButton*> buttons;
  for (const std::string& label : labels) {
    QMessageBox::StandardButton standard = StandardOf(label);
    // OK, Yes and No labels become standard buttons with their usual keys, and any other label
    // becomes a custom button.
    buttons.push_back(standard != QMessageBox::NoButton
                          ? static_cast<QAbstractButton*>(box.addButton(standard))
                          : box.addButton(QString::fromStdString(label), QMessageBox::ActionRole));
  }
  // Without an explicit cancel index, the last button cancels: {Yes, No} gives 1.
  int cancel = prompt.cancelButton >= 0 ? prompt.cancelButton : static_cast<int>(labels.size()) - 1;
  // An index outside the buttons is ignored.
  if (prompt.defaultButton >= 0 && prompt.defaultButton < static_cast<int>(buttons.size()))
    box.setDefaultButton(qobject_cast<QPushButton*>(buttons[prompt.defaultButton]));
  if (cancel >= 0 && cancel < static_cast<int>(buttons.size()))
    box.setEscapeButton(buttons[cancel]);
  box.exec();
  for (size_t i = 0; i < buttons.size(); ++i) {
    if (buttons[i] == box.clickedButton()) return static_cast<int>(i);
  }
  // If the box closes with no button clicked, the cancel index is returned.
  return cancel;
}

}  // namespace tessil::term
