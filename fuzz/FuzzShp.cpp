// The engraving-font reader and the glyph interpreter on arbitrary bytes: a
// font file of any content is read, then a text of every character code is
// laid out and turned into polylines, plain and stretched. Nothing may crash,
// hang or grow without bound.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "base/TextFile.h"
#include "drawing/FontTable.h"
#include "drawing/UniText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = "/tmp/fuzz_shp_" + std::to_string(getpid()) + ".shp";
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  static const std::string everyCode = [] {
    std::string codes;
    for (int c = 1; c < 256; ++c) codes += static_cast<char>(c);
    return tessil::Cp1250ToUtf8(codes);
  }();

  tessil::FontTable fonts;
  tessil::DiagnosticList refused;
  fonts.LoadFile(path, &refused);

  tessil::TextEntity text;
  text.Font = path;
  text.Text = everyCode;
  text.Heigth = 5;
  text.Justify = 4;
  tessil::EntityList list;
  tessil::TEnText::Layout(text, fonts);
  tessil::TEnText::Polylines(text, fonts, list);
  text.WidthFactor = 1.5L;
  text.Angle = 0.2L;
  text.MirrorY = true;
  tessil::TEnText::Layout(text, fonts);
  tessil::TEnText::Polylines(text, fonts, list, {0.001L, 0.001L});
  return 0;
}
