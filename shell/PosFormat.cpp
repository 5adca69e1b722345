#include "shell/PosFormat.h"

#include <cstdio>
#include <string>

namespace tessil {

std::string PosFormat(Real value) {
  // A negative zero loses its sign; a small negative value that rounds to
  // zero keeps it ("-0.000"), so that the operator sees which side it is on.
  if (value == 0) value = 0;
  char text[64];
  std::snprintf(text, sizeof text, "%.3Lf", value);
  std::string s = text;
  if (s.size() < 8) s.insert(0, 8 - s.size(), ' ');
  return s;
}

}  // namespace tessil
