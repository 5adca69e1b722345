#pragma once
// The control dialog "Ovladaní": the interval of the input watch and, per
// sequence, whether an input starts it and which.

#include <QDialog>

#include <array>

#include "base/Operator.h"
#include "terminal/TermSettings.h"

class QCheckBox;
class QLineEdit;
class QSpinBox;

namespace tessil::term {

class TControlDg final : public QDialog {
  Q_OBJECT

 public:
  TControlDg(const ControlSettings& control, Operator& op, QWidget* parent = nullptr);

  // The settings taken on OK.
  const ControlSettings& Control() const { return control_; }

 private:
  void Accept();

  ControlSettings control_;
  Operator& op_;
  QLineEdit* interval_ = nullptr;
  std::array<QCheckBox*, kSequenceCount> useInput_{};
  std::array<QSpinBox*, kSequenceCount> inputNumber_{};
};

}  // namespace tessil::term
