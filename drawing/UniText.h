#pragma once
// TEnText: the operations on TEXT records. Stateless; the engraving fonts come
// in as a FontTable.
//
// A text is laid out from its parameters (text, font, height, width factor,
// rotation, slant, mirror, justification, origin): the layout gives it its
// reference point, its extent and the four corners of its box. Its glyphs
// become polylines on the text's layer in the work list, the form in which
// texts are shown and machined.
//
// The text is UTF-8; each character stands for its code in code page 1250,
// the code of its glyph. A character the font has no glyph for draws nothing
// and does not advance; a text whose font is not in the table draws nothing.

#include <cstdint>

#include "drawing/Entity.h"
#include "drawing/EntityList.h"
#include "drawing/ExtentBox.h"
#include "drawing/FontTable.h"

namespace tessil {

// How glyphs become polylines.
struct TextOutput {
  // Point tolerance of the polyline builder (the setup value InputFiltr), mm.
  Real InputFiltr = 0;
  // The largest distance a chord may keep from the arc it stands for (the
  // machine parameter OSout), mm. Arcs become chords only where the text is
  // stretched or slanted; otherwise they stay arcs.
  Real ChordDeviation = 0.01L;
};

class TEnText {
 public:
  // Lays out a copy of `params` (its text, font and shape fields; the
  // computed fields are overwritten) and appends it to `list` on `layer`.
  // Nothing is made (null) for an empty text.
  static TextEntity* Make(const TextEntity& params, uint8_t layer, EntityList& list,
                          const FontTable& fonts);

  // Computes the reference point, the extent and the box corners from the
  // text's parameters.
  static void Layout(TextEntity& text, const FontTable& fonts);

  // The extent of what the glyphs draw as the text stands (reference point,
  // rotation and all); empty when nothing is drawn.
  static ExtentBox Extent(const TextEntity& text, const FontTable& fonts);

  // Appends the polylines of the glyphs to `list` on the text's layer; the
  // number of records made.
  static int Polylines(const TextEntity& text, const FontTable& fonts, EntityList& list,
                       const TextOutput& output = {});

  // Text to polylines: the polylines go to `list`; with `owner` given, the
  // text is then deleted from that list.
  static int ToPolylines(TextEntity* text, const FontTable& fonts, EntityList& list,
                         const TextOutput& output = {}, EntityList* owner = nullptr);

  // Moves the reference point, origin and corners by v's X and Y, clears the
  // status bit of value 2 and computes the extent again.
  static void Move(TextEntity& text, const Vec4& v, const FontTable& fonts);
};

}  // namespace tessil
