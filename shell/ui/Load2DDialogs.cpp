#include "shell/ui/Load2DDialogs.h"

#include <filesystem>

#include "base/Paths.h"
#include "shell/Toolpaths.h"
#include "shell/ui/HpglInputDialog.h"
#include "shell/ui/PlacementDialog.h"

namespace tessil {

Load2DResult Load2DWithDialogs(QWidget* parent, const DialogEnv& env, const std::string& fileName) {
  Load2DRequest request;
  request.fileName = fileName;
  if (LowerExtension(std::filesystem::path(fileName).filename().string()) == ".plt") {
    if (!ShowHpglInputDialog(parent, env.state, env.log, env.op)) return {};
  } else {
    // The placement is asked only of a file that can be read; a missing one
    // is reported by the load.
    std::string path = fileName;
    if (LowerExtension(std::filesystem::path(path).filename().string()).empty()) path += ".kdf";
    std::error_code ec;
    if (std::filesystem::is_regular_file(path, ec)) request.placement = AskPlacement(parent, env.log);
  }
  Load2DResult result = Load2D(env.state, request, env.op, env.log);
  if (result.loaded) RegenerateToolpaths(env.state, env.paths, env.clock, env.op, env.log);
  return result;
}

}  // namespace tessil
