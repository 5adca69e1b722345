/*
 * Shows live link statistics in a non-modal window. Open builds a fresh ComStat from the current
 * maximum load and starts it on the shared counters. The timer then calls Refresh, which copies
 * ComStat's texts into the labels. Closed stops the timer and closes the ComStat, whichever of
 * closeEvent or done arrives first.
 */
#include "shell/ui/TComStatDialog.h"

#include <QCloseEvent>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace tessil {

// The counters, the maximum load, the log and the clock are held by reference and must outlive the
// dialog.
TComStatDialog::TComStatDialog(LinkCounters& counters, const int32_t& maxLoad, TLog& log,
                               Clock& clock, QWidget* parent)
    : QDialog(parent), counters_(counters), maxLoad_(maxLoad), log_(log), clock_(clock) {
  setObjectName("ComStatDialog");
  setWindowTitle("ComStat");
  setModal(false);
  auto* layout = new QVBoxLayout(this);
  const QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  maxLoadLabel_ = new QLabel(this);
  maxLoadLabel_->setFont(mono);
  layout->addWidget(maxLoadLabel_);
  for (QLabel*& label : labels_) {
    label = new QLabel(this);
    label->setFont(mono);
    label->setMinimumWidth(200);
    layout->addWidget(label);
  }
  load_ = new QProgressBar(this);
  load_->setRange(0, 100);
  layout->addWidget(load_);
  auto* close = new QPushButton("Zavřít", this);
  close->setDefault(true);
  connect(close, &QPushButton::clicked, this, &QDialog::close);
  layout->addWidget(close);
  timer_ = new QTimer(this);
  timer_->setInterval(kComStatTickMs);
  connect(timer_, &QTimer::timeout, this, &TComStatDialog::Refresh);
}

void TComStatDialog::Open() {
  if (isVisible()) {
    raise();
    return;
  }
  // A new ComStat is built for each opening, so the maximum load is read again every time.
  stat_.emplace(maxLoad_);
  stat_->Open(counters_, clock_.NowMs());
  maxLoadLabel_->setText(QString::fromStdString(stat_->MaxLoadText()));
  for (QLabel* label : labels_) label->clear();
  load_->setValue(0);
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().topLeft());
  log_.Event("ComStat Open");
  show();
  timer_->start();
}

void TComStatDialog::Refresh() {
  // A tick that arrives after Closed has reset stat_ does nothing.
  if (!stat_) return;
  const ComStatTexts t = stat_->Tick(counters_, clock_.NowMs());
  // The order of this list is the labels' order from top to bottom, and it must hold ten entries
  // to match labels_.
  const std::string* texts[] = {&t.Errors,   &t.Repaired,    &t.Packets,    &t.CmdPerS,
                                &t.CharPerS, &t.PacketsPerS, &t.GcodesPerS, &t.CharPerCmd,
                                &t.AktLoad,  &t.LinkLoad};
  for (size_t i = 0; i < labels_.size(); ++i)
    labels_[i]->setText(QString::fromStdString(*texts[i]));
  load_->setValue(t.LoadPercent);
}

void TComStatDialog::Closed() {
  // Closing can pass through both closeEvent and done; resetting stat_ turns the second call into
  // a no-op, so Close and the log entry happen once per opening.
  if (!stat_) return;
  timer_->stop();
  stat_->Close(counters_);
  stat_.reset();
  log_.Event("ComStat Close");
}

void TComStatDialog::closeEvent(QCloseEvent* event) {
  Closed();
  QDialog::closeEvent(event);
}

void TComStatDialog::done(int result) {
  Closed();
  QDialog::done(result);
}

void TComStatDialog::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  // Until its first tick the window keeps the focus with the main window.
  if (event->type() == QEvent::ActivationChange && isActiveWindow() && !counters_.Counting &&
      parentWidget() != nullptr)
    parentWidget()->window()->activateWindow();
}

}  // namespace tessil
