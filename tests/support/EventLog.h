#pragma once
// The event log "Tessil.log" of a test's program folder, as the tests compare
// it: the event texts without their time stamps.

#include <string>
#include <vector>

#include "tests/support/TempDir.h"

namespace tessil::testing {

// Every line of the log that has a time stamp, less the stamp and its blank
// (the "======" line of a new day has none and is left out).
std::vector<std::string> LoggedEvents(const TempDir& dir);

}  // namespace tessil::testing
