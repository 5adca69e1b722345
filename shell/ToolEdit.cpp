/*
 * Moves layer and tool data between the machine state and the flags and texts that the layers and
 * tool dialogs edit, checking numbers on the way back. Layer rows are built from the state,
 * changed through the two setters that tie show and machine together, and written back by
 * TakeLayerRows. Tool fields are reached through ToolEntry pointers into one ToolRecord, and the
 * pass grid goes out and back as texts.
 */
#include "shell/ToolEdit.h"

#include <algorithm>
#include <cmath>

#include "base/Operator.h"
#include "base/Strings.h"
#include "drawing/Entity.h"
#include "drawing/NumberParser.h"
#include "drawing/RealFormat.h"

namespace tessil {

LayerRows LayerRowsOf(const MachineState& state) {
  LayerRows rows;
  // Marks which layers hold at least one work-list entity; entities on a layer outside
  // 1..kLayerCount are skipped, and index 0 stays unused.
  std::array<bool, kLayerCount + 1> holds{};
  for (const Entity& e : state.WorkList) {
    if (e.Layer >= 1 && e.Layer <= kLayerCount) holds[e.Layer] = true;
  }
  // Whether a drawing is loaded is judged by the main list, while the marked layers come from the
  // work list.
  const bool drawing = !state.MainList.Empty();
  for (int n = 1; n <= kLayerCount; ++n) {
    const LayerRecord& layer = state.Layers[n];
    LayerRow& row = rows[n];
    row.show = layer.Show;
    row.machine = n <= kToolLayerCount && layer.Machine && layer.Show;
    row.color = layer.Color;
    // Layers above kToolLayerCount are never disabled; a tool layer is disabled when it holds no
    // entity or, without a drawing, when the program does not use it.
    row.enabled = n > kToolLayerCount || (drawing ? holds[n] : layer.UsedByProgram);
  }
  return rows;
}

void SetLayerShow(LayerRow& row, bool show) {
  row.show = show;
  if (!show) row.machine = false;
}

void SetLayerMachine(LayerRow& row, bool machine) {
  row.machine = machine;
  if (machine) row.show = true;
}

void TakeLayerRows(const LayerRows& rows, LayerTable& layers) {
  for (int n = 1; n <= kLayerCount; ++n) {
    layers[n].Show = rows[n].show;
    layers[n].Color = rows[n].color;
    // Only tool layers carry a machine flag; the others keep the one they have.
    if (n <= kToolLayerCount) layers[n].Machine = rows[n].machine;
  }
}

// The entries point into t, so they are valid only while that record lives.
std::vector<ToolEntry> ToolEntries(ToolRecord& t) {
  return {
      {"JmNastroje", &t.JmNastroje},
      {"MatNastroje", &t.MatNastroje},
      {"Poznamka", &t.Poznamka},
      {"SpodniPrumer", &t.SpodniPrumer},
      {"Radius", &t.Radius},
      {"UhelSpicky", &t.UhelSpicky},
      {"Vyska", &t.Vyska},
      {"HorniPrumer", &t.HorniPrumer},
      {"DelkaBritu", &t.DelkaBritu},
      {"HloubkaRychloposuvem", &t.HloubkaRychloposuvem},
      {"VretTime", &t.VretTime},
      {"LaserTime", &t.LaserTime},
      {"ChlazTime", &t.ChlazTime},
      {"OfukTime", &t.OfukTime},
      {"OfukCount", &t.OfukCount},
      {"Angle", &t.Angle},
  };
}

std::string ToolEntryText(const ToolEntry& entry) {
  struct {
    std::string operator()(std::string* v) const { return *v; }
    std::string operator()(Real* v) const { return FormatReal(*v); }
    std::string operator()(int32_t* v) const { return std::to_string(*v); }
  } visitor;
  return std::visit(visitor, entry.target);
}

namespace {

void Refuse(Operator* op, std::string_view text) {
  if (op != nullptr) ShowMessage(*op, "Špatné číslo: " + std::string(text), PromptKind::Error);
}

}  // namespace

bool TakeToolEntry(const ToolEntry& entry, std::string_view text, Operator* op) {
  // Text fields take the text as typed, untrimmed and never refused.
  if (auto* s = std::get_if<std::string*>(&entry.target)) {
    **s = std::string(text);
    return true;
  }
  if (auto* i = std::get_if<int32_t*>(&entry.target)) {
    std::optional<long long> value = ParseWholeInteger(Trim(text));
    // Trimmed and read as a whole number; negative or unreadable text is refused, and the field
    // keeps its value.
    if (!value || *value < 0) {
      Refuse(op, text);
      return false;
    }
    **i = static_cast<int32_t>(*value);
    return true;
  }
  Real& target = *std::get<Real*>(entry.target);
  // The rapid depth is entered either way and kept as its size.
  const bool absolute = std::string_view(entry.key) == "HloubkaRychloposuvem";
  std::optional<Real> value = ParseNumber(text, absolute ? SignRule::Any : SignRule::NonNegative, op);
  if (!value) return false;
  // For the rapid depth, an entry of -2.5 is kept as 2.5.
  target = absolute ? std::fabs(*value) : *value;
  return true;
}

PassTexts PassTextsOf(const ToolRecord& tool) {
  PassTexts texts;
  for (int k = 0; k < kPassCount; ++k) {
    const ToolPass& pass = tool.Pruchod[k];
    if (!pass.InUse()) continue;
    texts[k] = {FormatReal(pass.Hloubka), FormatReal(pass.Zapich), FormatReal(pass.Posuv),
                FormatReal(pass.Otacky)};
  }
  return texts;
}

bool TakePassTexts(const PassTexts& texts, ToolRecord& tool, Operator* op) {
  bool all = true;
  for (int k = 0; k < kPassCount; ++k) {
    ToolPass& pass = tool.Pruchod[k];
    const auto& row = texts[k];
    // An empty depth marks the pass unused with -1; the other cells of that row are not read and
    // keep their old values.
    if (Trim(row[0]).empty()) {
      pass.Hloubka = -1;
      continue;
    }
    Real* cells[4] = {&pass.Hloubka, &pass.Zapich, &pass.Posuv, &pass.Otacky};
    for (int c = 0; c < 4; ++c) {
      // A refused cell does not stop the others, so every readable cell is still taken.
      if (!ParseNumberInto(row[c], *cells[c], SignRule::NonNegative, op)) all = false;
    }
  }
  return all;
}

PassGrid PassGridOf(const PassTexts& texts) {
  PassGrid grid;
  for (int k = 0; k < kPassCount; ++k) {
    // Parsed with no operator, so an unreadable cell just stays empty.
    grid[k].Hloubka = ParseNumber(texts[k][0], SignRule::NonNegative);
    grid[k].Zapich = ParseNumber(texts[k][1], SignRule::NonNegative);
    grid[k].Posuv = ParseNumber(texts[k][2], SignRule::NonNegative);
    grid[k].Otacky = ParseNumber(texts[k][3], SignRule::NonNegative);
  }
  return grid;
}

void WritePassRows(const PassGrid& grid, int rows, PassTexts& texts) {
  // Rows past kPassCount are ignored, and a rows value of 0 or less writes nothing; an empty cell
  // becomes an empty text.
  for (int k = 0; k < rows && k < kPassCount; ++k) {
    const PassCells& c = grid[k];
    const std::optional<Real> cells[4] = {c.Hloubka, c.Zapich, c.Posuv, c.Otacky};
    for (int i = 0; i < 4; ++i) texts[k][i] = cells[i] ? FormatReal(*cells[i]) : std::string();
  }
}

std::string ToolDistText(const ToolRecord& tool) {
  Real distance = 0;
  if (!ToolDist(tool, distance)) return "Nelze spočíst vzdálenost osy nástroje od originálu";
  // Rounded to three decimals: 1.23456 becomes 1.235.
  return "Vzdálenost osy nástroje od originálu\n\rv největší hloubce:" +
         FormatReal(std::round(distance * 1000) / 1000);
}

Real MachineRapidMax(const MachineParams& params) {
  // The A axis is left out; with Vmax X 100, Y 80 and Z 50 the result is 50.
  return std::min({params.Vmax.X, params.Vmax.Y, params.Vmax.Z});
}

}  // namespace tessil
