// tessil-cli drawing FILE [--save OUT.kdf] [--bottom-left] [--check]: reads a
// KDF drawing or an HPGL plot (*.plt) as Tessil loads it, with the settings of
// the program folder's machine parameter file (the input filter, the plot's
// scale and placement), and prints what it holds: the entities per layer and
// kind, the texts, the groups, the extent, the reference points, the tools the
// drawing uses and the fonts it misses. --bottom-left moves the drawing's
// lower-left corner to 0,0 (a plot also when the settings say so); --save
// writes it as a KDF drawing; --check lists on standard error every line that
// was refused or ignored, with its line number and the reason.

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include "base/Clock.h"
#include "base/Paths.h"
#include "cli/CliCommand.h"
#include "cli/ConsoleOperator.h"
#include "config/MachineParamFile.h"
#include "drawing/GlobalSetup.h"
#include "drawing/Placement.h"
#include "drawing/RealFormat.h"
#include "drawing/UniHPGL.h"
#include "drawing/UniKDF.h"
#include "shell/DrawingFiles.h"
#include "shell/MachineState.h"
#include "shell/StateSlices.h"

namespace tessil::cli {

namespace {

constexpr const char* kUsage =
    "usage: tessil-cli drawing FILE [--save OUT.kdf] [--bottom-left] [--check]\n";

// Records per layer and kind, to any depth of groups.
struct Census {
  std::map<int, std::map<EntityType, int>> perLayer;
  std::map<EntityType, int> perKind;
  std::vector<const TextEntity*> texts;
  int groups = 0;
  int deepest = 0;  // levels of group nesting

  void Walk(const EntityList& list, int depth) {
    deepest = std::max(deepest, depth);
    for (const Entity& e : list) {
      if (e.Type == EntityType::Group) {
        ++groups;
        Walk(static_cast<const GroupEntity&>(e).Children, depth + 1);
        continue;
      }
      ++perLayer[e.Layer][e.Type];
      ++perKind[e.Type];
      if (e.Type == EntityType::Text) texts.push_back(static_cast<const TextEntity*>(&e));
    }
  }
};

std::string Kind(EntityType type, int count) {
  const bool one = count == 1;
  switch (type) {
    case EntityType::Point:
      return one ? "point" : "points";
    case EntityType::Pline:
      return one ? "polyline" : "polylines";
    case EntityType::Pline3D:
      return one ? "3D polyline" : "3D polylines";
    case EntityType::Text:
      return one ? "text" : "texts";
    case EntityType::Group:
      return one ? "group" : "groups";
  }
  return "?";
}

std::string Point4(const Vec4& p) {
  return "X " + FormatReal(p.X) + " Y " + FormatReal(p.Y) + " Z " + FormatReal(p.Z) + " A " +
         FormatReal(p.A);
}

void PrintSummary(const std::string& file, const MachineState& state,
                  const std::vector<std::string>& missingFonts) {
  Census census;
  census.Walk(state.MainList, 0);
  int total = 0;
  for (const auto& [type, count] : census.perKind) total += count;
  auto kindCount = [&](EntityType t) {
    auto it = census.perKind.find(t);
    return it == census.perKind.end() ? 0 : it->second;
  };
  std::cout << "drawing: " << file << '\n';
  std::cout << "entities: " << total << " (points " << kindCount(EntityType::Point)
            << ", polylines " << kindCount(EntityType::Pline) << ", 3D polylines "
            << kindCount(EntityType::Pline3D) << ", texts " << kindCount(EntityType::Text) << ")\n";
  for (const auto& [layer, kinds] : census.perLayer) {
    std::cout << "layer " << (layer >= 1 && layer <= kLayerCount ? state.Layers[layer].Name : "?")
              << ":";
    const char* separator = " ";
    for (const auto& [type, count] : kinds) {
      std::cout << separator << count << ' ' << Kind(type, count);
      separator = ", ";
    }
    std::cout << '\n';
  }
  std::cout << "groups: " << census.groups;
  if (census.groups > 0) std::cout << ", nested " << census.deepest << " deep";
  std::cout << '\n';
  std::cout << "texts: " << census.texts.size() << '\n';
  for (const TextEntity* t : census.texts) {
    std::cout << "  " << state.Layers[t->Layer].Name << " \"" << t->Text << "\" font " << t->Font
              << " height " << FormatReal(t->Heigth) << '\n';
  }
  const DrawingExtent& x = state.Extent;
  if (x.MinX > x.MaxX || x.MinY > x.MaxY) {
    std::cout << "extent: none\n";
  } else {
    std::cout << "extent: X " << FormatReal(x.MinX) << " .. " << FormatReal(x.MaxX) << ", Y "
              << FormatReal(x.MinY) << " .. " << FormatReal(x.MaxY) << '\n';
  }
  std::cout << "reference points: global " << Point4(state.RefBodGlob) << ", local "
            << Point4(state.RefBodLoc) << '\n';
  std::cout << "tools used:";
  bool anyTool = false;
  for (const auto& [layer, kinds] : census.perLayer) {
    if (layer < 1 || layer > kToolCount) continue;
    const ToolRecord& tool = state.Tools[layer - 1];
    std::cout << (anyTool ? ", " : " ") << 'T' << layer << " \"" << tool.JmNastroje << "\" ";
    Real deepest = 0;
    int passes = 0;
    for (const ToolPass& pass : tool.Pruchod) {
      if (!pass.InUse()) continue;
      ++passes;
      deepest = std::max(deepest, pass.Hloubka);
    }
    std::cout << passes << (passes == 1 ? " pass" : " passes");
    if (passes > 0) std::cout << " to " << FormatReal(deepest) << " mm";
    anyTool = true;
  }
  std::cout << (anyTool ? "\n" : " none\n");
  std::cout << "fonts missing:";
  if (missingFonts.empty()) std::cout << " none";
  for (size_t i = 0; i < missingFonts.size(); ++i) {
    std::cout << (i == 0 ? " " : ", ") << missingFonts[i];
  }
  std::cout << '\n';
}

int RunDrawing(const std::vector<std::string>& args) {
  std::string file;
  std::string save;
  bool bottomLeft = false;
  bool check = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--check") {
      check = true;
    } else if (arg == "--bottom-left") {
      bottomLeft = true;
    } else if (arg == "--save" && i + 1 < args.size()) {
      save = args[++i];
    } else if (file.empty() && !arg.empty() && arg[0] != '-') {
      file = arg;
    } else {
      std::cerr << kUsage;
      return 2;
    }
  }
  if (file.empty()) {
    std::cerr << kUsage;
    return 2;
  }

