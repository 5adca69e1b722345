/*
 * Reads and writes sequence files through the text-file helpers and recognises pause lines, whose
 * length is parsed from the text after the word.
 */
#include "terminal/SequenceFile.h"

#include "base/Paths.h"
#include "base/Strings.h"
#include "base/TextFile.h"

namespace tessil::term {

// Matches "pause" anywhere in the line, case sensitive.
bool IsPauseLine(std::string_view line) {
  return line.find("pause") != std::string_view::npos;
}

std::optional<Real> PauseLengthMs(std::string_view line, Operator* op) {
  // Skips the first five characters whatever they are; a line of five or fewer gives the parser
  // empty text.
  std::string_view text = line.size() > 5 ? line.substr(5) : std::string_view();
  // "pause 250": the blank after the word is no part of the number.
  return ParseNumber(Trim(text), SignRule::NonNegative, op);
}

bool LoadSequence(const std::filesystem::path& path, std::vector<std::string>& lines) {
  std::vector<std::string> read;
  if (!ReadTextFile(path, read)) return false;
  lines = std::move(read);
  return true;
}

std::optional<IoError> SaveSequence(const std::filesystem::path& path,
                                    const std::vector<std::string>& lines) {
  return WriteTextFile(path, lines);
}

// Compares the lowered extension: "job.SQV" stays as it is, while "job.txt" becomes "job.txt.sqv".
std::filesystem::path SequenceSaveName(const std::filesystem::path& chosen) {
  if (LowerExtension(chosen.filename().string()) == kSequenceExtension) return chosen;
  std::filesystem::path named = chosen;
  named += kSequenceExtension;
  return named;
}

}  // namespace tessil::term
