#pragma once
// The OK and "Zrušit" buttons that end a settings dialog's button row: OK is
// the default (Enter), "Zrušit" rejects (as Esc does).

#include <QBoxLayout>
#include <QDialog>
#include <QPushButton>

namespace tessil {

inline void AddOkCancel(QDialog& dialog, QBoxLayout& row) {
  auto* ok = new QPushButton("OK", &dialog);
  auto* cancel = new QPushButton("Zrušit", &dialog);
  ok->setDefault(true);
  cancel->setAutoDefault(false);
  row.addWidget(ok);
  row.addWidget(cancel);
  QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
  QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
}

}  // namespace tessil
