/*
 * Edits a copy of the layer rows, one grid row per layer, with show and machine boxes and a colour
 * button. Each control change updates the copy, and Refresh then re-syncs that layer's widgets
 * from its row. Only OK writes the rows back through TakeLayerRows, and ShowViewDialog then
 * regenerates the toolpaths. The tool buttons and the common-parameter button open their own
 * dialogs, which apply their changes at once, whatever this dialog ends with.
 */
#include "shell/ui/ViewDialog.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "shell/Toolpaths.h"
#include "shell/ui/DialogButtons.h"
#include "shell/ui/GenParamDialog.h"
#include "shell/ui/ToolDialog.h"

namespace tessil {

namespace {

// A colour is stored with red in the low byte, then green, then blue; for example, 0x0000FF is
// pure red and 0xFF0000 pure blue. BgrOf packs the colour back the same way.
QColor ColorOf(uint32_t bgr) {
  return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}
uint32_t BgrOf(const QColor& color) {
  return static_cast<uint32_t>(color.red()) | (static_cast<uint32_t>(color.green()) << 8) |
         (static_cast<uint32_t>(color.blue()) << 16);
}

// These names label the layers after the tool layers: index n - 65, so layer 65 takes the first
// name, 66 the second, and so on.
constexpr const char* kSpecialNames[4] = {"Mat.", "Upín.", "Kóty", "Orig."};

}  // namespace

bool ShowViewDialog(QWidget* parent, const DialogEnv& env) {
  TViewDialog dialog(parent, env);
  if (dialog.exec() != QDialog::Accepted) return false;
  RegenerateToolpaths(env.state, env.paths, env.clock, env.op, env.log);
  return true;
}

TViewDialog::TViewDialog(QWidget* parent, const DialogEnv& env)
    : QDialog(parent), env_(env), rows_(LayerRowsOf(env.state)) {
  setObjectName("ViewDialog");
  setWindowTitle("Hladiny");
  env_.log.Event("ToolPar Open");
  auto* layout = new QVBoxLayout(this);
  auto* content = new QWidget;
  auto* grid = new QGridLayout(content);
  // Layers are 1-based. The widget arrays have kLayerCount + 1 slots, so n indexes them directly
  // and slot 0 is never filled.
  for (int n = 1; n <= kLayerCount; ++n) {
    const int row = n - 1;
    const bool tool = n <= kToolLayerCount;
    grid->addWidget(new QLabel(tool ? QString("T%1").arg(n) : kSpecialNames[n - 65], content), row,
                    0);
    if (tool) {
      auto* open = new QPushButton("Nástroj", content);
      open->setObjectName(QString("Nastroj%1").arg(n));
      open->setAutoDefault(false);
      // A tool dialog ended with OK writes the tools and regenerates the toolpaths immediately;
      // this dialog's own Cancel does not undo that.
      connect(open, &QPushButton::clicked, this, [this, n] { ShowToolDialog(this, env_, n); });
      grid->addWidget(open, row, 1);
    }
    colour_[n] = new QPushButton(content);
    colour_[n]->setObjectName(QString("Barva%1").arg(n));
    colour_[n]->setAutoDefault(false);
    colour_[n]->setFixedWidth(40);
    connect(colour_[n], &QPushButton::clicked, this, [this, n] {
      QColor chosen = QColorDialog::getColor(ColorOf(rows_[n].color), this);
      // A cancelled colour dialog returns an invalid colour, which leaves the row unchanged.
      if (!chosen.isValid()) return;
      rows_[n].color = BgrOf(chosen);
      Refresh(n);
    });
    grid->addWidget(colour_[n], row, 2);
    show_[n] = new QCheckBox("Zobrazit", content);
    show_[n]->setObjectName(QString("Zobrazit%1").arg(n));
    connect(show_[n], &QCheckBox::clicked, this, [this, n](bool on) {
      // Refresh re-reads the whole row, so the widgets show what SetLayerShow stored rather than
      // only the click.
      SetLayerShow(rows_[n], on);
      Refresh(n);
    });
    grid->addWidget(show_[n], row, 3);
    if (tool) {
      machine_[n] = new QCheckBox("Obrábět", content);
      machine_[n]->setObjectName(QString("Obrabet%1").arg(n));
      connect(machine_[n], &QCheckBox::clicked, this, [this, n](bool on) {
        SetLayerMachine(rows_[n], on);
        Refresh(n);
      });
      grid->addWidget(machine_[n], row, 4);
    }
    Refresh(n);
  }
  auto* area = new QScrollArea(this);
  area->setWidget(content);
  area->setWidgetResizable(true);
  layout->addWidget(area, 1);

  auto* buttons = new QHBoxLayout;
  auto* common = new QPushButton("Společné parametry", this);
  common->setObjectName("SpolecneParametry");
  common->setAutoDefault(false);
  connect(common, &QPushButton::clicked, this, [this] { ShowGenParamDialog(this, env_); });
  buttons->addWidget(common);
  buttons->addStretch();
  AddOkCancel(*this, *buttons);
  layout->addLayout(buttons);
  resize(460, 600);
}

void TViewDialog::Refresh(int n) {
  const LayerRow& row = rows_[n];
  show_[n]->setChecked(row.show);
  show_[n]->setEnabled(row.enabled);
  // Layers after the tool layers have no machine box.
  if (machine_[n] != nullptr) {
    machine_[n]->setChecked(row.machine);
    machine_[n]->setEnabled(row.enabled);
  }
  colour_[n]->setEnabled(row.enabled);
  // The button shows the layer's colour as its background.
  colour_[n]->setStyleSheet(QString("background-color: %1").arg(ColorOf(row.color).name()));
}

void TViewDialog::accept() {
  // The edited rows reach the state's layers only on OK; Cancel leaves the state's layers
  // unchanged.
  TakeLayerRows(rows_, env_.state.Layers);
  env_.log.Event("ToolPar Close:OK");
  QDialog::accept();
}

void TViewDialog::reject() {
  env_.log.Event("ToolPar Close:Cancel");
  QDialog::reject();
}

}  // namespace tessil
