#pragma once
// The machine parameters: every machine-dependent value of the machine
// parameter file, with the default it has before the file is read. The link
// settings, the positions (park, limits, tool places, reference points) and
// the settings lock are kept beside these in MachineState.
//
// Units: lengths mm, A axis degrees, speeds mm/s (A: degrees/s), accelerations
// mm/s², times as their comment says.

#include <array>
#include <cstdint>
#include <string>

#include "drawing/Vec4.h"

namespace tessil {

// One input of the main unit (Intr0..Intr15).
struct InputParam {
  bool Enabled = false;     // interrupts a move ("Povoleno")
  bool ActiveHigh = false;  // polarity ("Polarita"): true = active high
  std::string Name;         // at most 20 characters
};

// One input of an external I/O unit (IoUIntrM).
struct IoInputParam {
  bool Alrm1 = false;
  bool Plrt = false;  // polarity
  bool Alrm2 = false;
  std::string Name;
};

struct IoUnitParams {
  std::array<IoInputParam, 16> Inputs;
  std::array<int32_t, 8> OutputUse{};  // use code of each output ("Výstupy - použití")
};

struct MachineParams {
  // Switches of the "Různé" page.
  bool OnLoadOn = false;      // after a load, switch all layers on
  bool DirMeas = false;       // measure the tool at every tool change
  bool GcodeStep = false;     // run NC programs one G-code at a time
  bool OnStartRefer = false;  // reference runs after start without asking
  bool FeedUnitmmpm = false;  // show feeds in mm/min instead of mm/s

  int32_t MinPulsu = 40;     // lowest step frequency, pulses/s
  int32_t MaxPulsu = 16000;  // highest step frequency, pulses/s

  // The 16 inputs of the main unit.
  std::array<InputParam, 16> Intr = [] {
    std::array<InputParam, 16> inputs;
    for (int n = 0; n < 16; ++n) inputs[n].Name = "Intr" + std::to_string(n);
    return inputs;
  }();
  bool OnIntrUp = true;  // raise the spindle after an interrupt

  bool InputStart = false;  // input InStartNum starts machining
  int32_t InStartNum = 0;   // 0..15
  bool InputStop = false;   // input InStopNum stops machining
  int32_t InStopNum = 0;
  bool InputCover = false;  // input InCoverNum tests the cover
  int32_t InCoverNum = 0;
  bool InputKey = false;  // input InKeyNum tests the key
  int32_t InKeyNum = 0;
  int32_t WaitTime10 = 0;  // factor of the spindle run-down wait after a cycle
  bool UseMpg = false;     // position with the MPG handwheel

  int32_t MinOtacky = 500;  // spindle speed range, rev/min (otáčky)
  int32_t MaxOtacky = 15000;
  Real ZmenaPosuvu = 5;  // feed override step, percent, >= 0
  Real ZmenaOtacek = 5;  // spindle override step, percent, >= 0
  bool TwoRelaysSpindle = false;
  bool InvertRpmSignal = false;

  // Gearing ("Převod"), steps per mm; A in steps per degree.
  Real KrNaMmX = 80;
  Real KrNaMmY = 80;
  Real KrNaMmZ = 80;
  Real KrNaStupen = 10;
  Real KompenzaceZkoseniXY = 0;  // [KompenzaceZkoseniXY_mm/m] squareness of Y to X, mm per metre

  Vec4 Vmax{20, 20, 20, 10};   // highest speed per axis [VmaxX..VmaxA]
  Real Akcelerace = 200;       // acceleration of working (G1) moves, mm/s²
  Real AkceleraceG0 = 200;     // acceleration of rapid (G0) moves, mm/s²
  Real Jerk = 2000;            // mm/s³
  bool UseJerk = false;        // use the jerk for G0 moves
  Real MezniUhel = 44;         // limit angle between successive vectors, degrees
  Vec4 StartStop{5, 5, 5, 5};  // start/stop speed ("Vs-s") [StartStopX..StartStopA]
  Real VmaxR1 = 5;             // highest speed on an arc of radius 1 mm
  int32_t Delay = 5;           // dwell between vectors, ms

  // Reference runs, per axis X, Y, Z, A.
  std::array<bool, 4> UseRefer{true, true, true, false};  // [UseReferX..A] axis takes part ("Ref")
  Vec4 Vref{10, 10, 10, 0};                               // reference-run speed ("Vref")
  Vec4 RefRetreat{5, 5, 5, 5};  // [RefXRetreat..RefARetreat] reference distance ("Dref")
  Vec4 RefRetract{0, 0, 0, 0};  // [RefXRetract..RefARetract] departure after the run ("Odjezd")

  Real OSin = 0.01L;   // permitted chord deviation for input (odchylka), mm
  Real OSout = 0.01L;  // permitted chord deviation for output, mm

  // Tool-length sensors: movable (pohyblivý) and fixed (pevný).
  bool PohybSensUse = false;
  Real PohybSensThick = 0;
  Vec4 PohybSensStart;         // [PohybSensStartX/Y/Z] the measuring point; A unused
  Real PohybSensVsens = 0;     // measuring speed
  bool PohybSensTlac = false;  // confirm by a button (tlačítko)
  bool PevnySensUse = false;
  Real PevnySensThick = 0;
  Vec4 PevnySensStart;  // [PevnySensStartX/Y/Z]
  Real PevnySensVsens = 0;
  bool PevnySensTlac = false;
  bool PevnySensAuto = false;      // measure automatically
  bool AutomatickaVymena = false;  // automatic tool change (výměna)

  // Defaults of the technology, kept with the tool table's common parameters.
  Real DefaultRPM = 0;
  Real DefaultPosuv = 0;             // feed
  Real DefaultRychloposuv = 0;       // rapid feed
  Real DefaultPrejezdNadMat = 0;     // travel height above material
  Real DefaultPrejezdNadUpin = 0;    // travel height above clamps
  Real DefaultProdlevaVretene = 4;   // dwell after spindle start, s
  Real VzdalenostPriblizeni = 0.2L;  // approach distance, mm

  Real InHpglX = 0;  // placement of imported HPGL data
  Real InHpglY = 0;
  bool InHpglBottomLeft = false;  // placement by the lower-left corner

  // External I/O units 1..3 (index 0..2) and the settings kept with them.
  std::array<IoUnitParams, 3> Io;
  bool ClampOnIdleOpen = true;
  int32_t LubricationInterval = 0;
  int32_t LubricationDuration = 0;
  bool LubricationOnIdle = false;
  bool LubricationOnWait = false;
  bool LubricationOnRun = false;
  bool RotAxisLockOnIdleOpen = false;
  int32_t RotAxisLockDelay = 0;
  int32_t RotAxisUnlockDelay = 0;

  // Derived when the file is read or the dialog is confirmed: MinPulsu over
  // the smallest linear gearing, mm/s.
  Real MinStepRate = 0.5L;
};

}  // namespace tessil
