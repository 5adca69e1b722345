/*
 * Builds the modal machine-configuration dialog. Each page's controls are bound to a configuration
 * key in bindings_ or inputRows_; ParamToEdit fills them from fields_, and EditToParam writes them
 * back on OK or Save. fields_ is a ConfigSlice over the same MachineState, and the lock view from
 * LockViewOf decides which pages and controls can be changed. While an input or control page is
 * showing, a 40 ms timer reads the controller's inputs into the grid's state column. The test,
 * baud, cover and park buttons act on the machine through ConfigMachine at once, outside OK and
 * Cancel.
 */
#include "shell/ui/ConfigDialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <filesystem>

#include "config/MachineParamFile.h"
#include "config/SettingsLock.h"
#include "shell/StateSlices.h"
#include "shell/ui/SmallDialogs.h"

namespace tessil {

namespace {

// Poll period of the live input grids: one read every 40 ms, about 25 a second.
constexpr int kLiveInputMs = 40;
// Filter in the form op_.ChooseFile takes: description, bar, pattern.
constexpr const char* kCfgFilter = "Konfigurační parametry (*.cfg)|*.cfg";
// Index 0..3 is X, Y, Z, A; most pages use the first three, and the tool places grid uses all
// four.
constexpr const char* kAxisLetters = "XYZA";

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}
std::string S(const QString& text) {
  return text.toStdString();
}

// Colours are kept as 0x00BBGGRR.
QColor ColorOf(uint32_t bgr) {
  // Red is the low byte: 0x00336699 gives red 0x99, green 0x66 and blue 0x33.
  return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}
// The inverse of ColorOf; any alpha is dropped.
uint32_t BgrOf(const QColor& color) {
  return static_cast<uint32_t>(color.red()) | (static_cast<uint32_t>(color.green()) << 8) |
         (static_cast<uint32_t>(color.blue()) << 16);
}
void PaintButton(QPushButton* button, uint32_t bgr) {
  // The button's "bgr" property holds the colour that EditToParam reads back; the style sheet only
  // shows it. The value fits in 24 bits, so the signed round trip through qlonglong leaves it
  // unchanged.
  button->setProperty("bgr", static_cast<qlonglong>(static_cast<int32_t>(bgr)));
  button->setStyleSheet(QString("background-color: %1").arg(ColorOf(bgr).name()));
}

QScrollArea* Scrolled(QWidget* content) {
  auto* area = new QScrollArea;
  area->setWidget(content);
  // Resizable, so the page is stretched to the area's width and scrolls only when it is taller.
  area->setWidgetResizable(true);
  area->setFrameShape(QFrame::NoFrame);
  return area;
}

QTableWidgetItem* CheckItem() {
  auto* item = new QTableWidgetItem;
  // Checkable and selectable, with no editable text.
  item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  item->setCheckState(Qt::Unchecked);
  return item;
}

QTableWidgetItem* ReadOnlyItem(const QString& text) {
  auto* item = new QTableWidgetItem(text);
  // Only enabled: the text can be neither edited nor selected.
  item->setFlags(Qt::ItemIsEnabled);
  return item;
}

}  // namespace

bool ShowConfigDialog(QWidget* parent, MachineState& state, const Paths& paths, TLog& log,
                      Operator& op, ConfigMachine& machine) {
  TKovaltConfigDialog dialog(parent, state, paths, log, op, machine);
  // True only for OK; Cancel and closing the window give false.
  return dialog.exec() == QDialog::Accepted;
}

// fields_ is made before any page is built, because Choice reads its choice lists.
TKovaltConfigDialog::TKovaltConfigDialog(QWidget* parent, MachineState& state,
                                         const Paths& paths, TLog& log, Operator& op,
                                         ConfigMachine& machine)
    : QDialog(parent),
      state_(state),
      paths_(paths),
      log_(log),
      op_(op),
      machine_(machine),
      fields_(ConfigSlice(state)) {
  setObjectName("KovaltConfigDialog");
  setWindowTitle(kConfigCaption);
  auto* layout = new QVBoxLayout(this);
  pages_ = new QTabWidget(this);
  layout->addWidget(pages_);

  const auto& pages = ConfigPages();
  // The entries must follow the order of ConfigPages(), so that pageWidgets_[i] belongs to
  // pages[i] as ApplyLock expects. The braced list builds the pages in order, which also fixes the
  // order of bindings_; ExtIoPage sets ioUnits_ before the connect below uses it.
  QWidget* contents[] = {MiscPage(),      ViewPage(),    CommPage(),      InputsPage(),
                         ControlPage(),   OutputsPage(), MechanicsPage(), AxisAPage(),
                         PrecisionPage(), SensorsPage(), ChangePage(),    ExtIoPage(),
                         TextPage("Přístupné jen při použití automatické výměny nástrojů"),
                         // The PLC event list joins this page with the PLC events.
                         TextPage("Události PLC")};
  for (size_t i = 0; i < pages.size(); ++i) pageWidgets_.push_back(AddPage(pages[i], contents[i]));

  auto* buttons = new QHBoxLayout;
  auto* lock = new QPushButton("Zámek", this);
  auto* save = new QPushButton("Uložit", this);
  auto* load = new QPushButton("Načíst", this);
  auto* ok = new QPushButton("OK", this);
  auto* cancel = new QPushButton("Zrušit", this);
  lock->setObjectName("Zamek");
  save->setObjectName("Ulozit");
  load->setObjectName("Nacist");
  ok->setObjectName("BitBtnOK");
  // Only OK reacts to Enter.
  for (QPushButton* b : {lock, save, load, cancel}) b->setAutoDefault(false);
  ok->setDefault(true);
  buttons->addWidget(lock);
  buttons->addWidget(save);
  buttons->addWidget(load);
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  connect(lock, &QPushButton::clicked, this, &TKovaltConfigDialog::LockClick);
  connect(save, &QPushButton::clicked, this, &TKovaltConfigDialog::SaveClick);
  connect(load, &QPushButton::clicked, this, &TKovaltConfigDialog::LoadClick);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  liveTimer_ = new QTimer(this);
  // Created stopped; PageChanged starts and stops it.
  liveTimer_->setInterval(kLiveInputMs);
  connect(liveTimer_, &QTimer::timeout, this, &TKovaltConfigDialog::Tick);
  connect(pages_, &QTabWidget::currentChanged, this, &TKovaltConfigDialog::PageChanged);
  // Switching the I/O unit tab changes which grid and address Tick reads.
  connect(ioUnits_, &QTabWidget::currentChanged, this, &TKovaltConfigDialog::PageChanged);

  password_ = new TFormHeslo(this);
  resize(760, 620);
  // Runs last, once every binding exists.
  ParamToEdit();
}

