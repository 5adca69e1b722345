#include "nc/NcFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <system_error>

#include "base/Operator.h"
#include "base/Paths.h"
#include "base/SaveWithBackup.h"
#include "base/Strings.h"
#include "base/TextFile.h"
#include "link/UniLog.h"
#include "nc/NcProgram.h"
#include "nc/NcView.h"

namespace tessil {

namespace fs = std::filesystem;

namespace {

constexpr size_t kWriteChunk = size_t{1} << 16;


// The work coordinates of the machine origin in X, Y and Z: where the view
// of a program starts.
Vec4 ViewStart(const WorkFrame& frame) {
  const Vec4 origin = frame.MachineOrigin();
  return {origin.X, origin.Y, origin.Z, 0};
}

// The view in place of the drawing: both drawing lists emptied (the main
// list stays empty, so the data counts as an NC program), the tool layers
// marked for machining and as used by the program for the tools it names,
// each named by its T line.
void StoreNcView(NcView&& view, NcDocument& doc) {
  DeleteAll(doc.MainList);
  DeleteAll(doc.WorkList);
  doc.WorkList = std::move(view.Lines);
  for (int n = 1; n <= kToolLayerCount; ++n) {
    const std::optional<std::string>& name = view.ToolNames[static_cast<size_t>(n - 1)];
    doc.Layers[static_cast<size_t>(n)].Machine = name.has_value();
    doc.Layers[static_cast<size_t>(n)].UsedByProgram = name.has_value();
    if (name) doc.Tools[static_cast<size_t>(n - 1)].JmNastroje = *name;
  }
  doc.WorkPlane = view.WorkPlane;
}

}  // namespace

std::optional<IoError> WriteNcProgram(const NcProgram& program, const fs::path& path,
                                      const TranslateProgress& progress) {
  // A million lines are written through one large buffer; a line with
  // characters beyond ASCII (a comment) is converted to Windows-1250.
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return IoError{path.string(), errno, "open"};
  std::string buffer;
  buffer.reserve(kWriteChunk + 1024);
  bool failed = false;
  auto flush = [&]() {
    if (!failed && std::fwrite(buffer.data(), 1, buffer.size(), file) != buffer.size()) failed = true;
    buffer.clear();
  };
  size_t remaining = program.Size();
  size_t step = std::max<size_t>(remaining / 100, 100);
  int error = 0;
  for (std::string_view line : program) {
    // The control copy is written whole: its progress only shows.
    if (progress && remaining % step == 0) progress(static_cast<int>(100 - remaining / step));
    --remaining;
    if (IsAscii(line)) {
      buffer += line;
    } else {
      buffer += Utf8ToCp1250(line);
    }
    buffer += "\r\n";
    if (buffer.size() >= kWriteChunk) {
      flush();
      if (failed && error == 0) error = errno;
    }
  }
  flush();
  if (failed && error == 0) error = errno;
  if (std::fclose(file) != 0 && !failed) {
    return IoError{path.string(), errno, "close"};
  }
  if (failed) return IoError{path.string(), error, "write"};
  return std::nullopt;
}

std::string NcFileName(const std::string& fileName) {
  return LowerExtension(fileName).empty() ? fileName + ".nc" : fileName;
}

std::string FirstMoveMessage(const TranslateOutcome& outcome) {
  std::string text = "Neúplně definovaný první pojezd ";
  text += outcome.tool > 0 ? "po výměně nástroje T" + std::to_string(outcome.tool)
                           : std::string("na začátku programu");
  if (outcome.line > 0) {
    text += "\r\nŘádek " + std::to_string(outcome.line) + ": ";
    text += Utf8Prefix(outcome.lineText, 80);
  }
  if (outcome.missing == "Q") {
    text += "\r\nChybí Q (hloubka záběru G83).";
    return text;
  }
  text += "\r\nMá být např: G0 X30 Y20 Z10\r\n";
  if (outcome.missing.empty()) return text + "Nějaká souřadnice chybí.";
  text += "Chybí ";
  for (size_t i = 0; i < outcome.missing.size(); ++i) {
    if (i > 0) text += i + 1 == outcome.missing.size() ? " a " : ", ";
    text += outcome.missing[i];
  }
  return text + '.';
}

Reload3DResult Reload3D(NcDocument doc, const std::string& fileName, const Paths& paths,
                        Operator& op, TLog& log, const LoadProgress& progress, NcInputKind chosen,
                        const bool* cancel) {
  Reload3DResult result;
  log.Event("Parse NC");
  const std::string name = NcFileName(fileName);
  const std::string ext = LowerExtension(name);
  // A file that is not there loads nothing and says nothing; one that is
  // there and cannot be read (no permission, a folder) is reported. Either
  // way the program in memory stays.
  auto unreadable = [&](const IoError& error) {
    if (error.code == ENOENT) return;
    result.error = error;
    ShowIoError(op, error);
    log.Event("Error:Data3D Read");
  };
  if (std::optional<IoError> error = CheckReadable(name)) {
    unreadable(*error);
    return result;
  }

  // An input file (G-code, FC16, NCP). The translation fills a program of
  // its own, which replaces the one in memory only once the file has been
  // opened.
  const NcInputKind kind = NcInputKindOf(name, chosen, doc.GcodeCfg.Extenze);
  const bool translated =
      kind != NcInputKind::Gcode || doc.GcodeCfg.Extenze.find(ext) != std::string::npos;
  if (translated) {
    if (progress) progress("Načítám soubor", 0);
    NcProgram program;
    uint8_t plane = doc.WorkPlane;
    bool noAFeed = doc.GcodeNoAFeed;
    GcodeJob job{doc.GcodeCfg, doc.Gcode, program, plane, noAFeed, result.ignored, cancel};
    TranslateProgress percent;
    if (progress) percent = [&progress](int p) { return progress("Načítám soubor", p); };
    result.outcome =
        TranslateNcInput(fs::path(name), kind, job, result.warnings, paths, op, log, percent);
    if (result.outcome.status == TranslateStatus::Cancelled) {
      log.Event("Parse NC Cancel");
      return result;
    }
    if (result.outcome.status == TranslateStatus::Missing) {
      // Gone or locked between the look and the open.
      unreadable(CheckReadable(name).value_or(IoError{name, EIO, "read"}));
      return result;
    }
    // Cancelled by the operator: the program in memory stays as it was.
    if (result.outcome.status == TranslateStatus::Cancelled) {
      log.Event("Data3D Cancelled");
      return result;
    }
    doc.Program = std::move(program);
    doc.WorkPlane = plane;
    doc.GcodeNoAFeed = noAFeed;
    if (result.outcome.status == TranslateStatus::IncompleteFirstMove) {
      ShowMessage(op, FirstMoveMessage(result.outcome), PromptKind::Error);
      log.Event("Error:Data3d FirstMove T" + std::to_string(result.outcome.tool));
    }
  }
  result.loaded = true;
  doc.DataName = fs::path(name).stem().string();
  // One walk gives the extent and, for a program translated to its end, the view.
  ExtentSink extent(ExtentSink::From::FirstFullPoint);
  if (translated && !result.outcome.Stopped()) {
    NcViewSink view;
    SinkFan both{&extent, &view};
    WalkProgram(doc.Program, both, ViewStart(doc.Frame));
    StoreNcView(view.Take(), doc);
  } else {
    WalkProgram(doc.Program, extent);
  }
  result.extent = extent.Result();

  // The control copy of what was loaded, also after a stop; never over
  // the file just read (a G-code file named Control.nc in this folder).
  if (progress) progress("Vytvářím kontrolní soubor", 0);
  log.Event("Control.NC");
  const fs::path control = Paths::InWorkingDir(kControlNcName);
  std::error_code ec;
  if (fs::equivalent(control, fs::path(name), ec)) {
    log.Event("Error:Control.NC is the source");
    return result;
  }
  TranslateProgress percent;
  if (progress) percent = [&progress](int p) { return progress("Vytvářím kontrolní soubor", p); };
  if (std::optional<IoError> error = WriteNcProgram(doc.Program, control, percent)) {
    ShowIoError(op, *error);
  }
  return result;
}

Reload3DResult Load3D(NcDocument doc, const std::string& fileName, const Paths& paths, Operator& op,
                      TLog& log, const LoadProgress& progress, NcInputKind chosen) {
  log.Event("Data3D Open:" + fileName);
  // The plane and the tool names start afresh only for a file that loads.
  if (!CheckReadable(NcFileName(fileName))) {
    doc.WorkPlane = 1;
    for (ToolRecord& tool : doc.Tools) tool.JmNastroje = "???";
  }
  return Reload3D(doc, fileName, paths, op, log, progress, chosen);
}

bool Save3D(NcDocument doc, const std::string& fileName, Operator& op, TLog& log) {
  log.Event("Data3D Save:" + fileName);
  std::string name = fileName;
  std::string ext = LowerExtension(name);
  if (ext.empty()) {
    name += ".nc";
  } else if (ext != ".nc") {
    ShowMessage(op, "Chybná přípona pro uložení, neuloženo.", PromptKind::Error);
    log.Event("Error:Data3D Save ext");
    return false;
  }
  fs::path path(name);
  std::error_code ec;
  if (fs::exists(path, ec) && !AskYesNo(op, "Přepsat soubor ?")) return false;
  doc.DataName = path.stem().string();
  if (doc.Program.Empty()) return false;
  // The previous file becomes the backup only once the new one is whole on
  // disk: a full disk leaves it as it was.
  if (std::optional<IoError> error = SaveWithBackup(
          path, [&](const fs::path& scratch) { return WriteNcProgram(doc.Program, scratch); })) {
    ShowIoError(op, *error);
    return false;
  }
  return true;
}

bool Save3DAs(NcDocument doc, const Paths& paths, Operator& op, TLog& log) {
  FileChoice choice;
  choice.caption = "Uložit 3D jako";
  choice.filter = "NC data (G-kódy) (*.nc)|*.nc";
  choice.folder = doc.DataDir3D.empty() ? paths.ExeDirText() : doc.DataDir3D;
  choice.fileName = doc.DataName;
  const std::string path = op.ChooseFile(choice);
  return !path.empty() && Save3D(doc, path, op, log);
}

}  // namespace tessil
