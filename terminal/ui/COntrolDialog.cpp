/*
 * Shows a dialog built from a copy of the control settings: an interval field and, for each
 * sequence, a start-on-input check box with its input number. OK runs Accept, which writes the
 * widgets back into the copy and accepts; Zrušit rejects and leaves the copy as it was given. The
 * caller reads the result through Control() once the dialog has closed.
 */
#include "terminal/ui/COntrolDialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include "base/NumberParser.h"

namespace tessil::term {

TControlDg::TControlDg(const ControlSettings& control, Operator& op, QWidget* parent)
    : QDialog(parent), control_(control), op_(op) {
  setObjectName("ControlDg");
  setWindowTitle("Ovladaní");
  auto* grid = new QGridLayout(this);

  auto* intervalLabel = new QLabel("Interval čtení stavu vstupu");
  // An interval never set shows 50 instead of the stored value.
  interval_ = new QLineEdit(control.IntervalSet ? QString::number(control.IntervalMs) : "50");
  interval_->setObjectName("EditInterval");
  intervalLabel->setBuddy(interval_);
  grid->addWidget(intervalLabel, 0, 0);
  grid->addWidget(interval_, 0, 1);
  grid->addWidget(new QLabel("[ms]"), 0, 2);

  for (int seq = 0; seq < kSequenceCount; ++seq) {
    const QString n = QString::number(seq + 1);
    useInput_[seq] = new QCheckBox("START sekvence" + n + " vstup č.");
    useInput_[seq]->setObjectName("ChBoxStart" + n);
    useInput_[seq]->setChecked(control.UseInput[seq]);
    inputNumber_[seq] = new QSpinBox;
    inputNumber_[seq]->setObjectName("EditInput" + n);
    inputNumber_[seq]->setRange(0, 14);
    inputNumber_[seq]->setValue(control.InputNumber[seq]);
    grid->addWidget(useInput_[seq], seq + 1, 0);
    grid->addWidget(inputNumber_[seq], seq + 1, 1);
  }

  auto* buttons = new QHBoxLayout;
  auto* ok = new QPushButton("OK");
  ok->setDefault(true);
  auto* cancel = new QPushButton("Zrušit");
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  grid->addLayout(buttons, kSequenceCount + 1, 0, 1, 3);
  connect(ok, &QPushButton::clicked, this, &TControlDg::Accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TControlDg::Accept() {
  // A bad interval is reported and the old one kept; the rest is taken.
  std::optional<Real> interval =
      ParseNumber(interval_->text().toStdString(), SignRule::NonNegative, &op_);
  // Only 1 to 600000 ms replaces the old interval; "0" or "700000" leave the interval and
  // IntervalSet unchanged, while the check boxes and numbers are still taken.
  if (interval && *interval >= 1 && *interval <= 600000) {
    // The cast drops any fraction, so "2.7" gives 2.
    control_.IntervalMs = static_cast<int>(*interval);
    control_.IntervalSet = true;
  }
  for (int seq = 0; seq < kSequenceCount; ++seq) {
    control_.UseInput[seq] = useInput_[seq]->isChecked();
    control_.InputNumber[seq] = inputNumber_[seq]->value();
  }
  accept();
}

}  // namespace tessil::term
