#include "drawing/View2D.h"

#include <algorithm>
#include <cmath>

#include "drawing/Entity.h"
#include "drawing/UniGroup.h"

namespace tessil {

namespace {

constexpr Real kFlat = 1e-6L;  // mm: an extent this thin is widened before fitting

}  // namespace

View2D::View2D() {
  Fit(ViewRect{0, 0, 100, 100});
}

void View2D::SetClientSize(int widthPx, int heightPx) {
  widthPx_ = std::max(widthPx, 1);
  heightPx_ = std::max(heightPx, 1);
  if (depth_ == 0 && hasFit_) {
    Fit(fitted_);
  } else {
    CoverBitmap();
  }
}

void View2D::CoverBitmap() {
  window_.MaxX = window_.MinX + UsableWidth() / scale_;
  window_.MaxY = window_.MinY + UsableHeight() / scale_;
}

void View2D::Show(const ViewRect& rect) {
  window_ = rect;
  scale_ = UsableWidth() / std::max(rect.Width(), kFlat);
  CoverBitmap();
}

namespace {

// Rounds half away from zero like llround, in double: the mapping runs for
// every vertex of the picture, and the 80-bit conversion to an integer costs
// several times as much. Pixels need no more than double's precision.
int64_t Round(Real value) {
  const double v = static_cast<double>(value);
  return v >= 0 ? static_cast<int64_t>(v + 0.5) : -static_cast<int64_t>(0.5 - v);
}

}  // namespace

Pixel View2D::ToPixel(Real x, Real y) const {
  return {Round((x - window_.MinX) * scale_), Round(Bottom() - (y - window_.MinY) * scale_)};
}

Vec2 View2D::ToMachine(int col, int row) const {
  const Real x = col / scale_ + window_.MinX;
  const Real y = (Bottom() - row) / scale_ + window_.MinY;
  return {std::clamp(x, window_.MinX, window_.MaxX), std::clamp(y, window_.MinY, window_.MaxY)};
}

bool View2D::ZoomIn(Vec2 centre, Real ratio, Real minSize) {
  if (depth_ >= kZoomDepth || !(ratio > 0)) return false;
  if (!(window_.Width() > minSize && window_.Height() > minSize)) return false;
  stack_[static_cast<size_t>(depth_++)] = window_;
  const Real halfW = window_.Width() / ratio / 2;
  const Real halfH = window_.Height() / ratio / 2;
  Show({centre.X - halfW, centre.Y - halfH, centre.X + halfW, centre.Y + halfH});
  return true;
}

bool View2D::ZoomOut() {
  if (depth_ == 0) return false;
  Show(stack_[static_cast<size_t>(--depth_)]);
  return true;
}

bool View2D::Wheel(Vec2 centre, bool towardsUser, bool towardsUserZoomsIn, Real ratio) {
  if (towardsUser == towardsUserZoomsIn) return ZoomIn(centre, ratio, kMinWheelSize);
  return ZoomOut();
}

void View2D::Pan(PanDirection direction, Real ratio) {
  const Real dx = window_.Width() * ratio;
  const Real dy = window_.Height() * ratio;
  switch (direction) {
    case PanDirection::Left:
      window_.MinX -= dx, window_.MaxX -= dx;
      break;
    case PanDirection::Right:
      window_.MinX += dx, window_.MaxX += dx;
      break;
    case PanDirection::Up:
      window_.MinY += dy, window_.MaxY += dy;
      break;
    case PanDirection::Down:
      window_.MinY -= dy, window_.MaxY -= dy;
      break;
  }
}

void View2D::Fit(ViewRect rect) {
  fitted_ = rect;
  hasFit_ = true;
  if (rect.Width() <= kFlat) rect.MinX -= 1, rect.MaxX += 1;
  if (rect.Height() <= kFlat) rect.MinY -= 1, rect.MaxY += 1;
  const Real marginX = rect.Width() / 100;
  const Real marginY = rect.Height() / 100;
  rect.MinX -= marginX, rect.MaxX += marginX;
  rect.MinY -= marginY, rect.MaxY += marginY;

  // One scale for both axes; the axis with room to spare grows beyond the rect.
  const Real width = UsableWidth(), height = UsableHeight();
  if (rect.Width() / rect.Height() > width / height) {
    scale_ = width / rect.Width();
  } else {
    scale_ = height / rect.Height();
  }
  window_ = rect;
  CoverBitmap();
  depth_ = 0;
}

ViewRect ObjectsRect(const EntityList& list, Vec2 shift, Vec2 limit) {
  ExtentBox box;
  for (const Entity& entity : list) box.Widen(EntityExtent(entity));
  if (box.Empty()) return LimitsRect(limit);
  return {box.Min.X + shift.X, box.Min.Y + shift.Y, box.Max.X + shift.X, box.Max.Y + shift.Y};
}

bool GridVisible(Real gridDist, Real scale) {
  return gridDist > 0 && gridDist * scale >= kGridMinPixels;
}

bool HasArrowhead(int64_t dxPixels, int64_t dyPixels) {
  return std::llabs(dxPixels) > 8 || std::llabs(dyPixels) >= 9;
}

int64_t ArcChordCount(Real radius, Real angle, Real scale) {
  // No more chords than a pixel column holds along the whole circle: a bound
  // for absurd scales that the half-pixel rule never reaches on a screen.
  constexpr int64_t kMaxChords = 1 << 20;
  const Real e = 1 / (2 * scale);
  if (!(radius > e)) return 1;
  const Real f = (radius - e) / radius;
  const Real step = 2 * std::atan(std::sqrt(1 - f * f) / f);
  const Real n = std::trunc(std::fabs(angle) / step) + 1;
  if (!(n < static_cast<Real>(kMaxChords))) return kMaxChords;
  return static_cast<int64_t>(n);
}

bool ClipSegment(Vec2 a, Vec2 b, const ViewRect& rect, Clipped& out) {
  // Liang-Barsky: the parameters t0 <= t <= t1 of a + t (b - a) inside.
  const Real dx = b.X - a.X, dy = b.Y - a.Y;
  Real t0 = 0, t1 = 1;
  auto edge = [&](Real p, Real q) {
    if (p == 0) return q >= 0;
    const Real r = q / p;
    if (p < 0) {
      if (r > t1) return false;
      t0 = std::max(t0, r);
    } else {
      if (r < t0) return false;
      t1 = std::min(t1, r);
    }
    return true;
  };
  if (!edge(-dx, a.X - rect.MinX) || !edge(dx, rect.MaxX - a.X) || !edge(-dy, a.Y - rect.MinY) ||
      !edge(dy, rect.MaxY - a.Y))
    return false;
  out.A = t0 > 0 ? Vec2{a.X + t0 * dx, a.Y + t0 * dy} : a;
  out.B = t1 < 1 ? Vec2{a.X + t1 * dx, a.Y + t1 * dy} : b;
  out.EndCut = t1 < 1;
  return true;
}

}  // namespace tessil
