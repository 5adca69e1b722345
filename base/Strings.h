#pragma once
// Small text helpers shared by the readers and writers. Texts are UTF-8;
// "characters" below are code points, as the system's single-byte texts count them.

#include <string>
#include <string_view>

namespace tessil {

// Upper / lower case of the ASCII letters only, as the system's file keys compare.
std::string UpperAscii(std::string_view text);
std::string LowerAscii(std::string_view text);
bool EqualsNoCase(std::string_view a, std::string_view b);

std::string_view TrimLeft(std::string_view text);
std::string_view Trim(std::string_view text);

// No byte above 0x7F: the text reads the same in UTF-8 and in Windows-1250
// and needs no conversion (nearly every line of a G-code program).
bool IsAscii(std::string_view text);

// Number of characters (code points) in a UTF-8 text.
size_t Utf8Length(std::string_view text);
// The first `count` characters of a UTF-8 text.
std::string_view Utf8Prefix(std::string_view text, size_t count);

}  // namespace tessil
