/*
 * Converts a work-coordinate extent into machine coordinates and compares its two corners with the
 * travel limits, telling the operator and the log when the data do not fit. CheckProgramInTravel
 * first computes the program's extent from the machine's current position, converted into work
 * coordinates.
 */
#include "machine/TravelCheck.h"

namespace tessil {

namespace {

// Lets a point lying exactly on a travel boundary, or a fraction of this past it, still pass.
constexpr Real kSlack = 0.000001L;

}  // namespace

bool DataFitsTravel(const NcExtent& extent, const TravelSpace& space) {
  // An extent marked invalid holds nothing to check, so it passes.
  if (!extent.Valid) return true;
  const Vec4 min = space.Frame.ToMachine(extent.Min);
  const Vec4 max = space.Frame.ToMachine(extent.Max);
  const Vec4& limit = space.Limit;
  // Written so that a value that is not a number fails every test.
  return min.X > -kSlack && min.Y > -kSlack && max.X < limit.X + kSlack &&
         max.Y < limit.Y + kSlack && max.Z < kSlack && min.Z > limit.Z - kSlack;
}

bool CheckDataInTravel(const NcExtent& extent, const TravelSpace& space, Operator& op, TLog& log) {
  if (DataFitsTravel(extent, space)) return true;
  ShowMessage(op, "Strojní dráhy mimo prostor stroje", PromptKind::Error);
  log.Event("Error:Data out of limits");
  return false;
}

bool CheckProgramInTravel(const NcProgram& program, const TravelSpace& space,
                          const Vec4& machinePos, Operator& op, TLog& log) {
  return CheckDataInTravel(ProgramExtent(program, space.Frame.ToWork(machinePos)), space, op, log);
}

}  // namespace tessil
