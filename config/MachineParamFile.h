#pragma once
// MachineParamFile: the machine parameter file ("Default.cfg" unless the
// command line names another), its defaults, reader and writer.
//
//   MACHINE
//     TypStroje=Kovalt              (every machine key, in a fixed order)
//     ...
//    I/OSYS
//     Io1Intr0=0,0,0,               (the I/O extension units)
//     ...
//    ENDI/OSYS
//   ENDMACHINE
//   UNITINFO                        (for information only, never read)
//     UnitVer=...
//     UnitID=...
//   ENDUNITINFO
//   SETUP ... ENDSETUP              (the setup block, packed)
//
// Keys compare without regard to case and may stand anywhere; the last one
// wins. A value that cannot be read keeps the old one without a message;
// only a bad I/O output use code is shown to the operator.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/Diagnostics.h"
#include "base/IoError.h"
#include "config/CfgPassword.h"
#include "config/MachineConfig.h"

namespace tessil {

class Operator;

struct ParamReadOptions {
  Operator* op = nullptr;          // shows "Špatné číslo: " for a bad I/O output value
  DiagnosticSink* diag = nullptr;  // every line ignored or refused, with the reason
  HashCost hashCost = HashCost::Interactive;  // for a password met in clear
  int* readError = nullptr;                   // receives the errno when the file cannot be read
};

// Every machine parameter to its default. The host settings (devices of the
// serial ports, the default password), the reference points (set by the main
// window's creation) and the technology defaults of the tool table stay.
void InitParam(MachineConfig config);

// Reads `path` into the parameters, then its setup block. A file that is
// missing, a folder or cannot be opened changes nothing and gives false; so
// does a read that fails on the way (what was read before it stays).
bool FileToParam(MachineConfig config, const std::filesystem::path& path,
                 const ParamReadOptions& options = {});

// The whole file as lines: machine keys, I/O extension lines, unit info and
// the packed setup block.
std::vector<std::string> ParamLines(const MachineConfig& config);

// Writes the parameters to `path` (replacing it), then appends the setup block.
std::optional<IoError> ParamToFile(const MachineConfig& config, const std::filesystem::path& path);

// ParamToFile through save with backup: the previous file becomes the ".bak",
// with a password it held in clear hashed (`cost`); a write that fails leaves
// the file and its backup as they were.
std::optional<IoError> SaveParamFile(const MachineConfig& config,
                                     const std::filesystem::path& target,
                                     HashCost cost = HashCost::Interactive);

// The lowest speed, mm/s: MinPulsu over the smallest linear gearing. Left as
// it is while a gearing is not positive.
void DeriveMinStepRate(MachineParams& params);

}  // namespace tessil
