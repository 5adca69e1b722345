// The host settings reader ("Host.cfg": the serial devices, the default
// password) on arbitrary bytes, and the lines it would write back.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "base/Diagnostics.h"
#include "config/HostSettings.h"
#include "shell/MachineState.h"
#include "shell/StateSlices.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = "/tmp/fuzz_host_" + std::to_string(getpid()) + ".cfg";
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  tessil::MachineState state;
  tessil::DiagnosticList diag;
  // The cheapest hash keeps the clear-password path fuzzable at speed.
  tessil::ReadHostSettings(tessil::ConfigSlice(state), path, &diag, tessil::HashCost::Minimal);
  tessil::HostLines(tessil::ConfigSlice(state));
  return 0;
}
