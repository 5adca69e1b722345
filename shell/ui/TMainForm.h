#pragma once
// The main window of Tessil: the 2D view of the loaded data over the
// machine's table, the status bars above (work coordinates) and below
// (machine coordinates), and the set-up panel with the reference points and
// the extent of the data. It shows and forwards; the start-up and shut-down
// steps live in TessilApp, the view's arithmetic in View2D and the texts in
// StatusDisplay.

#include <QMainWindow>
#include <functional>
#include <memory>

#include "drawing/View2D.h"
#include "machine/MachineFace.h"
#include "shell/InputWatch.h"
#include "shell/MainView.h"
#include "shell/StatusDisplay.h"

class QAction;
class QLabel;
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

class TMainForm : public QMainWindow, public TViewPos {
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
  // What the start input starts: the machining cycle.
  void SetCycleStarter(std::function<void()> start) { cycleStarter_ = std::move(start); }

  View2D& View() { return view_; }
  View2DWidget* ViewWidget() { return view2d_; }
  const StatusTexts& Texts() const { return texts_; }
  QTimer* TimSwitchMain() { return timSwitchMain_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  QWidget* BuildPanelSet();
  void BuildViewActions();
  void TimerWarningTick();
  void TimSwitchMainTick();
  void ShowTexts();
  void MoveToolMarker(const Vec4& machinePos);
  void ZoomIn();
  void Pan(PanDirection direction);
  bool ReadInputs(uint16_t& levels);

  TessilApp& app_;
  View2D view_;
  ViewToggles toggles_;
  StatusTexts texts_;
  DataExtent extent_;
  bool minMaxGlobal_ = false;  // the extent panel shows machine coordinates
  Vec2 zoomCentre_;            // the last pointer position over the view, machine mm
  bool hasZoomCentre_ = false;
  std::function<void()> cycleStarter_;

  View2DWidget* view2d_ = nullptr;
  TStatusBar* statBarHi_ = nullptr;
  TStatusBar* statBarLo_ = nullptr;
  QLabel* debugLabel_ = nullptr;
  QLabel* minMaxCaption_ = nullptr;
  std::array<QLabel*, 4> refBodLoc_{};
  std::array<QLabel*, 4> refBodGlob_{};
  std::array<QLabel*, 4> min_{};
  std::array<QLabel*, 4> max_{};
  QTimer* timSwitchMain_ = nullptr;
  std::unique_ptr<StartInputWatch> watch_;

  TKovaltIntrDialog* intrDialog_ = nullptr;
  std::unique_ptr<Interrupts> interrupts_;
  TMessageDialog* messageDialog_ = nullptr;
  TFormIgnore* formIgnore_ = nullptr;
  TComStatDialog* comStat_ = nullptr;
};

}  // namespace tessil
