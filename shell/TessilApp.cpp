#include "shell/TessilApp.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "base/TextFile.h"
#include "config/HostSettings.h"
#include "config/MachineParamFile.h"
#include "drawing/GlobalSetup.h"
#include "drawing/ToolsBlock.h"
#include "link/LinkTarget.h"
#include "nc/GcodeConfig.h"
#include "nc/NcFiles.h"
#include "shell/CommandLine.h"
#include "shell/DrawingFiles.h"
#include "shell/PosFormat.h"
#include "shell/StateSlices.h"
#include "shell/Toolpaths.h"

namespace tessil {

namespace {

std::string PosList(const Vec4& p) {
  return PosFormat(p.X) + "," + PosFormat(p.Y) + "," + PosFormat(p.Z) + "," + PosFormat(p.A);
}

std::string CurrentDir() {
  std::error_code ec;
  std::filesystem::path cwd = std::filesystem::current_path(ec);
  return ec ? std::string() : cwd.string();
}

}  // namespace

TessilApp::TessilApp(MachineState& state, TLog& log, const Paths& paths, Clock& clock, Operator& op,
                     Pump& pump, TransportFactory transports)
    : state_(state),
      log_(log),
      paths_(paths),
      clock_(clock),
      op_(op),
      pump_(pump),
      workshop_(state, log, paths, clock, op, pump, std::move(transports)) {}

bool TessilApp::ProgramEntry(const std::vector<std::string>& args) {
  // The event log opens a new day block on "Tessil Start".
  log_.Event("Tessil Start");
  log_.Event("StartUp");

  // The roles of the arguments.
  CommandLine cmd = ParseCommandLine(args);
  state_.CfgFileName = cmd.CfgFileName;
  state_.SetFileName = cmd.SetFileName;
  state_.DataFileName = cmd.DataFileName;
  state_.CmdLineEcho = cmd.CmdLineEcho;

  // Without the machine parameter file the program does not start; a file
  // that cannot be read (a folder, no permission) is no better than none, and
  // the box says why.
  if (std::optional<IoError> error = CheckReadable(paths_.InExeDir(state_.CfgFileName))) {
    std::string text = "Konfiguracni soubor neni k dispozici";
    if (error->code != ENOENT) text += "\r\n" + error->Text();
    ShowMessage(op_, text, PromptKind::Error);
    log_.Event("Error:CFG");
    return false;
  }
  return true;
}

void TessilApp::FormCreate() {
  // Empty data, reference points before the file gives them, the lock.
  state_.RefBodLoc = {0, 0, 0, 0};
  state_.RefBodGlob = {0, 0, 0, 0};
  state_.RefBodGlob.Z = -5;
  state_.SettingsLocked = true;
  state_.Line.ShowLinkErrors = true;

  // The engraving fonts: the built-in one, then those of the FONT folder.
  // A font that cannot be read is left out; texts in it fall back to the
  // built-in font when a drawing is read.
  FontStartup fonts = LoadStartupFonts(state_.Fonts, paths_);
  log_.Event(fonts.found.empty() ? std::string("Error:Fonts") : "Fonts:" + fonts.found.front());
  for (const IoError& error : fonts.failed) {
    log_.Event("Error:Fonts:" + std::filesystem::path(error.path).filename().string());
  }
}

void TessilApp::FormShow() {
  if (state_.StartupDone) return;

  // The "DEBUG VERZE" label follows this flag.
  log_.SetDebug(false);

  // The G-code translator's settings.
  LoadGcodeCfg(state_.GcodeCfg, paths_, op_, log_);

  // The setup defaults; the setup section of the machine parameter file
  // goes over them below, read with the machine parameters.
  SetSetupDefaults(state_.Setup, state_.Layers, CurrentDir());
  log_.Event("GlobalCfg:" + state_.CfgFileName);

  // The tool table and the per-tool machining times of this run.
  InitTool(state_.Tools, state_.Common);
  state_.ToolWorkTime.fill(0);

  // The machine parameters: the host's settings (serial devices, default
  // password), the defaults, then the file.
  ReadHostSettings(ConfigSlice(state_), paths_.InExeDir(kHostFileName));
  InitParam(ConfigSlice(state_));
  ParamReadOptions options;
  options.op = &op_;
  FileToParam(ConfigSlice(state_), paths_.InExeDir(state_.CfgFileName), options);
  log_.Event("MachineCfg:" + state_.CfgFileName);
  workshop_.GetEngine().RefreshParams();

  // The controller link; the program goes on without it when it fails.
  // Once connected, the spindle unit's identification tells its speed scale.
  workshop_.Connect();
  state_.Engine.RunContinuous = false;
  state_.Engine.RunStepRequest = false;
  state_.Engine.RunEndRequest = false;

  // The OpenGL choice is taken once, at start-up.
  state_.GLActive = state_.Setup.UseGL;

  // The spindle and rapid speeds a run starts from.
  state_.Engine.SpindleSpeed = state_.Params.MinOtacky;
  state_.Engine.RapidSpeed = state_.Params.DefaultRychloposuv;

  // Without the link the operator hears the possible causes.
  if (!state_.Line.LinkOnline) ShowLinkFailure();
  // Without checksums a "done" and a "busy" damaged into each other pass unseen.
  if (!state_.Link.ChecksumEnabled) {
    log_.Event("Warning:CheckSum off");
    ShowMessage(op_, kNoChecksumText, PromptKind::Warning);
  }

  // The start-up value of the statistics' maximum load; a MaxLinkLoad of
  // the file acts only in a file loaded later through the dialog.
  state_.MaxLinkLoad = 1200;

  // The cover lock output (bit 4) cleared: the lock open.
  state_.Line.OutputByte &= static_cast<uint8_t>(~0x10);
  if (state_.Line.LinkOnline) {
    workshop_.SendCommand(std::string(1, state_.Link.AddrInterpolator) + "O0," +
                          ByteToHex(state_.Line.OutputByte));
    if (std::optional<std::string> limits = workshop_.GetEngine().LimitsCommand()) {
      workshop_.SendCommand(*limits);
    }
  }

  // Later showings do nothing.
  state_.StartupDone = true;
}

void TessilApp::ShowLinkFailure() {
  static constexpr const char* kCauses[] = {
      "    Možné příčiny:",
      "Vypnutý stroj",
      "Vytržený kabel",
      "Stroj je připojen k jinému portu",
      "Chybějící nebo poškozený port",
      "Port používá jiný spuštěný software",
      "Špatně zvolený typ stroje",
      "Špatně nastavená rychlost komunikace",
      "Špatně nastavená adresa IP jednotky",
      "Chybějící konfiguracni soubor",
  };
  Prompt box;
  box.kind = PromptKind::Error;
  box.caption = "Chyba komunikace";
  // Where the program looked for the machine, before what may be wrong.
  box.text = "Stroj neodpovídá: " + LinkTarget(state_.Link) + "\r\n";
  for (const char* line : kCauses) {
    if (!box.text.empty()) box.text += "\r\n";
    box.text += line;
  }
  box.buttons = {kButtonOk};
  log_.Event("Error:COM init");
  op_.Ask(box);
}

bool TessilApp::SaveDataOnExit() {
  // A loaded drawing is saved as a drawing ("Uložit 2D"), else the program.
  if (!state_.MainList.Empty()) return Save2DAs(state_, paths_, clock_, op_, log_);
  if (state_.NcProgram.Empty()) return true;  // nothing loaded, nothing to save
  return Save3DAs(NcDocumentSlice(state_), paths_, op_, log_);
}

std::string TessilApp::StartupQuestion() const {
  return "Provést nalezení počátku a najetí na parkovací polohu?\r\n"
         "Doporučuje 5 ze 4 odborníků na obrábění...\r\n\r\n"
         "Kontrolér má teď polohu " +
         PosList(state_.MachinePos) + "\r\n" +
         "ale stroj může fyzicky být jinde. Nalezením počátku se" + "\r\n" +
         "stroj dostane do jednoznačně definovaného stavu." + "\r\n\r\n" + "(Parkovací poloha" +
         PosList(state_.ParkPos) + ")" + "\r\n" + "(ProgDir: " + paths_.ExeDirText() +
         ",   InitDir: " + CurrentDir() + ")" + "\r\n" + "(Params: " + state_.CmdLineEcho + ")";
}

void TessilApp::TimerWarning() {
  // Where the machine stands, for the question.
  if (state_.Line.LinkOnline) workshop_.GetEngine().PositionPoll();

  // Whether to run the reference runs; the question stands 200 px left of and
  // 100 px above the window's centre.
  bool reference = state_.Params.OnStartRefer || AskYesNo(op_, StartupQuestion(), -200, -100);

  // The reference runs and the park, when chosen.
  if (reference) workshop_.Reference();
  log_.Event(reference ? "RefMove:Yes" : "RefMove:No");

  // The data file of the command line, with the key input switched off meanwhile.
  bool inputKey = state_.Params.InputKey;
  state_.Params.InputKey = false;
  if (!state_.SetFileName.empty()) {
    ReadTools(ToolSetPath(paths_, state_.SetFileName), state_.Tools, state_.Common);
    log_.Event("Set Load");
  }
  if (!state_.DataFileName.empty()) {
    const std::string path = paths_.InExeDir(state_.DataFileName).string();
    if (LowerExtension(state_.DataFileName) == ".nc") {
      lastLoad_ = Reload3D(NcDocumentSlice(state_), path, paths_, op_, log_, loadProgress_);
      if (lastLoad_.loaded) log_.Event("Data3D Load:" + state_.DataFileName);
    } else {
      Load2DRequest request;
      request.fileName = path;
      request.byStartup = true;
      if (Load2D(state_, request, op_, log_).loaded) {
        log_.Event("Data2D Load:" + state_.DataFileName);
        RegenerateToolpaths(state_, paths_, clock_, op_, log_);
      }
    }
  }
  state_.Params.InputKey = inputKey;

  // Which face the windows take.
  log_.Event(state_.Setup.GUItype == 1 ? "GUI:QMX" : "GUI:Tessil");

  // The end of start-up.
  log_.Event("StartUp End");
}

bool TessilApp::FormClose() {
  // Ask whether to save (TEndDialog).
  Prompt end;
  end.kind = PromptKind::Confirmation;
  end.caption = "Ukončení programu";
  end.text = "Uložit soubor ?";
  end.buttons = {"ANO", "NE", "Zpět do programu"};
  end.cancelButton = static_cast<int>(EndChoice::Cancel);
  EndChoice choice = static_cast<EndChoice>(op_.Ask(end));
  if (choice == EndChoice::Cancel) return false;
  // A save that is cancelled or fails keeps the program open: the data stay.
  if (choice == EndChoice::Save && !SaveDataOnExit()) return false;

  // Whatever the controller still sends.
  if (workshop_.Link().IsOpen()) {
    std::string rest;
    workshop_.Link().ReadUnsolicited(kComBuffWaitMs, rest);
    if (!rest.empty()) log_.Event("ComBuff" + Cp1250ToUtf8(rest));
  }

  // The trace of this run goes to its file; the link closes.
  state_.Line.LinkOnline = false;
  log_.Dump(kDumpLast);
  workshop_.Disconnect();

  // A failed save leaves the previous file and its backup as they were.
  if (state_.Setup.AutoSaveCfgProgEnd) {
    log_.Event("MachineParam AutoSaveProgEnd");
    if (std::optional<IoError> error =
            SaveParamFile(ConfigSlice(state_), paths_.InExeDir(state_.CfgFileName))) {
      ShowIoError(op_, *error);
    }
  }

  // The end of the program.
  log_.Event("End Tessil");
  return true;
}

}  // namespace tessil
