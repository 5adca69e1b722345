/*
 * Paints the 2D renderer's strokes into a QImage through one QPainter. Lines are queued and drawn
 * in one call when the pen changes, before a fill or point symbol, at 4096 lines, or on Finish.
 * Grid dots are queued separately and drawn with their own pen, after which the line pen and
 * composition mode are put back. Clear and FillRect flush both queues first, so earlier strokes
 * lie beneath the fill. The destructor calls Finish, so nothing queued is lost when the canvas
 * goes out of scope.
 */
#include "drawing/ui/QtCanvas.h"

#include <QPen>
#include <algorithm>

namespace tessil {

namespace {

int Int(int64_t v) {
  // Pixels handed to the canvas lie within the bitmap or a few pixels beyond
  // (arrowheads); the clamp only keeps a stray value within QPainter's range.
  constexpr int64_t kRange = 1 << 24;
  // The range is ±16777216 pixels.
  return static_cast<int>(std::clamp<int64_t>(v, -kRange, kRange));
}

}  // namespace

QtCanvas::QtCanvas(QImage& image) : image_(image), painter_(&image) {
  painter_.setRenderHint(QPainter::Antialiasing, false);
  lines_.reserve(4096);
}

QtCanvas::~QtCanvas() {
  Finish();
}

void QtCanvas::Clear(uint32_t colour) {
  FlushLines();
  FlushDots();
  // Source mode replaces every pixel with the background colour outright.
  painter_.setCompositionMode(QPainter::CompositionMode_Source);
  painter_.fillRect(image_.rect(), ColourOf(colour));
  painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
  // Clear has left the painter in SourceOver, which would drop a rapid pen's OR mode, so the next
  // SetPen must set the pen again.
  penSet_ = false;
}

void QtCanvas::FillRect(int64_t left, int64_t top, int64_t right, int64_t bottom, uint32_t colour) {
  FlushLines();
  FlushDots();
  painter_.fillRect(QRect(QPoint(Int(left), Int(top)), QPoint(Int(right), Int(bottom))),
                    ColourOf(colour));
}

void QtCanvas::GridDot(Pixel at, uint32_t colour) {
  // One pen draws a whole batch, so dots of a new colour first flush those of the old one.
  if (!dots_.empty() && colour != dotColour_) FlushDots();
  dotColour_ = colour;
  dots_.emplace_back(Int(at.Col), Int(at.Row));
}

void QtCanvas::SetPen(uint32_t colour, PenStyle style) {
  // An unchanged pen keeps the queued lines batching.
  if (penSet_ && colour == penColour_ && style == penStyle_) return;
  FlushLines();
  FlushDots();
  QPen pen(ColourOf(colour));
  pen.setCosmetic(true);
  pen.setWidth(1);
  // A square cap sets the last pixel of every line too.
  pen.setCapStyle(Qt::SquareCap);
  if (style == PenStyle::Rapid) pen.setStyle(Qt::DotLine);
  painter_.setPen(pen);
  painter_.setCompositionMode(style == PenStyle::Rapid ? QPainter::RasterOp_SourceOrDestination
                                                       : QPainter::CompositionMode_SourceOver);
  penColour_ = colour;
  penStyle_ = style;
  penSet_ = true;
}

void QtCanvas::Line(Pixel a, Pixel b) {
  lines_.emplace_back(Int(a.Col), Int(a.Row), Int(b.Col), Int(b.Row));
  // The cap keeps a batch at 4096 lines.
  if (lines_.size() >= 4096) FlushLines();
}

void QtCanvas::PointSymbol(Pixel centre) {
  FlushLines();
  // The disc of five pixels across: a cross of two 3 x 5 bars.
  const int c = Int(centre.Col), r = Int(centre.Row);
  const QColor colour = ColourOf(penColour_);
  painter_.fillRect(QRect(c - 1, r - 2, 3, 5), colour);
  painter_.fillRect(QRect(c - 2, r - 1, 5, 3), colour);
}

void QtCanvas::Finish() {
  FlushLines();
  FlushDots();
}

void QtCanvas::FlushLines() {
  if (lines_.empty()) return;
  painter_.drawLines(lines_.data(), static_cast<int>(lines_.size()));
  lines_.clear();
}

void QtCanvas::FlushDots() {
  if (dots_.empty()) return;
  // The pen and mode are saved so the line pen stays in force after the dots.
  const QPen pen = painter_.pen();
  const QPainter::CompositionMode mode = painter_.compositionMode();
  painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
  QPen dotPen(ColourOf(dotColour_));
  dotPen.setCosmetic(true);
  dotPen.setWidth(1);
  painter_.setPen(dotPen);
  painter_.drawPoints(dots_.data(), static_cast<int>(dots_.size()));
  painter_.setPen(pen);
  painter_.setCompositionMode(mode);
  dots_.clear();
}

void View2DBitmap::Redraw(const View2D& view, const ViewScene& scene) {
  // The image is reallocated only when the view's size has changed. The canvas is built after
  // this, so its painter binds to the current image and flushes when it goes out of scope.
  if (image_.width() != view.WidthPx() || image_.height() != view.HeightPx())
    image_ = QImage(view.WidthPx(), view.HeightPx(), QImage::Format_RGB32);
  QtCanvas canvas(image_);
  RenderView(view, scene, canvas);
}

}  // namespace tessil
