#pragma once
// The G-code editor "Editace G-kódu" (TEditGcodeDialog): the loaded NC file
// in a memo; "Znovu načíst" reads the file again, "Uložit a použít" writes the
// memo over it (after "Přepsat soubor ?", keeping a ".bak"), and the caller
// then loads it again; "Cancel" (Esc) closes without writing.

#include <QDialog>
#include <filesystem>

#include "base/Operator.h"
#include "link/UniLog.h"

class QPlainTextEdit;

namespace tessil {

class TEditGcodeDialog final : public QDialog {
  Q_OBJECT

 public:
  TEditGcodeDialog(Operator& op, TLog& log, QWidget* parent = nullptr);

  // Shows `file` for editing; true when it was saved and must be loaded again.
  bool Edit(const std::filesystem::path& file);

 protected:
  void reject() override;

 private:
  void Reload();
  void SaveAndUse();

  Operator& op_;
  TLog& log_;
  std::filesystem::path file_;
  QPlainTextEdit* memo_;
};

}  // namespace tessil
