// tessil-cli estimate FILE [--json] [--nc] [--tools FILE.set] [--layers N,...]:
// the time estimate per tool before machining, as the estimate window shows
// it: the path length of the feed moves, then plunges, feed moves, rapid
// moves, dwells and their sum in minutes, one row per tool layer and the sum
// row. A drawing (*.kdf, *.plt) is estimated from its entities and tool
// records (--nc: from the NC program generated from it), anything else is
// translated as `tessil-cli translate` does and estimated from its NC lines;
// lines before the first tool count for layer "-". A last line gives the
// rapid moves and the sum as the engine moves (Z alone, then across, at the
// machine's rapid speed). --json prints the same as one JSON object.

#include <cerrno>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "base/Clock.h"
#include "base/Paths.h"
#include "cli/CliCommand.h"
#include "cli/CliMessages.h"
#include "cli/ConsoleOperator.h"
#include "cli/DrawingJob.h"
#include "link/UniLog.h"
#include "nc/NcFiles.h"
#include "nc/NcInput.h"
#include "shell/StateSlices.h"
#include "shell/Toolpaths.h"
#include "workshop/Workshop.h"

namespace tessil::cli {

namespace {

constexpr const char* kUsage =
    "usage: tessil-cli estimate FILE [--json] [--nc] [--tools FILE.set] [--layers N,...]\n";

std::string Fixed(Real value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.3Lf", value);
  return buffer;
}

// Characters of a UTF-8 text, for lining up the Czech headings.
size_t Width(const std::string& text) {
  size_t width = 0;
  for (unsigned char c : text) width += (c & 0xC0) != 0x80;
  return width;
}

std::string Column(const std::string& text, size_t width) {
  const size_t has = Width(text);
  return has >= width ? text : std::string(width - has, ' ') + text;
}

std::string Label(int layer) {
  return layer == 0 ? "-" : "T" + std::to_string(layer);
}

void PrintTable(const TimeEstimate& estimate) {
  auto row = [](const std::string& label, const EstimateRow& r) {
    std::cout << label << std::string(Width(label) < 8 ? 8 - Width(label) : 1, ' ')
              << Column(Fixed(r.LengthMm), 12) << Column(Fixed(r.PlungeS / 60), 10)
              << Column(Fixed(r.FeedS / 60), 10) << Column(Fixed(r.RapidS / 60), 14)
              << Column(Fixed(r.DwellS / 60), 10) << Column(Fixed(r.SumS() / 60), 10) << '\n';
  };
  std::cout << "Hladina " << Column("Délky", 12) << Column("Zápichy", 10) << Column("Posuvy", 10)
            << Column("Rychloposuvy", 14) << Column("Prodlevy", 10) << Column("Součet", 10) << '\n';
  std::cout << "        " << Column("[mm]", 12) << Column("[min]", 10) << Column("[min]", 10)
            << Column("[min]", 14) << Column("[min]", 10) << Column("[min]", 10) << '\n';
  for (int n = 0; n <= kToolCount; ++n) {
    if (!estimate.Rows[n].Empty()) row(Label(n), estimate.Rows[n]);
  }
  const EstimateRow total = estimate.Total();
  row("Součet", total);
  std::cout << "rapids as the engine moves: " << Fixed(total.EngineRapidS / 60) << " min, sum "
            << Fixed(total.EngineSumS() / 60) << " min\n";
}

std::string JsonText(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
      out += buffer;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

std::string JsonRow(const EstimateRow& r) {
  return "\"length_mm\": " + Fixed(r.LengthMm) + ", \"plunge_min\": " + Fixed(r.PlungeS / 60) +
         ", \"feed_min\": " + Fixed(r.FeedS / 60) + ", \"rapid_min\": " + Fixed(r.RapidS / 60) +
         ", \"dwell_min\": " + Fixed(r.DwellS / 60) + ", \"sum_min\": " + Fixed(r.SumS() / 60) +
         ", \"engine_rapid_min\": " + Fixed(r.EngineRapidS / 60) +
         ", \"engine_sum_min\": " + Fixed(r.EngineSumS() / 60);
}

void PrintJson(const std::string& file, const char* source, const TimeEstimate& estimate) {
  std::cout << "{\"file\": " << JsonText(file) << ", \"source\": \"" << source
            << "\", \"tools\": [";
  const char* separator = "";
  for (int n = 0; n <= kToolCount; ++n) {
    if (estimate.Rows[n].Empty()) continue;
    std::cout << separator << "\n  {\"tool\": " << n << ", " << JsonRow(estimate.Rows[n]) << '}';
    separator = ",";
  }
  std::cout << "],\n \"total\": {" << JsonRow(estimate.Total()) << "}}\n";
}

int Estimate(const std::vector<std::string>& args) {
  std::string input;
  bool json = false;
  bool fromProgram = false;
  DrawingJobOptions options;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--json") {
      json = true;
    } else if (args[i] == "--nc") {
      fromProgram = true;
    } else if (args[i] == "--tools" && i + 1 < args.size()) {
      options.toolSet = args[++i];
    } else if (args[i] == "--layers" && i + 1 < args.size()) {
      if (!ParseLayers(args[++i], options.layers)) {
        std::cerr << kUsage;
        return 2;
      }
    } else if (input.empty() && !args[i].empty() && args[i][0] != '-') {
      input = args[i];
    } else {
      std::cerr << kUsage;
      return 2;
    }
  }
  if (input.empty()) {
    std::cerr << kUsage;
    return 2;
  }
  ConsoleOperator op;
  if (std::optional<IoError> error = CheckReadable(input)) {
    if (error->code == ENOENT) {
      std::cerr << "tessil-cli estimate: " << input << ": no such file\n";
      return 2;
    }
    ShowIoError(op, *error);
    return 1;
  }
  const Paths paths = Paths::FromEnvironment();
  SystemClock clock;
  TLog log(paths, clock, &op);
  MachineState state;
  if (!ReadDataSetup(state, paths, op, "estimate")) return 1;

