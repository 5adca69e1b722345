#pragma once
// What a drawing reader has to tell the operator: the system's Czech message
// and the English log line that goes with it. The readers know neither the
// window nor the log; the command that ran them shows and logs each notice.

#include <string>

namespace tessil {

struct Notice {
  std::string text;    // the message box; empty: the log line alone
  std::string logTag;  // the event line, "Error:FileKDF"

  friend bool operator==(const Notice&, const Notice&) = default;
};

}  // namespace tessil
