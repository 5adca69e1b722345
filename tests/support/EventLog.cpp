/*
 * Reads Tessil.log from the test folder and keeps, for each line with a blank, the text after its
 * first blank.
 */
#include "tests/support/EventLog.h"

namespace tessil::testing {

std::vector<std::string> LoggedEvents(const TempDir& dir) {
  std::vector<std::string> events;
  for (const std::string& line : dir.ReadLines("Tessil.log")) {
    size_t blank = line.find(' ');
    if (blank != std::string::npos) events.push_back(line.substr(blank + 1));
  }
  return events;
}

}  // namespace tessil::testing
