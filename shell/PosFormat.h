#pragma once
// The number format of the position displays: fixed point with three
// decimals, padded on the left with blanks to at least 8 characters; a
// negative zero is shown without its minus sign, a small negative value that
// rounds to zero with it.

#include <string>

#include "drawing/Vec4.h"

namespace tessil {

std::string PosFormat(Real value);

}  // namespace tessil
