#pragma once
// The operator seam shown as Qt message boxes.

#include <QPointer>
#include <QWidget>

#include "base/Operator.h"

namespace tessil {

class QtOperator final : public Operator {
 public:
  // Boxes are centred on `parent` (the main window, once it exists).
  void SetParent(QWidget* parent) { parent_ = parent; }
  int Ask(const Prompt& prompt) override;
  std::string ChooseFile(const FileChoice& choice) override;

 private:
  QPointer<QWidget> parent_;
};

}  // namespace tessil