  // The settings as Tessil has them after start-up: the setup and machine
  // parameters of the program folder's file (defaults without one), the
  // tool table's defaults.
  MachineState state;
  std::error_code ec;
  SetSetupDefaults(state.Setup, state.Layers, std::filesystem::current_path(ec).string());
  InitParam(ConfigSlice(state));
  InitTool(state.Tools, state.Common);
  ConsoleOperator op;
  const Paths paths = Paths::FromEnvironment();
  const std::filesystem::path cfg = paths.InExeDir(state.CfgFileName);
  if (std::filesystem::exists(cfg, ec)) {
    ParamReadOptions options;
    options.op = &op;
    FileToParam(ConfigSlice(state), cfg, options);
  }

  // The fonts Tessil loads at start-up, so that texts are laid out and
  // missing fonts named as the window would.
  LoadStartupFonts(state.Fonts, paths);

  DiagnosticList diag;
  std::vector<Notice> notices;
  std::vector<std::string> missingFonts;
  bool loaded = false;
  const bool plot = LowerExtension(file) == ".plt";
  if (plot) {
    HpglReadOptions options;
    options.scaleX = state.Params.InHpglX;
    options.scaleY = state.Params.InHpglY;
    options.inputFiltr = state.Setup.InputFiltr;
    options.diag = &diag;
    HpglReadResult read = ReadHpgl(file, state.MainList, options);
    loaded = read.loaded;
    notices = std::move(read.notices);
    state.Extent = read.extent;
    bottomLeft |= state.Params.InHpglBottomLeft;
  } else {
    KdfReadOptions options;
    options.inputFiltr = state.Setup.InputFiltr;
    options.text = FontHooks(state.Fonts);
    options.diag = &diag;
    KdfSideData side = KdfSide(state);
    KdfReadResult read = ReadKdf(file, state.MainList, state.Layers, side, options);
    loaded = read.loaded;
    notices = std::move(read.notices);
    missingFonts = std::move(read.missingFonts);
    state.Extent = read.extent;
  }
  for (const Notice& notice : notices) {
    std::string text;
    for (char c : notice.text) {
      if (c != '\r') text += c;
    }
    std::cerr << "tessil-cli drawing: " << text << " (" << notice.logTag << ")\n";
  }
  if (!loaded) return 1;
  if (bottomLeft) ApplyPlacement(Placement::BottomLeft, state.MainList, state.Extent);

  PrintSummary(file, state, missingFonts);
  std::cout.flush();
  if (check) {
    for (const Diagnostic& d : diag.items) {
      std::cerr << d.file << ':' << d.line << ": " << d.reason;
      if (!d.text.empty()) std::cerr << ": " << d.text;
      std::cerr << '\n';
    }
  }
  if (!save.empty()) {
    SystemClock clock;
    if (std::optional<IoError> error =
            SaveKdf(save, state.MainList, state.Layers, KdfSide(state), clock.Now())) {
      std::cerr << "tessil-cli drawing: " << error->Text() << '\n';
      return 1;
    }
    std::cout << "saved: " << save << '\n';
  }
  return std::cout ? 0 : 1;
}

const CliRegistrar kDrawing({"drawing",
                             "FILE [--save OUT.kdf] [--bottom-left] [--check]  read a KDF "
                             "drawing or an HPGL plot and summarise it; --save writes it as KDF, "
                             "--check lists refused lines",
                             RunDrawing});

}  // namespace

}  // namespace tessil::cli
