#pragma once
// Drawing the 2D view: the machine's working area, the dot grid and the work
// list (points, 2D and 3D polylines by their X and Y) in their layers'
// colours, dotted rapid moves between entities and arrowheads that show the
// cutting direction. The renderer decides what goes where in pixels and hands
// the strokes to a Canvas2D; the GUI's canvas paints them into the
// off-screen bitmap, tests record them.

#include <cstdint>

#include "drawing/EntityList.h"
#include "drawing/LayerRecord.h"
#include "drawing/View2D.h"

namespace tessil {

enum class PenStyle {
  Solid,  // the paths themselves
  Rapid,  // rapid moves: dotted, merged (OR) with what lies beneath
};

class Canvas2D {
 public:
  virtual ~Canvas2D() = default;
  virtual void Clear(uint32_t colour) = 0;
  // Fills the pixels from (left, top) to (right, bottom), both corners included.
  virtual void FillRect(int64_t left, int64_t top, int64_t right, int64_t bottom,
                        uint32_t colour) = 0;
  virtual void GridDot(Pixel at, uint32_t colour) = 0;
  virtual void SetPen(uint32_t colour, PenStyle style) = 0;
  // A line in the pen, both end pixels included.
  virtual void Line(Pixel a, Pixel b) = 0;
  // The symbol of a POINT: a filled circle in the pixel box from
  // (col - 2, row - 2) to (col + 2, row + 2), in the pen colour.
  virtual void PointSymbol(Pixel centre) = 0;
  // Everything drawn so far must be in the bitmap.
  virtual void Finish() {}
};

// What the view shows; colours are 0x00BBGGRR.
struct ViewScene {
  const EntityList* Entities = nullptr;  // the work list, work coordinates
  const LayerTable* Layers = nullptr;
  uint32_t BackColor = 0;
  uint32_t OutLimColor = 0;
  uint32_t GridColor = 0;
  Real GridDist = 10;      // mm
  Vec2 Limit;              // the machine's travel in X and Y from 0, mm
  Vec2 Shift;              // work to machine coordinates: RefBodGlob - RefBodLoc
  Vec2 Tool;               // the machine position: the first rapid move starts there
  bool Directions = true;  // arrowheads ("Směry(2D)")
  bool Rapids = true;      // rapid moves ("Přejezdy")
  bool Grid = true;        // the dot grid ("Rastr(2D)")
};

// The whole picture, in this order: background, the parts of the window
// outside the machine's travel, the grid, the entities.
void RenderView(const View2D& view, const ViewScene& scene, Canvas2D& canvas);

// The tool marker drawn over the picture after each position read.
inline constexpr int kToolMarkerRadius = 6;  // pixels
struct ToolMarker {
  Pixel Centre;
  bool Visible = false;  // its box lies at least partly inside the bitmap
};
ToolMarker ToolMarkerAt(const View2D& view, Vec2 machine);

}  // namespace tessil
