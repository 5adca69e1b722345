#pragma once
// "Parametry obrábění" (TToolDialog): the 64 tools on tabs "T1".."T64", each
// with its geometry, technology and grid of 50 passes; tool sets (*.set)
// and single tool geometries (*.geo) from the "TOOL" folder.

#include <QDialog>
#include <array>
#include <string>

#include "shell/ToolEdit.h"
#include "shell/ui/DialogEnv.h"

class QComboBox;
class QCheckBox;
class QLabel;
class QLineEdit;
class QTabBar;
class QTableWidget;

namespace tessil {

// Opens the dialog on tool `tool` (1..64); true when it ended with OK. The
// tools are taken and the toolpaths of a loaded drawing made again.
bool ShowToolDialog(QWidget* parent, const DialogEnv& env, int tool = 1);

class TToolDialog final : public QDialog {
  Q_OBJECT

 public:
  // OK and Cancel (also Enter and Esc).
  void accept() override;
  void reject() override;
  TToolDialog(QWidget* parent, const DialogEnv& env, int tool);

  int ShownTool() const { return shown_; }
  // Switches the tab: the shown tool is stored and checked first.
  void ShowTool(int tool);
  QTableWidget* Passes() const { return grid_; }
  QLineEdit* Edit(const std::string& key) const;

  // The buttons, also for tests.
  void FillFromHeight();     // "Doplnit z V"
  void ConstantIncrement();  // "Konst. přírůstek hloubky"
  void ClearPasses();        // "Smazat tabulku"
  QString TestText();        // "Test": the text it shows
  void OpenSet();            // "Otevřít   *.SET"
  void SaveSet();            // "Uložit   *.SET"
  void OpenGeo();            // "Otevřít"
  void SaveGeo();            // "Uložit"

 private:
  void Load(int tool);            // the tool into the controls
  bool Store();                   // the controls into the working copy; false on a refused entry
  void CheckEdge(int tool);
  PassTexts GridTexts() const;
  void SetGridTexts(const PassTexts& texts);

  DialogEnv env_;
  ToolTable tools_;       // the working copy; taken on OK
  CommonParams common_;   // changed by a tool set
  int shown_ = 1;
  QTabBar* tabs_ = nullptr;
  std::array<QLineEdit*, 16> edits_{};
  QComboBox* chlaz_ = nullptr;
  QComboBox* obrob_ = nullptr;
  QCheckBox* useLaser_ = nullptr;
  QCheckBox* useOfuk_ = nullptr;
  QCheckBox* vyjezd_ = nullptr;
  QTableWidget* grid_ = nullptr;
};

}  // namespace tessil
