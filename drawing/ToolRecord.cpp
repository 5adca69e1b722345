#include "drawing/ToolRecord.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "drawing/Geometry.h"

namespace tessil {

namespace {
constexpr Real kPi = std::numbers::pi_v<Real>;
constexpr Real kEps = 1e-6L;
// Depths come from decimal texts: a pass 0.3 below the previous one at an
// edge length of 0.3 must not warn because of the last binary digit.
constexpr Real kDepthRounding = 1e-9L;
}  // namespace

ToolRecord DefaultTool(int n) {
  ToolRecord tool;
  // n x 0.2 mm as the nearest value to the decimal, as a file gives it back.
  tool.SpodniPrumer = static_cast<Real>(n * 2) / 10;
  return tool;
}

void InitTool(ToolTable& tools, CommonParams& common) {
  for (int n = 1; n <= kToolCount; ++n) tools[n - 1] = DefaultTool(n);
  const CommonParams defaults;
  common.Rychloposuv = defaults.Rychloposuv;
  common.PrejezdNadMat = defaults.PrejezdNadMat;
  common.PrejezdNadUpin = defaults.PrejezdNadUpin;
}

void LowerRapidFeed(CommonParams& common, Real machineMax) {
  if (common.Rychloposuv > machineMax) common.Rychloposuv = machineMax;
}

int UsedPasses(const ToolRecord& tool) {
  for (int k = kPassCount; k >= 1; --k) {
    if (tool.Pruchod[k - 1].InUse()) return k;
  }
  return 0;
}

bool ToolDist(const ToolRecord& tool, Real& distance) {
  bool any = false;
  Real b = 0;  // depth of the deepest pass
  for (const ToolPass& pass : tool.Pruchod) {
    if (!pass.InUse()) continue;
    b = any ? std::max(b, pass.Hloubka) : pass.Hloubka;
    any = true;
  }
  if (!any) return false;

  const Real ds = tool.SpodniPrumer;
  const Real dh = tool.HorniPrumer;
  const Real r = tool.Radius;
  const Real e = tool.UhelSpicky * kPi / 180;  // full tip angle
  const Real g = (kPi - e) / 2;                // angle of the flank against the surface
  Real o = ds / 2;
  if (b >= kEps) {
    const Real h = r - r * std::cos(g);  // height of the rounded tip
    // Depth at which the flank reaches the shank; a vertical flank never does.
    const Real cosG = std::cos(g);
    const Real shankDepth = std::fabs(cosG) < 1e-15L
                                ? INFINITY
                                : h + std::sin(g) * (dh / 2 - (r * std::sin(g) + ds / 2)) / cosG;
    if (b > shankDepth - kEps) {
      o = dh / 2;  // the cut is as wide as the shank
    } else if (b >= h - kEps) {
      o = r * std::sin(g) + ds / 2 + (b - h) * std::tan(e / 2);
    } else {
      o = ds / 2 + std::sqrt(std::max<Real>(0, r * r - (r - b) * (r - b)));
    }
  }
  distance = o;
  return true;
}

bool CheckEdgeLength(const ToolRecord& tool) {
  Real previous = 0;
  for (const ToolPass& pass : tool.Pruchod) {
    if (!pass.InUse()) continue;
    if (pass.Hloubka - previous > tool.DelkaBritu + kDepthRounding) return false;
    previous = pass.Hloubka;
  }
  return true;
}

std::optional<Real> TipAngleFromHeight(Real ds, Real dh, Real r, Real v) {
  if (dh / 2 - ds / 2 - r < -kEps) return std::nullopt;
  const Real w = (dh - ds) / 2;  // how far the flank reaches out
  const Real h = v - r;          // how high it climbs
  const Real l = std::sqrt(h * h + w * w);
  const Real d = DirectionAngle(Vec4{0, 0, 0, 0}, Vec4{w, h, 0, 0}, WorkPlane::XY);
  const Real f2 = l * l - r * r;
  if (!(f2 > 0)) return std::nullopt;
  const Real f = std::sqrt(f2);
  const Real g = std::atan(r / f);
  // Twice the half angle, to a tenth of a degree.
  const Real u = std::round((kPi / 2 - d - g) * 20 * 180 / kPi) / 10;
  if (!std::isfinite(u)) return std::nullopt;
  return u;
}

int ConstantDepthIncrement(PassGrid& grid) {
  int b = 0;
  for (int row = kPassCount; row >= 1; --row) {
    const PassCells& c = grid[row - 1];
    if (c.Hloubka && c.Zapich && c.Posuv && c.Otacky) {
      b = row;
      break;
    }
  }
  if (b <= 1) return 0;
  const PassCells last = grid[b - 1];
  const Real db = *last.Hloubka;
  const Real d1 = grid[0].Hloubka.value_or(0);
  for (int i = 1; i <= b; ++i) {
    PassCells& c = grid[i - 1];
    c.Hloubka = d1 < kEps ? db * i / b : d1 + (db - d1) * (i - 1) / (b - 1);
    c.Zapich = last.Zapich;
    c.Posuv = last.Posuv;
    c.Otacky = last.Otacky;
  }
  return b;
}

}  // namespace tessil
