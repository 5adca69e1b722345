/*
 * Splits an NC line at its first semicolon and reads each blank-separated word of the code part as
 * a letter plus a decimal number, filling the flags, values and G/M bitsets of an NcLine. Code and
 * Comment are views into the text passed in, so that text must outlive the returned line.
 */
#include "nc/NcLine.h"

#include <cmath>

#include "base/Strings.h"
#include "nc/NcFormat.h"

namespace tessil {

namespace {

char Upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// The blank-separated word at or after `i`, `i` moved past it; empty at the end.
std::string_view NextWord(std::string_view text, size_t& i) {
  while (i < text.size() && text[i] == ' ') ++i;
  const size_t start = i;
  while (i < text.size() && text[i] != ' ') ++i;
  return text.substr(start, i - start);
}

// The code of a G or M word: a whole number 0..127.
int CodeOf(Real value) {
  // The negated comparison also rejects NaN; a fraction such as 2.5 or a value such as 128 gives
  // -1.
  if (!(value >= 0 && value < 128) || value != std::floor(value)) return -1;
  return static_cast<int>(value);
}

}  // namespace

bool NcLine::HasWord(std::string_view word) const {
  if (word.empty()) return false;
  // NextWord leaves i at the text's end once no word is left, which ends the loop; an empty word
  // is never matched, as checked above.
  for (size_t i = 0; i < Code.size();) {
    if (EqualsNoCase(NextWord(Code, i), word)) return true;
  }
  return false;
}

NcLine ParseNcLine(std::string_view text) {
  NcLine line;
  size_t semicolon = text.find(';');
  // Without a ";", find gives npos and substr keeps the whole text as code, leaving Comment empty.
  line.Code = text.substr(0, semicolon);
  if (semicolon != std::string_view::npos) line.Comment = text.substr(semicolon + 1);

  static constexpr char kAxes[] = "XYZAIJK";
  const std::string_view code = line.Code;
  for (size_t i = 0; i < code.size();) {
    const std::string_view word = NextWord(code, i);
    if (word.empty()) break;
    const char letter = Upper(word[0]);
    Real value = 0;
    // A word whose rest does not read as a decimal, such as a lone "G" or "X1.2.3", only marks
    // HasOther.
    if (!ParseDecimal(word.substr(1), value)) {
      line.HasOther = true;
      continue;
    }
    switch (letter) {
      case 'N':
        break;
      case 'G':
        // An unusable code is still passed on; SetG ignores a negative one.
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
        for (int a = 0; a < NcLine::kAxisCount; ++a) {
          if (letter == kAxes[a]) {
            axis = true;
            // Only the first word for an axis counts: "X1 X2" keeps X at 1.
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
