/*
 * Builds read-only table windows. TTableDialog puts a table with no headers and no editing above
 * an OK button, and SetRows fills that table from rows of strings. TTimeDialog passes its per-tool
 * seconds through RealTimeTable into SetRows. SetRows clears the table first, so it can be called
 * again on an open dialog.
 */
#include "shell/ui/TimeDialogs.h"

#include <QDialogButtonBox>
#include <algorithm>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tessil {

TTableDialog::TTableDialog(const char* caption, const char* objectName, QWidget* parent)
    : QDialog(parent) {
  setObjectName(objectName);
  setWindowTitle(QString::fromUtf8(caption));
  auto* layout = new QVBoxLayout(this);
  table_ = new QTableWidget(this);
  // Cells are for display only: no key or click opens an editor in them.
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->horizontalHeader()->hide();
  table_->verticalHeader()->hide();
  layout->addWidget(table_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  // As the default button, OK takes Enter and closes the dialog through accept.
  buttons->button(QDialogButtonBox::Ok)->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  layout->addWidget(buttons);
  resize(720, 520);
}

void TTableDialog::SetRows(const std::vector<TableRow>& rows, int headerRows) {
  // clear drops the items but keeps the row and column counts, so both counts are set again below.
  table_->clear();
  table_->setRowCount(static_cast<int>(rows.size()));
  int columns = 0;
  // The column count is the length of the longest row, and shorter rows leave their trailing cells
  // empty. For example, rows of 3 and 5 strings give 5 columns, with two blank cells in the first
  // row.
  for (const TableRow& row : rows) columns = std::max(columns, static_cast<int>(row.size()));
  table_->setColumnCount(columns);
  for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
    const TableRow& row = rows[static_cast<size_t>(r)];
    // The first headerRows rows and the last row are bold. With headerRows 0 only the last row is
    // bold, and a single row is always bold.
    const bool bold = r < headerRows || r + 1 == static_cast<int>(rows.size());
    for (int c = 0; c < static_cast<int>(row.size()); ++c) {
      auto* item = new QTableWidgetItem(QString::fromStdString(row[static_cast<size_t>(c)]));
      // The first column holds labels and is left-aligned; every other column is right-aligned.
      item->setTextAlignment(c == 0 ? Qt::AlignLeft | Qt::AlignVCenter
                                    : Qt::AlignRight | Qt::AlignVCenter);
      if (bold) {
        QFont font = item->font();
        font.setBold(true);
        item->setFont(font);
      }
      table_->setItem(r, c, item);
    }
  }
  table_->resizeColumnsToContents();
}

void TTimeDialog::Fill(const std::array<Real, kToolCount>& seconds, const ToolTable& tools) {
  SetRows(RealTimeTable(seconds, tools), 0);
}

}  // namespace tessil
