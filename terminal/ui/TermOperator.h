#pragma once
// The operator seam of linkterm shown as Qt message boxes.

#include <QPointer>
#include <QWidget>

#include "base/Operator.h"

namespace tessil::term {

class TermOperator final : public Operator {
 public:
  void SetParent(QWidget* parent) { parent_ = parent; }
  int Ask(const Prompt& prompt) override;

 private:
  QPointer<QWidget> parent_;
};

}  // namespace tessil::term
