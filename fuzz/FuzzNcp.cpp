// The NCP reader on arbitrary files: it must never crash, hang or grow
// without bound.
#include <cstdint>

#include "fuzz/FuzzSupport.h"
#include "nc/UniNcp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static tessil::fuzz::Scratch scratch;
  tessil::GcodeSettings settings;
  settings.InputFiltr = 0.01L;
  tessil::NcProgram program;
  std::vector<std::string> ignored;
  tessil::NcpTranslator translator(settings, program, scratch.op, scratch.log);
  bool ended = false;
  for (const std::string& line : tessil::fuzz::InputLines(data, size)) {
    if (!translator.TranslateLine(line, ignored)) {
      ended = true;
      break;
    }
  }
  if (!ended) translator.Finish();
  return 0;
}
