// Tessil: control of small CNC engraving and milling machines.

#include <QApplication>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "base/Clock.h"
#include "base/Paths.h"
#include "link/UniLog.h"
#include "shell/MachineState.h"
#include "shell/TessilApp.h"
#include "shell/ui/QtOperator.h"
#include "shell/ui/QtPump.h"
#include "shell/ui/TMainForm.h"

namespace {

// Printed for --help or -h, before the window system starts.
void PrintHelp() {
  std::cout << "usage: Tessil [FILE.cfg] [FILE.set] [FILE.kdf|FILE.plt|FILE.nc]\n"
               "Control of small CNC engraving and milling machines.\n"
               "  FILE.cfg   the machine parameter file (Default.cfg in the program folder)\n"
               "  FILE.set   a tool set of the program folder's TOOL folder\n"
               "  FILE.kdf, FILE.plt, FILE.nc\n"
               "             a drawing, a plot or an NC program to load at start\n"
               "  --help     this text\n"
               "  --version  the version\n"
               "\n"
               "The program folder holds the machine parameter file, Host.cfg, the FONT and\n"
               "TOOL folders and the logs: TESSIL_HOME when set; for an installed Tessil\n"
               "$XDG_DATA_HOME/tessil (~/.local/share/tessil), made from the installation's\n"
               "share/tessil on the first start; otherwise the folder of the program.\n";
}

}  // namespace

int main(int argc, char** argv) {
  // Answered before the window system starts, so they work without a display.
  for (int i = 1; i < argc; ++i) {
    // Any argument position counts, and the first match wins. "Tessil a.cfg --help" prints the
    // help, and "--version -h" prints the version.
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      PrintHelp();
      return 0;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::cout << tessil::kMainCaption << '\n';
      return 0;
    }
  }

  QApplication qapp(argc, argv);
  QApplication::setApplicationName(tessil::kAppTitle);

  std::vector<std::string> args;
  // Collects the arguments after the program name as standard strings for ProgramEntry.
  for (const QString& arg : QApplication::arguments().mid(1)) args.push_back(arg.toStdString());

  tessil::Paths paths = tessil::Paths::FromEnvironment();
  tessil::SystemClock clock;
  tessil::QtOperator op;
  tessil::QtPump pump;
  tessil::MachineState state;
  // The log is built on the same paths, clock and operator that the application uses.
  tessil::TLog log(paths, clock, &op);
  tessil::TessilApp app(state, log, paths, clock, op, pump);

  // When ProgramEntry returns false, the program exits with code 1 before any window is built.
  if (!app.ProgramEntry(args)) return 1;

  tessil::TMainForm mainForm(app);
  // From this point, operator dialogs use the main window as their parent.
  op.SetParent(&mainForm);
  mainForm.showMaximized();
  // The event loop's return value becomes the process exit code.
  return QApplication::exec();
}
