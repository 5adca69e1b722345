/*
 * Asks where a loaded drawing's local zero lies, using two push buttons. Each button sets choice_
 * and accepts the dialog. AskPlacement runs the dialog modally, logs the choice and returns it.
 */
#include "shell/ui/PlacementDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tessil {

Placement AskPlacement(QWidget* parent, TLog& log) {
  TDxfInputDialog dialog(parent);
  // The result of exec is ignored. Esc or the close box leaves choice_ at its initial
  // FileCoordinates.
  dialog.exec();
  log.Event(dialog.Choice() == Placement::BottomLeft ? "DxfKdfIn BottomLeft" : "DxfKdfIn 00");
  return dialog.Choice();
}

TDxfInputDialog::TDxfInputDialog(QWidget* parent) : QDialog(parent) {
  setObjectName("DxfInputDialog");
  setWindowTitle("Vstup KDF a DXF");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel("Lokální 0,0 je:", this));
  auto* row = new QHBoxLayout;
  auto* bottomLeft = new QPushButton("Levý, spodní roh", this);
  bottomLeft->setObjectName("BottomLeft");
  // Enter presses this button, choosing the bottom-left corner.
  bottomLeft->setDefault(true);
  auto* keep = new QPushButton("0,0 KDF souřadnic", this);
  keep->setObjectName("ZachovatPolohu");
  // With auto-default off, focusing this button does not move Enter to it.
  keep->setAutoDefault(false);
  row->addWidget(bottomLeft);
  row->addWidget(keep);
  layout->addLayout(row);
  connect(bottomLeft, &QPushButton::clicked, this, [this] {
    choice_ = Placement::BottomLeft;
    accept();
  });
  connect(keep, &QPushButton::clicked, this, [this] {
    choice_ = Placement::FileCoordinates;
    accept();
  });
}

}  // namespace tessil