TKovaltConfigDialog::~TKovaltConfigDialog() = default;

QWidget* TKovaltConfigDialog::AddPage(const ConfigPage& page, QWidget* content) {
  auto* page_ = new QWidget;
  auto* layout = new QVBoxLayout(page_);
  layout->addWidget(content, 1);
  // A page whose help text is empty gets no help box.
  const std::string help = PageHelpText(paths_, page.helpWord);
  if (!help.empty()) {
    auto* box = new QPlainTextEdit(Q(help), page_);
    box->setObjectName(QString("Help") + page.helpWord);
    box->setReadOnly(true);
    box->setFocusPolicy(Qt::NoFocus);
    box->setMaximumHeight(110);
    layout->addWidget(box);
  }
  pages_->addTab(page_, QString::fromUtf8(page.caption));
  return page_;
}

QLineEdit* TKovaltConfigDialog::Line(const std::string& key, QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  // The key is also the object name, so the control can be found by it.
  edit->setObjectName(Q(key));
  bindings_.push_back({key, edit, nullptr});
  return edit;
}

QCheckBox* TKovaltConfigDialog::Check(const std::string& key, const QString& text,
                                      QWidget* parent) {
  auto* box = new QCheckBox(text, parent);
  box->setObjectName(Q(key));
  bindings_.push_back({key, box, nullptr});
  return box;
}

QComboBox* TKovaltConfigDialog::Choice(const std::string& key, QWidget* parent) {
  auto* box = new QComboBox(parent);
  box->setObjectName(Q(key));
  // The items are the key's choices in their order; ParamToEdit later selects one by its text.
  for (const std::string& choice : fields_.Choices(key)) box->addItem(Q(choice));
  bindings_.push_back({key, box, nullptr});
  return box;
}

QPushButton* TKovaltConfigDialog::Colour(const std::string& key, QWidget* parent) {
  auto* button = new QPushButton(parent);
  button->setObjectName(Q(key));
  button->setAutoDefault(false);
  button->setMinimumWidth(60);
  connect(button, &QPushButton::clicked, this, [this, button] {
    // Opens the colour dialog on the stored colour; a cancelled dialog returns an invalid colour
    // and leaves the button as it was.
    const auto bgr = static_cast<uint32_t>(button->property("bgr").toLongLong());
    QColor chosen = QColorDialog::getColor(ColorOf(bgr), this);
    if (chosen.isValid()) PaintButton(button, BgrOf(chosen));
  });
  bindings_.push_back({key, button, nullptr});
  return button;
}

// Builds a 16-row input grid and registers one InputRow per row; ParamToEdit and EditToParam fill
// and read these rows apart from bindings_.
QTableWidget* TKovaltConfigDialog::InputGrid(const std::string& prefix, int flagCount,
                                             QWidget* parent) {
  QStringList columns{"č.", "Stav", "Jméno"};
  // Two flags for the main unit's inputs, three for an I/O unit's.
  if (flagCount == 2) {
    columns << "Polarita" << "Povoleno";
  } else {
    columns << "Plrt" << "Alrm1" << "Alrm2";
  }
  auto* grid = new QTableWidget(16, columns.size(), parent);
  grid->setObjectName(Q(prefix));
  grid->setHorizontalHeaderLabels(columns);
  grid->verticalHeader()->hide();
  for (int n = 0; n < 16; ++n) {
    grid->setItem(n, 0, ReadOnlyItem(QString::number(n)));
    // The state column shows "0" until Tick reads the inputs.
    grid->setItem(n, 1, ReadOnlyItem("0"));
    grid->setItem(n, 2, new QTableWidgetItem);
    for (int f = 0; f < flagCount; ++f) grid->setItem(n, 3 + f, CheckItem());
    // Keys are the prefix plus the row, e.g. "Intr0".."Intr15" or "Io2Intr5"; EditToParam reads
    // the unit digit of an I/O key at index 2.
    inputRows_.push_back({prefix + std::to_string(n), grid, n, flagCount});
  }
  grid->resizeColumnsToContents();
  // The name column takes the spare width.
  grid->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
  return grid;
}

// A caption-only page with no bound controls.
QWidget* TKovaltConfigDialog::TextPage(const QString& text) {
  auto* label = new QLabel(text);
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignTop | Qt::AlignLeft);
  return label;
}

// --- the pages -------------------------------------------------------------

