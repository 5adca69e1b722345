#pragma once
// The communication statistics window "ComStat" (TComStatDialog): opened
// without blocking, at the screen's top left, refreshed every 500 ms while it
// is open. Counting on the link runs from its first tick until it closes.

#include <QDialog>
#include <array>
#include <optional>

#include "base/Clock.h"
#include "link/LinkState.h"
#include "link/UniLog.h"
#include "shell/ComStat.h"

class QLabel;
class QProgressBar;
class QTimer;

namespace tessil {

class TComStatDialog final : public QDialog {
  Q_OBJECT

 public:
  TComStatDialog(LinkCounters& counters, const int32_t& maxLoad, TLog& log, Clock& clock,
                 QWidget* parent = nullptr);

  // Shows the window (or brings it to the front when it is open).
  void Open();
  // One refresh, as the timer gives it.
  void Refresh();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void done(int result) override;
  void changeEvent(QEvent* event) override;

 private:
  void Closed();

  LinkCounters& counters_;
  const int32_t& maxLoad_;
  TLog& log_;
  Clock& clock_;
  std::optional<ComStat> stat_;
  QTimer* timer_;
  QLabel* maxLoadLabel_;
  std::array<QLabel*, 10> labels_{};
  QProgressBar* load_;
};

}  // namespace tessil
