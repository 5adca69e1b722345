#pragma once
// The widget of the 2D view: shows the off-screen bitmap and the tool marker
// over it, and reports the mouse and its own size in pixels of the bitmap.
// It decides nothing: the main window owns the View2D and answers the signals.

#include <QWidget>

#include "drawing/View2DRender.h"
#include "drawing/ui/QtCanvas.h"

namespace tessil {

class View2DWidget final : public QWidget {
  Q_OBJECT

 public:
  explicit View2DWidget(QWidget* parent = nullptr);

  // The picture after a full redraw.
  View2DBitmap& Bitmap() { return bitmap_; }
  void ShowBitmap() { update(); }
  // The tool marker at a new place, or hidden. Only the areas under the old
  // and the new marker are painted again.
  void SetToolMarker(const ToolMarker& marker);

  QSize sizeHint() const override { return {800, 600}; }

 signals:
  void Resized(int widthPx, int heightPx);
  void MouseMoved(int col, int row);
  void Clicked(int col, int row, Qt::KeyboardModifiers modifiers);
  // One step of the wheel; towardsUser when it was turned towards the operator.
  void Wheeled(int col, int row, bool towardsUser);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  QRect MarkerBox(const ToolMarker& marker) const;

  View2DBitmap bitmap_;
  ToolMarker marker_;
  int wheelRest_ = 0;  // eighths of a degree not yet a whole step
};

}  // namespace tessil
