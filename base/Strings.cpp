/*
 * Byte-wise text helpers: ASCII-only case mapping and comparison, trimming of spaces and control
 * bytes, a word-at-a-time ASCII check, and UTF-8 counting that takes any byte not of the form
 * 10xxxxxx as the start of a character.
 */
#include "base/Strings.h"

#include <cstdint>
#include <cstring>

namespace tessil {

namespace {

char UpperChar(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
char LowerChar(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

std::string UpperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = UpperChar(c);
  return out;
}

std::string LowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = LowerChar(c);
  return out;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (UpperChar(a[i]) != UpperChar(b[i])) return false;
  }
  return true;
}

std::string_view TrimLeft(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && static_cast<unsigned char>(text[i]) <= ' ') ++i;
  return text.substr(i);
}

std::string_view Trim(std::string_view text) {
  text = TrimLeft(text);
  size_t n = text.size();
  while (n > 0 && static_cast<unsigned char>(text[n - 1]) <= ' ') --n;
  return text.substr(0, n);
}

bool IsAscii(std::string_view text) {
  // Eight bytes at a time: the lines are long enough for it to pay.
  uint64_t high = 0;
  size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    uint64_t word;
    std::memcpy(&word, text.data() + i, 8);
    high |= word;
  }
  // For 13 bytes the loop covers bytes 0–7 and stops at i = 8; this then reads bytes 5–12. Texts
  // under eight bytes take the byte loop instead.
  if (i < text.size() && text.size() >= 8) {
    // The last eight bytes, overlapping what was seen: no byte loop.
    uint64_t word;
    std::memcpy(&word, text.data() + text.size() - 8, 8);
    high |= word;
  } else {
    for (; i < text.size(); ++i) high |= static_cast<unsigned char>(text[i]);
  }
  return (high & 0x8080808080808080ULL) == 0;
}

size_t Utf8Length(std::string_view text) {
  size_t count = 0;
  for (char c : text) {
    if (!IsContinuation(c)) ++count;
  }
  return count;
}

std::string_view Utf8Prefix(std::string_view text, size_t count) {
  size_t seen = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (!IsContinuation(text[i])) {
      // Cuts before the lead byte of character count + 1: for C3 81 42 and count 1 the view is the
      // first two bytes, keeping the two-byte character whole.
      if (seen == count) return text.substr(0, i);
      ++seen;
    }
  }
  return text;
}

}  // namespace tessil
