/*
 * Splits chunked input into lines: a complete line leaves the buffer and the rest waits, while an
 * unfinished line empties it.
 */
#include "link/ReceivedLine.h"

#include <algorithm>

namespace tessil {

bool TakeReceivedLine(std::string& received, size_t maxLength, std::string& text) {
  size_t end = received.find('\r');
  if (end == std::string::npos) {
    if (received.size() > maxLength) received.resize(maxLength);
    return false;
  }
  // With "OK", a carriage return and "X" received, text becomes "OK" and "X" stays for the next
  // read.
  text.assign(received, 0, std::min(end, maxLength));
  received.erase(0, end + 1);
  return true;
}

void TakeUnfinishedLine(std::string& received, size_t maxLength, std::string& text) {
  text.assign(received, 0, std::min(received.size(), maxLength));
  received.clear();
  if (!text.empty()) text.pop_back();
}

}  // namespace tessil
