#include "shell/ui/TMainForm.h"

#include <QAction>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include "drawing/ui/View2DWidget.h"
#include "machine/Interrupt.h"
#include "shell/TessilApp.h"
#include "shell/ui/SmallDialogs.h"
#include "shell/ui/StatusWidgets.h"
#include "shell/ui/TComStatDialog.h"
#include "shell/ui/TKovaltIntrDialog.h"

namespace tessil {

namespace {

constexpr int kPanelSetWidth = 250;  // px
constexpr int kRefLabelWidth = 67;   // px of the reference point labels at the usual font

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

}  // namespace

TMainForm::TMainForm(TessilApp& app, QWidget* parent) : QMainWindow(parent), app_(app) {
  setObjectName("MainForm");
  setWindowTitle(kMainCaption);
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
  row->addWidget(view2d_, 1);
  row->addWidget(BuildPanelSet());
  column->addLayout(row, 1);
  statBarLo_ = new TStatusBar(kStatBarLoWidths, central);
  statBarLo_->setObjectName("StatBarLo");
  column->addWidget(statBarLo_);
  setCentralWidget(central);
  ShowTexts();

  connect(view2d_, &View2DWidget::Resized, this, [this](int w, int h) {
    view_.SetClientSize(w, h);
    Redraw();
  });
  connect(view2d_, &View2DWidget::MouseMoved, this, [this](int col, int row) {
    zoomCentre_ = view_.ToMachine(col, row);
    hasZoomCentre_ = true;
    ShowMouse(texts_, app_.State(), zoomCentre_);
    ShowTexts();
  });
  connect(view2d_, &View2DWidget::Wheeled, this, [this](int col, int row, bool towardsUser) {
    const SetupValues& setup = app_.State().Setup;
    if (view_.Wheel(view_.ToMachine(col, row), towardsUser, setup.CheckBoxWheel, setup.WheelRatio))
      Redraw();
  });
  BuildViewActions();

  // The dialogs the machine operations open.
  intrDialog_ = new TKovaltIntrDialog(this);
  interrupts_ = std::make_unique<Interrupts>(*intrDialog_);
  app_.SetEngineSeams(EngineSeams{.view = this, .interrupts = interrupts_.get()});
  messageDialog_ = new TMessageDialog(this);
  formIgnore_ = new TFormIgnore(this);
  app_.SetLoadProgress(
      [this](const std::string& text, int percent) {
        messageDialog_->Progress(Q(text), percent);
        return true;
      });

  MachineState& state = app_.State();
  timSwitchMain_ = new QTimer(this);
  timSwitchMain_->setObjectName("TimSwitchMain");
  timSwitchMain_->setInterval(kTimSwitchMainMs);
  connect(timSwitchMain_, &QTimer::timeout, this, &TMainForm::TimSwitchMainTick);
  watch_ = std::make_unique<StartInputWatch>(
      state.Params, [this](uint16_t& levels) { return ReadInputs(levels); },
      app_.GetEngine().GetPump(), app_.GetEngine().GetClock());

  // 1024 x 738 at the left edge, 30 px above the bottom of the screen; the
  // window is then shown maximised.
  resize(1024, 738);
  int screenHeight = QGuiApplication::primaryScreen() != nullptr
                         ? QGuiApplication::primaryScreen()->availableGeometry().height()
                         : 768;
  move(0, screenHeight - height() - 30);
}

TMainForm::~TMainForm() = default;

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

  debugLabel_ = new QLabel("DEBUG VERZE", panel);
  debugLabel_->setObjectName("LbDebug");
  debugLabel_->setAlignment(Qt::AlignCenter);
  debugLabel_->setStyleSheet("color: white; background: #c00000; font-weight: bold; padding: 3px;");
  debugLabel_->hide();
  layout->addWidget(debugLabel_);

  const char* axes[] = {"X", "Y", "Z", "A"};
  auto* ref = new QGroupBox("Referenční bod", panel);
  auto* refGrid = new QGridLayout(ref);
  refGrid->addWidget(new QLabel("Lokální", ref), 0, 1, Qt::AlignRight);
  refGrid->addWidget(new QLabel("Globální", ref), 0, 2, Qt::AlignRight);
  for (int i = 0; i < 4; ++i) {
    refGrid->addWidget(new QLabel(axes[i], ref), i + 1, 0);
    refBodLoc_[static_cast<size_t>(i)] = ValueLabel(ref, QString("LbRefBodLoc") + axes[i]);
    refBodGlob_[static_cast<size_t>(i)] = ValueLabel(ref, QString("LbRefBodGlob") + axes[i]);
    refGrid->addWidget(refBodLoc_[static_cast<size_t>(i)], i + 1, 1);
    refGrid->addWidget(refBodGlob_[static_cast<size_t>(i)], i + 1, 2);
  }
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
  connect(locGlob, &QPushButton::clicked, this, [this] {
    MinMaxView(!minMaxGlobal_);
    app_.Log().Event(minMaxGlobal_ ? "MinMax:Glob" : "MinMax:Loc");
  });
  extentGrid->addWidget(locGlob, 5, 0, 1, 3);
  layout->addWidget(extent);
  layout->addStretch();
  return panel;
}

