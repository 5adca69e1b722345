#pragma once
// The 2D view's off-screen bitmap: the renderer's strokes painted with
// QPainter into a QImage. Lines of one pen are collected and painted together,
// so that a program of a million segments costs little more than its pixels.

#include <QColor>
#include <QImage>
#include <QLine>
#include <QPainter>
#include <QPoint>
#include <vector>

#include "drawing/View2DRender.h"

namespace tessil {

// A 0x00BBGGRR colour of the settings and the layers.
inline QColor ColourOf(uint32_t bgr) {
  return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                static_cast<int>((bgr >> 16) & 0xFF));
}

class QtCanvas final : public Canvas2D {
 public:
  // Paints into `image`, which must outlive the canvas.
  explicit QtCanvas(QImage& image);
  ~QtCanvas() override;

  void Clear(uint32_t colour) override;
  void FillRect(int64_t left, int64_t top, int64_t right, int64_t bottom, uint32_t colour) override;
  void GridDot(Pixel at, uint32_t colour) override;
  void SetPen(uint32_t colour, PenStyle style) override;
  void Line(Pixel a, Pixel b) override;
  void PointSymbol(Pixel centre) override;
  void Finish() override;

 private:
  void FlushLines();
  void FlushDots();

  QImage& image_;
  QPainter painter_;
  std::vector<QLine> lines_;
  std::vector<QPoint> dots_;
  uint32_t dotColour_ = 0;
  uint32_t penColour_ = 0;
  PenStyle penStyle_ = PenStyle::Solid;
  bool penSet_ = false;
};

// The bitmap of the view: sized to the view's client area and drawn whole.
class View2DBitmap {
 public:
  void Redraw(const View2D& view, const ViewScene& scene);
  const QImage& Image() const { return image_; }

 private:
  QImage image_;
};

}  // namespace tessil
