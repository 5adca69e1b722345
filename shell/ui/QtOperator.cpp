/*
 * Implements the Operator interface with Qt windows. Ask first tries the program's own dialogs for
 * three recognised prompts. For any other prompt it builds a QMessageBox with buttons in
 * prompt.buttons order and returns the clicked button's index. ChooseFile opens the platform's
 * open or save dialog, starting at the given folder and file name, with the filter converted.
 * parent_ is a QPointer, so it reads null once the window is destroyed.
 */
#include "shell/ui/QtOperator.h"

#include <QAbstractButton>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <optional>
#include <vector>

#include "shell/TessilApp.h"
#include "shell/ui/SmallDialogs.h"

namespace tessil {

namespace {

// A kind outside the four cases falls through to NoIcon.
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

// The system's own windows for the prompts that have one: the end dialog, the
// message window of a failed connection, and a plain yes/no question.
std::optional<int> AskOwnWindow(const Prompt& prompt, QWidget* parent) {
  // The end dialog is used only for this caption with exactly three buttons. Its EndChoice is
  // returned as an int.
  if (prompt.caption == "Ukončení programu" && prompt.buttons.size() == 3) {
    TEndDialog dialog(parent);
    return static_cast<int>(dialog.Ask());
  }
  // The failed-connection message always answers 0. Its CRLF line ends become LF first.
  if (prompt.caption == "Chyba komunikace") {
    TMessageDialog dialog(parent);
    QString text = QString::fromStdString(prompt.text);
    text.replace("\r\n", "\n");
    dialog.ShowMessage(QString::fromStdString(prompt.caption), text);
    return 0;
  }
  // This matches only a captionless, unshifted yes/no confirmation. Ano answers 0 and Ne answers
  // 1, the indices of kButtonYes and kButtonNo.
  if (prompt.kind == PromptKind::Confirmation && prompt.caption.empty() &&
      prompt.buttons == std::vector<std::string>{kButtonYes, kButtonNo} && prompt.offsetX == 0 &&
      prompt.offsetY == 0) {
    TConfirmDialog dialog(parent);
    return dialog.Ask(QString::fromStdString(prompt.text)) ? 0 : 1;
  }
  // Returning nullopt sends the prompt on to the generic message box.
  return std::nullopt;
}

// The standard buttons in the operator's language.
QMessageBox::ButtonRole RoleOf(QMessageBox::StandardButton standard) {
  // StandardOf yields only Ok, Yes or No, so the default case covers Ok.
  switch (standard) {
    case QMessageBox::Yes:
      return QMessageBox::YesRole;
    case QMessageBox::No:
      return QMessageBox::NoRole;
    default:
      return QMessageBox::AcceptRole;
  }
}

QString CzechLabel(QMessageBox::StandardButton standard) {
  switch (standard) {
    case QMessageBox::Yes:
      return "Ano";
    case QMessageBox::No:
      return "Ne";
    default:
      return "OK";
  }
}

// "Description (*.x)|*.x|..." as the window system's filter list.
QString FilterOf(const std::string& filter) {
  // The string is read as description and pattern pairs. For example "Výkresy
  // (*.kdf)|*.kdf|Vše|*.*" becomes "Výkresy (*.kdf);;Vše (*.*)". An odd trailing part is dropped
  // by the i + 1 bound.
  QStringList parts = QString::fromStdString(filter).split('|');
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString description = parts[i];
    // Qt takes the patterns from the parentheses, so a bare description gets its pattern appended.
    if (!description.contains('(')) description += " (" + parts[i + 1] + ")";
    filters << description;
  }
  return filters.join(";;");
}

}  // namespace

std::string QtOperator::ChooseFile(const FileChoice& choice) {
  const QString caption = QString::fromStdString(choice.caption);
  // The dialog opens at folder/fileName.
  const QString start =
      QDir(QString::fromStdString(choice.folder)).filePath(QString::fromStdString(choice.fileName));
  // The caller asks "Přepsat soubor ?" itself.
  const QString path =
      choice.save ? QFileDialog::getSaveFileName(parent_, caption, start, FilterOf(choice.filter),
                                                 nullptr, QFileDialog::DontConfirmOverwrite)
                  : QFileDialog::getOpenFileName(parent_, caption, start, FilterOf(choice.filter));
  // A cancelled dialog yields an empty path, which is returned as an empty string.
  return path.toStdString();
}

int QtOperator::Ask(const Prompt& prompt) {
  if (std::optional<int> answer = AskOwnWindow(prompt, parent_)) return *answer;
  QMessageBox box(parent_);
  box.setIcon(IconOf(prompt.kind));
  // A prompt without a caption gets kAppTitle.
  box.setWindowTitle(QString::fromStdString(prompt.caption.empty() ? kAppTitle : prompt.caption));
  QString text = QString::fromStdString(prompt.text);
  text.replace("\r\n", "\n");
  box.setText(text);

  std::vector<std::string> labels = prompt.buttons;
  // A prompt with no buttons still gets a single OK, so it can be answered.
  if (labels.empty()) labels.push_back(kButtonOk);
  std::vector<QAbstractButton*> buttons;
  for (const std::string& label : labels) {
    QMessageBox::StandardButton standard = StandardOf(label);
    QAbstractButton* button = nullptr;
    if (standard != QMessageBox::NoButton) {
      // A button of our own with the standard's role: its text is ours
      // alone, whatever the platform's theme does with standard buttons.
      button = box.addButton(CzechLabel(standard), RoleOf(standard));
    } else {
      button = box.addButton(QString::fromStdString(label), QMessageBox::ActionRole);
    }
    buttons.push_back(button);
  }
  // The cancel index defaults to the last button. For {Ano, Ne, Zpět} with cancelButton -1 it is
  // 2.
  int cancel = prompt.cancelButton >= 0 ? prompt.cancelButton : static_cast<int>(labels.size()) - 1;
  // A default index out of range is ignored. The cast is needed because setDefaultButton takes a
  // QPushButton.
  if (prompt.defaultButton >= 0 && prompt.defaultButton < static_cast<int>(buttons.size()))
    box.setDefaultButton(qobject_cast<QPushButton*>(buttons[prompt.defaultButton]));
  // Esc clicks this button, so its index comes back through the loop below.
  if (cancel >= 0 && cancel < static_cast<int>(buttons.size()))
    box.setEscapeButton(buttons[cancel]);

  // The offset is measured from the parent's centre in screen coordinates and places the box's
  // top-left corner.
  if ((prompt.offsetX != 0 || prompt.offsetY != 0) && parent_ != nullptr) {
    QPoint centre = parent_->mapToGlobal(parent_->rect().center());
    box.move(centre + QPoint(prompt.offsetX, prompt.offsetY));
  }
  box.exec();
  QAbstractButton* clicked = box.clickedButton();
  // The answer is the clicked button's position in labels.
  for (size_t i = 0; i < buttons.size(); ++i) {
    if (buttons[i] == clicked) return static_cast<int>(i);
  }
  // If no listed button matches, the cancel index is returned; it may still be out of range.
  return cancel;
}

}  // namespace tessil
