#pragma once
// The work of the G-code editor (TEditGcodeDialog): the loaded NC file's text
// for the memo, and "Uložit a použít", which writes the memo back over the
// file (keeping the previous version as ".bak") before the caller loads it
// again.

#include <filesystem>
#include <string>
#include <string_view>

#include "base/Operator.h"
#include "link/UniLog.h"

namespace tessil {

inline constexpr const char* kOverwriteQuestion = "Přepsat soubor ?";

// "Editace G-kódu - " + the file's name.
std::string EditGcodeCaption(const std::filesystem::path& file);

// The file's text in UTF-8, lines joined by "\n". False when it cannot be read.
bool LoadGcodeText(const std::filesystem::path& file, std::string& text);

// Writes `text` (lines separated by "\n") over `file`. An existing file is
// replaced only when the operator confirms "Přepsat soubor ?"; it becomes the
// ".bak" (an older one is deleted). Logs "EditGcode Close:" + the path. A
// write that fails is shown and leaves the file and its backup as they were.
// True when the file was written and must be loaded again.
bool SaveGcodeText(const std::filesystem::path& file, std::string_view text, Operator& op,
                   TLog& log);

}  // namespace tessil
