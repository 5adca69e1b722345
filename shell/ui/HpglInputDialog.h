#pragma once
// "Vstup HPGL" (THPInputDialog): where the local zero of a plot lies and its
// scale in plotter units per millimetre.

#include <QDialog>

#include "base/Operator.h"
#include "link/UniLog.h"
#include "shell/MachineState.h"

class QLineEdit;
class QRadioButton;

namespace tessil {

// Opens the dialog; true when it ended with OK (the choices kept in the
// machine settings).
bool ShowHpglInputDialog(QWidget* parent, MachineState& state, TLog& log, Operator& op);

class THPInputDialog final : public QDialog {
  Q_OBJECT

 public:
  // OK and Cancel (also Enter and Esc).
  void accept() override;
  void reject() override;
  THPInputDialog(QWidget* parent, MachineState& state, TLog& log, Operator& op);

 private:
  MachineState& state_;
  TLog& log_;
  Operator& op_;
  QRadioButton* zachovatPolohu_ = nullptr;
  QRadioButton* bottomLeft_ = nullptr;
  QLineEdit* editXscale_ = nullptr;
  QLineEdit* editYscale_ = nullptr;
};

}  // namespace tessil
