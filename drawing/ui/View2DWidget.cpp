/*
 * Shows the off-screen bitmap and the tool marker, and turns Qt's resize, mouse and wheel events
 * into signals that carry pixel positions. A marker change repaints only the old and new marker
 * boxes. Wheel deltas accumulate across events into whole notches.
 */
#include "drawing/ui/View2DWidget.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QWheelEvent>

namespace tessil {

namespace {

constexpr int kWheelStep = 120;  // eighths of a degree in one notch of a wheel

// The marker's colours: a cyan rim (0x00FFFF00) around a blue disc (0x00FF0000).
constexpr uint32_t kMarkerPen = 0xFFFF00;
constexpr uint32_t kMarkerBrush = 0xFF0000;

}  // namespace

View2DWidget::View2DWidget(QWidget* parent) : QWidget(parent) {
  setObjectName("View2D");
  setMouseTracking(true);
  // paintEvent fills its whole area itself, so Qt need not erase the background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::NoFocus);
  setCursor(Qt::CrossCursor);
}

QRect View2DWidget::MarkerBox(const ToolMarker& marker) const {
  // With radius 6, r is 7 and the box is 15 by 15. This covers the disc of radius 5 and its
  // 2-pixel pen with room to spare.
  const int r = kToolMarkerRadius + 1;
  return {static_cast<int>(marker.Centre.Col) - r, static_cast<int>(marker.Centre.Row) - r,
          2 * r + 1, 2 * r + 1};
}

void View2DWidget::SetToolMarker(const ToolMarker& marker) {
  if (marker.Visible == marker_.Visible && marker.Centre == marker_.Centre) return;
  // The old box is repainted to erase the marker, and the new box to draw it.
  if (marker_.Visible) update(MarkerBox(marker_));
  marker_ = marker;
  if (marker_.Visible) update(MarkerBox(marker_));
}

void View2DWidget::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  const QImage& image = bitmap_.Image();
  const QRect area = event->rect();
  // Black shows wherever the area reaches beyond the image, or when there is no image.
  painter.fillRect(area, Qt::black);
  if (!image.isNull()) painter.drawImage(area.topLeft(), image, area);
  if (marker_.Visible) {
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPen pen(ColourOf(kMarkerPen));
    pen.setWidth(2);
    painter.setPen(pen);
    painter.setBrush(ColourOf(kMarkerBrush));
    const QPointF centre(static_cast<qreal>(marker_.Centre.Col),
                         static_cast<qreal>(marker_.Centre.Row));
    painter.drawEllipse(centre, kToolMarkerRadius - 1, kToolMarkerRadius - 1);
  }
}

void View2DWidget::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  emit Resized(width(), height());
}

void View2DWidget::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  emit MouseMoved(at.x(), at.y());
}

void View2DWidget::mousePressEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  emit Clicked(at.x(), at.y(), event->modifiers());
}

void View2DWidget::wheelEvent(QWheelEvent* event) {
  const QPoint at = event->position().toPoint();
  // The remainder carries over between events, so two deltas of 60 make one step.
  wheelRest_ += event->angleDelta().y();
  // A turn away from the operator gives a positive delta.
  while (wheelRest_ >= kWheelStep) {
    wheelRest_ -= kWheelStep;
    // A positive delta is a turn away, so towardsUser is false.
    emit Wheeled(at.x(), at.y(), false);
  }
  while (wheelRest_ <= -kWheelStep) {
    wheelRest_ += kWheelStep;
    emit Wheeled(at.x(), at.y(), true);
  }
  event->accept();
}

}  // namespace tessil
