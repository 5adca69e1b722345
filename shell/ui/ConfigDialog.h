#pragma once
// The configuration dialog "Nastavení   (stroje  Kovalt)" (TKovaltConfigDialog):
// every machine parameter and display setting on its pages, the settings
// lock with its password form, OK / Cancel / "Uložit" / "Načíst".

#include <QDialog>
#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "base/Operator.h"
#include "base/Paths.h"
#include "config/ConfigEdit.h"
#include "config/ConfigMachine.h"
#include "link/UniLog.h"
#include "shell/MachineState.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableWidget;
class QTableWidgetItem;
class QTimer;
class QVBoxLayout;
class QFormLayout;

namespace tessil {

class TFormHeslo;

// Opens the dialog modally; true when it ended with OK (the entries taken).
bool ShowConfigDialog(QWidget* parent, MachineState& state, const Paths& paths, TLog& log,
                      Operator& op, ConfigMachine& machine);

class TKovaltConfigDialog final : public QDialog {
  Q_OBJECT

 public:
  // OK and Cancel (also Enter and Esc).
  void accept() override;
  void reject() override;
  TKovaltConfigDialog(QWidget* parent, MachineState& state, const Paths& paths, TLog& log,
                      Operator& op, ConfigMachine& machine);
  ~TKovaltConfigDialog() override;

  // ParamToEdit / EditToParam: every control from the parameters, and back.
  void ParamToEdit();
  void EditToParam();

  // The buttons, also for tests.
  void LockClick();   // "Zámek"
  void SaveClick();   // "Uložit"
  void LoadClick();   // "Načíst"

  QTabWidget* Pages() const { return pages_; }
  // The control bound to a key ("KrNaMmX"), or null.
  QWidget* Control(const std::string& key) const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // A control that edits one key.
  struct Binding {
    std::string key;
    QWidget* widget = nullptr;          // QLineEdit, QCheckBox, QComboBox or colour button
    QTableWidgetItem* item = nullptr;   // a grid cell instead of a widget
  };
  // One row of an input grid (Intr<n>, Io<u>Intr<m>): state, name and flags.
  struct InputRow {
    std::string key;
    QTableWidget* grid = nullptr;
    int row = 0;
    int flagCount = 2;  // 2 for the main unit, 3 for an I/O unit
  };

  QWidget* AddPage(const ConfigPage& page, QWidget* content);
  QLineEdit* Line(const std::string& key, QWidget* parent);
  QCheckBox* Check(const std::string& key, const QString& text, QWidget* parent);
  QComboBox* Choice(const std::string& key, QWidget* parent);
  QPushButton* Colour(const std::string& key, QWidget* parent);
  QTableWidget* InputGrid(const std::string& prefix, int flagCount, QWidget* parent);

  QWidget* MiscPage();
  QWidget* ViewPage();
  QWidget* CommPage();
  QWidget* InputsPage();
  QWidget* ControlPage();
  QWidget* OutputsPage();
  QWidget* MechanicsPage();
  QWidget* AxisAPage();
  QWidget* PrecisionPage();
  QWidget* SensorsPage();
  QWidget* ChangePage();
  QWidget* ExtIoPage();
  QWidget* TextPage(const QString& text);

  void ApplyLock();
  void PageChanged();
  void Tick();
  void CopyParkToTools();
  void Repark();
  void TestOutput(OutputTest output, bool on);

  MachineState& state_;
  const Paths& paths_;
  TLog& log_;
  Operator& op_;
  ConfigMachine& machine_;
  ConfigFields fields_;

  std::vector<Binding> bindings_;
  std::vector<InputRow> inputRows_;
  std::vector<QWidget*> lockedEdits_;  // the lock's edits outside the locked pages

  QTabWidget* pages_ = nullptr;
  std::vector<QWidget*> pageWidgets_;
  QTabWidget* ioUnits_ = nullptr;
  QTableWidget* intrGrid_ = nullptr;
  std::vector<QTableWidget*> ioGrids_;
  QTableWidget* placesGrid_ = nullptr;
  QCheckBox* mpg_ = nullptr;
  QCheckBox* measureAuto_ = nullptr;
  QRadioButton* sensorChoice_[3] = {};
  QLineEdit* spindleTestRpm_ = nullptr;
  QLineEdit* arcRadius_ = nullptr;
  QLineEdit* arcSegments_ = nullptr;
  QLabel* arcResult_ = nullptr;
  QTimer* liveTimer_ = nullptr;
  TFormHeslo* password_ = nullptr;
  bool closed_ = false;
};

}  // namespace tessil
