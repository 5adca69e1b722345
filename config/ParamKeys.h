#pragma once
// The keys of the machine parameter file bound to the fields of one
// configuration: the reader and the writer walk the same table, so a key is
// written in its place and read into the field it was written from.

#include <string>
#include <variant>
#include <vector>

#include "config/MachineConfig.h"

namespace tessil {

// How a key's value is written and what reading accepts.
enum class KeyRule {
  Plain,          // booleans, integers and texts as they are; reals with any sign
  NonNegative,    // reals >= 0
  NonPositive,    // reals <= 0
  RawText,        // the value whole, case kept (UsbDescriptor, LanNameIP)
  ComPort,        // "COM1".."COM8", "USB", "LAN"; sets the link kind
  VmonPort,       // "COM1".."COM8"
  Baud,           // one of the eight serial speeds
  PackLen,        // clamped to 4..64
  Address,        // "0".."7" or n
  InputNumber,    // an input of the main unit, 0..15
  Password,       // CfgHeslo: "NOLK", a hash, or an older clear password
  MachineFamily,  // TypStroje: written "Kovalt", not read
  IoOutput,       // an output use code >= 0; a bad one is reported to the operator
};

using ParamTarget = std::variant<std::monostate, bool*, int32_t*, Real*, std::string*, char*,
                                 InputParam*, IoInputParam*>;

struct ParamKey {
  std::string name;  // as written: "KrNaMmX"
  ParamTarget target;
  KeyRule rule = KeyRule::Plain;
};

// The keys between "MACHINE" and " I/OSYS", in the order written.
std::vector<ParamKey> MachineKeys(MachineConfig c);
// The keys between " I/OSYS" and " ENDI/OSYS", in the order written.
std::vector<ParamKey> IoSysKeys(MachineConfig c);
// Keys that are read but never written.
std::vector<ParamKey> ReadOnlyKeys(MachineConfig c);

}  // namespace tessil
