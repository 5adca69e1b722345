// The TOOLS block reader (tool sets, drawings) and the tool-geometry reader
// on arbitrary bytes, and the writer on whatever they read.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "base/Diagnostics.h"
#include "drawing/ToolsBlock.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = "/tmp/fuzz_tools_" + std::to_string(getpid()) + ".set";
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  using namespace tessil;
  ToolTable tools;
  CommonParams common;
  InitTool(tools, common);
  DiagnosticList diag;
  ReadTools(path, tools, common, &diag);
  ReadToolGeo(path, tools[0], &diag);
  ToolsLines(tools, common, true);
  ToolsLines(tools, common, false);
  for (const ToolRecord& tool : tools) {
    Real distance = 0;
    ToolDist(tool, distance);
    CheckEdgeLength(tool);
  }
  return 0;
}
