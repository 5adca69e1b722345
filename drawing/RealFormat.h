#pragma once
// Reals as the text files write them: the general shortest form of up to 15
// significant digits, with a point. Never an exponent: the number parser
// reads "1e-05" as the chain "1e" minus "05" and refuses it, so a small
// tolerance written that way would be lost on the next read.

#include <string>

#include "drawing/Vec4.h"

namespace tessil {

// "80", "0.01", "-50", "0.00001", "123456789012345000000"; negative zero is "0".
// Independent of the locale. A value the number parser reads back prints
// back identically.
std::string FormatReal(Real value);

}  // namespace tessil
