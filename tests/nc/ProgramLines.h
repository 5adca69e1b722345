#pragma once
// The lines of an NC program as a vector, for comparing it whole.

#include <string>
#include <string_view>
#include <vector>

#include "nc/NcProgram.h"

namespace tessil::testing {

inline std::vector<std::string> ProgramLines(const NcProgram& program) {
  std::vector<std::string> lines;
  for (std::string_view line : program) lines.emplace_back(line);
  return lines;
}

}  // namespace tessil::testing
