/*
 * Lets the operator edit port settings and open or close the terminal's port. Show fills the
 * widgets from a PortSettings kept in shown_, Fields reads them back into a copy of shown_, and
 * OpenPortClicked hands that copy to Terminal::OpenPort. shown_ also carries values with no widget
 * of their own: the device name of each COM port, edited through one shared field, and the USB
 * description picked from the table. UpdateEnabled locks all setting groups while a port is open,
 * runs after each open or close, and refreshes the device field through PortChosen.
 */
#include "terminal/ui/Setup.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>

#include "base/Strings.h"
#include "terminal/TermUsb.h"
#include "terminal/ui/Help.h"

namespace tessil::term {

namespace {

// Converts the UTF-8 std::string to QString.
QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

// The port buttons' ids: 0..7 COM1..COM8, 8 USB, 9 LAN.
constexpr int kUsbId = 8;
constexpr int kLanId = 9;
// Each letter's position is the parity combo's index: none, odd, even, mark, space.
constexpr const char* kParityLetters = "noems";

int PortId(const std::string& port) {
  if (EqualsNoCase(port, "USB")) return kUsbId;
  if (EqualsNoCase(port, "LAN")) return kLanId;
  // "COM3" gives id 2; any other name, "COM9" for one, falls back to COM1.
  if (port.size() == 4 && port[3] >= '1' && port[3] <= '8') return port[3] - '1';
  return 0;
}

// The three ways to drive DTR or RTS, as the dialog names them.
constexpr LineMode kModes[] = {LineMode::On, LineMode::Off, LineMode::WhileSending};
// The positions match kModes and the radio button ids.
constexpr const char* kModeNames[] = {"Zapnout", "Vypnout", "Zapnout při odesílání"};

}  // namespace

TFormSetup::TFormSetup(Terminal& core, BridgeMaker bridges, Operator& op, QWidget* parent)
    : QDialog(parent), core_(core), bridges_(std::move(bridges)), op_(op) {
  setObjectName("FormSetup");
  setWindowTitle("Nastavení sériového portu");
  auto* layout = new QGridLayout(this);

  // " Port "
  auto* portBox = new QGroupBox(" Port ");
  auto* portGrid = new QGridLayout(portBox);
  port_ = new QButtonGroup(this);
  // Button ids are 0..9, five to a column, so COM1..COM5 fill the first column.
  for (int i = 0; i < 10; ++i) {
    QString name = i < 8 ? "COM" + QString::number(i + 1) : i == kUsbId ? "USB" : "LAN";
    auto* button = new QRadioButton(name);
    button->setObjectName("Rb" + name);
    port_->addButton(button, i);
    portGrid->addWidget(button, i % 5, i / 5);
  }
  auto* deviceLabel = new QLabel("Zařízení");
  device_ = new QLineEdit;
  device_->setObjectName("EditDevice");
  deviceLabel->setBuddy(device_);
  portGrid->addWidget(deviceLabel, 5, 0);
  portGrid->addWidget(device_, 5, 1);
  layout->addWidget(portBox, 0, 0, 2, 1);

  // The serial line.
  auto combo = [&](const char* title, const QStringList& items, const char* name, QComboBox*& field,
                   int row, int column) {
    auto* box = new QGroupBox(title);
    auto* boxLayout = new QVBoxLayout(box);
    field = new QComboBox;
    field->setObjectName(name);
    field->addItems(items);
    boxLayout->addWidget(field);
    layout->addWidget(box, row, column);
    // Every group goes into settingGroups_ so that UpdateEnabled can lock it while a port is open.
    settingGroups_.push_back(box);
  };
  QStringList rates;
  for (int rate : kBaudRates) rates << QString::number(rate);
  combo(" Rychlost ", rates, "CbBaud", baud_, 0, 1);
  combo(" Parita ", {"none", "odd", "even", "mark", "space"}, "CbParity", parity_, 0, 2);
  combo(" Data Bitů ", {"5", "6", "7", "8"}, "CbDataBits", dataBits_, 1, 1);
  combo(" Stop Bitů ", {"1", "1,5", "2"}, "CbStopBits", stopBits_, 1, 2);

  // " DTR ", " RTS "
  for (int i = 0; i < 2; ++i) {
    auto* box = new QGroupBox(i == 0 ? " DTR " : " RTS ");
    auto* grid = new QGridLayout(box);
    lineMode_[i] = new QButtonGroup(this);
    for (int m = 0; m < 3; ++m) {
      auto* button = new QRadioButton(kModeNames[m]);
      lineMode_[i]->addButton(button, m);
      grid->addWidget(button, m, 0, 1, 2);
    }
    lead_[i] = new QLineEdit;
    lag_[i] = new QLineEdit;
    lead_[i]->setObjectName(i == 0 ? "EditDtrLead" : "EditRtsLead");
    lag_[i]->setObjectName(i == 0 ? "EditDtrLag" : "EditRtsLag");
    auto* leadLabel = new QLabel("Předstih [ms]");
    auto* lagLabel = new QLabel("Přesah [ms]");
    leadLabel->setBuddy(lead_[i]);
    lagLabel->setBuddy(lag_[i]);
    grid->addWidget(leadLabel, 3, 0);
    grid->addWidget(lead_[i], 3, 1);
    grid->addWidget(lagLabel, 4, 0);
    grid->addWidget(lag_[i], 4, 1);
    layout->addWidget(box, 2, i);
    settingGroups_.push_back(box);
  }

  // " Odpověď "
  auto* answerBox = new QGroupBox(" Odpověď ");
  auto* answerLayout = new QHBoxLayout(answerBox);
  auto* timeoutLabel = new QLabel("Doba čekání na odpověď");
  timeout_ = new QLineEdit;
  timeout_->setObjectName("EditTimeout");
  timeoutLabel->setBuddy(timeout_);
  answerLayout->addWidget(timeoutLabel);
  answerLayout->addWidget(timeout_);
  answerLayout->addWidget(new QLabel("[ms]"));
  layout->addWidget(answerBox, 2, 2);
  settingGroups_.push_back(answerBox);

  // " USB "
  auto* usbBox = new QGroupBox(" USB ");
  auto* usbLayout = new QVBoxLayout(usbBox);
  auto* find = new QPushButton("Najít USB řadiče FTDI ");
  find->setObjectName("BtnFindUsb");
  devices_ = new QTableWidget(0, 2);
  devices_->setObjectName("GridUsb");
  devices_->setHorizontalHeaderLabels({"Device Number", "Device Description"});
  devices_->horizontalHeader()->setStretchLastSection(true);
  devices_->setSelectionBehavior(QAbstractItemView::SelectRows);
  devices_->setSelectionMode(QAbstractItemView::SingleSelection);
  devices_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  devices_->setMaximumHeight(110);
  usbLayout->addWidget(find);
  usbLayout->addWidget(devices_);
  layout->addWidget(usbBox, 3, 0, 1, 2);
  settingGroups_.push_back(usbBox);

  // " LAN - XPort "
  auto* lanBox = new QGroupBox(" LAN - XPort ");
  auto* lanGrid = new QGridLayout(lanBox);
  lanHost_ = new QLineEdit;
  lanHost_->setObjectName("EditLanHost");
  lanPort_ = new QLineEdit;
  lanPort_->setObjectName("EditLanPort");
  auto* hostLabel = new QLabel("IP/Name");
  auto* lanPortLabel = new QLabel("Port");
  hostLabel->setBuddy(lanHost_);
  lanPortLabel->setBuddy(lanPort_);
  lanGrid->addWidget(hostLabel, 0, 0);
  lanGrid->addWidget(lanHost_, 0, 1);
  lanGrid->addWidget(lanPortLabel, 1, 0);
  lanGrid->addWidget(lanPort_, 1, 1);
  layout->addWidget(lanBox, 3, 2);
  settingGroups_.push_back(lanBox);
  // The port group is added last so that it is locked with the others.
  settingGroups_.push_back(portBox);

  // The buttons.
  auto* buttons = new QHBoxLayout;
  openButton_ = new QPushButton("Otevřít port");
  openButton_->setObjectName("BtnOpenPort");
  closeButton_ = new QPushButton("Zavřít port");
  closeButton_->setObjectName("BtnClosePort");
  auto* help = new QPushButton("Help");
  auto* ok = new QPushButton("OK");
  ok->setObjectName("BtnOk");
  ok->setDefault(true);
  buttons->addWidget(openButton_);
  buttons->addWidget(closeButton_);
  buttons->addStretch();
  buttons->addWidget(help);
  buttons->addWidget(ok);
  layout->addLayout(buttons, 4, 0, 1, 3);

  connect(openButton_, &QPushButton::clicked, this, &TFormSetup::OpenPortClicked);
  connect(closeButton_, &QPushButton::clicked, this, &TFormSetup::ClosePortClicked);
  connect(find, &QPushButton::clicked, this, &TFormSetup::FindUsbDevices);
  connect(help, &QPushButton::clicked, [this] {
    TFormHelp dialog(this);
    dialog.exec();
  });
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(port_, &QButtonGroup::idClicked, this, &TFormSetup::PortChosen);
  // textEdited fires only on user edits, so PortChosen's setText does not write back; each COM
  // port keeps its own name in shown_, which survives switching ports.
  connect(device_, &QLineEdit::textEdited, [this](const QString& text) {
    int id = port_->checkedId();
    if (id >= 0 && id < 8) shown_.ComDevice[id] = text.toStdString();
  });
  // A click on a row chooses that bridge for opening.
  connect(devices_, &QTableWidget::cellClicked, [this](int row, int) {
    if (QTableWidgetItem* item = devices_->item(row, 1)) {
      // Kept in shown_ so that Fields carries it to the next open.
      shown_.UsbDescription = item->text().toStdString();
    }
  });

  // Starts from the terminal's current port settings, which are the last ones opened or tried.
  Show(core_.Settings().Port);
  UpdateEnabled();
}

void TFormSetup::Show(const PortSettings& p) {
  shown_ = p;
  if (QAbstractButton* button = port_->button(PortId(p.Port))) button->setChecked(true);
  // Called directly because setChecked does not emit idClicked.
  PortChosen();
  auto rate = std::find(kBaudRates.begin(), kBaudRates.end(), p.Baud);
  // A rate not in the list falls back to index 9.
  baud_->setCurrentIndex(rate != kBaudRates.end() ? int(rate - kBaudRates.begin()) : 9);
  const char* letter = std::strchr(kParityLetters, p.Parity);
  parity_->setCurrentIndex(letter != nullptr ? int(letter - kParityLetters) : 0);
  // Out-of-range data bits are clamped, so 9 shows "8", at index 3.
  dataBits_->setCurrentIndex(std::clamp(p.DataBits, 5, 8) - 5);
  // Same rule as the title: exactly 1.5, then 2 or more, else 1.
  stopBits_->setCurrentIndex(p.StopBits == 1.5 ? 1 : p.StopBits >= 2 ? 2 : 0);
  const LineMode modes[2] = {p.Dtr, p.Rts};
  const int leads[2] = {p.DtrLeadMs, p.RtsLeadMs};
  const int lags[2] = {p.DtrLagMs, p.RtsLagMs};
  for (int i = 0; i < 2; ++i) {
    int m = int(std::find(std::begin(kModes), std::end(kModes), modes[i]) - std::begin(kModes));
    lineMode_[i]->button(m)->setChecked(true);
    lead_[i]->setText(QString::number(leads[i]));
    lag_[i]->setText(QString::number(lags[i]));
  }
  timeout_->setText(QString::number(p.AnswerTimeoutMs));
  lanHost_->setText(Q(p.LanHost));
  lanPort_->setText(QString::number(p.LanPort));
}

void TFormSetup::PortChosen() {
  int id = port_->checkedId();
  // The device name can be edited only for a COM port and only while no port is open.
  device_->setEnabled(id >= 0 && id < 8 && !core_.PortOpen());
  device_->setText(id >= 0 && id < 8 ? Q(shown_.ComDevice[id]) : QString());
}

PortSettings TFormSetup::Fields() const {
  PortSettings p = shown_;
  int id = port_->checkedId();
  p.Port = id == kUsbId ? "USB" : id == kLanId ? "LAN" : "COM" + std::to_string(id + 1);
  // max(0, ...) keeps an empty selection (-1) from indexing before the arrays.
  p.Baud = kBaudRates[static_cast<size_t>(std::max(0, baud_->currentIndex()))];
  p.Parity = kParityLetters[std::max(0, parity_->currentIndex())];
  p.DataBits = 5 + std::max(0, dataBits_->currentIndex());
  p.StopBits = stopBits_->currentIndex() == 1 ? 1.5 : stopBits_->currentIndex() == 2 ? 2 : 1;
  LineMode* modes[2] = {&p.Dtr, &p.Rts};
  int* leads[2] = {&p.DtrLeadMs, &p.RtsLeadMs};
  int* lags[2] = {&p.DtrLagMs, &p.RtsLagMs};
  for (int i = 0; i < 2; ++i) {
    *modes[i] = kModes[std::max(0, lineMode_[i]->checkedId())];
    *leads[i] = LeadLagFromText(lead_[i]->text().toStdString());
    *lags[i] = LeadLagFromText(lag_[i]->text().toStdString());
  }
  // The text is converted by the helpers, and OpenPortClicked writes the values they give back
  // into the fields.
  p.AnswerTimeoutMs = AnswerTimeoutFromText(timeout_->text().toStdString());
  p.LanHost = lanHost_->text().trimmed().toStdString();
  // A port field that is no number opens nothing.
  p.LanPort = LanPortFromText(lanPort_->text().toStdString()).value_or(0);
  return p;
}

void TFormSetup::OpenPortClicked() {
  PortSettings p = Fields();
  // The fields show the values taken.
  timeout_->setText(QString::number(p.AnswerTimeoutMs));
  lead_[0]->setText(QString::number(p.DtrLeadMs));
  lag_[0]->setText(QString::number(p.DtrLagMs));
  lead_[1]->setText(QString::number(p.RtsLeadMs));
  lag_[1]->setText(QString::number(p.RtsLagMs));
  // opened_ is set only when the open succeeds; a failed open leaves it unchanged.
  if (core_.OpenPort(p)) opened_ = true;
  UpdateEnabled();
}

void TFormSetup::ClosePortClicked() {
  core_.ClosePort();
  UpdateEnabled();
}

void TFormSetup::FindUsbDevices() {
  // Cleared first, so a search that finds nothing leaves the table empty.
  devices_->setRowCount(0);
  // A fresh bridge for each search, released when the method returns.
  std::unique_ptr<UsbBridge> bridge = bridges_();
  std::vector<std::string> found = ListUsbDevices(*bridge, &op_);
  devices_->setRowCount(static_cast<int>(found.size()));
  for (size_t i = 0; i < found.size(); ++i) {
    const int row = static_cast<int>(i);
    devices_->setItem(row, 0, new QTableWidgetItem("Device " + QString::number(row + 1)));
    devices_->setItem(row, 1, new QTableWidgetItem(Q(found[i])));
  }
}

void TFormSetup::UpdateEnabled() {
  const bool open = core_.PortOpen();
  // Every setting group is locked while the port is open, so its settings cannot change under it.
  for (QGroupBox* box : settingGroups_) box->setEnabled(!open);
  openButton_->setEnabled(!open);
  closeButton_->setEnabled(open);
  // PortChosen disables or enables the device field with the port state.
  PortChosen();
}

}  // namespace tessil::term
