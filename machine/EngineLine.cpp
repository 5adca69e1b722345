/*
 * Splits an NC line at its first semicolon into code and comment, then reads the code word by
 * word, with words separated by spaces. N words are skipped, G and M words are stored as whole
 * codes, and T, F and S store their values. Axis letters fill the axis values. Any word whose
 * number fails to parse, any G or M code outside 0..127, and any unknown letter sets HasOther.
 * HasWord matches a whole word without regard to case.
 */
#include "machine/EngineLine.h"

#include <cmath>

#include "nc/NcFormat.h"

namespace tessil {

namespace {

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The code of a G or M word: a whole number 0..127.
int CodeOf(Real value) {
  // Written so that NaN fails too; 3.5 gives -1, 3 gives 3.
  if (!(value >= 0 && value < 128) || value != std::floor(value)) return -1;
  return static_cast<int>(value);
}

}  // namespace

bool EngineLine::HasWord(std::string_view word) const {
  if (word.empty()) return false;
  size_t i = 0;
  while (i < Code.size()) {
    while (i < Code.size() && Code[i] == ' ') ++i;
    size_t start = i;
    while (i < Code.size() && Code[i] != ' ') ++i;
    // A word of another length cannot match, so the scan moves on to the next word.
    if (i - start != word.size()) continue;
    bool same = true;
    for (size_t k = 0; k < word.size() && same; ++k) same = Upper(Code[start + k]) == Upper(word[k]);
    if (same) return true;
  }
  return false;
}

EngineLine ParseEngineLine(std::string_view text) {
  EngineLine line;
  size_t semicolon = text.find(';');
  line.Code = text.substr(0, semicolon);
  if (semicolon != std::string_view::npos) line.Comment = text.substr(semicolon + 1);

  // A letter's position in this string is its index into Has and Value.
  static constexpr char kAxes[] = "XYZAIJK";
  const std::string_view code = line.Code;
  size_t i = 0;
  while (i < code.size()) {
    while (i < code.size() && code[i] == ' ') ++i;
    size_t start = i;
    while (i < code.size() && code[i] != ' ') ++i;
    // Only trailing spaces were left.
    if (i == start) break;
    const char letter = Upper(code[start]);
    Real value = 0;
    if (!ParseDecimal(code.substr(start + 1, i - start - 1), value)) {
      line.HasOther = true;
      continue;
    }
    switch (letter) {
      case 'N':
        break;
      case 'G':
        if (CodeOf(value) < 0) line.HasOther = true;
        line.SetG(CodeOf(value));
        break;
      case 'M':
        if (CodeOf(value) < 0) line.HasOther = true;
        line.SetM(CodeOf(value));
        break;
      case 'T':
        line.HasT = true;
        line.T = value;
        break;
      case 'F':
        line.HasF = true;
        line.F = value;
        break;
      case 'S':
        line.HasS = true;
        line.S = value;
        break;
      default: {
        bool axis = false;
        for (int a = 0; a < EngineLine::kAxisCount; ++a) {
          if (letter == kAxes[a]) {
            axis = true;
            // Only the first word of each axis counts: "X1 X2" keeps 1.
            if (!line.Has[a]) {
              line.Has[a] = true;
              line.Value[a] = value;
            }
          }
        }
        if (!axis) line.HasOther = true;
      }
    }
  }
  return line;
}

}  // namespace tessil
