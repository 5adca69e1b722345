#pragma once
// "Hladiny" (TViewDialog): per tool layer a "Nástroj" button, its colour, a
// show box and a machine box; the layers material, clamps, dimensions and
// the unoffset contour with show boxes and colours.

#include <QDialog>
#include <array>

#include "shell/ToolEdit.h"
#include "shell/ui/DialogEnv.h"

class QCheckBox;
class QPushButton;

namespace tessil {

// Opens the dialog; true when it ended with OK (the flags and colours
// taken, the toolpaths of a loaded drawing made again).
bool ShowViewDialog(QWidget* parent, const DialogEnv& env);

class TViewDialog final : public QDialog {
  Q_OBJECT

 public:
  // OK and Cancel (also Enter and Esc).
  void accept() override;
  void reject() override;
  TViewDialog(QWidget* parent, const DialogEnv& env);

  QCheckBox* ShowBox(int layer) const { return show_[layer]; }
  QCheckBox* MachineBox(int layer) const { return machine_[layer]; }
  QPushButton* ColourButton(int layer) const { return colour_[layer]; }
  const LayerRows& Rows() const { return rows_; }

 private:
  void Refresh(int layer);

  DialogEnv env_;
  LayerRows rows_;
  std::array<QCheckBox*, kLayerCount + 1> show_{};
  std::array<QCheckBox*, kLayerCount + 1> machine_{};
  std::array<QPushButton*, kLayerCount + 1> colour_{};
};

}  // namespace tessil
