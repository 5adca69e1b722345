#include "drawing/View2DRender.h"

#include <algorithm>
#include <cmath>

#include "drawing/Entity.h"
#include "drawing/Geometry.h"

namespace tessil {

namespace {

constexpr Real kStraight = 1e-6L;  // rad: a vertex angle below this is a straight segment

class Renderer {
 public:
  Renderer(const View2D& view, const ViewScene& scene, Canvas2D& canvas)
      : view_(view), scene_(scene), canvas_(canvas), rect_(view.Window()) {}

  void Run() {
    canvas_.Clear(scene_.BackColor);
    WorkingArea();
    if (scene_.Grid) Grid();
    last_ = scene_.Tool;
    if (scene_.Entities != nullptr) {
      for (const Entity& entity : *scene_.Entities) Draw(entity);
    }
    canvas_.Finish();
  }

 private:
  // The parts of the window beyond the machine's travel, filled in OutLimColor.
  void WorkingArea() {
    const int64_t right = view_.WidthPx() - 1, bottom = view_.Bottom();
    const uint32_t colour = scene_.OutLimColor;
    auto fill = [&](int64_t l, int64_t t, int64_t r, int64_t b) {
      l = std::max<int64_t>(l, 0), t = std::max<int64_t>(t, 0);
      r = std::min(r, right), b = std::min(b, bottom);
      if (l <= r && t <= b) canvas_.FillRect(l, t, r, b, colour);
    };
    const Pixel origin = PixelOf(0, 0);
    const Pixel far = PixelOf(scene_.Limit.X, scene_.Limit.Y);
    if (0 > rect_.MinX) fill(0, 0, origin.Col - 1, bottom);
    if (0 > rect_.MinY) fill(0, origin.Row + 1, right, bottom);
    if (scene_.Limit.X < rect_.MaxX) fill(far.Col + 1, 0, right, bottom);
    if (scene_.Limit.Y < rect_.MaxY) fill(0, 0, right, far.Row - 1);
  }

  // A pixel of a point that may lie far outside the window, kept within a
  // range that no arithmetic on it overflows.
  Pixel PixelOf(Real x, Real y) const {
    constexpr Real kFar = 1e12L;
    const Real col = std::clamp((x - rect_.MinX) * view_.Scale(), -kFar, kFar);
    const Real row = std::clamp(view_.Bottom() - (y - rect_.MinY) * view_.Scale(), -kFar, kFar);
    return {std::llround(col), std::llround(row)};
  }

  void Grid() {
    const Real d = scene_.GridDist;
    if (!GridVisible(d, view_.Scale())) return;
    const int64_t i0 = std::llround(rect_.MinX / d), j0 = std::llround(rect_.MinY / d);
    for (int64_t i = i0; i * d <= rect_.MaxX; ++i) {
      const Real x = i * d;
      if (x < rect_.MinX) continue;
      for (int64_t j = j0; j * d <= rect_.MaxY; ++j) {
        const Real y = j * d;
        if (y < rect_.MinY) continue;
        canvas_.GridDot(view_.ToPixel(x, y), scene_.GridColor);
      }
    }
  }

  void Draw(const Entity& entity) {
    if (scene_.Layers == nullptr || entity.Layer < 1 || entity.Layer > kLayerCount) return;
    const LayerRecord& layer = (*scene_.Layers)[entity.Layer];
    if (!layer.Show) return;
    switch (entity.Type) {
      case EntityType::Point: {
        const auto& point = static_cast<const PointEntity&>(entity);
        const Vec2 at = Shifted(point.X, point.Y);
        Rapid(layer.Color, at);
        if (rect_.Contains(at.X, at.Y)) canvas_.PointSymbol(view_.ToPixel(at.X, at.Y));
        last_ = at;
        break;
      }
      case EntityType::Pline: {
        const auto& pline = static_cast<const PlineEntity&>(entity);
        Polyline(layer.Color, pline.X, pline.Y, pline.Vertices);
        break;
      }
      case EntityType::Pline3D: {
        const auto& pline = static_cast<const Pline3DEntity&>(entity);
        Polyline(layer.Color, pline.X, pline.Y, pline.Vertices);
        break;
      }
      case EntityType::Group:
      case EntityType::Text:
        break;
    }
  }

  Vec2 Shifted(Real x, Real y) const { return {x + scene_.Shift.X, y + scene_.Shift.Y}; }

  // The dotted rapid move from the last drawn position to `to`.
  void Rapid(uint32_t colour, Vec2 to) {
    if (scene_.Rapids) {
      canvas_.SetPen(colour, PenStyle::Rapid);
      drawnEnd_ = false;
      Segment(last_, to, false);
    }
    canvas_.SetPen(colour, PenStyle::Solid);
    drawnEnd_ = false;
  }

