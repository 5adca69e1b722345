#pragma once
// The layers, tool and common-parameter dialogs without their windows: the
// rows of the layers dialog and their rules, the edits of one tool and its
// pass grid as texts, and the common parameters' edits.

#include <array>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "drawing/ToolRecord.h"
#include "shell/MachineState.h"

namespace tessil {

class Operator;

// --- layers ("Hladiny") -------------------------------------------------------

struct LayerRow {
  bool enabled = true;   // the row can be changed
  bool show = true;      // the layer is drawn
  bool machine = false;  // the layer is machined (tool layers only)
  uint32_t color = 0;    // 0x00BBGGRR
};
// Indexed by layer 1..68, as the layer table.
using LayerRows = std::array<LayerRow, kLayerCount + 1>;

// The rows as the dialog opens: with a drawing loaded, the tool rows of
// layers that hold an entity are enabled; without one, those the loaded NC
// program uses. The four special rows are always enabled.
LayerRows LayerRowsOf(const MachineState& state);

// A hidden layer is never machined: clearing "show" clears "machine",
// setting "machine" sets "show".
void SetLayerShow(LayerRow& row, bool show);
void SetLayerMachine(LayerRow& row, bool machine);

// OK: the flags and colours into the layer table.
void TakeLayerRows(const LayerRows& rows, LayerTable& layers);

// --- one tool ("Parametry obrábění") -------------------------------------------

// One edit of the tool page: the field's name as the TOOLS block writes it.
struct ToolEntry {
  const char* key;
  std::variant<std::string*, Real*, int32_t*> target;
};
// The tool's edits in the order of the page (name and texts first).
std::vector<ToolEntry> ToolEntries(ToolRecord& tool);
std::string ToolEntryText(const ToolEntry& entry);
// Numbers by the number parser, >= 0 (the rapid depth as its absolute
// value); a refused entry shows "Špatné číslo: " + entry and keeps the field.
bool TakeToolEntry(const ToolEntry& entry, std::string_view text, Operator* op);

// The pass grid as texts: depth, plunge, feed, speed per row; a pass not in
// use is an empty row.
using PassTexts = std::array<std::array<std::string, 4>, kPassCount>;
PassTexts PassTextsOf(const ToolRecord& tool);
// A row with an empty depth is a pass not in use; another cell that does
// not read as a number >= 0 is refused with "Špatné číslo: " and keeps its
// value. False when a cell was refused.
bool TakePassTexts(const PassTexts& texts, ToolRecord& tool, Operator* op);
// The cells as "Konst. přírůstek hloubky" reads them.
PassGrid PassGridOf(const PassTexts& texts);
// Rows 1..rows of the grid written back as texts.
void WritePassRows(const PassGrid& grid, int rows, PassTexts& texts);

// "Test": the distance of the tool's axis from the contour at its deepest pass.
std::string ToolDistText(const ToolRecord& tool);

// --- the common parameters ("Společné parametry obrábění") --------------------

// The common parameters' numbers in the TOOLS block and the machine keys
// the dialog also edits (taken by their key rules).
inline constexpr const char* kCommonNumberKeys[] = {"Rychloposuv", "PrejezdNadMat",
                                                    "PrejezdNadUpin"};
inline constexpr const char* kCommonMachineKeys[] = {"DefaultPosuv", "DefaultRPM",
                                                     "DefaultProdlevaVretene",
                                                     "VzdalenostPriblizeni"};

// The highest rapid feed the machine allows, mm/s: the slowest of the linear
// axes' highest speeds.
Real MachineRapidMax(const MachineParams& params);

}  // namespace tessil
