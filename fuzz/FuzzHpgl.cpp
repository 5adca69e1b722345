// The HPGL reader on arbitrary bytes: it must never crash, hang or grow
// without bound, whatever the plot holds.
#include <cstdint>
#include <string_view>

#include "base/Diagnostics.h"
#include "drawing/UniHPGL.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tessil;
  DiagnosticList diag;
  HpglReadOptions options;
  options.scaleX = 40;
  options.scaleY = 40;
  options.inputFiltr = 0.01L;
  options.diag = &diag;
  EntityList list;
  ReadHpglBytes(std::string_view(reinterpret_cast<const char*>(data), size), list, options);
  return 0;
}
