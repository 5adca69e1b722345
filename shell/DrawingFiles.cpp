/*
 * Loads a KDF drawing or an HPGL plot into MainList, saves MainList as a KDF drawing, and rebuilds
 * the layer-sorted WorkList after each load. Load2D drops the old drawing and extent before
 * reading, picks the reader by extension, applies placement only after a successful read, and
 * shows and logs every notice. Save2DAs runs the save dialog and hands the chosen path to Save2D,
 * which checks the extension and asks before overwriting. KdfSide, FontHooks and TextOutputOf
 * build the views of MachineState that the readers and writers take.
 */
#include "shell/DrawingFiles.h"

#include "drawing/UniText.h"

#include <system_error>

#include "base/Paths.h"
#include "drawing/UniHPGL.h"
#include "link/UniLog.h"

namespace tessil {

namespace fs = std::filesystem;

KdfSideData KdfSide(MachineState& state) {
  return {state.RefBodGlob, state.RefBodLoc, state.KdfSetup, state.Tools, state.Common};
}

Load2DResult Load2D(MachineState& state, const Load2DRequest& request, Operator& op, TLog& log) {
  Load2DResult result;
  // Tool names come from the tool set the command line named, when the
  // start-up loads its data file after it.
  if (!(request.byStartup && !state.SetFileName.empty())) {
    // The names are kept only for the start-up load that follows a tool set named on the command
    // line.
    for (ToolRecord& tool : state.Tools) tool.JmNastroje = "???";
  }
  std::string name = request.fileName;
  // Only a missing extension adds ".kdf"; "part.txt" is kept as given and read as KDF, because
  // only ".plt" selects the HPGL reader.
  if (LowerExtension(name).empty()) name += ".kdf";
  log.Event("Data2D Open:" + name);

  for (int n = 1; n <= kLayerCount; ++n) {
    state.Layers[n].Show = true;
    // Layers above kToolLayerCount are shown, but their Machine flag keeps its old value.
    if (n <= kToolLayerCount) state.Layers[n].Machine = state.Params.OnLoadOn;
  }
  DeleteAll(state.MainList);
  DeleteAll(state.WorkList);
  // The old drawing is cleared before the reader runs, whatever the read's outcome.
  state.Extent.Reset();

  if (LowerExtension(name) == ".plt") {
    HpglReadOptions options;
    options.scaleX = state.Params.InHpglX;
    options.scaleY = state.Params.InHpglY;
    options.inputFiltr = state.Setup.InputFiltr;
    options.diag = request.diag;
    HpglReadResult read = ReadHpgl(name, state.MainList, options);
    result.loaded = read.loaded;
    result.notices = std::move(read.notices);
    state.Extent = read.extent;
    if (read.loaded) {
      ApplyPlacement(
          state.Params.InHpglBottomLeft ? Placement::BottomLeft : Placement::FileCoordinates,
          state.MainList, state.Extent);
    }
  } else {
    KdfReadOptions options;
    options.inputFiltr = state.Setup.InputFiltr;
    // The caller's hooks are used only when they carry a fontLoaded check; otherwise the fonts
    // loaded at start-up serve.
    options.text = request.text.fontLoaded ? request.text : FontHooks(state.Fonts);
    options.diag = request.diag;
    KdfSideData side = KdfSide(state);
    KdfReadResult read = ReadKdf(name, state.MainList, state.Layers, side, options);
    result.loaded = read.loaded;
    result.notices = std::move(read.notices);
    result.missingFonts = std::move(read.missingFonts);
    state.Extent = read.extent;
    if (read.loaded) {
      ApplyPlacement(request.placement.value_or(Placement::FileCoordinates), state.MainList,
                     state.Extent);
    }
  }
  // A notice with empty text is logged but not shown.
  for (const Notice& notice : result.notices) {
    if (!notice.text.empty()) ShowMessage(op, notice.text, PromptKind::Error);
    log.Event(notice.logTag);
  }
  // DataName changes only on a successful read; "C:/data/part.kdf" gives "part".
  if (result.loaded) state.DataName = fs::path(name).stem().string();
  // The WorkList is rebuilt even after a failed read, from whatever MainList holds.
  MakeWorkList(state.MainList, state.WorkList, state.Fonts, TextOutputOf(state));
  SortByLayer(state.WorkList);
  return result;
}

bool Save2D(MachineState& state, const std::string& fileName, Clock& clock, Operator& op,
            TLog& log) {
  log.Event("Data2D Save:" + fileName);
  std::string name = fileName;
  const std::string ext = LowerExtension(name);
  if (ext.empty()) {
    name += ".kdf";
  } else if (ext != ".kdf") {
    ShowMessage(op, "Chybná přípona pro uložení, neuloženo.", PromptKind::Error);
    log.Event("Error:Data2D Save ext");
    return false;
  }
  const fs::path path(name);
  std::error_code ec;
  // If exists fails, it reports no file through ec, so no question is asked.
  if (fs::exists(path, ec) && !AskYesNo(op, "Přepsat soubor ?")) return false;
  // DataName is set before writing, so it changes even when the write fails.
  state.DataName = path.stem().string();
  if (std::optional<IoError> error =
          SaveKdf(path, state.MainList, state.Layers, KdfSide(state), clock.Now())) {
    ShowIoError(op, *error);
    return false;
  }
  return true;
}

bool Save2DAs(MachineState& state, const Paths& paths, Clock& clock, Operator& op, TLog& log) {
  FileChoice choice;
  choice.caption = "Uložit 2D jako";
  choice.filter = "Kovalt Data Format (*.kdf)|*.kdf";
  choice.folder = state.Setup.DataDir2D.empty() ? paths.ExeDirText() : state.Setup.DataDir2D;
  choice.fileName = state.DataName;
  const std::string path = op.ChooseFile(choice);
  // An empty path means the operator cancelled, and Save2D is not called.
  return !path.empty() && Save2D(state, path, clock, op, log);
}

KdfTextHooks FontHooks(const FontTable& fonts) {
  KdfTextHooks hooks;
  // A Find result below 0 counts as a font that is not loaded.
  hooks.fontLoaded = [&fonts](std::string_view font) { return fonts.Find(font) >= 0; };
  hooks.layout = [&fonts](TextEntity& text) { TEnText::Layout(text, fonts); };
  return hooks;
}

TextOutput TextOutputOf(const MachineState& state) {
  TextOutput output;
  output.InputFiltr = state.Setup.InputFiltr;
  output.ChordDeviation = state.Params.OSout;
  return output;
}

}  // namespace tessil
