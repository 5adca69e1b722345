#pragma once
// The 2D view's window onto the machine's table: which rectangle of machine
// coordinates (mm) the off-screen bitmap shows, at what scale, and the zoom
// history. Everything here is arithmetic; the renderer (View2DRender.h)
// draws through it and the main window calls its zoom, pan and mouse
// operations.
//
// Mapping: column = round((x - MinX) * scale), row = round(bottom - (y - MinY)
// * scale), where bottom is the last pixel row. The window always covers the
// bitmap exactly: after every change MaxX and MaxY follow from MinX, MinY,
// the scale and the bitmap's size, so that no part of the bitmap lies outside
// the window (and nothing in the window outside the bitmap).

#include <array>
#include <cstdint>

#include "drawing/EntityList.h"
#include "drawing/Vec4.h"

namespace tessil {

struct ViewRect {
  Real MinX = 0;
  Real MinY = 0;
  Real MaxX = 0;
  Real MaxY = 0;

  Real Width() const { return MaxX - MinX; }
  Real Height() const { return MaxY - MinY; }
  // The edges belong to the rectangle: a point on them is inside.
  bool Contains(Real x, Real y) const { return x >= MinX && x <= MaxX && y >= MinY && y <= MaxY; }

  friend bool operator==(const ViewRect&, const ViewRect&) = default;
};

struct Pixel {
  int64_t Col = 0;
  int64_t Row = 0;

  friend bool operator==(const Pixel&, const Pixel&) = default;
};

enum class PanDirection { Left, Right, Up, Down };

class View2D {
 public:
  static constexpr int kZoomDepth = 16;          // zoom-ins kept for zooming back
  static constexpr Real kMinZoomSize = 0.05L;    // mm: zoom in only while the window is larger
  static constexpr Real kMinWheelSize = 0.005L;  // mm: the same for the wheel

  View2D();

  // The bitmap's size in pixels. The usable width (the scale's reference)
  // is one less, the bottom row the last row. Before any zoom has been
  // fitted, or with no zoom-in stacked, the last fit is made again for the
  // new size; otherwise MinX, MinY and the scale stay and the window grows or
  // shrinks with the bitmap.
  void SetClientSize(int widthPx, int heightPx);
  int WidthPx() const { return widthPx_; }
  int HeightPx() const { return heightPx_; }
  int Bottom() const { return heightPx_ - 1; }

  const ViewRect& Window() const { return window_; }
  Real Scale() const { return scale_; }  // pixels per mm
  int ZoomDepth() const { return depth_; }

  // A point of machine coordinates as a pixel; meaningful for points inside
  // the window (the renderer clips before it maps).
  Pixel ToPixel(Real x, Real y) const;
  // The machine coordinates of a pixel of the bitmap, clamped to the window
  // (the mouse position).
  Vec2 ToMachine(int col, int row) const;

  // Makes `rect` the window at the scale that fits its width to the bitmap;
  // the zoom history stays.
  void SetWindow(const ViewRect& rect) { Show(rect); }

  // Zoom in around `centre` (machine mm): push the window, then the window of
  // 1/ratio its width and height centred on `centre`. Refused (false) once
  // kZoomDepth windows are stacked, or while the window is not wider and
  // taller than `minSize`.
  bool ZoomIn(Vec2 centre, Real ratio, Real minSize = kMinZoomSize);
  // Back to the last window pushed; false when none is.
  bool ZoomOut();
  // One wheel step: zoom in by `ratio` around `centre` when the turn was
  // towards the user and `towardsUserZoomsIn` (the setting CheckBoxWheel),
  // or when it was away and the setting is off; otherwise zoom out.
  bool Wheel(Vec2 centre, bool towardsUser, bool towardsUserZoomsIn, Real ratio);
  // Moves the window by `ratio` of its width (left, right) or height.
  void Pan(PanDirection direction, Real ratio);

  // Fits the view to `rect` (machine mm): a margin of 1/100 of its width and
  // height on each side, one scale for both axes with the rect at the lower
  // left, and a fresh zoom history. A width or height of at most 1e-6 is
  // widened to 2.
  void Fit(ViewRect rect);

 private:
  // MaxX and MaxY from MinX, MinY, the scale and the bitmap.
  void CoverBitmap();
  // Makes `rect` the window at the scale that fits its width to the bitmap.
  void Show(const ViewRect& rect);
  int UsableWidth() const { return widthPx_ > 1 ? widthPx_ - 1 : 1; }
  int UsableHeight() const { return heightPx_ > 1 ? heightPx_ - 1 : 1; }

  int widthPx_ = 640;
  int heightPx_ = 480;
  ViewRect window_;
  Real scale_ = 1;
  std::array<ViewRect, kZoomDepth> stack_{};
  int depth_ = 0;
  ViewRect fitted_;  // the rect of the last fit, before margin and aspect
  bool hasFit_ = false;
};

// The extent that "zoom to objects" fits, in machine coordinates: the corners
// of every entity of `list` (work coordinates) shifted by `shift`
// (RefBodGlob - RefBodLoc); the machine's travel from (0, 0) to `limit` when
// the list has no entity with points.
ViewRect ObjectsRect(const EntityList& list, Vec2 shift, Vec2 limit);
// The machine's travel from (0, 0) to `limit`.
inline ViewRect LimitsRect(Vec2 limit) {
  return {0, 0, limit.X, limit.Y};
}

// --- the rules of the picture --------------------------------------------------------

// The grid is drawn only when its dots stand at least 6 pixels apart.
inline constexpr Real kGridMinPixels = 6;
bool GridVisible(Real gridDist, Real scale);

// A segment gets an arrowhead when it spans more than 8 pixels horizontally
// or at least 9 vertically.
bool HasArrowhead(int64_t dxPixels, int64_t dyPixels);
inline constexpr int kArrowLength = 10;     // pixels
inline constexpr Real kArrowSpread = 0.4L;  // radians each side of the segment

// Chords for an arc of `radius` (mm) and included angle `angle` (radians) at
// `scale` pixels per mm, so that no chord strays more than half a pixel from
// the arc.
int64_t ArcChordCount(Real radius, Real angle, Real scale);

// The part of the segment a..b inside `rect` (edges included). False when
// nothing of it is inside. `endCut` tells whether b was cut off.
struct Clipped {
  Vec2 A;
  Vec2 B;
  bool EndCut = false;
};
bool ClipSegment(Vec2 a, Vec2 b, const ViewRect& rect, Clipped& out);

}  // namespace tessil
