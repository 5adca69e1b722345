/*
 * Turns a time estimate and measured per-tool seconds into rows of text for the two time windows.
 * Every number goes through Fixed, and times are shown as minutes with three decimals.
 */
#include "shell/TimeTables.h"

#include <cstdio>

namespace tessil {

namespace {

std::string Fixed(Real value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, static_cast<double>(value));
  std::string s = text;
  // A value that rounds to zero loses its minus sign: -0.0004 with three decimals prints "-0.000",
  // which becomes "0.000".
  if (s.starts_with("-") && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
  return s;
}

// Seconds to minutes: 90 s gives "1.500".
std::string Minutes(Real seconds) { return Fixed(seconds / 60, 3); }

TableRow Row(const std::string& name, const EstimateRow& row) {
  return {name,
          Fixed(row.LengthMm, 1),
          Minutes(row.PlungeS),
          Minutes(row.FeedS),
          Minutes(row.RapidS),
          Minutes(row.DwellS),
          Minutes(row.SumS())};
}

}  // namespace

std::vector<TableRow> EstimateTable(const TimeEstimate& estimate) {
  std::vector<TableRow> rows;
  rows.push_back({"Hladina", "Délky", "Zápichy", "Posuvy", "Rychloposuvy", "Prodlevy", "Součet"});
  rows.push_back({"", " [mm]", " [min]", " [min]", " [min]", " [min]", " [min]"});
  for (int layer = 1; layer <= kToolCount; ++layer) {
    // Rows is indexed by layer from 1, so index 0 gets no row of its own.
    rows.push_back(Row(std::to_string(layer), estimate.Rows[static_cast<size_t>(layer)]));
  }
  // Moves before the first tool line count in the sum, as the machine makes them.
  rows.push_back(Row("Součet", estimate.Total()));
  return rows;
}

std::vector<TableRow> RealTimeTable(const std::array<Real, kToolCount>& seconds,
                                    const ToolTable& tools) {
  std::vector<TableRow> rows;
  Real total = 0;
  for (int tool = 1; tool <= kToolCount; ++tool) {
    // Here seconds is indexed from 0, so tool 1 reads seconds[0].
    const Real s = seconds[static_cast<size_t>(tool - 1)];
    total += s;
    std::string name = "T" + std::to_string(tool);
    const std::string& tn = tools[static_cast<size_t>(tool - 1)].JmNastroje;
    if (tn != "???" && !tn.empty()) name += " " + tn;
    rows.push_back({name, Minutes(s)});
  }
  rows.push_back({"Součet", Minutes(total)});
  return rows;
}

}  // namespace tessil
