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
#include <vector>

#include "base/Paths.h"
#include "terminal/ui/Term.h"

namespace {

void PrintUsage(std::ostream& out) {
  out << "usage: linkterm [--port COM1..COM8|USB|LAN|DEVICE|HOST:PORT] [--prefix TEXT]\n"
         "  DEVICE     a serial device, e.g. linksim's pseudo-terminal, taken as COM1\n"
         "  HOST:PORT  a device server over TCP, e.g. 127.0.0.1:14000\n"
         "  --help     this text\n"
         "  --version  the version\n"
         "\n"
         "The settings are kept in LinkTerm.cfg in the program folder: TESSIL_HOME when\n"
         "set; for an installed linkterm $XDG_DATA_HOME/tessil (~/.local/share/tessil);\n"
         "otherwise the folder of the program.\n";
}

int Usage() {
  PrintUsage(std::cerr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace tessil;
  using namespace tessil::term;

  // Answered before the settings are read or the window system starts.
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      PrintUsage(std::cout);
      return 0;
    }
    if (arg == "--version") {
      std::cout << kTermCaption << '\n';
      return 0;
    }
  }

  const Paths paths = Paths::FromEnvironment();
  const std::filesystem::path settingsFile = paths.InExeDir(kSettingsFileName);
  TermSettings fromFile;
  ReadTermSettings(settingsFile, fromFile);
  TermSettings settings = fromFile;

  // Our own options are read before the window system takes its own
  // ("-platform ..."), so that a wrong one is reported without a display.
  std::vector<char*> rest = {argv[0]};
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--port" && hasValue) {
      if (!ApplyPortArgument(argv[++i], settings.Port)) return Usage();
    } else if (arg == "--prefix" && hasValue) {
      settings.Prefix = argv[++i];
    } else if (arg.starts_with("--")) {
      return Usage();
    } else {
      rest.push_back(argv[i]);
    }
  }
  int restCount = static_cast<int>(rest.size());
  rest.push_back(nullptr);
  QApplication app(restCount, rest.data());
  if (QApplication::arguments().size() > 1) return Usage();

  SystemClock clock;
  TTermForm form(settings, fromFile.Port,
                 TermContext{clock, {}, MakeFtdiBridge, nullptr, settingsFile});
  form.show();
  form.OpenStartPort();
  return app.exec();
}
