#pragma once
// The two time windows of the "Nástroje" menu: the estimate before machining
// (TLengthDialog) and the measured machining time (TTimeDialog). Both show a
// table of TimeTables.h and close with OK, Enter or Esc.

#include <QDialog>

#include "shell/TimeTables.h"

class QTableWidget;

namespace tessil {

class TTableDialog : public QDialog {
  Q_OBJECT

 public:
  TTableDialog(const char* caption, const char* objectName, QWidget* parent);
  // The rows; `headerRows` of them stand bold at the top, the last one too.
  void SetRows(const std::vector<TableRow>& rows, int headerRows);
  QTableWidget* Table() { return table_; }

 private:
  QTableWidget* table_;
};

class TLengthDialog final : public TTableDialog {
  Q_OBJECT

 public:
  explicit TLengthDialog(QWidget* parent = nullptr)
      : TTableDialog(kLengthCaption, "TLengthDialog", parent) {}
  void Fill(const TimeEstimate& estimate) { SetRows(EstimateTable(estimate), 2); }
};

class TTimeDialog final : public TTableDialog {
  Q_OBJECT

 public:
  explicit TTimeDialog(QWidget* parent = nullptr)
      : TTableDialog(kTimeCaption, "TTimeDialog", parent) {}
  void Fill(const std::array<Real, kToolCount>& seconds, const ToolTable& tools);
};

}  // namespace tessil