QWidget* TKovaltConfigDialog::MiscPage() {
  auto* page = new QWidget;
  auto* form = new QFormLayout(page);
  form->addRow("Poměr zvětšení", Line("ZoomInRatio", page));
  form->addRow("Poměr kolečka myši", Line("WheelRatio", page));
  form->addRow("Poměr posunu", Line("PanRatio", page));
  form->addRow(Check("CheckBoxWheel", "Obrátit směr kolečka myši", page));
  form->addRow(Check("CheckBoxVypis", "Výpis G-kódů během obrábění", page));
  form->addRow(Check("OnLoadOn", "Po načtení zapnout všechny hladiny", page));
  form->addRow(Check("DirMeas", "Měřit nástroj při každé výměně", page));
  form->addRow(Check("GcodeStep", "Krokovat G-kódy", page));
  form->addRow(Check("OnStartRefer", "Po startu najet reference bez dotazu", page));
  form->addRow(Check("FeedUnitmmpm", "Posuvy v mm/min", page));
  form->addRow(Check("AutoSaveCfgChange", "Uložit konfiguraci po změně", page));
  form->addRow(Check("AutoSaveCfgProgEnd", "Uložit konfiguraci při ukončení programu", page));
  for (const char* key : {"DataDir2D", "DataDir3D"}) {
    auto* row = new QHBoxLayout;
    QLineEdit* edit = Line(key, page);
    auto* pick = new QPushButton("...", page);
    pick->setAutoDefault(false);
    pick->setObjectName(QString("Pick") + key);
    // A cancelled folder dialog returns an empty text, which leaves the edit as it was.
    connect(pick, &QPushButton::clicked, this, [this, edit] {
      QString folder = QFileDialog::getExistingDirectory(this, "Složka dat", edit->text());
      if (!folder.isEmpty()) edit->setText(folder);
    });
    row->addWidget(edit, 1);
    row->addWidget(pick);
    form->addRow(std::string(key) == "DataDir2D" ? "Data 2D" : "Data 3D", row);
  }
  return Scrolled(page);
}

QWidget* TKovaltConfigDialog::ViewPage() {
  auto* page = new QWidget;
  auto* form = new QFormLayout(page);
  form->addRow("Vzdálenost mřížky", Line("GridDist", page));
  form->addRow("Typ rozhraní", Choice("GUItype", page));
  form->addRow(Check("UseGL", "Zobrazení OpenGL", page));
  form->addRow(Check("GLDrawLim3d", "Kreslit meze stroje ve 3D", page));
  form->addRow(Check("GLDrawMinMax", "Kreslit rozměry výkresu", page));
  const std::pair<const char*, const char*> numbers[] = {
      {"GLPosPointSize", "Velikost značky polohy"}, {"GLPosType", "Typ značky polohy"},
      {"GLLimWidth", "Šířka mezí"},                 {"GLLimAlpha", "Průhlednost mezí"},
      {"GLWorkFeedWidth", "Šířka pracovních pohybů"}, {"GLRapidFeedWidth", "Šířka rychloposuvů"},
      {"GLRapidFeedAlpha", "Průhlednost rychloposuvů"}, {"GLMinMaxWidth", "Šířka rozměrů"},
      {"GLMinMaxAlpha", "Průhlednost rozměrů"}};
  for (const auto& [key, text] : numbers) form->addRow(text, Line(key, page));
  const std::pair<const char*, const char*> colours[] = {
      {"BackColor", "Pozadí"},        {"OutLimColor", "Mimo rozsah stroje"},
      {"GridColor", "Mřížka"},        {"GLLimColor", "Meze (OpenGL)"},
      {"GLPosColor", "Poloha (OpenGL)"}, {"GLMinMaxColor", "Rozměry (OpenGL)"},
      {"GLSymbColor", "Symboly (OpenGL)"}};
  for (const auto& [key, text] : colours) form->addRow(text, Colour(key, page));
  return Scrolled(page);
}

QWidget* TKovaltConfigDialog::CommPage() {
  auto* page = new QWidget;
  auto* form = new QFormLayout(page);
  form->addRow("Port", Choice("ComPort", page));
  auto* baudRow = new QHBoxLayout;
  QComboBox* baud = Choice("Baud", page);
  auto* setBaud = new QPushButton("Nastavit Baud", page);
  setBaud->setObjectName("NastavitBaud");
  setBaud->setAutoDefault(false);
  connect(setBaud, &QPushButton::clicked, this, [this, baud] {
    // Sent to the controller at once, not on OK; a non-numeric choice gives 0 from toInt.
    SetControllerBaud(machine_, baud->currentText().toInt());
  });
  baudRow->addWidget(baud, 1);
  baudRow->addWidget(setBaud);
  form->addRow("Rychlost", baudRow);
  form->addRow("USB převodník", Line("UsbDescriptor", page));
  form->addRow("LAN jméno / IP", Line("LanNameIP", page));
  form->addRow("LAN port", Line("LanPort", page));
  const std::pair<const char*, const char*> units[] = {
      {"IpAdr", "Interpolátor"}, {"CntAdr", "Čítač"},      {"FrekvAdr", "Frekvenční měnič"},
      {"Io1Adr", "I/O 1"},       {"Io2Adr", "I/O 2"},      {"Io3Adr", "I/O 3"},
      {"ChangeAdr", "Výměna nástrojů"}};
  for (const auto& [key, text] : units) form->addRow(QString("Adresa: ") + text, Choice(key, page));
  // Read once when the dialog is built and not bound, so Load and OK leave these labels as they
  // are.
  auto* version = new QLabel(Q(state_.UnitVer), page);
  version->setObjectName("UnitVer");
  auto* id = new QLabel(Q(state_.UnitID), page);
  id->setObjectName("UnitID");
  form->addRow("Verze jednotky", version);
  form->addRow("Identifikace", id);
  form->addRow("MinPulsu", Line("MinPulsu", page));
  form->addRow("MaxPulsu", Line("MaxPulsu", page));
  form->addRow(Check("CheckSum", "Kontrolní součty", page));
  form->addRow(Check("PackEn", "Posílat v paketech", page));
  form->addRow("Délka paketu", Line("PackLen", page));
  form->addRow(Check("UseVmon", "Monitorovací port", page));
  form->addRow("Port monitoru", Choice("VmonPort", page));
  form->addRow("Rychlost monitoru", Choice("VmonBaud", page));
  return Scrolled(page);
}

