#pragma once
// The kinds of NC input file: plain G-code, the parametric FC16 dialect
// (when the operator chose its filter) and NCP keyword files (by their
// extension), each translated into the NC program.

#include <filesystem>
#include <string>
#include <vector>

#include "nc/NcInputOutcome.h"
#include "nc/UniGcodeFC16.h"

namespace tessil {

class Operator;
class Paths;
class TLog;

// The open dialog's filters: plain ISO G-code, ISO G-code FC16 (both for the
// extensions of Extenze), and NCP files (*.ncp, whatever filter was chosen).
enum class NcInputKind { Gcode, Fc16, Ncp };

// The reader for `fileName` when `chosen` was the filter: an extension found
// in Extenze keeps the G-code filter's choice, ".ncp" is NCP.
NcInputKind NcInputKindOf(const std::string& fileName, NcInputKind chosen,
                          const std::string& extenze);

// Translates one file of the given kind into job.Program (G-code with
// "Gcode.cfg", FC16 also, NCP without it). Warnings are FC16's.
NcInputOutcome TranslateNcInput(const std::filesystem::path& file, NcInputKind kind, GcodeJob& job,
                                std::vector<std::string>& warnings, const Paths& paths,
                                Operator& op, TLog& log, const TranslateProgress& progress = {},
                                const Fc16Limits& limits = {});

}  // namespace tessil
