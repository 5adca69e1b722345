/*
 * Moves an NC file's text between the disk and the editor memo. Loading joins the lines with "\n";
 * saving splits the memo back into lines and writes them through a scratch file that keeps a
 * backup. Saving asks before replacing an existing file and logs only a successful write.
 */
#include "shell/EditGcode.h"

#include <system_error>
#include <vector>

#include "base/SaveWithBackup.h"
#include "base/TextFile.h"

namespace tessil {

std::string EditGcodeCaption(const std::filesystem::path& file) {
  return "Editace G-kódu - " + file.filename().string();
}

bool LoadGcodeText(const std::filesystem::path& file, std::string& text) {
  std::vector<std::string> lines;
  if (!ReadTextFile(file, lines)) return false;
  text.clear();
  // No "\n" follows the last line, so a loaded text saved unchanged gives back the same lines.
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) text += '\n';
    text += lines[i];
  }
  return true;
}

bool SaveGcodeText(const std::filesystem::path& file, std::string_view text, Operator& op,
                   TLog& log) {
  std::error_code ec;
  if (std::filesystem::exists(file, ec) && !AskYesNo(op, kOverwriteQuestion)) return false;
  std::vector<std::string> lines;
  size_t from = 0;
  // The <= keeps a last piece, possibly empty: "G0\nG1\n" splits into "G0", "G1" and "".
  while (from <= text.size()) {
    size_t end = text.find('\n', from);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(from, end - from);
    // A "\r" left by a CRLF line end is dropped.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
    from = end + 1;
  }
  // The memo's last line end gives no empty line of its own.
  if (lines.size() > 1 && lines.back().empty()) lines.pop_back();
  std::optional<IoError> error = SaveWithBackup(
      file, [&](const std::filesystem::path& scratch) { return WriteTextFile(scratch, lines); });
  if (error) {
    ShowIoError(op, *error);
    return false;
  }
  log.Event("EditGcode Close:" + file.string());
  return true;
}

}  // namespace tessil
