// The drawing-file reader on arbitrary bytes, and the writer on whatever it
// read: neither may crash, hang or grow without bound.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "base/Diagnostics.h"
#include "drawing/GlobalSetup.h"
#include "drawing/Placement.h"
#include "drawing/UniKDF.h"
#include "drawing/UniText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = "/tmp/fuzz_kdf_" + std::to_string(getpid()) + ".kdf";
  static const std::string again = "/tmp/fuzz_kdf_" + std::to_string(getpid()) + "_again.kdf";
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  using namespace tessil;
  LayerTable layers;
  SetupValues setup;
  SetSetupDefaults(setup, layers, "");
  Vec4 glob, loc;
  std::vector<std::string> kept;
  ToolTable tools;
  CommonParams common;
  InitTool(tools, common);
  KdfSideData side{glob, loc, kept, tools, common};

  DiagnosticList diag;
  KdfReadOptions options;
  options.inputFiltr = 0.01L;
  options.diag = &diag;
  // The built-in font lays the texts out and draws them in the work list.
  static const FontTable fonts = [] {
    FontTable table;
    table.LoadBuiltIn();
    return table;
  }();
  options.text.fontLoaded = [](std::string_view font) { return fonts.Find(font) >= 0; };
  options.text.layout = [](TextEntity& t) { TEnText::Layout(t, fonts); };
  EntityList list;
  KdfReadResult result = ReadKdf(path, list, layers, side, options);
  ApplyPlacement(Placement::BottomLeft, list, result.extent);
  WriteKdf(again, list, layers, side, LocalTime{});
  EntityList work;
  MakeWorkList(list, work, fonts, TextOutput{});
  SortByLayer(work);
  return 0;
}
