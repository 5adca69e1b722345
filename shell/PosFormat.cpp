#include "shell/PosFormat.h"

#include <cstdio>
#include <string>

namespace tessil {

std::string PosFormat(Real value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.3Lf", value);
  std::string s = text;
  if (s == "-0.000") s = "0.000";
  if (s.size() < 8) s.insert(0, 8 - s.size(), ' ');
  return s;
}

}  // namespace tessil
