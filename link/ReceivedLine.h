#pragma once
// Lines out of the receive buffer of a transport that fetches bytes in chunks
// (the USB bridge, TCP): one line per read, and what came after the line end
// waits in the buffer for the next read.

#include <cstddef>
#include <string>

namespace tessil {

// The text before the first carriage return, at most `maxLength` characters
// of it, goes to `text`; the line and its end leave `received`. Without a
// line end `received` is cut to `maxLength` characters (the line can keep no
// more) and the result is false.
bool TakeReceivedLine(std::string& received, size_t maxLength, std::string& text);

// A read that ended without a line end (time-out, failure): what came, at most
// `maxLength` characters, less its last character, as the line end would have
// been, goes to `text`; `received` is emptied.
void TakeUnfinishedLine(std::string& received, size_t maxLength, std::string& text);

}  // namespace tessil
