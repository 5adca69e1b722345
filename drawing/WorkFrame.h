#pragma once
// WorkFrame: the work coordinate system (WCS) within the machine's (MCS),
// fixed by the two reference points (referenční body). Work zero stands at
// RefBodGlob in machine coordinates and is given the work coordinates
// RefBodLoc, so per axis
//
//   work    = machine - RefBodGlob + RefBodLoc
//   machine = work + RefBodGlob - RefBodLoc
//
// The sums are written in this order everywhere, so that a position converted
// here rounds exactly as it always has (the reals are 80-bit).

#include "drawing/Vec4.h"

namespace tessil {

struct WorkFrame {
  Vec4 RefBodGlob;  // global reference point: the machine coordinates of work zero, mm (A degrees)
  Vec4 RefBodLoc;   // local reference point: the work coordinates given to that point

  Vec4 ToWork(const Vec4& machine) const {
    return {machine.X - RefBodGlob.X + RefBodLoc.X, machine.Y - RefBodGlob.Y + RefBodLoc.Y,
            machine.Z - RefBodGlob.Z + RefBodLoc.Z, machine.A - RefBodGlob.A + RefBodLoc.A};
  }

  Vec4 ToMachine(const Vec4& work) const {
    return {work.X + RefBodGlob.X - RefBodLoc.X, work.Y + RefBodGlob.Y - RefBodLoc.Y,
            work.Z + RefBodGlob.Z - RefBodLoc.Z, work.A + RefBodGlob.A - RefBodLoc.A};
  }

  // The machine origin in work coordinates (RefBodLoc - RefBodGlob): where a
  // program's view and estimate start when nothing has moved.
  Vec4 MachineOrigin() const {
    return {RefBodLoc.X - RefBodGlob.X, RefBodLoc.Y - RefBodGlob.Y, RefBodLoc.Z - RefBodGlob.Z,
            RefBodLoc.A - RefBodGlob.A};
  }

  // What a work point is moved by to reach the machine (RefBodGlob -
  // RefBodLoc): the shift of the 2D view and of the global extent.
  Vec4 Shift() const {
    return {RefBodGlob.X - RefBodLoc.X, RefBodGlob.Y - RefBodLoc.Y, RefBodGlob.Z - RefBodLoc.Z,
            RefBodGlob.A - RefBodLoc.A};
  }
};

}  // namespace tessil
