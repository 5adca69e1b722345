#pragma once
// The number parser lives in base/ so that programs without the drawing model
// (linkterm) share it; the drawing readers keep including it from here.

#include "base/NumberParser.h"