  template <class Vertex>
  void Polyline(uint32_t colour, Real x, Real y, const std::vector<Vertex>& vertices) {
    Vec2 p = Shifted(x, y);
    Rapid(colour, p);
    bool pInside = rect_.Contains(p.X, p.Y);
    Pixel pPixel = pInside ? view_.ToPixel(p.X, p.Y) : Pixel{};
    for (const Vertex& v : vertices) {
      const Vec2 q = Shifted(v.X, v.Y);
      const bool qInside = rect_.Contains(q.X, q.Y);
      if (std::fabs(v.A) >= kStraight) {
        Arc(p, q, v.A);
        if (qInside) pPixel = view_.ToPixel(q.X, q.Y);
      } else if (pInside && qInside) {
        // The common case: a whole segment inside, its start pixel known.
        const Pixel qPixel = view_.ToPixel(q.X, q.Y);
        Stroke(pPixel, qPixel, true);
        pPixel = qPixel;
      } else if (BothBeyondOneEdge(p, q)) {
        // The common case of a zoomed view: nothing of the segment shows.
        drawnEnd_ = false;
      } else {
        Segment(p, q, true);
        if (qInside) pPixel = view_.ToPixel(q.X, q.Y);
      }
      p = q;
      pInside = qInside;
    }
    last_ = p;
  }

  bool BothBeyondOneEdge(Vec2 a, Vec2 b) const {
    return (a.X < rect_.MinX && b.X < rect_.MinX) || (a.X > rect_.MaxX && b.X > rect_.MaxX) ||
           (a.Y < rect_.MinY && b.Y < rect_.MinY) || (a.Y > rect_.MaxY && b.Y > rect_.MaxY);
  }

  // A segment of drawing space, clipped to the window; an arrowhead only
  // when `arrow` and its end was not cut off.
  void Segment(Vec2 a, Vec2 b, bool arrow) {
    if (rect_.Contains(a.X, a.Y) && rect_.Contains(b.X, b.Y)) {
      Stroke(view_.ToPixel(a.X, a.Y), view_.ToPixel(b.X, b.Y), arrow);
      return;
    }
    Clipped part;
    if (!ClipSegment(a, b, rect_, part)) {
      drawnEnd_ = false;
      return;
    }
    Stroke(view_.ToPixel(part.A.X, part.A.Y), view_.ToPixel(part.B.X, part.B.Y),
           arrow && !part.EndCut);
  }

  void Stroke(Pixel a, Pixel b, bool arrow) {
    // A segment within the pixel the last one ended on adds nothing.
    if (!(a == b && drawnEnd_ && b == end_)) canvas_.Line(a, b);
    drawnEnd_ = true;
    end_ = b;
    if (!arrow || !scene_.Directions || !HasArrowhead(b.Col - a.Col, b.Row - a.Row)) return;
    const Real back =
        std::atan2(static_cast<Real>(a.Row - b.Row), static_cast<Real>(a.Col - b.Col));
    for (Real side : {-kArrowSpread, kArrowSpread}) {
      const Pixel tip{b.Col + std::llround(kArrowLength * std::cos(back + side)),
                      b.Row + std::llround(kArrowLength * std::sin(back + side))};
      canvas_.Line(b, tip);
    }
    drawnEnd_ = false;
  }

  // An arc from p to q of included angle a (positive counter-clockwise), as
  // chords no further than half a pixel from it.
  void Arc(Vec2 p, Vec2 q, Real a) {
    const Vec4 p4{p.X, p.Y, 0, 0}, q4{q.X, q.Y, 0, 0};
    const Real chord = PlaneDistance(p4, q4, WorkPlane::XY);
    const Real half = std::sin(std::fabs(a) / 2);
    if (chord <= kPointTolerance || !(half > 1e-12L)) {
      Segment(p, q, true);
      return;
    }
    const Real radius = chord / (2 * half);
    const Vec4 c = ArcCentre(p4, q4, a, WorkPlane::XY);
    // The circle's bounding square misses the window: nothing of it shows.
    if (c.X + radius < rect_.MinX || c.X - radius > rect_.MaxX || c.Y + radius < rect_.MinY ||
        c.Y - radius > rect_.MaxY) {
      drawnEnd_ = false;
      return;
    }
    const int64_t n = ArcChordCount(radius, a, view_.Scale());
    const Real start = std::atan2(p.Y - c.Y, p.X - c.X);
    const Real step = a / static_cast<Real>(n);
    Vec2 from = p;
    for (int64_t k = 1; k <= n; ++k) {
      const Real angle = start + step * static_cast<Real>(k);
      const Vec2 to =
          k == n ? q : Vec2{c.X + radius * std::cos(angle), c.Y + radius * std::sin(angle)};
      Segment(from, to, k == n);
      from = to;
    }
  }

  const View2D& view_;
  const ViewScene& scene_;
  Canvas2D& canvas_;
  const ViewRect rect_;
  Vec2 last_;              // the last drawn position, machine coordinates
  bool drawnEnd_ = false;  // end_ is the end pixel of the last line in the current pen
  Pixel end_;
};

}  // namespace

void RenderView(const View2D& view, const ViewScene& scene, Canvas2D& canvas) {
  Renderer(view, scene, canvas).Run();
}

ToolMarker ToolMarkerAt(const View2D& view, Vec2 machine) {
  const ViewRect& w = view.Window();
  const Real col = (machine.X - w.MinX) * view.Scale();
  const Real row = view.Bottom() - (machine.Y - w.MinY) * view.Scale();
  ToolMarker marker;
  marker.Visible = col + kToolMarkerRadius >= 0 && col - kToolMarkerRadius <= view.WidthPx() - 1 &&
                   row + kToolMarkerRadius >= 0 && row - kToolMarkerRadius <= view.Bottom();
  if (marker.Visible) marker.Centre = {std::llround(col), std::llround(row)};
  return marker;
}

}  // namespace tessil
