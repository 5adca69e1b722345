/*
 * Builds the ordered key tables of the machine parameter file. Each entry binds a key name to a
 * pointer into a field of the given MachineConfig and to the KeyRule for that value. KeyList
 * gathers the entries in call order, and that order is the order the keys are written. Its Axes
 * and Positions helpers turn one name into a key for each axis of a Vec4.
 */
#include "config/ParamKeys.h"

namespace tessil {

namespace {

// Letters of axes 0..3, in the same order Axis maps an index to a field; no caller passes a count
// above 4, so the terminating null is never appended to a name.
constexpr const char* kAxes = "XYZA";

// Maps 0, 1 and 2 to X, Y and Z; any other index, a negative one included, gives A.
Real* Axis(Vec4& v, int i) {
  switch (i) {
    case 0:
      return &v.X;
    case 1:
      return &v.Y;
    case 2:
      return &v.Z;
    default:
      return &v.A;
  }
}

// Machine positions: X, Y, A not negative, Z (downwards) not positive.
KeyRule PositionRule(int axis) {
  // Used only by Positions: for example "ParkZ" gets NonPositive, while "ParkX", "ParkY" and
  // "ParkA" get NonNegative.
  return axis == 2 ? KeyRule::NonPositive : KeyRule::NonNegative;
}

// Collects keys in the order of the calls, which becomes the written order of the file.
class KeyList {
 public:
  // The overload of the field pointer decides which alternative of ParamTarget is stored; Plain is
  // the rule when none is given.
  void Add(std::string name, ParamTarget target, KeyRule rule = KeyRule::Plain) {
    keys.push_back({std::move(name), target, rule});
  }
  // name + axis letter (or axis letter inside: "Ref" + X + "Retreat") for
  // the axes [0, count).
  void Axes(const std::string& prefix, const std::string& suffix, Vec4& v, KeyRule rule,
            int count = 4) {
    // With count 2, Axes("Limit", "", v, rule, 2) yields only "LimitX" and "LimitY", bound to v.X
    // and v.Y.
    for (int i = 0; i < count; ++i) Add(prefix + kAxes[i] + suffix, Axis(v, i), rule);
  }
  void Positions(const std::string& prefix, Vec4& v, int count = 4) {
    // With count 3 the A key is left out; each axis takes its rule from PositionRule, not from the
    // caller.
    for (int i = 0; i < count; ++i) Add(prefix + kAxes[i], Axis(v, i), PositionRule(i));
  }
  std::vector<ParamKey> keys;
};

}  // namespace

std::vector<ParamKey> MachineKeys(MachineConfig c) {
  MachineParams& p = c.Params;
  LinkSettings& l = c.Link;
  KeyList k;
  // A monostate target has no field to fill; the key's handling comes from its rule alone.
  k.Add("TypStroje", std::monostate{}, KeyRule::MachineFamily);
  k.Add("OnLoadOn", &p.OnLoadOn);
  k.Add("DirMeas", &p.DirMeas);
  k.Add("GcodeStep", &p.GcodeStep);
  k.Add("OnStartRefer", &p.OnStartRefer);
  k.Add("FeedUnitmmpm", &p.FeedUnitmmpm);
  k.Add("ComPort", &l.ComPort, KeyRule::ComPort);
  k.Add("Baud", &l.Baud, KeyRule::Baud);
  k.Add("UsbDescriptor", &l.UsbDescriptor, KeyRule::RawText);
  k.Add("LanNameIP", &l.LanNameIP, KeyRule::RawText);
  k.Add("LanPort", &l.LanPort);
  k.Add("PackEn", &l.BlockEnabled);
  k.Add("PackLen", &l.BlockLimit, KeyRule::PackLen);
  k.Add("IpAdr", &l.AddrInterpolator, KeyRule::Address);
  k.Add("CntAdr", &l.AddrCounter, KeyRule::Address);
  k.Add("FrekvAdr", &l.AddrSpindle, KeyRule::Address);
  k.Add("Io1Adr", &l.AddrIo1, KeyRule::Address);
  k.Add("Io2Adr", &l.AddrIo2, KeyRule::Address);
  k.Add("Io3Adr", &l.AddrIo3, KeyRule::Address);
  k.Add("ChangeAdr", &l.AddrToolChanger, KeyRule::Address);
  k.Add("MinPulsu", &p.MinPulsu);
  k.Add("MaxPulsu", &p.MaxPulsu);
  k.Add("CheckSum", &l.ChecksumEnabled);
  k.Add("CfgHeslo", &c.CfgPassword, KeyRule::Password);
  k.Add("UseVmon", &l.UseVmon);
  k.Add("VmonPort", &l.VmonPort, KeyRule::VmonPort);
  k.Add("VmonBaud", &l.VmonBaud, KeyRule::Baud);
  // Gives Intr0..Intr15, bound to p.Intr[0]..p.Intr[15].
  for (int n = 0; n < 16; ++n) k.Add("Intr" + std::to_string(n), &p.Intr[n]);
  k.Add("OnIntrUp", &p.OnIntrUp);
  k.Add("InputStart", &p.InputStart);
  k.Add("InStartNum", &p.InStartNum, KeyRule::InputNumber);
  k.Add("InputStop", &p.InputStop);
  k.Add("InStopNum", &p.InStopNum, KeyRule::InputNumber);
  k.Add("InputCover", &p.InputCover);
  k.Add("InCoverNum", &p.InCoverNum, KeyRule::InputNumber);
  k.Add("InputKey", &p.InputKey);
  k.Add("InKeyNum", &p.InKeyNum, KeyRule::InputNumber);
  k.Add("WaitTime10", &p.WaitTime10);
  k.Add("UseMpg", &p.UseMpg);
  k.Add("MinOtacky", &p.MinOtacky);
  k.Add("MaxOtacky", &p.MaxOtacky);
  k.Add("ZmenaPosuvu", &p.ZmenaPosuvu, KeyRule::NonNegative);
  k.Add("ZmenaOtacek", &p.ZmenaOtacek, KeyRule::NonNegative);
  k.Add("TwoRelaysSpindle", &p.TwoRelaysSpindle);
  k.Add("InvertRpmSignal", &p.InvertRpmSignal);
  k.Add("KrNaMmX", &p.KrNaMmX, KeyRule::NonNegative);
  k.Add("KrNaMmY", &p.KrNaMmY, KeyRule::NonNegative);
  k.Add("KrNaMmZ", &p.KrNaMmZ, KeyRule::NonNegative);
  k.Add("KrNaStupen", &p.KrNaStupen, KeyRule::NonNegative);
  k.Add("KompenzaceZkoseniXY_mm/m", &p.KompenzaceZkoseniXY);
  // LimitX and LimitY come from Axes, and Z and A are added one by one so that Z can take
  // NonPositive; the keys and rules match what Positions("Limit", c.Limit) would give.
  k.Axes("Limit", "", c.Limit, KeyRule::NonNegative, 2);
  k.Add("LimitZ", &c.Limit.Z, KeyRule::NonPositive);
  k.Add("LimitA", &c.Limit.A, KeyRule::NonNegative);
  k.Axes("Vmax", "", p.Vmax, KeyRule::NonNegative);
  k.Add("Akcelerace", &p.Akcelerace, KeyRule::NonNegative);
  k.Add("AkceleraceG0", &p.AkceleraceG0, KeyRule::NonNegative);
  k.Add("Jerk", &p.Jerk, KeyRule::NonNegative);
  k.Add("UseJerk", &p.UseJerk);
  k.Add("MezniUhel", &p.MezniUhel, KeyRule::NonNegative);
  k.Axes("StartStop", "", p.StartStop, KeyRule::NonNegative);
  k.Add("VmaxR1", &p.VmaxR1, KeyRule::NonNegative);
  k.Add("Delay", &p.Delay);
  // Built inline because the targets are array elements, not Vec4 fields; the names run
  // UseReferX..UseReferA.
  for (int i = 0; i < 4; ++i) k.Add(std::string("UseRefer") + kAxes[i], &p.UseRefer[i]);
  k.Axes("Vref", "", p.Vref, KeyRule::NonNegative);
  // Both calls use the prefix "Ref", so RefXRetreat..RefARetreat are written before
  // RefXRetract..RefARetract.
  k.Axes("Ref", "Retreat", p.RefRetreat, KeyRule::NonNegative);
  k.Axes("Ref", "Retract", p.RefRetract, KeyRule::NonNegative);
  k.Add("OSin", &p.OSin, KeyRule::NonNegative);
  k.Add("OSout", &p.OSout, KeyRule::NonNegative);
  k.Add("PohybSensUse", &p.PohybSensUse);
  k.Add("PohybSensThick", &p.PohybSensThick, KeyRule::NonNegative);
  // Gives PohybSensStartX, Y and Z only, with Z allowed to be zero or below.
  k.Positions("PohybSensStart", p.PohybSensStart, 3);
  k.Add("PohybSensVsens", &p.PohybSensVsens, KeyRule::NonNegative);
  k.Add("PohybSensTlac", &p.PohybSensTlac);
  k.Add("PevnySensUse", &p.PevnySensUse);
  k.Add("PevnySensThick", &p.PevnySensThick, KeyRule::NonNegative);
  k.Positions("PevnySensStart", p.PevnySensStart, 3);
  k.Add("PevnySensVsens", &p.PevnySensVsens, KeyRule::NonNegative);
  k.Add("PevnySensTlac", &p.PevnySensTlac);
  k.Add("PevnySensAuto", &p.PevnySensAuto);
  k.Add("AutomatickaVymena", &p.AutomatickaVymena);
  k.Positions("Park", c.ParkPos);
  // Names are numbered from 1 while the array is indexed from 0: c.PosTool[0] is
  // "PosTool1X".."PosTool1A". All four keys of one tool come before those of the next.
  for (int n = 0; n < kToolCount; ++n) k.Positions("PosTool" + std::to_string(n + 1), c.PosTool[n]);
  k.Positions("RefBodGlob", c.RefBodGlob, 3);
  // Plain, so the local reference point takes any sign, unlike RefBodGlob just above.
  k.Axes("RefBodLoc", "", c.RefBodLoc, KeyRule::Plain, 3);
  k.Add("DefaultRPM", &p.DefaultRPM, KeyRule::NonNegative);
  k.Add("DefaultPosuv", &p.DefaultPosuv, KeyRule::NonNegative);
  k.Add("DefaultRychloposuv", &p.DefaultRychloposuv, KeyRule::NonNegative);
  k.Add("DefaultPrejezdNadMat", &p.DefaultPrejezdNadMat, KeyRule::NonNegative);
  k.Add("DefaultPrejezdNadUpin", &p.DefaultPrejezdNadUpin, KeyRule::NonNegative);
  k.Add("DefaultProdlevaVretene", &p.DefaultProdlevaVretene, KeyRule::NonNegative);
  k.Add("VzdalenostPriblizeni", &p.VzdalenostPriblizeni, KeyRule::NonNegative);
  k.Add("InHpglX", &p.InHpglX, KeyRule::NonNegative);
  k.Add("InHpglY", &p.InHpglY, KeyRule::NonNegative);
  k.Add("InHpglBottomLeft", &p.InHpglBottomLeft);
  // Moves the table out of the local list instead of copying it.
  return std::move(k.keys);
}

// Writes the 48 input keys of the three I/O units before any of their 24 output keys. For example,
// u = 1 and m = 5 gives "Io2Intr5", bound to p.Io[1].Inputs[5].
std::vector<ParamKey> IoSysKeys(MachineConfig c) {
  MachineParams& p = c.Params;
  KeyList k;
  for (int u = 0; u < 3; ++u) {
    for (int m = 0; m < 16; ++m) {
      k.Add("Io" + std::to_string(u + 1) + "Intr" + std::to_string(m), &p.Io[u].Inputs[m]);
    }
  }
  for (int u = 0; u < 3; ++u) {
    for (int m = 0; m < 8; ++m) {
      // Example: u = 2 and m = 7 gives "Io3Output7", bound to p.Io[2].OutputUse[7].
      k.Add("Io" + std::to_string(u + 1) + "Output" + std::to_string(m), &p.Io[u].OutputUse[m],
            KeyRule::IoOutput);
    }
  }
  k.Add("ClampOnIdleOpen", &p.ClampOnIdleOpen);
  k.Add("LubricationInterval", &p.LubricationInterval);
  k.Add("LubricationDuration", &p.LubricationDuration);
  k.Add("LubricationOnIdle", &p.LubricationOnIdle);
  k.Add("LubricationOnWait", &p.LubricationOnWait);
  k.Add("LubricationOnRun", &p.LubricationOnRun);
  k.Add("RotAxisLockOnIdleOpen", &p.RotAxisLockOnIdleOpen);
  k.Add("RotAxisLockDelay", &p.RotAxisLockDelay);
  k.Add("RotAxisUnlockDelay", &p.RotAxisUnlockDelay);
  return std::move(k.keys);
}

std::vector<ParamKey> ReadOnlyKeys(MachineConfig c) {
  // A single Plain key, MaxLinkLoad.
  return {{"MaxLinkLoad", &c.MaxLinkLoad, KeyRule::Plain}};
}

}  // namespace tessil
