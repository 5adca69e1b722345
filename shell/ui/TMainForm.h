#pragma once
// The main window of Tessil: the menus, the 2D view of the loaded data over
// the machine's table, the status bars above (work coordinates) and below
// (machine coordinates), the set-up panel (PanelSet) while idle and the
// machining panel (PanelMill, "Provozní parametry") while a cycle runs. It
// shows and forwards: the key table and the run requests live in MainKeys,
// the machining cycle in MachiningCycle, the start-up and shut-down in
// TessilApp, the view's arithmetic in View2D and the texts in StatusDisplay.

#include <QMainWindow>
#include <functional>
#include <memory>

#include "drawing/View2D.h"
#include "machine/MachineFace.h"
#include "shell/InputWatch.h"
#include "nc/NcInput.h"
#include "shell/MachiningCycle.h"
#include "shell/MainKeys.h"
#include "shell/MainView.h"
#include "nc/TimeEstimate.h"
#include "shell/StatusDisplay.h"
#include "shell/ui/DialogEnv.h"

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QTimer;

namespace tessil {

class Interrupts;
class TComStatDialog;
class TFormIgnore;
class TKovaltIntrDialog;
class TMessageDialog;
class TStatusBar;
class TessilApp;
class View2DWidget;

class TMainForm : public QMainWindow,
                  public TViewPos,
                  public MachineFace,
                  public CycleWindow {
  Q_OBJECT

 public:
  explicit TMainForm(TessilApp& app, QWidget* parent = nullptr);
  ~TMainForm() override;

  // TViewPos: after every position read. The status bars show the position
  // and the tool marker moves over the 2D view.
  void Show(const Vec4& machinePos) override;

  // A full redraw of the 2D view.
  void Redraw();
  // RefBodView: the reference point panel from RefBodLoc and RefBodGlob.
  void RefBodView();
  // MinMaxView: the extent panel in machine (global) or work coordinates.
  void MinMaxView(bool global);
  // New data in the lists: the extent taken again, the panel and the view
  // refreshed.
  void DataLoaded();
  // The "DEBUG VERZE" label follows the log's debug flag.
  void RefreshDebugLabel();

  // The key permission of the key-guarded commands: false (and the box
  // "Tato funkce je dostupná jen s klíčem" for a second) when the key input
  // does not permit them. TimSwitchMain is paused for the read.
  bool KeyPermission();
  // The communication statistics window (non-modal).
  void ShowComStat();

  // --- the menu commands ------------------------------------------------------------
  void Load2D();
  void Save2D();
  void Load3D();
  void Save3D();
  // Reload3D of `fileName` with the message window and its progress bar.
  void Reload3D(const std::string& fileName, NcInputKind chosen);
  // "Obrábění": the machining cycle.
  CycleOutcome StartCycle();
  void ReferenceRun();
  void ToggleAllOneTool();
  void ShowEstimate();
  void ShowRealTime();
  // A key of the key table, as the window received it.
  void MainKey(const MainKeyPress& key);

  View2D& View() { return view_; }
  View2DWidget* ViewWidget() { return view2d_; }
  const StatusTexts& Texts() const { return texts_; }
  QTimer* TimSwitchMain() { return timSwitchMain_; }
  MachiningCycle& Cycle() { return *cycle_; }
  RunRequests& Requests() { return requests_; }

  // --- MachineFace: the machining panel while a program runs ------------------------
  void ShowTool(std::string_view text, std::string_view note) override;
  void ShowFeed(std::string_view value, std::string_view unit, int percent) override;
  void ShowSpindle(long long rpm, int percent) override;
  void ShowRunTimes(double toolMinutes, double totalMinutes) override;

  // --- CycleWindow --------------------------------------------------------------------
  void TimedWarning(std::string_view text, int ms) override;
  void StartWatch(bool on) override;
  void StepButtons(bool shown) override;
  void FillEstimate() override;
  void RunBegins() override;
  void RunEnds() override;
  void RunDownBox(bool shown) override;
  void RefreshPlc() override {}

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* BuildPanelSet();
  QWidget* BuildPanelMill();
  void BuildMenus();
  QAction* AddCommand(QMenu* menu, const char* name, const char* caption, const QKeySequence& key,
                      std::function<void()> run);
  void TimerWarningTick();
  void TimSwitchMainTick();
  void ShowTexts();
  void MoveToolMarker(const Vec4& machinePos);
  void ZoomIn();
  void Pan(PanDirection direction);
  bool ReadInputs(uint16_t& levels);
  // MenuOff / MenuOn around a cycle.
  void MenusEnabled(bool on);
  void RefreshMillButtons();
  void StartPause();
  // The commands of the settings and manual-control dialogs that live
  // elsewhere; see the block at the end of TMainForm.cpp.
  void ShowLayersDialog();
  void ShowMachineSettings();
  void ChangeLocalRef();
  void ChangeGlobalRef();
  void EditGcode();
  // What the settings dialogs work with.
  DialogEnv DialogEnvironment();

  TessilApp& app_;
  View2D view_;
  ViewToggles toggles_;
  bool symbols_ = true;  // SymbolsMNU
  StatusTexts texts_;
  DataExtent extent_;
  TimeEstimate estimate_;  // of the data of the cycle that runs
  bool minMaxGlobal_ = false;  // the extent panel shows machine coordinates
  Vec2 zoomCentre_;            // the last pointer position over the view, machine mm
  bool hasZoomCentre_ = false;
  RunRequests requests_;
  std::unique_ptr<EngineCycleMachine> cycleMachine_;
  std::unique_ptr<MachiningCycle> cycle_;

  View2DWidget* view2d_ = nullptr;
  TStatusBar* statBarHi_ = nullptr;
  TStatusBar* statBarLo_ = nullptr;
  QWidget* panelSet_ = nullptr;
  QWidget* panelMill_ = nullptr;
  QLabel* debugLabel_ = nullptr;
  QLabel* minMaxCaption_ = nullptr;
  std::array<QLabel*, 4> refBodLoc_{};
  std::array<QLabel*, 4> refBodGlob_{};
  std::array<QLabel*, 4> min_{};
  std::array<QLabel*, 4> max_{};
  QPushButton* save2DButton_ = nullptr;
  QPushButton* editButton_ = nullptr;
  QLabel* toolLabel_ = nullptr;
  QLabel* feedLabel_ = nullptr;
  QLabel* feedPercent_ = nullptr;
  QLabel* speedLabel_ = nullptr;
  QLabel* speedPercent_ = nullptr;
  QLabel* runTimes_ = nullptr;
  QPushButton* startStop_ = nullptr;
  QPushButton* oneStep_ = nullptr;
  QPushButton* endButton_ = nullptr;
  QLabel* runDownBox_ = nullptr;
  std::string ncFile_;  // the NC file loaded last, for "Editovat"
  NcInputKind ncKind_ = NcInputKind::Gcode;
  std::vector<QWidget*> cycleMenus_;  // SouborMnu, NastrojeMnu, StrojMnu, "Hladiny"
  QAction* layerMnu_ = nullptr;
  QTimer* timSwitchMain_ = nullptr;
  std::unique_ptr<StartInputWatch> watch_;

  TKovaltIntrDialog* intrDialog_ = nullptr;
  std::unique_ptr<Interrupts> interrupts_;
  TMessageDialog* messageDialog_ = nullptr;
  TFormIgnore* formIgnore_ = nullptr;
  TComStatDialog* comStat_ = nullptr;
};

}  // namespace tessil
