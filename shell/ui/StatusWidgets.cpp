/*
 * Builds a status bar of sunken text panels and a short-lived information box. TStatusBar makes
 * one QLabel per requested width, styles the first panel as the coordinate name and the next four
 * as a bright position readout, and later receives all panel texts at once through SetTexts.
 * ShowTimedInfo creates a frameless box that frees itself when its timer closes it, so callers
 * keep no pointer to it.
 */
#include "shell/ui/StatusWidgets.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>

namespace tessil {

namespace {

constexpr int kElasticWidth = 300;  // px: a panel this wide gives way to the window's width

}  // namespace

// Each panel's size comes from its width scaled to the bold display font, so one width table fits
// larger fonts; a width of kElasticWidth or more makes that panel stretch instead.
TStatusBar::TStatusBar(std::span<const int> widths, QWidget* parent) : QFrame(parent) {
  setObjectName("StatusBar");
  setFrameShape(QFrame::StyledPanel);
  setAutoFillBackground(true);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(3, 2, 3, 2);
  layout->setSpacing(3);
  const QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  QFont dro = mono;
  dro.setBold(true);
  dro.setPointSizeF(mono.pointSizeF() * 1.15);
  // The widths were made for characters 6 pixels wide; the font in use may be wider.
  const double widen = std::max(1.0, QFontMetrics(dro).horizontalAdvance('0') / 6.0);
  bool elastic = false;
  for (size_t i = 0; i < widths.size(); ++i) {
    auto* label = new QLabel(this);
    label->setObjectName(QString("Panel%1").arg(i));
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Sunken);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setTextFormat(Qt::PlainText);
    label->setFont(mono);
    // Example: a bold '0' 8 px wide gives widen 8/6 ≈ 1.33, so a width of 60 becomes 80 px plus 8,
    // which is 88 px; fonts narrower than 6 px keep widen at 1.
    const int width = static_cast<int>(widths[i] * widen) + 8;
    if (widths[i] >= kElasticWidth) {
      // The long text panel takes what room there is, and gives it up first.
      label->setMinimumWidth(40);
      label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
      layout->addWidget(label, 1);
      elastic = true;
    } else {
      label->setFixedWidth(width);
      layout->addWidget(label);
    }
    if (i == 0) {
      // The name of the coordinates ("WCS", "MCS").
      QFont bold = mono;
      bold.setBold(true);
      label->setFont(bold);
      label->setAlignment(Qt::AlignCenter);
      label->setStyleSheet("QLabel { background: #34495e; color: white; }");
    } else if (i <= 4) {
      // The position: read at a glance, as on a machine's display.
      label->setFont(dro);
      label->setStyleSheet("QLabel { background: #101418; color: #5cff8a; padding-right: 3px; }");
    }
    panels_.push_back(label);
  }
  // With no elastic panel, this stretch takes the spare room and keeps the fixed panels packed at
  // the left.
  if (!elastic) layout->addStretch();
}

void TStatusBar::SetTexts(std::span<const std::string> texts) {
  // Only as many panels as both sides have are set: extra texts are dropped, and a panel without a
  // text keeps what it showed.
  for (size_t i = 0; i < panels_.size() && i < texts.size(); ++i) {
    const QString text = QString::fromStdString(texts[i]);
    // Comparing first skips setText, and so a repaint, when a panel's text has not changed.
    if (panels_[i]->text() != text) panels_[i]->setText(text);
  }
}

// An index outside the panels, negative ones included, yields an empty string.
QString TStatusBar::Text(int panel) const {
  return panel >= 0 && panel < static_cast<int>(panels_.size())
             ? panels_[static_cast<size_t>(panel)]->text()
             : QString();
}

void ShowTimedInfo(QWidget* parent, const QString& text, int ms, const QColor& colour) {
  auto* box = new QLabel(text, parent, Qt::ToolTip | Qt::FramelessWindowHint);
  box->setObjectName("TimedInfo");
  // With delete-on-close, the timed close below also frees the box.
  box->setAttribute(Qt::WA_DeleteOnClose);
  QFont font = box->font();
  font.setBold(true);
  font.setPixelSize(20);
  box->setFont(font);
  box->setStyleSheet(QString("QLabel { color: %1; background: #fff8d0; border: 2px solid #806000;"
                             " padding: 16px; }")
                         .arg(colour.name()));
  box->adjustSize();
  if (parent != nullptr) {
    const QWidget* main = parent->window();
    // Centred on the parent's top-level window in screen coordinates; without a parent the window
    // system places the box.
    box->move(main->mapToGlobal(main->rect().center()) - box->rect().center());
  }
  box->show();
  // The box is the timer's context object, so the pending close is dropped if the box is destroyed
  // earlier.
  QTimer::singleShot(ms, box, &QWidget::close);
}

}  // namespace tessil