QWidget* TKovaltConfigDialog::InputsPage() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  // Kept for Tick, which fills its state column.
  intrGrid_ = InputGrid("Intr", 2, page);
  layout->addWidget(intrGrid_, 1);
  layout->addWidget(Check("OnIntrUp", "Po přerušení zvednout vřeteno", page));
  return page;
}

QWidget* TKovaltConfigDialog::ControlPage() {
  auto* page = new QWidget;
  auto* form = new QFormLayout(page);
  auto* tests = new QGroupBox("Test výstupů", page);
  auto* testRow = new QGridLayout(tests);
  auto* spindle = new QCheckBox("Vřeteno", tests);
  spindle->setObjectName("TestVreteno");
  // Read at each toggle of the spindle test.
  spindleTestRpm_ = new QLineEdit("1000", tests);
  spindleTestRpm_->setObjectName("TestOtacky");
  testRow->addWidget(spindle, 0, 0);
  testRow->addWidget(spindleTestRpm_, 0, 1);
  // Each test box switches its output on the machine at once, outside OK and Cancel.
  connect(spindle, &QCheckBox::toggled, this,
          [this](bool on) { TestOutput(OutputTest::Spindle, on); });
  const std::pair<const char*, OutputTest> others[] = {
      {"Chlazeni", OutputTest::Coolant}, {"Laser", OutputTest::Laser}, {"Ofuk", OutputTest::Air}};
  int column = 0;
  for (const auto& [text, output] : others) {
    auto* box = new QCheckBox(text, tests);
    box->setObjectName(QString("Test") + text);
    testRow->addWidget(box, 1, column++);
    connect(box, &QCheckBox::toggled, this, [this, output](bool on) { TestOutput(output, on); });
  }
  auto* cover = new QCheckBox("Otevřít zámek krytu", tests);
  cover->setObjectName("ZamekKrytu");
  testRow->addWidget(cover, 2, 0, 1, 3);
  // Machine operations wait by running window messages, so the timer is stopped first to keep Tick
  // from reading inputs meanwhile; PageChanged then restarts it if the page still calls for it.
  connect(cover, &QCheckBox::toggled, this, [this](bool open) {
    liveTimer_->stop();
    machine_.SetCoverLock(open);
    PageChanged();
  });
  form->addRow(tests);
  // Each input pairs the key of an enable check box with the key of its input number.
  const std::pair<const char*, const char*> inputs[] = {{"InputStart", "InStartNum"},
                                                        {"InputStop", "InStopNum"},
                                                        {"InputCover", "InCoverNum"},
                                                        {"InputKey", "InKeyNum"}};
  const char* names[] = {"Vstup start", "Vstup stop", "Vstup kryt", "Vstup klíč"};
  for (int i = 0; i < 4; ++i) {
    auto* row = new QHBoxLayout;
    row->addWidget(Check(inputs[i].first, names[i], page));
    row->addWidget(new QLabel("číslo", page));
    row->addWidget(Line(inputs[i].second, page));
    form->addRow(row);
  }
  form->addRow("Doběh vřetena (WaitTime10)", Line("WaitTime10", page));
  // Kept so ApplyLock can enable it by the lock view.
  mpg_ = Check("UseMpg", "Použít MPG pro polohování stroje", page);
  form->addRow(mpg_);
  return Scrolled(page);
}

QWidget* TKovaltConfigDialog::OutputsPage() {
  auto* page = new QWidget;
  auto* form = new QFormLayout(page);
  QLineEdit* minRpm = Line("MinOtacky", page);
  QLineEdit* maxRpm = Line("MaxOtacky", page);
  // Enabled or disabled with the lock by ApplyLock.
  lockedEdits_.push_back(minRpm);
  lockedEdits_.push_back(maxRpm);
  form->addRow("Otáčky min [1/min]", minRpm);
  form->addRow("Otáčky max [1/min]", maxRpm);
  form->addRow("Změna posuvu [%]", Line("ZmenaPosuvu", page));
  form->addRow("Změna otáček [%]", Line("ZmenaOtacek", page));
  form->addRow(Check("InvertRpmSignal", "Invertovat signál otáček", page));
  form->addRow(Check("TwoRelaysSpindle", "Vřeteno dvěma relé", page));
  return Scrolled(page);
}

QWidget* TKovaltConfigDialog::MechanicsPage() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  auto* grid = new QGridLayout;
  const char* headers[] = {"", "Převod", "Limit", "Vref", "Ref", "Odjezd", "Vs-s", "Vmax"};
  for (int c = 0; c < 8; ++c) grid->addWidget(new QLabel(headers[c], page), 0, c);
  for (int axis = 0; axis < 3; ++axis) {
    const std::string a(1, kAxisLetters[axis]);
    grid->addWidget(new QLabel(Q(a), page), axis + 1, 0);
    // Keys are built from the axis letter, e.g. "KrNaMmY" or "RefZRetract".
    grid->addWidget(Line("KrNaMm" + a, page), axis + 1, 1);
    grid->addWidget(Line("Limit" + a, page), axis + 1, 2);
    grid->addWidget(Line("Vref" + a, page), axis + 1, 3);
    grid->addWidget(Check("UseRefer" + a, "", page), axis + 1, 4);
    grid->addWidget(Line("Ref" + a + "Retract", page), axis + 1, 5);
    grid->addWidget(Line("StartStop" + a, page), axis + 1, 6);
    grid->addWidget(Line("Vmax" + a, page), axis + 1, 7);
  }
  layout->addLayout(grid);
  auto* form = new QFormLayout;
  form->addRow("VmaxR1 [mm/s]", Line("VmaxR1", page));
  form->addRow("Prodleva [ms]", Line("Delay", page));
  form->addRow("Akcelerace G1 [mm/s²]", Line("Akcelerace", page));
  form->addRow("Akcelerace G0 [mm/s²]", Line("AkceleraceG0", page));
  form->addRow("Jerk [mm/s³]", Line("Jerk", page));
  form->addRow(Check("UseJerk", "Jerk pro G0", page));
  form->addRow("Mezní úhel [°]", Line("MezniUhel", page));
  layout->addLayout(form);
  layout->addStretch();
  return Scrolled(page);
}

