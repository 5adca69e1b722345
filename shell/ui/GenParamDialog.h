#pragma once
// "Společné parametry obrábění" (TGenParamDialog): rapid feed, traverse
// heights, the defaults of the technology and the four texts of the blank.

#include <QDialog>
#include <string>
#include <vector>

#include "shell/ui/DialogEnv.h"

class QLineEdit;

namespace tessil {

// Opens the dialog; true when it ended with OK (the toolpaths of a loaded
// drawing made again).
bool ShowGenParamDialog(QWidget* parent, const DialogEnv& env);

class TGenParamDialog final : public QDialog {
  Q_OBJECT

 public:
  // OK and Cancel (also Enter and Esc).
  void accept() override;
  void reject() override;
  TGenParamDialog(QWidget* parent, const DialogEnv& env);
  QLineEdit* Edit(const std::string& key) const;

 private:
  DialogEnv env_;
  std::vector<std::pair<std::string, QLineEdit*>> edits_;
};

}  // namespace tessil
