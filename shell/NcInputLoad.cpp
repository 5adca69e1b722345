/*
 * Both entry points pass NcDocumentSlice, which references the program, lists and names and takes
 * the translation settings and frame as they stand at the call, to Reload3D or Load3D with the
 * chosen reader kind.
 */
#include "shell/NcInputLoad.h"

#include "nc/NcFiles.h"
#include "shell/StateSlices.h"

namespace tessil {

NcInputResult ReloadNcInput(MachineState& state, const std::string& fileName, NcInputKind chosen,
                            const Paths& paths, Operator& op, TLog& log,
                            const LoadProgress& progress) {
  return Reload3D(NcDocumentSlice(state), fileName, paths, op, log, progress, chosen);
}

NcInputResult LoadNcInput(MachineState& state, const std::string& fileName, NcInputKind chosen,
                          const Paths& paths, Operator& op, TLog& log,
                          const LoadProgress& progress) {
  return Load3D(NcDocumentSlice(state), fileName, paths, op, log, progress, chosen);
}

}  // namespace tessil
