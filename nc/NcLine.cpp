#include "nc/NcLine.h"

#include "nc/NcFormat.h"

namespace tessil {

NcLine ParseNcLine(std::string_view text) {
  NcLine line;
  size_t semicolon = text.find(';');
  if (semicolon != std::string_view::npos) {
    line.Comment = text.substr(semicolon + 1);
    line.HasComment = true;
    text = text.substr(0, semicolon);
  }
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && text[i] == ' ') ++i;
    size_t start = i;
    while (i < text.size() && text[i] != ' ') ++i;
    if (i == start) break;
    std::string_view word = text.substr(start, i - start);
    char letter = word[0];
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    Real value;
    if (!ParseDecimal(word.substr(1), value)) continue;
    if (letter == 'G') {
      if (line.G < 0 && value >= 0 && value < 100) line.G = static_cast<int>(value);
      continue;
    }
    static const char kLetters[] = "XYZAIJK";
    for (int a = 0; a < NcLine::kAxisCount; ++a) {
      if (letter == kLetters[a] && !line.Has[a]) {
        line.Has[a] = true;
        line.Value[a] = value;
      }
    }
  }
  return line;
}

}  // namespace tessil