QWidget* TKovaltConfigDialog::AxisAPage() {
  auto* page = new QWidget;
  auto* grid = new QGridLayout(page);
  const char* headers[] = {"", "Převod", "Limit", "Vref", "Ref", "Odjezd", "Vs-s", "Vmax", "Dref"};
  for (int c = 0; c < 9; ++c) grid->addWidget(new QLabel(headers[c], page), 0, c);
  grid->addWidget(new QLabel("A", page), 1, 0);
  // The A axis has its own ratio key and a ninth column, "Dref".
  grid->addWidget(Line("KrNaStupen", page), 1, 1);
  grid->addWidget(Line("LimitA", page), 1, 2);
  grid->addWidget(Line("VrefA", page), 1, 3);
  grid->addWidget(Check("UseReferA", "", page), 1, 4);
  grid->addWidget(Line("RefARetract", page), 1, 5);
  grid->addWidget(Line("StartStopA", page), 1, 6);
  grid->addWidget(Line("VmaxA", page), 1, 7);
  grid->addWidget(Line("RefARetreat", page), 1, 8);
  grid->setRowStretch(2, 1);
  return page;
}

QWidget* TKovaltConfigDialog::PrecisionPage() {
  auto* page = new QWidget;
  auto* form = new QFormLayout(page);
  form->addRow("Odchylka pro vstup [mm]", Line("OSin", page));
  form->addRow("Odchylka pro výstup [mm]", Line("OSout", page));
  form->addRow("Filtr vektorů [mm]", Line("InputFiltr", page));
  form->addRow("Chyba kolmosti Y na X [mm/m]", Line("KompenzaceZkoseniXY_mm/m", page));
  auto* test = new QGroupBox("Test tolerance oblouku", page);
  auto* row = new QFormLayout(test);
  arcRadius_ = new QLineEdit("1", test);
  arcRadius_->setObjectName("ArcR");
  arcSegments_ = new QLineEdit("10", test);
  arcSegments_->setObjectName("ArcN");
  arcResult_ = new QLabel("???", test);
  arcResult_->setObjectName("ArcResult");
  auto* compute = new QPushButton("Spočítat", test);
  compute->setObjectName("Spocitat");
  compute->setAutoDefault(false);
  connect(compute, &QPushButton::clicked, this, [this] {
    arcResult_->setText(Q(ArcToleranceText(S(arcRadius_->text()), S(arcSegments_->text()))));
  });
  row->addRow("R", arcRadius_);
  row->addRow("N", arcSegments_);
  row->addRow(compute, arcResult_);
  form->addRow(test);
  return Scrolled(page);
}

QWidget* TKovaltConfigDialog::SensorsPage() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  auto* use = new QGroupBox("Použití sensorů", page);
  auto* useLayout = new QVBoxLayout(use);
  const char* choices[] = {"1 sensor pevný ", "1 sensor (pohyblivý sensor použitý i jako pevný)",
                           "2 sensory (pohyblivý i pevný = pro autom.výměnu)"};
  auto* group = new QButtonGroup(use);
  for (int i = 0; i < 3; ++i) {
    // Button ids 0..2 are the sensor code used by ParamToEdit and EditToParam: 0 fixed only, 1
    // moving only, 2 both.
    sensorChoice_[i] = new QRadioButton(QString::fromUtf8(choices[i]), use);
    sensorChoice_[i]->setObjectName(QString("SensorUse%1").arg(i));
    group->addButton(sensorChoice_[i], i);
    useLayout->addWidget(sensorChoice_[i]);
  }
  // The whole choice box is locked as one.
  lockedEdits_.push_back(use);
  layout->addWidget(use);
  // Keys are the prefix plus a suffix, e.g. "PohybSensThick" or "PevnySensStartX".
  for (const std::string prefix : {"PohybSens", "PevnySens"}) {
    auto* box = new QGroupBox(prefix == "PohybSens" ? "Pohyblivý sensor" : "Pevný sensor", page);
    auto* form = new QFormLayout(box);
    QLineEdit* thick = Line(prefix + "Thick", box);
    QLineEdit* speed = Line(prefix + "Vsens", box);
    QCheckBox* button = Check(prefix + "Tlac", "Potvrdit tlačítkem", box);
    lockedEdits_.insert(lockedEdits_.end(), {thick, speed, button});
    form->addRow("Tloušťka [mm]", thick);
    for (int axis = 0; axis < 3; ++axis) {
      const std::string a(1, kAxisLetters[axis]);
      form->addRow(Q("Start " + a), Line(prefix + "Start" + a, box));
    }
    form->addRow("Rychlost měření [mm/s]", speed);
    form->addRow(button);
    if (prefix == "PevnySens") {
      // Only the fixed sensor has automatic measuring.
      measureAuto_ = Check("PevnySensAuto", "Měřit automaticky", box);
      form->addRow(measureAuto_);
    }
    layout->addWidget(box);
  }
  layout->addStretch();
  return Scrolled(page);
}

