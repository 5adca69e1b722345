#pragma once
// The help window: the pins of the 9-pin serial connector and notes on
// working with the terminal.

#include <QDialog>

namespace tessil::term {

class TFormHelp final : public QDialog {
  Q_OBJECT

 public:
  explicit TFormHelp(QWidget* parent = nullptr);
};

}  // namespace tessil::term
