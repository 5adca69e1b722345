#pragma once
// Reading the answer of the position poll ("P4" to the counter).

#include <string_view>

#include "machine/EngineState.h"

namespace tessil {

// The answer less its first two characters holds X, Y, Z and A as signed
// decimal step counts separated by ","; Z is negated (the counter counts it
// upwards). Without an A axis three values suffice and A is 0. False, and
// `steps` unchanged, when any value does not read.
bool ParsePositionAnswer(std::string_view answer, bool hasAxisA, Steps4& steps);

}  // namespace tessil
