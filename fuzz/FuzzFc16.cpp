// The FC16 reader on arbitrary programs: jumps, calls and formulas must
// never crash, hang or grow without bound. The limits are smaller than the
// program's so that a program that would not end is stopped quickly.
#include <cstdint>

#include "fuzz/FuzzSupport.h"
#include "nc/UniGcodeFC16.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static tessil::fuzz::Scratch scratch;
  tessil::GcodeConfig config;
  tessil::GcodeSettings settings;
  tessil::NcProgram program;
  std::vector<std::string> ignored, warnings;
  uint8_t plane = 1;
  bool noAFeed = true;
  tessil::Fc16Limits limits;
  limits.MaxExecutedLines = 20000;
  limits.MaxProgramLines = 20000;
  tessil::RunFc16Program(tessil::fuzz::InputLines(data, size), config, settings, plane, noAFeed,
                         program, ignored, warnings, scratch.op, scratch.log, limits, {},
                         &scratch.clock);
  return 0;
}