QWidget* TKovaltConfigDialog::ChangePage() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  // Row 0 is the park position and rows 1..kToolCount are the tool places, with one column per
  // axis X, Y, Z, A.
  placesGrid_ = new QTableWidget(kToolCount + 1, 4, page);
  placesGrid_->setObjectName("PosTool");
  placesGrid_->setHorizontalHeaderLabels({"X", "Y", "Z", "A"});
  QStringList rows{"Park."};
  for (int n = 1; n <= kToolCount; ++n) rows << QString::number(n);
  placesGrid_->setVerticalHeaderLabels(rows);
  for (int row = 0; row <= kToolCount; ++row) {
    const std::string prefix = row == 0 ? "Park" : "PosTool" + std::to_string(row);
    for (int axis = 0; axis < 4; ++axis) {
      auto* item = new QTableWidgetItem;
      placesGrid_->setItem(row, axis, item);
      // Bound by item rather than by widget; keys are e.g. "ParkX" or "PosTool3A".
      bindings_.push_back({prefix + kAxisLetters[axis], nullptr, item});
    }
  }
  layout->addWidget(placesGrid_, 1);
  auto* row = new QHBoxLayout;
  auto* same = new QPushButton("Všechny polohy stejné jako parkovací ", page);
  same->setObjectName("StejnePolohy");
  auto* repark = new QPushButton("Přeparkovat", page);
  repark->setObjectName("Preparkovat");
  for (QPushButton* b : {same, repark}) b->setAutoDefault(false);
  connect(same, &QPushButton::clicked, this, &TKovaltConfigDialog::CopyParkToTools);
  connect(repark, &QPushButton::clicked, this, &TKovaltConfigDialog::Repark);
  row->addWidget(same);
  row->addWidget(repark);
  row->addStretch();
  layout->addLayout(row);
  layout->addWidget(Check("AutomatickaVymena", "Automatická výměna nástrojů", page));
  return page;
}

QWidget* TKovaltConfigDialog::ExtIoPage() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  ioUnits_ = new QTabWidget(page);
  for (int u = 1; u <= 3; ++u) {
    auto* unit = new QWidget;
    auto* unitLayout = new QHBoxLayout(unit);
    auto* outputs = new QGroupBox("Výstupy - použití", unit);
    auto* form = new QFormLayout(outputs);
    for (int m = 0; m < 8; ++m) {
      // Output keys run from "Io1Output0" to "Io3Output7".
      form->addRow(QString::number(m), Line("Io" + std::to_string(u) + "Output" + std::to_string(m),
                                            outputs));
    }
    unitLayout->addWidget(outputs);
    QTableWidget* grid = InputGrid("Io" + std::to_string(u) + "Intr", 3, unit);
    // An ioGrids_ index equals the unit's tab index, which Tick relies on.
    ioGrids_.push_back(grid);
    unitLayout->addWidget(grid, 1);
    ioUnits_->addTab(unit, QString("I/O %1").arg(u));
  }
  layout->addWidget(ioUnits_, 1);
  auto* form = new QFormLayout;
  form->addRow(Check("ClampOnIdleOpen", "Upínky otevřít v klidu", page));
  form->addRow("Mazání: interval", Line("LubricationInterval", page));
  form->addRow("Mazání: doba", Line("LubricationDuration", page));
  form->addRow(Check("LubricationOnIdle", "Mazat v klidu", page));
  form->addRow(Check("LubricationOnWait", "Mazat při čekání", page));
  form->addRow(Check("LubricationOnRun", "Mazat při chodu", page));
  form->addRow(Check("RotAxisLockOnIdleOpen", "Zámek rotační osy otevřít v klidu", page));
  form->addRow("Zamknutí rotační osy [ms]", Line("RotAxisLockDelay", page));
  form->addRow("Odemknutí rotační osy [ms]", Line("RotAxisUnlockDelay", page));
  layout->addLayout(form);
  return page;
}

// --- parameters and controls -----------------------------------------------

QWidget* TKovaltConfigDialog::Control(const std::string& key) const {
  // Returns the first binding with a widget for the key; places-grid items never match, and an
  // unknown key gives nullptr.
  for (const Binding& b : bindings_) {
    if (b.key == key && b.widget != nullptr) return b.widget;
  }
  return nullptr;
}

void TKovaltConfigDialog::ParamToEdit() {
  // Fills every bound control from fields_; it runs once when the dialog is built and again after
  // Load, and it touches only controls, never the state.
  for (const Binding& b : bindings_) {
    // Every binding kind reads the same field text; only its use differs.
    const QString text = Q(fields_.Text(b.key));
    if (b.item != nullptr) {
      b.item->setText(text);
    } else if (auto* edit = qobject_cast<QLineEdit*>(b.widget)) {
      edit->setText(text);
    } else if (auto* check = qobject_cast<QCheckBox*>(b.widget)) {
      // Checked only for the exact text "TRUE".
      check->setChecked(text == "TRUE");
    } else if (auto* choice = qobject_cast<QComboBox*>(b.widget)) {
      // Matched regardless of case; a text not in the list gives index -1, meaning no selection,
      // and EditToParam then leaves that field alone.
      choice->setCurrentIndex(choice->findText(text, Qt::MatchFixedString));
    } else if (auto* colour = qobject_cast<QPushButton*>(b.widget)) {
      // The colour field is a decimal number; text that does not read as one paints colour 0.
      PaintButton(colour, static_cast<uint32_t>(text.toLongLong()));
    }
  }
  for (const InputRow& row : inputRows_) {
    // "e,p,name" or "a1,p,a2,name" as the file has it.
    const std::string text = fields_.Text(row.key);
    const QStringList parts = Q(text).split(',');
    // The main-unit text is "e,p,name" and the I/O-unit text "a1,p,a2,name": order2 puts p in the
    // Polarita column and e in Povoleno, and order3 puts p, a1 and a2 in Plrt, Alrm1 and Alrm2.
    const int flags = row.flagCount == 2 ? 2 : 3;
    // Grid columns: polarity then enable (main unit); Plrt, Alrm1, Alrm2 (I/O unit).
    const int order2[] = {1, 0};
    const int order3[] = {1, 0, 2};
    for (int f = 0; f < flags; ++f) {
      const int part = flags == 2 ? order2[f] : order3[f];
      // A missing part reads as empty and leaves the flag unchecked.
      row.grid->item(row.row, 3 + f)->setCheckState(parts.value(part) == "1" ? Qt::Checked
                                                                              : Qt::Unchecked);
    }
    // Everything after the flags is the name, commas included: "1,0,Start, left" gives the name
    // "Start, left".
    row.grid->item(row.row, 2)->setText(parts.mid(flags).join(','));
  }
  const bool moving = state_.Params.PohybSensUse;
  const bool fixed = state_.Params.PevnySensUse;
  // Both sensors give 2, moving only 1, fixed only 0, and none -1.
  const int sensors = moving && fixed ? 2 : moving ? 1 : fixed ? 0 : -1;
  for (int i = 0; i < 3; ++i) {
    auto* group = sensorChoice_[i]->group();
    // An exclusive group will not uncheck its checked button, so exclusivity is lifted while
    // setting; this lets code -1 leave all three unchecked.
    group->setExclusive(false);
    sensorChoice_[i]->setChecked(i == sensors);
    group->setExclusive(true);
  }
}