  const char* source = "program";
  if (IsDrawingFile(input)) {
    if (!LoadDrawingJob(state, input, options, paths, op, log, "estimate")) return 1;
    if (fromProgram) {
      if (!RegenerateToolpaths(state, paths, clock, op, log).Complete) return 1;
      const TimeEstimate estimate = EstimateProgram(state.NcProgram, EstimateSettingsOf(state));
      json ? PrintJson(input, source, estimate) : PrintTable(estimate);
      return std::cout ? 0 : 1;
    }
    source = "drawing";
  } else {
    const NcInputKind kind =
        LowerExtension(input) == ".ncp" ? NcInputKind::Ncp : NcInputKind::Gcode;
    NoPump pump;
    Workshop shop(state, log, paths, clock, op, pump);
    const OpResult<TranslateResult> read = shop.Translate(input, kind);
    const NcInputOutcome& outcome = read->Outcome;
    if (outcome.status == TranslateStatus::IncompleteFirstMove) {
      std::cerr << "tessil-cli estimate: " << FirstMoveRefusal(outcome) << '\n';
    }
    if (outcome.Stopped() || outcome.status == TranslateStatus::Missing) return 1;
  }
  const TimeEstimate estimate = EstimateLoadedData(state);
  json ? PrintJson(input, source, estimate) : PrintTable(estimate);
  return std::cout ? 0 : 1;
}

const CliRegistrar kEstimate{
    {"estimate",
     "FILE [--json] [--nc] [--tools FILE.set] [--layers N,...]\n"
     "                  the time estimate per tool of a drawing or an NC program (lengths,\n"
     "                  plunges, feeds, rapids, dwells, sum in minutes); --nc: a drawing\n"
     "                  through its generated program; --json for scripts",
     Estimate}};

}  // namespace

}  // namespace tessil::cli
