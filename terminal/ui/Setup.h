#pragma once
// The port dialog "Nastavení sériového portu": the port (COM1..COM8, USB,
// LAN), the serial line's settings, DTR and RTS, the answer time-out, the
// USB device list and the LAN device server. While a port is open its
// settings cannot be changed.

#include <QDialog>

#include <array>

#include "terminal/Terminal.h"

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace tessil::term {

class TFormSetup final : public QDialog {
  Q_OBJECT

 public:
  TFormSetup(Terminal& core, BridgeMaker bridges, Operator& op, QWidget* parent = nullptr);

  // Whether "Otevřít port" opened a port while the dialog was shown.
  bool PortOpened() const { return opened_; }

 private:
  void Show(const PortSettings& port);
  // The settings as the fields give them, by the field rules.
  PortSettings Fields() const;
  void OpenPortClicked();
  void ClosePortClicked();
  void FindUsbDevices();
  void PortChosen();
  void UpdateEnabled();

  Terminal& core_;
  BridgeMaker bridges_;
  Operator& op_;
  bool opened_ = false;
  PortSettings shown_;  // what the dialog started from (COM devices, bridge)

  QButtonGroup* port_ = nullptr;
  QLineEdit* device_ = nullptr;
  QComboBox* baud_ = nullptr;
  QComboBox* parity_ = nullptr;
  QComboBox* dataBits_ = nullptr;
  QComboBox* stopBits_ = nullptr;
  std::array<QButtonGroup*, 2> lineMode_{};  // DTR, RTS
  std::array<QLineEdit*, 2> lead_{};
  std::array<QLineEdit*, 2> lag_{};
  QLineEdit* timeout_ = nullptr;
  QTableWidget* devices_ = nullptr;
  QLineEdit* lanHost_ = nullptr;
  QLineEdit* lanPort_ = nullptr;
  QPushButton* openButton_ = nullptr;
  QPushButton* closeButton_ = nullptr;
  std::vector<QGroupBox*> settingGroups_;
};

}  // namespace tessil::term
