// The machine parameter file reader on arbitrary bytes: it must never crash,
// hang or grow without bound, whatever the file holds.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "config/MachineParamFile.h"
#include "shell/MachineState.h"
#include "shell/StateSlices.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = "/tmp/fuzz_config_" + std::to_string(getpid()) + ".cfg";
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  tessil::MachineState state;
  tessil::InitParam(tessil::ConfigSlice(state));
  // The cheapest hash keeps the clear-password path fuzzable at speed.
  tessil::ParamReadOptions options;
  options.hashCost = tessil::HashCost::Minimal;
  tessil::FileToParam(tessil::ConfigSlice(state), path, options);
  return 0;
}
