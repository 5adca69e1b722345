/*
 * Picks the reader for an NC input file and runs it. FC16 and NCP files go to their own
 * translators, and any other kind goes to the G-code translator. The G-code result is copied into
 * the base part of an NcInputOutcome, so its limited flag stays false.
 */
#include "nc/NcInput.h"

#include <system_error>

#include "base/Paths.h"
#include "nc/UniNcp.h"

namespace tessil {

namespace fs = std::filesystem;

NcInputKind NcInputKindOf(const std::string& fileName, NcInputKind chosen,
                          const std::string& extenze) {
  std::string ext = LowerExtension(fileName);
  // A name without an extension is treated as ".nc". The extension is then searched for as a
  // substring of extenze.
  if (ext.empty()) ext = ".nc";
  if (extenze.find(ext) != std::string::npos)
    return chosen == NcInputKind::Fc16 ? chosen : NcInputKind::Gcode;
  if (ext == ".ncp") return NcInputKind::Ncp;
  return NcInputKind::Gcode;
}

NcInputOutcome TranslateNcInput(const fs::path& file, NcInputKind kind, GcodeJob& job,
                                std::vector<std::string>& warnings, const Paths& paths,
                                Operator& op, TLog& log, const TranslateProgress& progress,
                                const Fc16Limits& limits) {
  warnings.clear();
  switch (kind) {
    case NcInputKind::Fc16:
      return TranslateFc16File(file, job, warnings, paths, op, log, progress, limits);
    case NcInputKind::Ncp:
      return TranslateNcpFile(file, job.Settings, job.Program, job.WorkPlane, job.Ignored, op, log,
                              progress);
    case NcInputKind::Gcode:
      break;
  }
  NcInputOutcome outcome;
  static_cast<TranslateOutcome&>(outcome) = TranslateGcodeFile(file, job, paths, op, log, progress);
  return outcome;
}

}  // namespace tessil