// Does the reverse of ParamToEdit over the same bindings, writing into fields_ and state_.Params;
// OK and Save call it.
void TKovaltConfigDialog::EditToParam() {
  for (const Binding& b : bindings_) {
    if (b.item != nullptr) {
      // Texts go through Take with the operator; check boxes go through SetChecked.
      fields_.Take(b.key, S(b.item->text()), &op_);
    } else if (auto* edit = qobject_cast<QLineEdit*>(b.widget)) {
      fields_.Take(b.key, S(edit->text()), &op_);
    } else if (auto* check = qobject_cast<QCheckBox*>(b.widget)) {
      fields_.SetChecked(b.key, check->isChecked());
    } else if (auto* choice = qobject_cast<QComboBox*>(b.widget)) {
      // A combo with no selection is skipped, which keeps the field's value.
      if (choice->currentIndex() >= 0) fields_.Take(b.key, S(choice->currentText()), &op_);
    } else if (auto* colour = qobject_cast<QPushButton*>(b.widget)) {
      fields_.Take(b.key, std::to_string(colour->property("bgr").toLongLong()), &op_);
    }
  }
  for (const InputRow& row : inputRows_) {
    auto flag = [&](int column) {
      return row.grid->item(row.row, 3 + column)->checkState() == Qt::Checked;
    };
    // Input rows bypass fields_ and are written straight into state_.Params, in the file's part
    // order: enable then polarity, or Alrm1, polarity, Alrm2.
    const std::string name = InputNameEntry(S(row.grid->item(row.row, 2)->text()));
    if (row.flagCount == 2) {
      InputParam& input = state_.Params.Intr[row.row];
      input = {flag(1), flag(0), name};
    } else {
      // The unit comes from the key's digit: "Io3Intr7" gives Io[2], row 7.
      IoInputParam& input = state_.Params.Io[row.key[2] - '1'].Inputs[row.row];
      input = {flag(1), flag(0), flag(2), name};
    }
  }
  const int sensors = sensorChoice_[2]->isChecked()   ? 2
                      : sensorChoice_[1]->isChecked() ? 1
                      : sensorChoice_[0]->isChecked() ? 0
                                                      : -1;
  // With no button checked the sensor flags stay as they were; 0 sets the fixed sensor only, 1 the
  // moving only, and 2 both.
  if (sensors >= 0) {
    state_.Params.PohybSensUse = sensors >= 1;
    state_.Params.PevnySensUse = sensors != 1;
  }
  // Runs after every entry is taken.
  FinishEntries(state_.Params);
}

// --- opening, lock, closing -------------------------------------------------

void TKovaltConfigDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A dialog already closed with OK or Cancel skips the opening steps if it is shown again.
  if (closed_) return;
  log_.Event("MachineParam Open");
  // The lock state is settled before ApplyLock reads it, and PageChanged then starts the timer if
  // the first page is live.
  OpenLockWithoutPassword(ConfigSlice(state_));
  ApplyLock();
  PageChanged();
}

void TKovaltConfigDialog::ApplyLock() {
  // What is enabled, the caption and the log line all come from the lock flag and from whether the
  // machine has an MPG unit.
  const LockView view = LockViewOf(state_.SettingsLocked, machine_.HasMpgUnit());
  const auto& pages = ConfigPages();
  for (size_t i = 0; i < pages.size(); ++i) {
    if (!pages[i].lockable) continue;
    pageWidgets_[i]->setEnabled(view.machinePagesEnabled);
    // A locked page is disabled both as content and as tab, and PageChanged will not poll a
    // disabled page.
    pages_->setTabEnabled(static_cast<int>(i), view.machinePagesEnabled);
  }
  for (QWidget* edit : lockedEdits_) edit->setEnabled(view.lockedEditsEnabled);
  measureAuto_->setEnabled(view.measureAutoEnabled);
  mpg_->setEnabled(view.mpgEnabled);
  setWindowTitle(Q(view.caption));
  log_.Event(view.logLine);
}

void TKovaltConfigDialog::LockClick() {
  // Pressing the lock either locks or unlocks at once, or asks for the password.
  switch (PressLock(ConfigSlice(state_))) {
    case LockPress::Locked:
    case LockPress::Unlocked:
      break;
    case LockPress::AskPassword:
      // The password dialog is modal, so polling is stopped first; PageChanged restarts it
      // afterwards.
      liveTimer_->stop();
      AskPasswordAndUnlock(*password_, state_);
      break;
  }
  ApplyLock();
  PageChanged();
}

