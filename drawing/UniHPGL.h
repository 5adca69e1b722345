#pragma once
// UniHPGL: plot files for pen plotters (*.plt) read into the entity list as
// 2D polylines and points. The pen selects the layer (pen n: layer n for
// 1..64, else 64), so each pen becomes one tool.
//
// A command is two upper-case letters; everything else between commands is
// skipped. Understood: IN, IP, SC, SP, PU, PD, PA, PR, AA, AR; a label (LB)
// is skipped up to its terminator (DT sets it, ETX by default), so that its
// letters are not taken for commands. Any other command is ignored with its
// parameters.

#include <filesystem>
#include <string_view>
#include <vector>

#include "base/Diagnostics.h"
#include "drawing/DrawingExtent.h"
#include "drawing/EntityList.h"
#include "drawing/Notice.h"

namespace tessil {

inline const Notice kHpglBadFile{"Špatný HPGL soubor", "Error:HpglBadFile"};
inline const Notice kHpglArcAxisRatio{"Oblouky při rozdílném poměru os nelze načíst",
                                      "Error:HpglArcAxisRatio"};
inline const Notice kHpglMissingFile{"Vstupní soubor není dostupný !", "Error:FileHPGL"};

// The scale a file is read with when the setting gives none (a scale of 0
// cannot divide): the input dialog's default, plotter units per mm.
inline constexpr Real kHpglDefaultScale = 100;

struct HpglReadOptions {
  Real scaleX = kHpglDefaultScale;  // plotter units per mm (setting InHpglX)
  Real scaleY = kHpglDefaultScale;  // (InHpglY)
  Real inputFiltr = 0;              // point tolerance of the polyline builder, mm
  DiagnosticSink* diag = nullptr;   // commands ignored or refused
};

struct HpglReadResult {
  bool loaded = false;  // the file was opened and read (also when reading stopped)
  DrawingExtent extent;
  std::vector<Notice> notices;  // a notice ends the reading; what was read stays
};

// Appends the plot's entities to `list`.
HpglReadResult ReadHpgl(const std::filesystem::path& path, EntityList& list,
                        const HpglReadOptions& options = {});

// The same for the bytes of a plot file; `name` names it in diagnostics.
HpglReadResult ReadHpglBytes(std::string_view bytes, EntityList& list,
                             const HpglReadOptions& options = {}, std::string_view name = "HPGL");

}  // namespace tessil
