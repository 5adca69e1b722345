#pragma once
// The settings of this computer, kept apart from the machine parameter file
// so that the same machine file serves on every computer: "Host.cfg" in the
// program folder.
//
//   HOST
//     COM1=/dev/ttyS0          (the device behind each of COM1..COM8)
//     ...
//     CfgHeslo=$argon2id$...   (the default password of the settings lock)
//   ENDHOST
//
// Keys compare without regard to case; a missing file or key keeps the
// defaults ("/dev/ttyS0".."/dev/ttyS7", no default password). The password
// may be written in clear, NOLK or as a hash; it is kept hashed.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/Diagnostics.h"
#include "base/IoError.h"
#include "config/CfgPassword.h"
#include "config/MachineConfig.h"

namespace tessil {

inline constexpr const char* kHostFileName = "Host.cfg";

// False when the file cannot be opened.
bool ReadHostSettings(MachineConfig config, const std::filesystem::path& path,
                      DiagnosticSink* diag = nullptr, HashCost cost = HashCost::Interactive);

std::vector<std::string> HostLines(const MachineConfig& config);

// Rewrites the file with a backup, which holds a password given in clear hashed.
std::optional<IoError> WriteHostSettings(const MachineConfig& config,
                                         const std::filesystem::path& path,
                                         HashCost cost = HashCost::Interactive);

}  // namespace tessil
