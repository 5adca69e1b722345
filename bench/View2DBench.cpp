// The 2D view's full redraw of a program of 1,000,000 segments against its
// floor, measured in the same run: a bare QPainter loop that draws the same
// segments, already in pixels, one drawLine each, in the same pen colours,
// into the same image. The redraw does all of its own work on top: the
// mapping, the clipping, the rapid moves, the arrowhead rule, the grid and
// the area beyond the travel. Target: at most 2.
//
// The program is a finishing raster over a 400 x 300 mm table: 1000 passes
// of 1000 feed moves of 0.38 mm with a slight wave, on eight tool layers, as
// 3D polylines of the work list (what the NC program's view builds). The
// view is 1600 x 1000 pixels, fitted to the table, and then zoomed in with
// three wheel steps: the zoomed redraw clips most of the program away.
//
// Each figure is the best of five runs, the two taking turns. Prints one
// line per figure; the exit code does not depend on the times.
//
//   view_bench [SEGMENTS]   (QT_QPA_PLATFORM=offscreen)

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "drawing/Entity.h"
#include "drawing/View2DRender.h"
#include "drawing/ui/QtCanvas.h"

namespace {

using namespace tessil;

double Seconds(const std::function<void()>& run) {
  const auto start = std::chrono::steady_clock::now();
  run();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void Raster(EntityList& list, long segments) {
  const long passes = std::max(1L, segments / 1000);
  const long perPass = segments / passes;
  const Real step = 380.0L / perPass;
  for (long pass = 0; pass < passes; ++pass) {
    auto pline = std::make_unique<Pline3DEntity>();
    pline->Layer = static_cast<uint8_t>(1 + pass % 8);
    const Real y = 10 + 280.0L * pass / passes;
    const bool back = pass % 2 == 1;  // every other pass runs back
    pline->X = back ? 390 : 10;
    pline->Y = y;
    pline->Z = -1;
    pline->Vertices.reserve(static_cast<size_t>(perPass));
    for (long i = 1; i <= perPass; ++i) {
      const Real x = back ? 390 - i * step : 10 + i * step;
      pline->Vertices.push_back({0, x, y + 0.5L * std::sin(x / 7), -1 - 0.2L * std::cos(x / 11)});
    }
    Append(list, std::move(pline));
  }
}

// The floor's segments: every segment of the list in pixels, per polyline.
struct PixelPath {
  QColor colour;
  std::vector<QLine> lines;
};

std::vector<PixelPath> InPixels(const EntityList& list, const LayerTable& layers,
                                const View2D& view) {
  std::vector<PixelPath> paths;
  for (const Entity& e : list) {
    const auto& p = static_cast<const Pline3DEntity&>(e);
    PixelPath path{ColourOf(layers[p.Layer].Color), {}};
    path.lines.reserve(p.Vertices.size());
    Pixel from = view.ToPixel(p.X, p.Y);
    for (const Pline3DVertex& v : p.Vertices) {
      const Pixel to = view.ToPixel(v.X, v.Y);
      path.lines.emplace_back(static_cast<int>(from.Col), static_cast<int>(from.Row),
                              static_cast<int>(to.Col), static_cast<int>(to.Row));
      from = to;
    }
    paths.push_back(std::move(path));
  }
  return paths;
}

void Bare(QImage& image, const std::vector<PixelPath>& paths) {
  QPainter painter(&image);
  painter.fillRect(image.rect(), Qt::black);
  for (const PixelPath& path : paths) {
    painter.setPen(path.colour);
    for (const QLine& line : path.lines) painter.drawLine(line);
  }
}

// The renderer's own work: the walk with a canvas that paints nothing.
double WalkAlone(const View2D& view, const ViewScene& scene) {
  struct Nothing final : Canvas2D {
    void Clear(uint32_t) override {}
    void FillRect(int64_t, int64_t, int64_t, int64_t, uint32_t) override {}
    void GridDot(Pixel, uint32_t) override {}
    void SetPen(uint32_t, PenStyle) override {}
    void Line(Pixel, Pixel) override {}
    void PointSymbol(Pixel) override {}
  } nothing;
  double best = 1e300;
  for (int run = 0; run < 5; ++run)
    best = std::min(best, Seconds([&] { RenderView(view, scene, nothing); }));
  return best;
}

struct Figure {
  double redraw = 1e300;
  double bare = 1e300;
};

Figure Measure(const View2D& view, const ViewScene& scene, const EntityList& list,
               const LayerTable& layers) {
  const std::vector<PixelPath> paths = InPixels(list, layers, view);
  View2DBitmap bitmap;
  QImage image(view.WidthPx(), view.HeightPx(), QImage::Format_RGB32);
  Figure f;
  for (int run = 0; run < 5; ++run) {
    f.redraw = std::min(f.redraw, Seconds([&] { bitmap.Redraw(view, scene); }));
    f.bare = std::min(f.bare, Seconds([&] { Bare(image, paths); }));
  }
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  const long segments = argc > 1 ? std::atol(argv[1]) : 1'000'000;

  EntityList list;
  Raster(list, segments);
  LayerTable layers;
  const uint32_t colours[] = {0x0000FF, 0x00FFFF, 0x00FF00, 0xFFFF00,
                              0xFF0000, 0xFF00FF, 0xFFFFFF, 0xC0C0C0};
  for (int i = 1; i <= kLayerCount; ++i)
    layers[static_cast<size_t>(i)].Color = colours[(i - 1) % 8];

  View2D view;
  view.SetClientSize(1600, 1000);
  view.Fit(LimitsRect({400, 300}));
  ViewScene scene;
  scene.Entities = &list;
  scene.Layers = &layers;
  scene.OutLimColor = 0x4A4A37;
  scene.GridColor = 0x0000FF;
  scene.GridDist = 10;
  scene.Limit = {400, 300};

  const Figure full = Measure(view, scene, list, layers);
  std::printf("segments %ld\n", segments);
  std::printf("full view: redraw %.1f ms, bare loop %.1f ms, ratio %.2f (target <= 2)\n",
              full.redraw * 1e3, full.bare * 1e3, full.redraw / full.bare);
  std::printf("full view: the renderer's walk without painting %.1f ms\n",
              WalkAlone(view, scene) * 1e3);

  for (int step = 0; step < 3; ++step) view.Wheel({200, 150}, false, false, 1.5L);
  const Figure zoomed = Measure(view, scene, list, layers);
  std::printf("after 3 wheel steps: redraw %.1f ms, bare loop %.1f ms, ratio %.2f\n",
              zoomed.redraw * 1e3, zoomed.bare * 1e3, zoomed.redraw / zoomed.bare);
  return 0;
}
