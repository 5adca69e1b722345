#pragma once
// The main window of Tessil. It shows and forwards; the start-up and shut-down
// steps themselves live in TessilApp.

#include <QMainWindow>

namespace tessil {

class TessilApp;

class TMainForm : public QMainWindow {
  Q_OBJECT

 public:
  explicit TMainForm(TessilApp& app, QWidget* parent = nullptr);

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void TimerWarningTick();

  TessilApp& app_;
};

}  // namespace tessil
