#pragma once
// The settings of the G-code translator, from "Gcode.cfg" in the program
// folder: scale factors for the words of the input and the texts of the
// laser and air-blast codes. Filled afresh before every translation.

#include <string>

#include "drawing/Vec4.h"

namespace tessil {

class Operator;
class Paths;
class TLog;

struct GcodeConfig {
  Real NasobitelSouradnic = 1;  // factor (násobitel) of X, Y, Z, A, I, J, K and R, >= 0
  Real NasobitelRychlosti = 1;  // factor of F (rychlost, feed), >= 0
  Real NasobitelOtacek = 1;     // factor of S (otáčky, spindle speed), >= 0
  Real NasobitelProdlev = 1;    // factor of dwell times (prodleva): G4 X, P of the cycles, >= 0
  std::string Extenze = "*.nc"; // file mask (extension) of G-code files
  std::string LaserOn = "M11";
  std::string LaserOff = "M12";
  std::string OfukOn = "M13";   // air blast (ofuk) on
  std::string OfukOff = "M14";
};

inline constexpr const char* kGcodeCfgName = "Gcode.cfg";

// Sets the defaults, then reads "Gcode.cfg" of the program folder. Lines are
// key='value'; keys are compared exactly; an unknown key, or a number that
// the number parser refuses (or that is negative), leaves the default. A
// missing file is reported to the operator and logged ("Error:GcodeCfg").
void LoadGcodeCfg(GcodeConfig& config, const Paths& paths, Operator& op, TLog& log);

// One line of "Gcode.cfg" applied to `config`; false when the key is unknown
// or the value is refused.
bool ApplyGcodeCfgLine(GcodeConfig& config, std::string_view line);

}  // namespace tessil
