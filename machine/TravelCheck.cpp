#include "machine/TravelCheck.h"

namespace tessil {

namespace {

constexpr Real kSlack = 0.000001L;

Vec4 ToMachine(const Vec4& work, const MachineState& s) {
  return {work.X + s.RefBodGlob.X - s.RefBodLoc.X, work.Y + s.RefBodGlob.Y - s.RefBodLoc.Y,
          work.Z + s.RefBodGlob.Z - s.RefBodLoc.Z, work.A + s.RefBodGlob.A - s.RefBodLoc.A};
}

}  // namespace

bool DataFitsTravel(const NcExtent& extent, const MachineState& state) {
  if (!extent.Valid) return true;
  const Vec4 min = ToMachine(extent.Min, state);
  const Vec4 max = ToMachine(extent.Max, state);
  const Vec4& limit = state.Limit;
  // Written so that a value that is not a number fails every test.
  return min.X > -kSlack && min.Y > -kSlack && max.X < limit.X + kSlack &&
         max.Y < limit.Y + kSlack && max.Z < kSlack && min.Z > limit.Z - kSlack;
}

bool CheckDataInTravel(const NcExtent& extent, const MachineState& state, Operator& op,
                       TLog& log) {
  if (DataFitsTravel(extent, state)) return true;
  ShowMessage(op, "Strojní dráhy mimo prostor stroje", PromptKind::Error);
  log.Event("Error:Data out of limits");
  return false;
}

bool CheckProgramInTravel(const NcProgram& program, const MachineState& state, Operator& op,
                          TLog& log) {
  return CheckDataInTravel(ProgramExtent(program, WorkPos(state)), state, op, log);
}

}  // namespace tessil
