/*
 * Shows the HPGL input dialog. Two radio buttons choose where the local zero lies, and two edits
 * hold the X and Y scale; all four are prefilled from HpglInputOf(state.Params). On OK, accept
 * packs the current choices into an HpglInputEntry and hands it to TakeHpglInput together with the
 * params, operator and log. Cancel only logs the event. ShowHpglInputDialog reports whether OK
 * ended the dialog.
 */
#include "shell/ui/HpglInputDialog.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "shell/HpglInput.h"
#include "shell/ui/DialogButtons.h"

namespace tessil {

bool ShowHpglInputDialog(QWidget* parent, MachineState& state, TLog& log, Operator& op) {
  THPInputDialog dialog(parent, state, log, op);
  return dialog.exec() == QDialog::Accepted;
}

THPInputDialog::THPInputDialog(QWidget* parent, MachineState& state, TLog& log, Operator& op)
    : QDialog(parent), state_(state), log_(log), op_(op) {
  setObjectName("HPInputDialog");
  setWindowTitle("Vstup HPGL");
  log_.Event("HpglIn Open");
  // The stored entry is read once. Its scales are text, so the edits show them exactly as they are
  // kept.
  const HpglInputEntry entry = HpglInputOf(state_.Params);
  auto* layout = new QVBoxLayout(this);

  auto* place = new QGroupBox(this);
  auto* placeLayout = new QVBoxLayout(place);
  placeLayout->addWidget(new QLabel("Lokální 0,0 je:", place));
  zachovatPolohu_ = new QRadioButton("0,0 HPGL souřadnic", place);
  zachovatPolohu_->setObjectName("ZachovatPolohu");
  bottomLeft_ = new QRadioButton("Levý,spodní roh", place);
  bottomLeft_->setObjectName("BottomLeft");
  placeLayout->addWidget(zachovatPolohu_);
  placeLayout->addWidget(bottomLeft_);
  (entry.bottomLeft ? bottomLeft_ : zachovatPolohu_)->setChecked(true);
  layout->addWidget(place);

  auto* scale = new QGroupBox(this);
  auto* scaleLayout = new QFormLayout(scale);
  scaleLayout->addRow(new QLabel("Měřítko [kroků / mm]", scale));
  editXscale_ = new QLineEdit(QString::fromStdString(entry.scaleX), scale);
  editXscale_->setObjectName("EditXscale");
  editYscale_ = new QLineEdit(QString::fromStdString(entry.scaleY), scale);
  editYscale_->setObjectName("EditYscale");
  scaleLayout->addRow("osa X", editXscale_);
  scaleLayout->addRow("osa Y", editYscale_);
  layout->addWidget(scale);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  AddOkCancel(*this, *buttons);
  layout->addLayout(buttons);
}

void THPInputDialog::accept() {
  // The fields follow HpglInputEntry's order: placement flag, then X scale, then Y scale.
  HpglInputEntry entry{bottomLeft_->isChecked(), editXscale_->text().toStdString(),
                       editYscale_->text().toStdString()};
  // Validating and storing the scales is left to TakeHpglInput; this dialog passes the raw text.
  TakeHpglInput(entry, state_.Params, op_, log_);
  QDialog::accept();
}

void THPInputDialog::reject() {
  // Cancel writes nothing to the params, and this event is its only trace.
  log_.Event("HpglIn Close:Cancel");
  QDialog::reject();
}

}  // namespace tessil