void TKovaltConfigDialog::accept() {
  liveTimer_->stop();
  // The edits are taken into the state first, because the machine calls below read it.
  EditToParam();
  machine_.SendChecksumMode(state_.Link.ChecksumEnabled);
  machine_.ReadMpgConfig();
  machine_.InitIoOutputs();
  machine_.RefreshPlcIndicators();
  // The display mode in use changes only after a restart, so a differing setting is only
  // announced.
  if (state_.Setup.UseGL != state_.GLActive) {
    ShowMessage(op_, "Pro změnu nastavení uložte konfiguraci a program restartujte");
  }
  // Limits are resent only over a live link.
  if (machine_.LinkUp()) machine_.ResendLimits();
  log_.Dump("c:\\Setup.log");
  if (state_.Setup.AutoSaveCfgChange) {
    log_.Event("MachineParam AutoSaveChange");
    // Saved into the program's folder under the current configuration file name; a failure is
    // shown, but OK still closes the dialog.
    if (auto error = SaveParamFile(ConfigSlice(state_), paths_.InExeDir(state_.CfgFileName))) {
      ShowIoError(op_, *error);
    }
  }
  log_.Event("MachineParam Close:OK");
  // Set before closing so that a later showEvent skips the opening steps.
  closed_ = true;
  QDialog::accept();
}

void TKovaltConfigDialog::reject() {
  liveTimer_->stop();
  // No edit is written into the state; what the test, baud, cover and park buttons already did on
  // the machine stays done.
  log_.Event("MachineParam Close:Cancel");
  closed_ = true;
  QDialog::reject();
}

void TKovaltConfigDialog::SaveClick() {
  FileChoice choice;
  choice.save = true;
  choice.caption = "Uložit";
  choice.filter = kCfgFilter;
  choice.folder = paths_.ExeDir().string();
  std::string path = op_.ChooseFile(choice);
  // An empty path means the choice was cancelled.
  if (path.empty()) return;
  // Some names may be refused depending on the lock; the reason is shown and logged, and nothing
  // is written.
  if (std::optional<Notice> refused = RefusedSaveName(path, state_.SettingsLocked)) {
    ShowMessage(op_, refused->text, PromptKind::Error);
    log_.Event(refused->logTag);
    return;
  }
  std::error_code ec;
  if (std::filesystem::exists(path, ec) && !AskYesNo(op_, "Přepsat soubor ?")) return;
  // The edits go into the state before writing so that the file matches the dialog; they stay in
  // the state even if the dialog is then cancelled.
  EditToParam();
  log_.Event("MachineParam Save:" + path);
  if (auto error = SaveParamFile(ConfigSlice(state_), path)) ShowIoError(op_, *error);
}

void TKovaltConfigDialog::LoadClick() {
  FileChoice choice;
  choice.save = false;
  choice.caption = "Načíst";
  choice.filter = kCfgFilter;
  choice.folder = paths_.ExeDir().string();
  std::string path = op_.ChooseFile(choice);
  if (path.empty()) return;
  ParamReadOptions options;
  options.op = &op_;
  // The file's values go into the state, and the controls are then refilled from it.
  FileToParam(ConfigSlice(state_), path, options);
  ParamToEdit();
  log_.Event("MachineParam Load:" + path);
  machine_.ReadMpgConfig();
}

// --- live inputs, tool places, output tests ---------------------------------

void TKovaltConfigDialog::PageChanged() {
  // Called on every page or I/O-tab change and after each machine action that stopped the timer.
  const QString page = pages_->tabText(pages_->currentIndex());
  // Live pages are chosen by tab caption, so renaming one of these tabs stops its polling.
  const bool live = page == "Vstupy" || page == "Ovládání" || page == "Ext. I/O";
  // No polling while the dialog is hidden or while the page is locked.
  if (live && isVisible() && pages_->currentWidget()->isEnabled()) {
    liveTimer_->start();
  } else {
    liveTimer_->stop();
  }
}

void TKovaltConfigDialog::Tick() {
  const QString page = pages_->tabText(pages_->currentIndex());
  // The control page is live but has no grid, so the grid stays null and nothing is read.
  QTableWidget* grid = nullptr;
  char address = kNoUnit;
  if (page == "Vstupy") {
    grid = intrGrid_;
    address = state_.Link.AddrInterpolator;
  } else if (page == "Ext. I/O") {
    const int unit = ioUnits_->currentIndex();
    grid = ioGrids_[unit];
    // Tab 0..2 selects the address of I/O unit 1..3.
    address = unit == 0 ? state_.Link.AddrIo1 : unit == 1 ? state_.Link.AddrIo2 : state_.Link.AddrIo3;
  }
  // Nothing is read while the address is kNoUnit.
  if (grid == nullptr || address == kNoUnit) return;
  std::optional<uint16_t> inputs = machine_.ReadInputs(address);
  // A failed read leaves the column as it was.
  if (!inputs) return;
  // Bit n is input n: 0x0005 shows "1" in rows 0 and 2.
  for (int n = 0; n < 16; ++n) grid->item(n, 1)->setText(((*inputs >> n) & 1) != 0 ? "1" : "0");
}

void TKovaltConfigDialog::CopyParkToTools() {
  for (int row = 1; row <= kToolCount; ++row) {
    for (int axis = 0; axis < 4; ++axis) {
      // Only the grid texts change; they reach the parameters on OK or Save.
      placesGrid_->item(row, axis)->setText(placesGrid_->item(0, axis)->text());
    }
  }
}

void TKovaltConfigDialog::Repark() {
  for (int axis = 0; axis < 4; ++axis) {
    // The park row's texts are taken before the move, which goes to state_.ParkPos.
    fields_.Take(std::string("Park") + kAxisLetters[axis], S(placesGrid_->item(0, axis)->text()),
                 &op_);
  }
  machine_.MoveToPark(state_.ParkPos);
}

void TKovaltConfigDialog::TestOutput(OutputTest output, bool on) {
  liveTimer_->stop();
  // Non-numeric rpm text gives 0 from toInt.
  machine_.TestOutput(output, on, spindleTestRpm_->text().toInt());
  PageChanged();
}

}  // namespace tessil