void TMainForm::BuildViewActions() {
  struct Key {
    const char* name;
    const char* caption;
    QKeySequence key;
    std::function<void()> run;
  };
  auto toggled = [this](bool ViewToggles::*flag) {
    return [this, flag] {
      toggles_.*flag = !(toggles_.*flag);
      Redraw();
    };
  };
  const Key keys[] = {
      {"ZoomInMnu", "Zvětšit", Qt::Key_F2, [this] { ZoomIn(); }},
      {"ZoomPreviewMnu", "Zmenšit", Qt::Key_F3,
       [this] {
         if (view_.ZoomOut()) Redraw();
       }},
      {"ZoomObjectMnu", "Objekty", Qt::Key_F4,
       [this] {
         ZoomToObjects(view_, app_.State());
         Redraw();
       }},
      {"ZoomLimitsMnu", "Limity", Qt::Key_F5,
       [this] {
         ZoomToLimits(view_, app_.State());
         Redraw();
       }},
      {"GridOnMnu", "Rastr(2D)", Qt::Key_F7, toggled(&ViewToggles::Grid)},
      {"Prejezdy", "Přejezdy", Qt::Key_F8, toggled(&ViewToggles::Rapids)},
      {"DirectionMnu", "Směry(2D)", Qt::Key_F9, toggled(&ViewToggles::Directions)},
      {"PanLeft", "", Qt::Key_Left, [this] { Pan(PanDirection::Left); }},
      {"PanRight", "", Qt::Key_Right, [this] { Pan(PanDirection::Right); }},
      {"PanUp", "", Qt::Key_Up, [this] { Pan(PanDirection::Up); }},
      {"PanDown", "", Qt::Key_Down, [this] { Pan(PanDirection::Down); }},
  };
  for (const Key& key : keys) {
    auto* action = new QAction(QString::fromUtf8(key.caption), this);
    action->setObjectName(key.name);
    action->setShortcut(key.key);
    action->setShortcutContext(Qt::WindowShortcut);
    // The view's toggles carry their check marks, all checked at start.
    const bool toggle = std::string_view(key.name) == "GridOnMnu" ||
                        std::string_view(key.name) == "Prejezdy" ||
                        std::string_view(key.name) == "DirectionMnu";
    action->setCheckable(toggle);
    action->setChecked(toggle);
    connect(action, &QAction::triggered, this, key.run);
    addAction(action);
  }
}

void TMainForm::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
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
  QTimer::singleShot(kStartupTickMs, this, &TMainForm::TimerWarningTick);
}

void TMainForm::TimerWarningTick() {
  app_.TimerWarning();
  // The load's message window goes; the keys belong to the main window again.
  messageDialog_->Finish();
  activateWindow();
  DataLoaded();
  if (!app_.LastLoad().ignored.empty()) formIgnore_->ShowLines(app_.LastLoad().ignored);
  timSwitchMain_->start();
}

void TMainForm::closeEvent(QCloseEvent* event) {
  if (app_.FormClose()) {
    timSwitchMain_->stop();
    event->accept();
  } else {
    event->ignore();
  }
}

// --- the 2D view --------------------------------------------------------------------

void TMainForm::Redraw() {
  view2d_->Bitmap().Redraw(view_, SceneOf(app_.State(), toggles_));
  view2d_->ShowBitmap();
  MoveToolMarker(app_.State().MachinePos);
}

void TMainForm::MoveToolMarker(const Vec4& machinePos) {
  const MachineState& state = app_.State();
  ToolMarker marker;
  if (!state.GLActive && state.Engine.Settings.PositionMarker)
    marker = ToolMarkerAt(view_, {machinePos.X, machinePos.Y});
  view2d_->SetToolMarker(marker);
}

void TMainForm::ZoomIn() {
  const ViewRect& w = view_.Window();
  Vec2 centre{(w.MinX + w.MaxX) / 2, (w.MinY + w.MaxY) / 2};
  if (hasZoomCentre_) centre = zoomCentre_;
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
  const RefBodTexts texts = tessil::RefBodView(app_.State());
  for (size_t i = 0; i < 4; ++i) {
    refBodLoc_[i]->setText(Q(texts.Loc[i]));
    refBodGlob_[i]->setText(Q(texts.Glob[i]));
  }
}

void TMainForm::MinMaxView(bool global) {
  minMaxGlobal_ = global;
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
  extent_ = LoadedDataExtent(app_.State());
  MinMaxView(minMaxGlobal_);
  Redraw();
}

void TMainForm::RefreshDebugLabel() {
  debugLabel_->setVisible(app_.Log().Debug());
}

// --- inputs -------------------------------------------------------------------------

bool TMainForm::ReadInputs(uint16_t& levels) {
  return app_.State().Line.LinkOnline && app_.GetEngine().ReadInputs(levels);
}

void TMainForm::TimSwitchMainTick() {
  // Off while the watch waits for the button's release and while the cycle
  // it starts runs.
  timSwitchMain_->stop();
  if (watch_->Tick(isActiveWindow()) && cycleStarter_) cycleStarter_();
  timSwitchMain_->start();
}

bool TMainForm::KeyPermission() {
  const bool running = timSwitchMain_->isActive();
  timSwitchMain_->stop();
  const bool permitted =
      KeyPermitted(app_.State().Params, [this](uint16_t& levels) { return ReadInputs(levels); });
  if (running) timSwitchMain_->start();
  if (!permitted)
    ShowTimedInfo(
        this,
        QString::fromUtf8(kKeyRequiredText.data(), static_cast<qsizetype>(kKeyRequiredText.size())),
        kKeyBoxMs);
  return permitted;
}

void TMainForm::ShowComStat() {
  if (comStat_ == nullptr) {
    MachineState& state = app_.State();
    comStat_ = new TComStatDialog(state.Line.Counters, state.MaxLinkLoad, app_.Log(),
                                  app_.GetEngine().GetClock(), this);
  }
  comStat_->Open();
}

}  // namespace tessil
