#pragma once
// The built-in engraving font "KF01.SHP", as the program carries it: one text
// row per shape, each the character code, the byte count and the definition
// bytes, separated by commas, in decimal. The first row is the header shape 0
// ("0,4,100,34,0,0": capitals 100 units above the baseline, 34 below).

namespace tessil {

extern const char* const kIntFontRows[];
extern const int kIntFontRowCount;

}  // namespace tessil
