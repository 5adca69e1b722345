#pragma once
// The tool records of the 64 tool layers and the common machining parameters:
// tool n machines layer n. A record holds the tool's geometry, its cutting
// technology and up to 50 depth passes. Lengths are mm, speeds mm/s, times s,
// spindle speeds 1/min, angles degrees (as the operator enters them).
//
// Also the computations the tool dialog offers: the distance of the tool's
// axis from the contour at its deepest pass (ToolDist), the check that no pass
// cuts deeper than the cutting edge (CheckEdgeLength), the tip angle from the
// height of the conical part ("Doplnit z V") and the pass table filled with a
// constant depth increment ("Konst. přírůstek hloubky").

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "drawing/LayerRecord.h"
#include "drawing/Vec4.h"

namespace tessil {

inline constexpr int kToolCount = kToolLayerCount;  // tool n belongs to layer n
inline constexpr int kPassCount = 50;               // depth passes (průchody) per tool

// A pass is in use when its depth lies above this (mm); -1 marks a pass not in use.
inline constexpr Real kPassInUse = -1e-6L;

// One depth pass (průchod).
struct ToolPass {
  Real Hloubka = -1;    // depth below the material surface, mm; -1: not in use
  Real Zapich = 1;      // plunge speed, mm/s
  Real Posuv = 5;       // feed, mm/s
  Real Otacky = 10000;  // spindle speed, 1/min

  bool InUse() const { return Hloubka > kPassInUse; }
  friend bool operator==(const ToolPass&, const ToolPass&) = default;
};

// Coolant (chlazení) of a tool.
enum : uint8_t { kChlazNone = 0, kChlazAir = 1, kChlazMist = 2, kChlazLiquid = 3 };

// Machining order (obrábění) of a tool's objects and passes.
enum : uint8_t {
  kObrobObjectByObject = 0,  // each object with all passes, then the next object
  kObrobPassByPass = 1,      // all objects with one pass, then the next pass
  kObrobConfirmLast = 2,     // as 1, and the last pass is confirmed
};

struct ToolRecord {
  std::string JmNastroje = "???";              // tool name (jméno nástroje)
  std::string MatNastroje = "Slinutý karbid";  // tool material
  Real SpodniPrumer = 0.2L;                    // Ds, bottom diameter, mm (tool n: n x 0.2)
  Real Radius = 0;                             // R, tip radius, mm
  Real UhelSpicky = 45;                        // U, full tip angle, degrees
  Real Vyska = 4;        // V, height of the conical part, mm; not stored in files
  Real HorniPrumer = 3;  // Dh, top (shank) diameter, mm
  Real DelkaBritu = 1;   // B, cutting edge length, mm
  std::string Poznamka;  // note
  // Depth down to which the tool may go at rapid before the first pass, mm,
  // kept as its absolute value; not stored in files.
  Real HloubkaRychloposuvem = 0;
  Real VretTime = 2;      // spindle spin-up dwell, s
  Real LaserTime = 0;     // laser (water jet, plasma) start dwell, s
  Real ChlazTime = 0;     // coolant start dwell, s
  Real OfukTime = 0;      // one air blast after leaving the cut, s
  int32_t OfukCount = 1;  // air blasts
  uint8_t Chlaz = kChlazNone;
  bool UseLaser = false;        // a laser, water jet or plasma
  bool UseOfuk = false;         // blow the tool after leaving the cut
  bool VyjezdZapichem = false;  // leave the cut at plunge speed (else at rapid)
  uint8_t Obrob = kObrobPassByPass;
  std::array<ToolPass, kPassCount> Pruchod = [] {
    std::array<ToolPass, kPassCount> passes{};
    passes[0].Hloubka = 0.2L;
    return passes;
  }();
  Real Angle = 0;  // rotation of axis A for this tool, degrees

  friend bool operator==(const ToolRecord&, const ToolRecord&) = default;
};

// Tool n (1..64) at index n - 1.
using ToolTable = std::array<ToolRecord, kToolCount>;

// The common machining parameters (společné parametry) of all tools.
struct CommonParams {
  Real Rychloposuv = 5;      // rapid feed, mm/s; never above the machine's highest
  Real PrejezdNadMat = 1;    // traverse height over the material, mm
  Real PrejezdNadUpin = 10;  // traverse height over the clamps, mm; also between tools
  std::string PocatekXY;     // origin on the blank, free text
  std::string RozmerPolot;   // blank size, free text
  std::string MatPolot;      // blank material, free text
  std::string Poznamka;      // note

  friend bool operator==(const CommonParams&, const CommonParams&) = default;
};

// The defaults of tool n (1..64).
ToolRecord DefaultTool(int n);

// Every tool record, the rapid feed and the traverse heights to their
// defaults; the four texts of the common parameters are left as they are.
void InitTool(ToolTable& tools, CommonParams& common);

// The rapid feed lowered to the machine's highest rapid speed (mm/s).
void LowerRapidFeed(CommonParams& common, Real machineMax);

// The number of used passes: those up to the last one in use; 0 without one.
int UsedPasses(const ToolRecord& tool);

// Distance of the tool's axis from the contour at its deepest pass, mm: the
// radius of the cut at that depth, from the tip radius, the cone and the
// shank. False when the tool has no pass in use.
bool ToolDist(const ToolRecord& tool, Real& distance);

// The message and log line of a pass that deepens by more than the cutting edge.
inline constexpr const char* kShortEdgeMessage = "Pro zvolené hloubky je délka břitu malá";
inline constexpr const char* kShortEdgeLog = "Error:ShortToolEdge";

// False when a pass in use deepens the cut (from the previous pass, the first
// from the surface) by more than the cutting edge length DelkaBritu.
bool CheckEdgeLength(const ToolRecord& tool);

// "Doplnit z V": the full tip angle U (degrees, to 0.1) of a tool whose cone
// of height V (Vyska) joins the tip of radius R and diameter Ds to the shank
// of diameter Dh. Nothing when the shank is narrower than the tip or the
// values give no cone.
std::optional<Real> TipAngleFromHeight(Real ds, Real dh, Real r, Real v);

// One row of the pass grid as the dialog reads it: each cell a number >= 0,
// or nothing when it does not read as one.
struct PassCells {
  std::optional<Real> Hloubka, Zapich, Posuv, Otacky;
};
using PassGrid = std::array<PassCells, kPassCount>;

// "Konst. přírůstek hloubky": the last row b whose four cells all read
// defines the final pass; rows 1..b get depths rising by a constant
// increment to its depth (from the depth of row 1 when that is above zero,
// else from zero) and its plunge, feed and speed. Returns b, or 0 when
// nothing changed (no such row, or it is row 1).
int ConstantDepthIncrement(PassGrid& grid);

}  // namespace tessil
