/*
 * Converts the HPGL placement and scales between the settings and the dialog's text fields. Each
 * scale is checked on its own, so a good X is stored even when Y is refused.
 */
#include "shell/HpglInput.h"

#include "base/Operator.h"
#include "drawing/NumberParser.h"
#include "drawing/RealFormat.h"
#include "drawing/UniHPGL.h"
#include "link/UniLog.h"

namespace tessil {

HpglInputEntry HpglInputOf(const MachineParams& params) {
  auto shown = [](Real scale) { return FormatReal(scale > 0 ? scale : kHpglDefaultScale); };
  return {params.InHpglBottomLeft, shown(params.InHpglX), shown(params.InHpglY)};
}

void TakeHpglInput(const HpglInputEntry& entry, MachineParams& params, Operator& op, TLog& log) {
  // The placement is stored before the scales are checked, so it is kept even when a scale is
  // refused.
  params.InHpglBottomLeft = entry.bottomLeft;
  bool good = true;
  // A scale divides the plotter's units: 0 cannot be one.
  auto take = [&](const std::string& text, Real& scale, const char* logTag) {
    std::optional<Real> value = ParseNumber(text, SignRule::NonNegative);
    if (value && *value > 0) {
      scale = *value;
      return;
    }
    good = false;
    ShowMessage(op, "Špatné číslo - neuloženo", PromptKind::Error);
    log.Event(logTag);
  };
  take(entry.scaleX, params.InHpglX, "Error:HpglXscaleBadNum");
  take(entry.scaleY, params.InHpglY, "Error:HpglYscaleBadNum");
  // good decides only whether the choice is logged; "HpglIn Close:OK" is logged either way.
  if (good) log.Event(entry.bottomLeft ? "HpglIn BottomLeft" : "HpglIn 00");
  log.Event("HpglIn Close:OK");
}

}  // namespace tessil
