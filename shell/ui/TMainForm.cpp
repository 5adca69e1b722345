#include "shell/ui/TMainForm.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include "shell/TessilApp.h"

namespace tessil {

TMainForm::TMainForm(TessilApp& app, QWidget* parent) : QMainWindow(parent), app_(app) {
  setObjectName("MainForm");
  setWindowTitle(kMainCaption);
  app_.FormCreate();
  // 1024 x 738 at the left edge, 30 px above the bottom of the screen; the
  // window is then shown maximised.
  resize(1024, 738);
  int screenHeight = QGuiApplication::primaryScreen() != nullptr
                         ? QGuiApplication::primaryScreen()->availableGeometry().height()
                         : 768;
  move(0, screenHeight - height() - 30);
}

void TMainForm::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (app_.State().StartupDone) return;
  app_.FormShow();
  QTimer::singleShot(kStartupTickMs, this, &TMainForm::TimerWarningTick);
}

void TMainForm::TimerWarningTick() { app_.TimerWarning(); }

void TMainForm::closeEvent(QCloseEvent* event) {
  if (app_.FormClose()) {
    event->accept();
  } else {
    event->ignore();
  }
}

}  // namespace tessil
