// Tessil: control of small CNC engraving and milling machines.

#include <QApplication>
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

int main(int argc, char** argv) {
  QApplication qapp(argc, argv);
  QApplication::setApplicationName(tessil::kAppTitle);

  std::vector<std::string> args;
  for (const QString& arg : QApplication::arguments().mid(1)) args.push_back(arg.toStdString());

  tessil::Paths paths = tessil::Paths::FromEnvironment();
  tessil::SystemClock clock;
  tessil::QtOperator op;
  tessil::QtPump pump;
  tessil::MachineState state;
  tessil::TLog log(paths, clock, &op);
  tessil::TessilApp app(state, log, paths, clock, op, pump);

  if (!app.ProgramEntry(args)) return 1;

  tessil::TMainForm mainForm(app);
  op.SetParent(&mainForm);
  mainForm.showMaximized();
  return QApplication::exec();
}
