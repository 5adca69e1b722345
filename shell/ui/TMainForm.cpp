/*
 * Runs the main window: a 2D view between two status bars, a setup panel shown while idle and a
 * run panel shown during a machining cycle, and menus whose commands mostly pass the key
 * permission first. The window also serves as the engine's face and view, handed over through
 * SetEngineSeams, and it owns the interrupt dialog, the machining cycle and the start-input watch.
 * All of them read and change the one MachineState from app_, and the status texts are gathered in
 * texts_ and pushed to both bars by ShowTexts. At startup FormCreate runs in the constructor and
 * FormShow on the first show; a deferred tick then finishes the startup load and starts the
 * start-input timer.
 */
#include "shell/ui/TMainForm.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QRegularExpression>
#include <QDir>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <filesystem>

#include "drawing/ui/View2DWidget.h"
#include "machine/Interrupt.h"
#include "machine/RefMove.h"
#include "machine/WorkTime.h"
#include "nc/NcFiles.h"
#include "shell/DrawingFiles.h"
#include "shell/ConfigMachineLink.h"
#include "shell/MainFiles.h"
#include "shell/NcInputLoad.h"
#include "shell/StateSlices.h"
#include "shell/TessilApp.h"
#include "shell/Toolpaths.h"
#include "shell/ui/ConfigDialog.h"
#include "shell/ui/Load2DDialogs.h"
#include "shell/ui/SmallDialogs.h"
#include "shell/ui/StatusWidgets.h"
#include "shell/ui/TComStatDialog.h"
#include "shell/ui/TEditGcodeDialog.h"
#include "shell/ui/TKovaltIntrDialog.h"
#include "shell/ui/TimeDialogs.h"
#include "shell/ui/ViewDialog.h"

