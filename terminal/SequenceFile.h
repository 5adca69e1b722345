#pragma once
// Stored sequences: a list of command lines, where a line containing "pause"
// waits instead of sending ("pause 250": 250 ms). Sequence files (*.sqv) are
// plain text, one line per command, Windows-1250 with CR LF.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/IoError.h"
#include "base/NumberParser.h"

namespace tessil {
class Operator;
}

namespace tessil::term {

inline constexpr const char* kSequenceExtension = ".sqv";

bool IsPauseLine(std::string_view line);
// The pause of a pause line in milliseconds: the text from its sixth
// character on, read with the number parser (>= 0); on a bad number the
// parser's message is shown through `op` and the result is empty.
std::optional<Real> PauseLengthMs(std::string_view line, Operator* op);

// False when the file cannot be opened (`lines` then stays as it was).
bool LoadSequence(const std::filesystem::path& path, std::vector<std::string>& lines);
std::optional<IoError> SaveSequence(const std::filesystem::path& path,
                                    const std::vector<std::string>& lines);
// The name a sequence is saved under: the chosen one with ".sqv" added unless
// it ends so already.
std::filesystem::path SequenceSaveName(const std::filesystem::path& chosen);

}  // namespace tessil::term
