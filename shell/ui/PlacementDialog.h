#pragma once
// "Vstup KDF a DXF" (TDxfInputDialog): where the local zero of a loaded
// drawing lies. Enter takes "Levý, spodní roh"; Esc keeps the file's
// coordinates.

#include <QDialog>

#include "drawing/Placement.h"
#include "link/UniLog.h"

namespace tessil {

// Asks and logs "DxfKdfIn BottomLeft" or "DxfKdfIn 00".
Placement AskPlacement(QWidget* parent, TLog& log);

class TDxfInputDialog final : public QDialog {
  Q_OBJECT

 public:
  explicit TDxfInputDialog(QWidget* parent);
  Placement Choice() const { return choice_; }

 private:
  Placement choice_ = Placement::FileCoordinates;
};

}  // namespace tessil