namespace tessil {

namespace {

// Fixed width of the setup panel; its group boxes and value labels have to fit inside it.
constexpr int kPanelSetWidth = 250;   // px
constexpr int kPanelMillWidth = 300;  // px: feed with its unit, the override and its buttons
constexpr int kRefLabelWidth = 67;   // px of the reference point labels at the usual font

// A sunken, right-aligned value field in the fixed-pitch font, at least 77 px wide (the reference
// label width plus 10).
QLabel* ValueLabel(QWidget* parent, const QString& name) {
  auto* label = new QLabel(parent);
  label->setObjectName(name);
  label->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  label->setMinimumWidth(kRefLabelWidth + 10);
  label->setFrameShape(QFrame::StyledPanel);
  label->setFrameShadow(QFrame::Sunken);
  return label;
}

QString Q(const std::string& s) {
  return QString::fromStdString(s);
}

// The view overload passes the view's length, because a view need not be null-terminated.
QString Q(std::string_view s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// A panel button that leaves the keyboard focus where it is, so that the
// window's keys keep working after a click.
QPushButton* PanelButton(const char* caption, const char* name, QWidget* parent) {
  auto* button = new QPushButton(QString::fromUtf8(caption), parent);
  button->setObjectName(name);
  button->setFocusPolicy(Qt::NoFocus);
  return button;
}

// "Description|*.a;*.b|..." as the filter list of the window system's dialog.
QStringList QtFilters(const std::string& filter) {
  QStringList list;
  for (const FilterEntry& entry : ParseFilter(filter)) {
    QStringList patterns;
    for (const std::string& pattern : entry.Patterns) patterns << Q(pattern);
    QString description = Q(entry.Description).trimmed();
    // Example: the description "  Plots   (old) " is trimmed to "Plots   (old)", squeezed to
    // "Plots (old)" and cut at the parenthesis to "Plots", giving "Plots (*.plt)" for the single
    // pattern *.plt; Qt's dialog reads the patterns from the parentheses, so only theirs remain.
    description.replace(QRegularExpression("\\s+"), " ");
    if (description.contains('(')) description = description.left(description.indexOf('(')).trimmed();
    list << description + " (" + patterns.join(' ') + ")";
  }
  return list;
}

// The open dialog; the file and the filter chosen (1-based), or an empty name.
std::string OpenDialog(QWidget* parent, const char* caption, const std::string& filter,
                       const std::string& folder, const std::string& name, int& chosen) {
  const QStringList filters = QtFilters(filter);
  // The first filter is preselected; with no filters, none is.
  QString selected = filters.isEmpty() ? QString() : filters.front();
  const QString start = QDir(Q(folder)).filePath(Q(name));
  const QString path = QFileDialog::getOpenFileName(parent, QString::fromUtf8(caption), start,
                                                    filters.join(";;"), &selected);
  // indexOf gives -1 when the selected text is not in the list, so chosen becomes 0; the first
  // filter gives 1.
  chosen = static_cast<int>(filters.indexOf(selected)) + 1;
  // A cancelled dialog returns an empty path, which callers take to mean nothing was chosen.
  return path.toStdString();
}

}  // namespace

TMainForm::TMainForm(TessilApp& app, QWidget* parent)
    : QMainWindow(parent), app_(app), requests_(app.State().Engine, app.State().Line.Requests) {
  setObjectName("MainForm");
  setWindowTitle(kMainCaption);
  // FormCreate runs before any widget of the window exists.
  app_.FormCreate();

  auto* central = new QWidget(this);
  auto* column = new QVBoxLayout(central);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  statBarHi_ = new TStatusBar(kStatBarHiWidths, central);
  statBarHi_->setObjectName("StatBarHi");
  column->addWidget(statBarHi_);
  auto* row = new QHBoxLayout;
  row->setSpacing(0);
  view2d_ = new View2DWidget(central);
  view2d_->setFocusPolicy(Qt::StrongFocus);
  row->addWidget(view2d_, 1);
  panelSet_ = BuildPanelSet();
  panelMill_ = BuildPanelMill();
  // The run panel stays hidden until RunBegins swaps it in for the setup panel.
  panelMill_->hide();
  row->addWidget(panelSet_);
  row->addWidget(panelMill_);
  column->addLayout(row, 1);
  statBarLo_ = new TStatusBar(kStatBarLoWidths, central);
  statBarLo_->setObjectName("StatBarLo");
  column->addWidget(statBarLo_);
  setCentralWidget(central);
  ShowTexts();

  connect(view2d_, &View2DWidget::Resized, this, [this](int w, int h) {
    // The view's client size is updated before the redraw, so the drawing maps to the new size.
    view_.SetClientSize(w, h);
    Redraw();
  });
  connect(view2d_, &View2DWidget::MouseMoved, this, [this](int col, int row) {
    // The last mouse position, in machine coordinates, is kept as the centre for ZoomIn and is
    // shown in the status bars.
    zoomCentre_ = view_.ToMachine(col, row);
    hasZoomCentre_ = true;
    ShowMouse(texts_, app_.State(), zoomCentre_);
    ShowTexts();
  });
  connect(view2d_, &View2DWidget::Wheeled, this, [this](int col, int row, bool towardsUser) {
    const SetupValues& setup = app_.State().Setup;
    // Redraws only when Wheel reports that the view changed.
    if (view_.Wheel(view_.ToMachine(col, row), towardsUser, setup.CheckBoxWheel, setup.WheelRatio))
      Redraw();
  });
  BuildMenus();

  // The dialogs the machine operations open.
  intrDialog_ = new TKovaltIntrDialog(this);
  // interrupts_ wraps the dialog and must exist before SetEngineSeams receives its pointer; the
  // unique_ptr keeps it as long as the window.
  interrupts_ = std::make_unique<Interrupts>(*intrDialog_);
  app_.SetEngineSeams(EngineSeams{.face = this, .view = this, .interrupts = interrupts_.get()});
  messageDialog_ = new TMessageDialog(this);
  formIgnore_ = new TFormIgnore(this);
  // This progress callback always returns true, so a load reporting through it can't be cancelled
  // from here, unlike the load in Reload3D.
  app_.SetLoadProgress(
      [this](const std::string& text, int percent) {
        messageDialog_->Progress(Q(text), percent);
        return true;
      });

  MachineState& state = app_.State();
  // cycleMachine_ is created first because cycle_ is given a reference to it.
  cycleMachine_ = std::make_unique<EngineCycleMachine>(app_.GetEngine());
  cycle_ = std::make_unique<MachiningCycle>(state, *cycleMachine_, *this, app_.Op(), app_.Log(),
                                            app_.GetClock(), app_.GetPump());
  // The cycle's regeneration rebuilds the toolpaths from the current state, the same call that
  // Save3D and ToggleAllOneTool make.
  cycle_->SetRegenerate([this] {
    RegenerateToolpaths(app_.State(), app_.GetPaths(), app_.GetClock(), app_.Op(), app_.Log());
  });

  timSwitchMain_ = new QTimer(this);
  timSwitchMain_->setObjectName("TimSwitchMain");
  timSwitchMain_->setInterval(kTimSwitchMainMs);
  connect(timSwitchMain_, &QTimer::timeout, this, &TMainForm::TimSwitchMainTick);
  // The watch reads the inputs through ReadInputs, which reports nothing while the link is
  // offline; it is ticked by timSwitchMain_, which the startup tick starts.
  watch_ = std::make_unique<StartInputWatch>(
      state.Params, [this](uint16_t& levels) { return ReadInputs(levels); },
      app_.GetEngine().GetPump(), app_.GetEngine().GetClock());

  // The keys of the key table reach the window from whichever of its
  // widgets has the focus.
  qApp->installEventFilter(this);

  // 1024 x 738 at the left edge, 30 px above the bottom of the screen; the
  // window is then shown maximised.
  resize(1024, 738);
  int screenHeight = QGuiApplication::primaryScreen() != nullptr
                         ? QGuiApplication::primaryScreen()->availableGeometry().height()
                         : 768;
  // Example: an available height of 1040 px puts the window at y = 1040 − 738 − 30 = 272; with no
  // screen, the height 768 gives y = 0.
  move(0, screenHeight - height() - 30);
}

// The filter was installed on the whole application, so it must be removed before the window goes,
// or later key events would reach a destroyed object.
TMainForm::~TMainForm() {
  qApp->removeEventFilter(this);
}

QWidget* TMainForm::BuildPanelSet() {
  auto* panel = new QFrame(this);
  panel->setObjectName("PanelSet");
  panel->setFixedWidth(kPanelSetWidth);
  panel->setFrameShape(QFrame::StyledPanel);
  panel->setStyleSheet(
      "QGroupBox { font-weight: bold; border: 1px solid #a0a8b0; border-radius: 3px;"
      " margin-top: 1.2em; padding-top: 4px; }"
      "QGroupBox::title { subcontrol-origin: margin; left: 8px; padding: 0 3px; color: #34495e; }");
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(6, 6, 6, 6);

  // The debug banner stays hidden until RefreshDebugLabel shows it for a debug log.
  debugLabel_ = new QLabel("DEBUG VERZE", panel);
  debugLabel_->setObjectName("LbDebug");
  debugLabel_->setAlignment(Qt::AlignCenter);
  debugLabel_->setStyleSheet("color: white; background: #c00000; font-weight: bold; padding: 3px;");
  debugLabel_->hide();
  layout->addWidget(debugLabel_);

  auto* data = new QGroupBox("Data", panel);
  auto* dataGrid = new QGridLayout(data);
  auto* open2D = PanelButton("Otevřít 2D", "SBtnPanelOpen2D", data);
  auto* open3D = PanelButton("Otevřít 3D", "SBtnPanelOpen3D", data);
  save2DButton_ = PanelButton("Uložit", "SBtnPanelSave2D", data);
  editButton_ = PanelButton("Editovat", "SBtnPanelEdit", data);
  // Editing needs a loaded NC file, so only Reload3D and the startup tick enable this button.
  editButton_->setEnabled(false);
  auto* cycleStart = PanelButton("Obrábění", "SBtnPanelCycleStart", data);
  cycleStart->setStyleSheet("font-weight: bold;");
  // The menu commands behind them, key permission included.
  connect(open2D, &QPushButton::clicked, this, [this] {
    if (KeyPermission()) Load2D();
  });
  connect(open3D, &QPushButton::clicked, this, [this] {
    if (KeyPermission()) Load3D();
  });
  connect(save2DButton_, &QPushButton::clicked, this, [this] {
    if (KeyPermission()) Save2D();
  });
  // Editing and starting the cycle don't ask for the key permission; the other data buttons do.
  connect(editButton_, &QPushButton::clicked, this, &TMainForm::EditGcode);
  connect(cycleStart, &QPushButton::clicked, this, [this] { StartCycle(); });
  dataGrid->addWidget(open2D, 0, 0);
  dataGrid->addWidget(open3D, 0, 1);
  dataGrid->addWidget(save2DButton_, 1, 0);
  dataGrid->addWidget(editButton_, 1, 1);
  dataGrid->addWidget(cycleStart, 2, 0, 1, 2);
  layout->addWidget(data);

  const char* axes[] = {"X", "Y", "Z", "A"};
  auto* ref = new QGroupBox("Referenční bod", panel);
  auto* refGrid = new QGridLayout(ref);
  refGrid->addWidget(new QLabel("Lokální", ref), 0, 1, Qt::AlignRight);
  refGrid->addWidget(new QLabel("Globální", ref), 0, 2, Qt::AlignRight);
  for (int i = 0; i < 4; ++i) {
    refGrid->addWidget(new QLabel(axes[i], ref), i + 1, 0);
    // Object names are built from the axis letter, for example LbRefBodLocX and LbRefBodGlobA.
    refBodLoc_[static_cast<size_t>(i)] = ValueLabel(ref, QString("LbRefBodLoc") + axes[i]);
    refBodGlob_[static_cast<size_t>(i)] = ValueLabel(ref, QString("LbRefBodGlob") + axes[i]);
    refGrid->addWidget(refBodLoc_[static_cast<size_t>(i)], i + 1, 1);
    refGrid->addWidget(refBodGlob_[static_cast<size_t>(i)], i + 1, 2);
  }
  auto* changeLoc = PanelButton("Změnit", "SBtnChangeLoc", ref);
  auto* changeGlob = PanelButton("Změnit", "SBtnChangeGlob", ref);
  connect(changeLoc, &QPushButton::clicked, this, &TMainForm::ChangeLocalRef);
  connect(changeGlob, &QPushButton::clicked, this, &TMainForm::ChangeGlobalRef);
  refGrid->addWidget(changeLoc, 5, 1);
  refGrid->addWidget(changeGlob, 5, 2);
  layout->addWidget(ref);

  auto* extent = new QGroupBox("Rozměry dat", panel);
  auto* extentGrid = new QGridLayout(extent);
  minMaxCaption_ = new QLabel(extent);
  minMaxCaption_->setObjectName("LbMinMax");
  QFont bold = minMaxCaption_->font();
  bold.setBold(true);
  minMaxCaption_->setFont(bold);
  extentGrid->addWidget(minMaxCaption_, 0, 0);
  extentGrid->addWidget(new QLabel("Min", extent), 0, 1, Qt::AlignRight);
  extentGrid->addWidget(new QLabel("Max", extent), 0, 2, Qt::AlignRight);
  for (int i = 0; i < 4; ++i) {
    extentGrid->addWidget(new QLabel(axes[i], extent), i + 1, 0);
    min_[static_cast<size_t>(i)] = ValueLabel(extent, QString("LbMin") + axes[i]);
    max_[static_cast<size_t>(i)] = ValueLabel(extent, QString("LbMax") + axes[i]);
    extentGrid->addWidget(min_[static_cast<size_t>(i)], i + 1, 1);
    extentGrid->addWidget(max_[static_cast<size_t>(i)], i + 1, 2);
  }
  auto* locGlob = new QPushButton("Lokální/Globální", extent);
  locGlob->setObjectName("SBtnLocGlob");
  locGlob->setFocusPolicy(Qt::NoFocus);
  // The mode flips first, so the log records the new mode.
  connect(locGlob, &QPushButton::clicked, this, [this] {
    MinMaxView(!minMaxGlobal_);
    app_.Log().Event(minMaxGlobal_ ? "MinMax:Glob" : "MinMax:Loc");
  });
  extentGrid->addWidget(locGlob, 5, 0, 1, 3);
  layout->addWidget(extent);
  layout->addStretch();
  return panel;
}

QWidget* TMainForm::BuildPanelMill() {
  auto* panel = new QFrame(this);
  panel->setObjectName("PanelMill");
  panel->setFixedWidth(kPanelMillWidth);
  panel->setFrameShape(QFrame::StyledPanel);
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(6, 6, 6, 6);
  auto* caption = new QLabel("Provozní parametry", panel);
  caption->setAlignment(Qt::AlignCenter);
  caption->setStyleSheet("font-weight: bold; font-size: 14px;");
  layout->addWidget(caption);

  auto* grid = new QGridLayout;
  toolLabel_ = new QLabel(panel);
  toolLabel_->setObjectName("LbTool");
  toolLabel_->setWordWrap(true);
  grid->addWidget(new QLabel("Nástroj", panel), 0, 0);
  grid->addWidget(toolLabel_, 0, 1, 1, 3);

  // The row number sets the object names: row 1 makes the Feed labels and any other row the Speed
  // labels. The up and down arguments are RunRequests members that are called on requests_.
  auto overrideRow = [&](int row, const char* name, QLabel*& value, QLabel*& percent,
                         const char* plus, const char* minus, void (RunRequests::*up)(),
                         void (RunRequests::*down)()) {
    grid->addWidget(new QLabel(QString::fromUtf8(name), panel), row, 0);
    value = ValueLabel(panel, QString("Lb") + (row == 1 ? "Feed" : "Speed"));
    percent = ValueLabel(panel, QString("Lb") + (row == 1 ? "Feed" : "Speed") + "Percent");
    percent->setMinimumWidth(40);
    value->setMinimumWidth(110);
    grid->addWidget(value, row, 1);
    grid->addWidget(percent, row, 2);
    auto* buttons = new QHBoxLayout;
    auto* p = PanelButton("+", plus, panel);
    auto* m = PanelButton("-", minus, panel);
    p->setFixedWidth(28);
    m->setFixedWidth(28);
    connect(p, &QPushButton::clicked, this, [this, up] { (requests_.*up)(); });
    connect(m, &QPushButton::clicked, this, [this, down] { (requests_.*down)(); });
    buttons->addWidget(p);
    buttons->addWidget(m);
    grid->addLayout(buttons, row, 3);
  };
  overrideRow(1, "Posuv", feedLabel_, feedPercent_, "SBtnPosuvPlus", "SBtnPosuvMinus",
              &RunRequests::FeedUp, &RunRequests::FeedDown);
  overrideRow(2, "Otáčky", speedLabel_, speedPercent_, "SBtnOtackyPlus", "SBtnOtackyMinus",
              &RunRequests::SpeedUp, &RunRequests::SpeedDown);
  layout->addLayout(grid);

  runTimes_ = new QLabel(panel);
  runTimes_->setObjectName("LbRunTimes");
  runTimes_->setWordWrap(true);
  layout->addWidget(runTimes_);

  // The emergency stop acts on the press, not on the release.
  auto* stop = new QPushButton(panel);
  stop->setObjectName("ShpStop");
  stop->setToolTip("Nouzový Stop=mezerník");
  stop->setFocusPolicy(Qt::NoFocus);
  stop->setFixedSize(72, 72);
  stop->setStyleSheet(
      "QPushButton { background: #d00000; border: 3px solid #600000; border-radius: 36px; }"
      "QPushButton:pressed { background: #ff2020; }");
  // Bound to pressed rather than clicked, so the stop request goes out as soon as the button goes
  // down.
  connect(stop, &QPushButton::pressed, this, [this] { requests_.Stop(); });
  layout->addWidget(stop, 0, Qt::AlignHCenter);

  // RefreshMillButtons replaces this caption according to whether requests_ reports a run.
  startStop_ = PanelButton(kStartCaption, "SBtnStartStop", panel);
  oneStep_ = PanelButton("1 krok", "SBtn1Krok", panel);
  endButton_ = PanelButton("Konec", "SBtnKonec", panel);
  connect(startStop_, &QPushButton::clicked, this, &TMainForm::StartPause);
  connect(oneStep_, &QPushButton::clicked, this, [this] { requests_.OneStep(); });
  connect(endButton_, &QPushButton::clicked, this, [this] { requests_.End(); });
  layout->addWidget(startStop_);
  layout->addWidget(oneStep_);
  layout->addWidget(endButton_);
  layout->addStretch();
  return panel;
}

QAction* TMainForm::AddCommand(QMenu* menu, const char* name, const char* caption,
                               const QKeySequence& key, std::function<void()> run) {
  auto* action = new QAction(QString::fromUtf8(caption), this);
  action->setObjectName(name);
  if (!key.isEmpty()) {
    action->setShortcut(key);
    // WindowShortcut lets the key work from any widget of this window, but not from its dialogs.
    action->setShortcutContext(Qt::WindowShortcut);
  }
  connect(action, &QAction::triggered, this, std::move(run));
  // Commands without a menu, such as LayerMnu, are added only to the window below.
  if (menu != nullptr) menu->addAction(action);
  addAction(action);  // the shortcut works with the menu bar hidden too
  return action;
}

void TMainForm::BuildMenus() {
  QMenuBar* bar = menuBar();
  // K: the command asks for the key permission first.
  auto keyed = [this](void (TMainForm::*command)()) {
    return [this, command] {
      if (KeyPermission()) (this->*command)();
    };
  };
  // Flips one ViewToggles flag through a member pointer and redraws.
  auto toggled = [this](bool ViewToggles::*flag) {
    return [this, flag] {
      toggles_.*flag = !(toggles_.*flag);
      Redraw();
    };
  };

  QMenu* soubor = bar->addMenu("Sou&bor");
  soubor->setObjectName("SouborMnu");
  AddCommand(soubor, "Load2DMnu", "Načíst 2D", QKeySequence("Ctrl+O"), keyed(&TMainForm::Load2D));
  AddCommand(soubor, "Save2DMnu", "Uložit 2D", QKeySequence("Ctrl+S"), keyed(&TMainForm::Save2D));
  AddCommand(soubor, "Load3DMnu", "Načíst 3D", QKeySequence("Alt+O"), keyed(&TMainForm::Load3D));
  AddCommand(soubor, "Save3DMnu", "Uložit 3D", QKeySequence("Alt+S"), keyed(&TMainForm::Save3D));
  soubor->addSeparator();
  AddCommand(soubor, "ExitMnu", "Konec", QKeySequence("Alt+F4"), [this] { close(); });

  QMenu* zobrazeni = bar->addMenu("&Zobrazení");
  zobrazeni->setObjectName("ZobrazeniMnu");
  struct Toggle {
    const char* name;
    const char* caption;
    QKeySequence key;
    bool ViewToggles::*flag;
  };
  const Toggle toggles[] = {
      {"DirectionMnu", "Směry(2D)", Qt::Key_F9, &ViewToggles::Directions},
      {"Prejezdy", "Přejezdy", Qt::Key_F8, &ViewToggles::Rapids},
      {"GridOnMnu", "Rastr(2D)", Qt::Key_F7, &ViewToggles::Grid},
  };
  for (const Toggle& t : toggles) {
    QAction* action = AddCommand(zobrazeni, t.name, t.caption, t.key, toggled(t.flag));
    action->setCheckable(true);
    // Checkable actions flip their own check mark when triggered, alongside the flag that the
    // command flips.
    action->setChecked(true);
  }
  QAction* symbols = AddCommand(zobrazeni, "SymbolsMNU", "Symboly", {}, [this] {
    symbols_ = !symbols_;
    Redraw();
  });
  symbols->setCheckable(true);
  symbols->setChecked(true);
  zobrazeni->addSeparator();
  AddCommand(zobrazeni, "ZoomInMnu", "Zvětšit", Qt::Key_F2, [this] { ZoomIn(); });
  AddCommand(zobrazeni, "ZoomPreviewMnu", "Zmenšit", Qt::Key_F3, [this] {
    if (view_.ZoomOut()) Redraw();
  });
  AddCommand(zobrazeni, "ZoomObjectMnu", "Objekty", Qt::Key_F4, [this] {
    ZoomToObjects(view_, app_.State());
    Redraw();
  });
  AddCommand(zobrazeni, "ZoomLimitsMnu", "Limity", Qt::Key_F5, [this] {
    ZoomToLimits(view_, app_.State());
    Redraw();
  });
  // The tool camera belongs to the OpenGL view, which this window does not have.
  QAction* camera = AddCommand(zobrazeni, "ToolCam3dMnu", "Nástroj (3D)", Qt::Key_F6, [] {});
  camera->setCheckable(true);
  // Enabled only while the OpenGL view is active; MenusEnabled keeps the same rule.
  camera->setEnabled(app_.State().GLActive);

  // "Hladiny" stands in the menu bar itself; Ctrl+L belongs to
  // "Parametry obrábění", which does the same.
  layerMnu_ = AddCommand(nullptr, "LayerMnu", "Hladiny", {}, keyed(&TMainForm::ShowLayersDialog));
  // Added to the bar directly, it sits among the menu titles as a plain command.
  bar->addAction(layerMnu_);

  QMenu* nastroje = bar->addMenu("&Nástroje");
  nastroje->setObjectName("NastrojeMnu");
  AddCommand(nastroje, "ToolParamMnu", "Parametry obrábění", QKeySequence("Ctrl+L"),
             keyed(&TMainForm::ShowLayersDialog));
  QAction* oneTool = AddCommand(nastroje, "AllOneToolMnu", "Vše jedním nástrojem",
                                QKeySequence("Ctrl+A"), keyed(&TMainForm::ToggleAllOneTool));
  oneTool->setCheckable(true);
  // The check mark starts from the state; ToggleAllOneTool sets it again after each flip.
  oneTool->setChecked(app_.State().Engine.AllOneTool);
  AddCommand(nastroje, "OdhadCasuMnu", "Odhad času", QKeySequence("Alt+T"),
             [this] { ShowEstimate(); });
  AddCommand(nastroje, "SkutecnyCasMnu", "Skutečný čas", QKeySequence("Ctrl+T"),
             [this] { ShowRealTime(); });

  QMenu* stroj = bar->addMenu("St&roj");
  stroj->setObjectName("StrojMnu");
  AddCommand(stroj, "ReferenceMnu", "Nalezení počátku a zaparkování", QKeySequence("Ctrl+B"),
             [this] { ReferenceRun(); });
  AddCommand(stroj, "ObrabMnu", "Obrábění", QKeySequence("Ctrl+M"), [this] { StartCycle(); });
  AddCommand(stroj, "VolbaStroje", "Nastavení (stroj KOVALT)", QKeySequence("Ctrl+N"),
             keyed(&TMainForm::ShowMachineSettings));

  // Only these three menus and LayerMnu are switched off during a run; the view menu stays usable.
  cycleMenus_ = {soubor, nastroje, stroj};
}

// Called with false by RunBegins and at the start of ReferenceRun, and with true by RunEnds and
// after the reference run.
void TMainForm::MenusEnabled(bool on) {
  // The menus' own shortcuts go with them.
  for (QWidget* menu : cycleMenus_) {
    menu->setEnabled(on);
    for (QAction* action : menu->actions()) action->setEnabled(on);
  }
  layerMnu_->setEnabled(on);
  // The camera item is looked up by its object name and is enabled again only while the OpenGL
  // view is active.
  if (QAction* camera = findChild<QAction*>("ToolCam3dMnu")) camera->setEnabled(on && app_.State().GLActive);
}

// --- keys ---------------------------------------------------------------------------

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
  // Events other than key presses go on to the base class unchanged.
  if (event->type() != QEvent::KeyPress) return QMainWindow::eventFilter(watched, event);
  auto* widget = qobject_cast<QWidget*>(watched);
  // Only keys meant for this window; its dialogs have their own.
  if (widget == nullptr || widget->window() != this) return false;
  const auto* key = static_cast<QKeyEvent*>(event);
  const Qt::KeyboardModifiers mods = key->modifiers();
  // Combinations with Ctrl, Alt or Meta are left to the menu shortcuts.
  if (mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
  const bool shift = (mods & Qt::ShiftModifier) != 0;
  MainKeyPress press = MainKeyPress::Of(NamedKey::None, shift);
  switch (key->key()) {
    case Qt::Key_Space: press = MainKeyPress::Of(NamedKey::Space, shift); break;
    case Qt::Key_Left: press = MainKeyPress::Of(NamedKey::Left, shift); break;
    case Qt::Key_Right: press = MainKeyPress::Of(NamedKey::Right, shift); break;
    case Qt::Key_Up: press = MainKeyPress::Of(NamedKey::Up, shift); break;
    case Qt::Key_Down: press = MainKeyPress::Of(NamedKey::Down, shift); break;
    default:
      // Letters are passed upper-case whatever the shift state; shift travels separately, so A and
      // Shift+A differ only by that flag.
      if (key->key() >= Qt::Key_A && key->key() <= Qt::Key_Z)
        press = MainKeyPress::Char(static_cast<char>('A' + (key->key() - Qt::Key_A)), shift);
      break;
  }
  // A key is consumed only when it means a command in the current run state; any other key reaches
  // its widget as usual.
  if (MainKeyCommand(press, cycle_->Running()) == KeyCommand::None) return false;
  MainKey(press);
  return true;
}

void TMainForm::MainKey(const MainKeyPress& key) {
  // The command is looked up again from the press; StartPause is handled here so that the run
  // buttons are refreshed after it.
  const KeyCommand command = MainKeyCommand(key, cycle_->Running());
  if (command == KeyCommand::StartPause) {
    StartPause();
    return;
  }
  // Commands that requests_ accepts end here; the rest are view and dialog commands.
  if (requests_.Apply(command)) return;
  switch (command) {
    case KeyCommand::PanLeft: Pan(PanDirection::Left); break;
    case KeyCommand::PanRight: Pan(PanDirection::Right); break;
    case KeyCommand::PanUp: Pan(PanDirection::Up); break;
    case KeyCommand::PanDown: Pan(PanDirection::Down); break;
    case KeyCommand::GlobalRefDialog: ChangeGlobalRef(); break;
    case KeyCommand::LocalRefDialog: ChangeLocalRef(); break;
    case KeyCommand::ComStat: ShowComStat(); break;
    default: break;
  }
}

void TMainForm::StartPause() {
  requests_.StartPause();
  RefreshMillButtons();
}

void TMainForm::RefreshMillButtons() {
  // The caption and the enabled states come from requests_.Running() alone.
  const MillButtons buttons = MillButtonsFor(requests_.Running());
  startStop_->setText(QString::fromUtf8(buttons.StartStopCaption.c_str()));
  oneStep_->setEnabled(buttons.StepEnabled);
  endButton_->setEnabled(buttons.EndEnabled);
}

// --- the file commands --------------------------------------------------------------

void TMainForm::Load2D() {
  MachineState& state = app_.State();
  // OpenDialog overwrites this with the chosen filter's 1-based number.
  int filter = 1;
  const std::string chosen = OpenDialog(this, kOpen2DCaption, kOpen2DFilter,
                                        DialogFolder(state.Setup.DataDir2D, app_.GetPaths().ExeDirText()),
                                        state.DataName, filter);
  // Cancelled: nothing changes.
  if (chosen.empty()) return;
  const std::string path = Open2DName(chosen, filter);
  app_.Log().Event("Data2D Open:" + path);
  // A plot asks for its scale and placement, a drawing for its placement;
  // the toolpaths are made again from what was loaded.
  const Load2DResult result = Load2DWithDialogs(this, DialogEnvironment(), path);
  // The load dialogs take the activation, so it is returned here to let the window's keys work
  // again.
  activateWindow();
  // If the load fails, the caption, the buttons and the view stay as they were.
  if (!result.loaded) return;
  setWindowTitle(QString(kMainCaption) + " - " + Q(path));
  RefBodView();
  save2DButton_->setEnabled(true);
  // A 2D load can be saved but has no NC file to edit.
  editButton_->setEnabled(false);
  DataLoaded();
  ZoomToLimits(view_, state);
  Redraw();
}

void TMainForm::Save2D() {
  Save2DAs(app_.State(), app_.GetPaths(), app_.GetClock(), app_.Op(), app_.Log());
}

void TMainForm::Load3D() {
  MachineState& state = app_.State();
  int filter = 1;
  const std::string chosen =
      OpenDialog(this, kOpen3DCaption, Open3DFilter(state.GcodeCfg.Extenze),
                 DialogFolder(state.Setup.DataDir3D, app_.GetPaths().ExeDirText()), state.DataName,
                 filter);
  if (chosen.empty()) return;
  // The tool names and the work plane are reset as soon as a file is chosen, before the load is
  // tried.
  for (ToolRecord& tool : state.Tools) tool.JmNastroje = "???";
  state.WorkPlane = 1;
  app_.Log().Event("Data3D Open:" + chosen);
  // Open3DKind turns the chosen filter's number into the input kind.
  Reload3D(chosen, Open3DKind(filter));
}

void TMainForm::Reload3D(const std::string& fileName, NcInputKind chosen) {
  MachineState& state = app_.State();
  // Redraws before the load, so the view is current while the message window is up.
  Redraw();
  setWindowTitle(QString(kMainCaption) + " - " + Q(fileName));
  // The message window's button cancels a long load; the program loaded
  // before stays.
  bool cancelled = false;
  const NcInputResult result = ReloadNcInput(
      state, fileName, chosen, app_.GetPaths(), app_.Op(), app_.Log(),
      [this, &cancelled](const std::string& text, int percent) {
        // Once cancelled, the flag stays set and each later progress call returns false, telling
        // the load to stop; the flag is also passed by pointer for the load to read.
        if (!messageDialog_->Progress(Q(text), percent)) cancelled = true;
        return !cancelled;
      },
      &cancelled);
  // Finish closes the message window whether the load succeeded, failed or was cancelled.
  messageDialog_->Finish();
  activateWindow();
  if (!result.loaded) return;
  // The file and its kind are remembered so that EditGcode can load it again the same way.
  ncFile_ = NcFileName(fileName);
  ncKind_ = chosen;
  save2DButton_->setEnabled(false);
  editButton_->setEnabled(true);
  DataLoaded();
  // Lines the load ignored are listed in their own window.
  if (!result.ignored.empty()) formIgnore_->ShowLines(result.ignored);
}

void TMainForm::EditGcode() {
  // Without a loaded NC file there is nothing to edit.
  if (ncFile_.empty()) return;
  TEditGcodeDialog dialog(app_.Op(), app_.Log(), this);
  // Edit returns true only after a save, and only then is the file loaded again.
  if (dialog.Edit(ncFile_)) Reload3D(ncFile_, ncKind_);
}

void TMainForm::Save3D() {
  MachineState& state = app_.State();
  // A drawing's program is made afresh from what the drawing says now.
  RegenerateToolpaths(state, app_.GetPaths(), app_.GetClock(), app_.Op(), app_.Log());
  Save3DAs(NcDocumentSlice(state), app_.GetPaths(), app_.Op(), app_.Log());
}

// --- the machine commands -----------------------------------------------------------

CycleOutcome TMainForm::StartCycle() {
  // A second start while a cycle runs, from the menu, the panel or the start input, returns Busy.
  if (cycle_->Running()) return CycleOutcome::Busy;
  return cycle_->Run();
}

void TMainForm::ReferenceRun() {
  // The menus are off for the whole reference run and come back once ReferenceAndPark returns.
  MenusEnabled(false);
  app_.GetEngine().ResetStop();
  ReferenceAndPark(app_.GetEngine());
  MenusEnabled(true);
  RefBodView();
}

void TMainForm::ToggleAllOneTool() {
  MachineState& state = app_.State();
  state.Engine.AllOneTool = !state.Engine.AllOneTool;
  // The menu item is found by its object name and kept in step with the flag.
  findChild<QAction*>("AllOneToolMnu")->setChecked(state.Engine.AllOneTool);
  ShowAllOneTool(texts_, state.Engine.AllOneTool);
  ShowTexts();
  app_.Log().Event(state.Engine.AllOneTool ? "ByOneTool:Yes" : "ByOneTool:No");
  // The toolpaths are made again after the flip and then drawn.
  RegenerateToolpaths(state, app_.GetPaths(), app_.GetClock(), app_.Op(), app_.Log());
  Redraw();
}

void TMainForm::ShowEstimate() {
  app_.Log().Event("Time Aprox Open");
  // Both time dialogs are modal, and the log gets an Open entry and a Close entry around each.
  TLengthDialog dialog(this);
  dialog.Fill(EstimateLoadedData(app_.State()));
  dialog.exec();
  app_.Log().Event("Time Aprox Close");
}

void TMainForm::ShowRealTime() {
  app_.Log().Event("Time Real Open");
  TTimeDialog dialog(this);
  dialog.Fill(app_.State().ToolWorkTime, app_.State().Tools);
  dialog.exec();
  app_.Log().Event("Time Real Close");
}

// --- the machine's face during a run --------------------------------------------------

void TMainForm::ShowTool(std::string_view text, std::string_view note) {
  QString shown = Q(text);
  // A non-empty note goes on a second line below the tool text.
  if (!note.empty()) shown += "\n" + Q(note);
  toolLabel_->setText(shown);
}

void TMainForm::ShowFeed(std::string_view value, std::string_view unit, int percent) {
  feedLabel_->setText(Q(value) + " " + Q(unit));
  feedPercent_->setText(QString::number(percent));
}

void TMainForm::ShowSpindle(long long rpm, int percent) {
  speedLabel_->setText(QString::number(rpm));
  speedPercent_->setText(QString::number(percent));
  // The spindle speed is also noted to the cycle together with the current time.
  cycle_->Spindle().Note(rpm, app_.GetClock().NowMs());
}

void TMainForm::ShowRunTimes(double toolMinutes, double totalMinutes) {
  // Beside each its estimate, from the estimate taken as the cycle started.
  const int tool = app_.State().Engine.CurrentTool;
  // Tool numbers outside 1..kToolCount get an estimate of 0. Example: tool 3 with a row summing to
  // 540 s shows an estimate of 9 minutes.
  const Real toolEstimate =
      tool >= 1 && tool <= kToolCount ? estimate_.Rows[static_cast<size_t>(tool)].SumS() / 60 : 0;
  runTimes_->setText(Q(RunTimesText(toolMinutes, toolEstimate, totalMinutes,
                                    estimate_.Total().SumS() / 60)));
}

// --- what the machining cycle shows ---------------------------------------------------

void TMainForm::TimedWarning(std::string_view text, int ms) {
  ShowTimedInfo(this, Q(text), ms, Qt::red);
}

void TMainForm::StartWatch(bool on) {
  // Ignored before startup has finished; the startup tick starts the timer itself.
  if (!app_.State().StartupDone) return;
  if (on) {
    timSwitchMain_->start();
  } else {
    timSwitchMain_->stop();
  }
}

void TMainForm::StepButtons(bool shown) {
  startStop_->setVisible(shown);
  oneStep_->setVisible(shown);
  endButton_->setVisible(shown);
  // The caption returns to the start caption whether the buttons are shown or hidden.
  startStop_->setText(kStartCaption);
}

void TMainForm::FillEstimate() {
  // Stored for ShowRunTimes, which sets the running times beside it.
  estimate_ = EstimateLoadedData(app_.State());
}

void TMainForm::RunBegins() {
  Redraw();
  MenusEnabled(false);
  panelSet_->hide();
  panelMill_->show();
  // The overrides show 100 and the values show "?" until the first ShowFeed and ShowSpindle calls.
  feedPercent_->setText("100");
  speedPercent_->setText("100");
  feedLabel_->setText("?");
  speedLabel_->setText("?");
  toolLabel_->clear();
  runTimes_->clear();
  RefreshMillButtons();
  // Space and the letters go to the window, not to a button that had the focus.
  view2d_->setFocus();
}

void TMainForm::RunEnds() {
  panelMill_->hide();
  panelSet_->show();
  MenusEnabled(true);
  // After the run, the position in the status bars and the tool marker are brought up to date.
  Show(app_.State().MachinePos);
}

void TMainForm::RunDownBox(bool shown) {
  if (shown) {
    // The box is built on the first call and kept; later calls only move it and show or hide it.
    if (runDownBox_ == nullptr) {
      runDownBox_ = new QLabel(Q(std::string_view(kRunDownText)), this,
                               Qt::ToolTip | Qt::FramelessWindowHint);
      runDownBox_->setObjectName("RunDownBox");
      QFont font = runDownBox_->font();
      font.setBold(true);
      font.setPixelSize(20);
      runDownBox_->setFont(font);
      runDownBox_->setStyleSheet("QLabel { background: #fff8d0; border: 2px solid #806000;"
                                 " padding: 16px; }");
      runDownBox_->adjustSize();
    }
    // It is centred on this window again each time, so it follows a moved window.
    runDownBox_->move(mapToGlobal(rect().center()) - runDownBox_->rect().center());
    runDownBox_->show();
  } else if (runDownBox_ != nullptr) {
    runDownBox_->hide();
  }
}

void TMainForm::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // Only the first showing does the startup work; once StartupDone is true, later shows return
  // here.
  if (app_.State().StartupDone) return;
  app_.FormShow();
  // The extents in machine coordinates, the reference points, the extents
  // again in work coordinates (the panel's mode), the view fitted to the
  // machine's travel.
  MinMaxView(true);
  RefBodView();
  MinMaxView(false);
  ZoomToLimits(view_, app_.State());
  RefreshDebugLabel();
  Show(app_.State().MachinePos);
  Redraw();
  // Deferred, so the rest of the startup runs from the event loop after the window has been shown.
  QTimer::singleShot(kStartupTickMs, this, &TMainForm::TimerWarningTick);
}

void TMainForm::TimerWarningTick() {
  app_.TimerWarning();
  // The load's message window goes; the keys belong to the main window again.
  messageDialog_->Finish();
  activateWindow();
  // The startup load's data are measured and drawn as after any other load.
  DataLoaded();
  if (!app_.LastLoad().ignored.empty()) formIgnore_->ShowLines(app_.LastLoad().ignored);
  if (app_.LastLoad().loaded) {
    // A file loaded at startup is remembered for editing, with its path taken from the program
    // directory.
    ncFile_ = NcFileName(app_.GetPaths().InExeDir(app_.State().DataFileName).string());
    save2DButton_->setEnabled(false);
    editButton_->setEnabled(true);
  }
  // The start-input watch begins only now, after the startup work.
  timSwitchMain_->start();
}

void TMainForm::closeEvent(QCloseEvent* event) {
  // The link must not close under a running program: end the run first ("Konec").
  if (cycle_->Running()) {
    event->ignore();
    return;
  }
  // FormClose decides; when it refuses, the window stays open and the timer keeps running.
  if (app_.FormClose()) {
    timSwitchMain_->stop();
    event->accept();
  } else {
    event->ignore();
  }
}

// --- the 2D view --------------------------------------------------------------------

void TMainForm::Redraw() {
  // The bitmap is redrawn from the view and from the scene of the current state and toggles, then
  // shown, and the tool marker is placed over it.
  view2d_->Bitmap().Redraw(view_, SceneOf(app_.State(), toggles_));
  view2d_->ShowBitmap();
  MoveToolMarker(app_.State().MachinePos);
}

void TMainForm::MoveToolMarker(const Vec4& machinePos) {
  const MachineState& state = app_.State();
  ToolMarker marker;
  // The marker is passed on empty when the OpenGL view is active or the position marker setting is
  // off.
  if (!state.GLActive && state.Engine.Settings.PositionMarker)
    marker = ToolMarkerAt(view_, {machinePos.X, machinePos.Y});
  view2d_->SetToolMarker(marker);
}

void TMainForm::ZoomIn() {
  const ViewRect& w = view_.Window();
  Vec2 centre{(w.MinX + w.MaxX) / 2, (w.MinY + w.MaxY) / 2};
  // The last mouse position is used once the mouse has moved over the view; before that, the
  // window's middle is used, so X from 0 to 400 gives 200.
  if (hasZoomCentre_) centre = zoomCentre_;
  // Redraws only when ZoomIn reports a change.
  if (view_.ZoomIn(centre, app_.State().Setup.ZoomInRatio)) Redraw();
}

void TMainForm::Pan(PanDirection direction) {
  view_.Pan(direction, app_.State().Setup.PanRatio);
  Redraw();
}

// --- the status display --------------------------------------------------------------

void TMainForm::Show(const Vec4& machinePos) {
  ShowPosition(texts_, app_.State(), machinePos);
  ShowTexts();
  MoveToolMarker(machinePos);
}

void TMainForm::ShowTexts() {
  statBarHi_->SetTexts(texts_.Hi);
  statBarLo_->SetTexts(texts_.Lo);
}

void TMainForm::RefBodView() {
  // The tessil:: qualifier is needed because this member function of the same name would otherwise
  // hide the free function.
  const RefBodTexts texts = tessil::RefBodView(app_.State());
  for (size_t i = 0; i < 4; ++i) {
    refBodLoc_[i]->setText(Q(texts.Loc[i]));
    refBodGlob_[i]->setText(Q(texts.Glob[i]));
  }
}

void TMainForm::MinMaxView(bool global) {
  minMaxGlobal_ = global;
  // The same qualifier is needed for the same reason; the returned colour is applied to all eight
  // value labels.
  const MinMaxTexts texts = tessil::MinMaxView(app_.State(), extent_, global);
  minMaxCaption_->setText(Q(texts.Caption));
  const QString style = QString("color: %1;").arg(ColourOf(texts.Colour).name());
  for (size_t i = 0; i < 4; ++i) {
    min_[i]->setText(Q(texts.Min[i]));
    max_[i]->setText(Q(texts.Max[i]));
    min_[i]->setStyleSheet(style);
    max_[i]->setStyleSheet(style);
  }
}

void TMainForm::DataLoaded() {
  // The extent is measured anew, and the panel keeps its current local or global mode.
  extent_ = LoadedDataExtent(app_.State());
  MinMaxView(minMaxGlobal_);
  Redraw();
}

void TMainForm::RefreshDebugLabel() {
  debugLabel_->setVisible(app_.Log().Debug());
}

// --- inputs -------------------------------------------------------------------------

bool TMainForm::ReadInputs(uint16_t& levels) {
  // While offline, the engine isn't asked and the result is false.
  return app_.State().Line.LinkOnline && app_.GetEngine().ReadInputs(levels);
}

void TMainForm::TimSwitchMainTick() {
  // Off while the watch waits for the button's release and while the cycle
  // it starts runs.
  timSwitchMain_->stop();
  // The watch is told whether this window is active; when it reports a start, the cycle is
  // started.
  if (watch_->Tick(isActiveWindow())) StartCycle();
  timSwitchMain_->start();
}

bool TMainForm::KeyPermission() {
  // The switch timer is paused while the permission reads the inputs, and restarted only if it was
  // running before.
  const bool running = timSwitchMain_->isActive();
  timSwitchMain_->stop();
  const bool permitted =
      KeyPermitted(app_.State().Params, [this](uint16_t& levels) { return ReadInputs(levels); });
  if (running) timSwitchMain_->start();
  // A refusal shows the key-required box for kKeyBoxMs milliseconds.
  if (!permitted)
    ShowTimedInfo(
        this,
        QString::fromUtf8(kKeyRequiredText.data(), static_cast<qsizetype>(kKeyRequiredText.size())),
        kKeyBoxMs);
  return permitted;
}

void TMainForm::ShowComStat() {
  // Created on the first request and kept; Open raises it when it is already open.
  if (comStat_ == nullptr) {
    MachineState& state = app_.State();
    comStat_ = new TComStatDialog(state.Line.Counters, state.MaxLinkLoad, app_.Log(),
                                  app_.GetEngine().GetClock(), this);
  }
  comStat_->Open();
}

// --- settings and manual-control dialogs ---------------------------------------------
// The dialogs of the layers and tools and of the machine's configuration are
// opened through their entry functions; the reference point dialogs are built
// apart from this window and say they are not available until they are wired.

namespace {

void NotAvailableYet(Operator& op, const char* what) {
  ShowMessage(op, std::string(what) + ": zatím není k dispozici.");
}

}  // namespace

DialogEnv TMainForm::DialogEnvironment() {
  // Bundles references to the app's state and services for the dialogs' entry functions, so it
  // must not outlive the app.
  return DialogEnv{app_.State(), app_.GetPaths(), app_.Log(), app_.Op(), app_.GetClock()};
}

void TMainForm::ShowLayersDialog() {
  ShowViewDialog(this, DialogEnvironment());
  // Afterwards: the extents and the view follow the layers' switches and the
  // toolpaths the dialog made again.
  DataLoaded();
}

void TMainForm::ShowMachineSettings() {
  MachineState& state = app_.State();
  EngineConfigMachine machine(app_.GetEngine());
  // EngineConfigMachine lets the configuration dialog act on the engine, and it lives only for
  // this call.
  ShowConfigDialog(this, state, app_.GetPaths(), app_.Log(), app_.Op(), machine);
  // Afterwards: the view, the reference points and the extents follow what
  // changed, and the controller is asked again whether it is there.
  Redraw();
  RefBodView();
  MinMaxView(true);
  if (app_.Link().IsOpen()) {
    // Only with an open link: the interpolator's one-character address followed by "?" is sent,
    // and the link counts as online only when the reply is Done; a closed link leaves LinkOnline
    // as it was.
    state.Line.LinkOnline =
        app_.Link().SendCommand(std::string(1, state.Link.AddrInterpolator) + "?") == LinkCode::Done;
  }
}

void TMainForm::ChangeLocalRef() {
  // Refused without the key permission, before anything is logged.
  if (!KeyPermission()) return;
  app_.Log().Event("RefBodLoc Open");
  NotAvailableYet(app_.Op(), "Lokální referenční bod");
  RefBodView();
  MinMaxView(true);
  Redraw();
}

void TMainForm::ChangeGlobalRef() {
  if (!KeyPermission()) return;
  app_.Log().Event("RefBodGlob Open");
  NotAvailableYet(app_.Op(), "Globální referenční bod");
  RefBodView();
  MinMaxView(true);
  Redraw();
}

}  // namespace tessil
