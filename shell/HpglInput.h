#pragma once
// The HPGL input dialog ("Vstup HPGL") without its window: the scale and
// placement of a plot file, kept as machine settings (InHpglX, InHpglY,
// InHpglBottomLeft).

#include <string>

#include "config/MachineParams.h"

namespace tessil {

class Operator;
class TLog;

struct HpglInputEntry {
  bool bottomLeft = false;  // "Levý,spodní roh"; else "0,0 HPGL souřadnic"
  std::string scaleX;       // plotter units per mm ("osa X")
  std::string scaleY;
};

// The dialog's controls from the settings; a scale not set yet (0) shows the
// one a plot is read with.
HpglInputEntry HpglInputOf(const MachineParams& params);

// OK: the placement is stored, then the X and the Y scale, each a number
// above 0. A bad one shows "Špatné číslo - neuloženo", logs
// "Error:HpglXscaleBadNum" (or Y) and keeps the old value; the dialog
// still ends with OK. With both scales good the choice is logged.
void TakeHpglInput(const HpglInputEntry& entry, MachineParams& params, Operator& op, TLog& log);

}  // namespace tessil
