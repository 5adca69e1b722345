#include "machine/TravelCheck.h"

#include <cstdio>

namespace tessil {

namespace {

constexpr Real kSlack = 0.000001L;

// Up to three decimals, without trailing zeros: "12.5", "0.001", "400".
std::string Millimetres(Real value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.3Lf", value);
  std::string s = text;
  if (s.find('.') != std::string::npos) {
    s.erase(s.find_last_not_of('0') + 1);
    if (s.back() == '.') s.pop_back();
  }
  return s == "-0" ? "0" : s;
}

}  // namespace

bool DataFitsTravel(const NcExtent& extent, const TravelSpace& space) {
  if (!extent.Valid) return true;
  const Vec4 min = space.Frame.ToMachine(extent.Min);
  const Vec4 max = space.Frame.ToMachine(extent.Max);
  const Vec4& limit = space.Limit;
  // Written so that a value that is not a number fails every test.
  return min.X > -kSlack && min.Y > -kSlack && max.X < limit.X + kSlack &&
         max.Y < limit.Y + kSlack && max.Z < kSlack && min.Z > limit.Z - kSlack;
}

std::vector<TravelExcess> TravelExcesses(const NcExtent& extent, const TravelSpace& space) {
  std::vector<TravelExcess> excesses;
  if (!extent.Valid) return excesses;
  const Vec4 min = space.Frame.ToMachine(extent.Min);
  const Vec4 max = space.Frame.ToMachine(extent.Max);
  const Vec4& limit = space.Limit;
  auto check = [&excesses](char axis, bool far, Real by, Real end) {
    if (by > kSlack) excesses.push_back({axis, far, by, end});
  };
  check('X', false, -min.X, 0);
  check('X', true, max.X - limit.X, limit.X);
  check('Y', false, -min.Y, 0);
  check('Y', true, max.Y - limit.Y, limit.Y);
  check('Z', false, max.Z, 0);
  check('Z', true, limit.Z - min.Z, limit.Z);
  return excesses;
}

std::string TravelMessage(const std::vector<TravelExcess>& excesses) {
  std::string text = "Strojní dráhy mimo prostor stroje";
  for (const TravelExcess& e : excesses) {
    text += "\r\n";
    text += e.axis;
    text += ": " + Millimetres(e.byMm) + " mm ";
    if (e.axis == 'Z') {
      text += e.far ? "pod dolní mezí (LimitZ " : "nad horní polohou (";
    } else {
      text += e.far ? std::string("za koncem dráhy (Limit") + e.axis + ' '
                    : std::string("před začátkem dráhy (");
    }
    text += Millimetres(e.limitMm) + ")";
  }
  return text;
}

bool CheckDataInTravel(const NcExtent& extent, const TravelSpace& space, Operator& op, TLog& log) {
  if (DataFitsTravel(extent, space)) return true;
  ShowMessage(op, TravelMessage(TravelExcesses(extent, space)), PromptKind::Error);
  log.Event("Error:Data out of limits");
  return false;
}

bool CheckProgramInTravel(const NcProgram& program, const TravelSpace& space,
                          const Vec4& machinePos, Operator& op, TLog& log) {
  return CheckDataInTravel(ProgramExtent(program, space.Frame.ToWork(machinePos)), space, op, log);
}

}  // namespace tessil
