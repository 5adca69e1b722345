#pragma once
// How the reading of an NC input file ended: the translator's outcome, or a
// limit that stopped a program that would not end (FC16 loops and calls).

#include "nc/UniGcode.h"

namespace tessil {

struct NcInputOutcome : TranslateOutcome {
  bool limited = false;  // a limit stopped the program; the operator was told

  bool Stopped() const { return TranslateOutcome::Stopped() || limited; }
};

}  // namespace tessil
