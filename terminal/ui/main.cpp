// linkterm: the terminal for the controller line.
//
//   linkterm [--port COM1..COM8|USB|LAN|DEVICE|HOST:PORT] [--prefix TEXT]
//
// The settings come from "LinkTerm.cfg" in the program folder (TESSIL_HOME
// overrides it) and go back there when the window closes; a port given here
// is for this run only.

#include <QApplication>

#include <iostream>
#include <string>

#include "base/Paths.h"
#include "terminal/ui/Term.h"

namespace {

int Usage() {
  std::cerr << "usage: linkterm [--port COM1..COM8|USB|LAN|DEVICE|HOST:PORT] [--prefix TEXT]\n"
               "  DEVICE     a serial device, e.g. linksim's pseudo-terminal, taken as COM1\n"
               "  HOST:PORT  a device server over TCP, e.g. 127.0.0.1:14000\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace tessil;
  using namespace tessil::term;
  QApplication app(argc, argv);

  const Paths paths = Paths::FromEnvironment();
  const std::filesystem::path settingsFile = paths.InExeDir(kSettingsFileName);
  TermSettings fromFile;
  ReadTermSettings(settingsFile, fromFile);
  TermSettings settings = fromFile;

  const QStringList args = QApplication::arguments();
  for (int i = 1; i < args.size(); ++i) {
    const std::string arg = args[i].toStdString();
    const bool hasValue = i + 1 < args.size();
    if (arg == "--port" && hasValue) {
      if (!ApplyPortArgument(args[++i].toStdString(), settings.Port)) return Usage();
    } else if (arg == "--prefix" && hasValue) {
      settings.Prefix = args[++i].toStdString();
    } else {
      return Usage();
    }
  }

  SystemClock clock;
  TTermForm form(settings, fromFile.Port,
                 TermContext{clock, {}, MakeFtdiBridge, nullptr, settingsFile});
  form.show();
  form.OpenStartPort();
  return app.exec();
}
