// linksim: a simulated controller line on a TCP port and a pseudo-terminal.
//
// It prints where it listens, one item a line ("tcp HOST:PORT",
// "control HOST:PORT", "pty PATH"), then "ready", and serves until it gets
// "quit" on the control channel or SIGINT / SIGTERM.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "sim/ControllerSim.h"
#include "sim/SimServer.h"

namespace {

// Written only by OnSignal and read by server.Run; volatile sig_atomic_t is the type a signal
// handler may set.
volatile std::sig_atomic_t stopRequested = 0;

// Only sets the flag; the server notices it and stops on its own.
void OnSignal(int) {
  stopRequested = 1;
}

// Prints the options to stderr and returns exit status 2, so every command-line error can end with
// return Usage(); --help alone prints it too but exits 0.
int Usage() {
  std::cerr << "usage: linksim [options]\n"
               "  --host H              address of the TCP ports (127.0.0.1)\n"
               "  --port N              TCP port of the line (14000; 0 any free port)\n"
               "  --no-tcp              no TCP line\n"
               "  --control-port N      TCP port of the control channel (line port + 1)\n"
               "  --no-control          no control channel\n"
               "  --no-pty              no pseudo-terminal\n"
               "  --pty-link PATH       a symbolic link to the pseudo-terminal\n"
               "  --time-factor F       simulated time runs F times as fast (1)\n"
               "  --queue N             moves the interpolation unit holds (32)\n"
               "  --ip A --counter A --spindle A --tool-changer A --io1 A --io2 A --io3 A\n"
               "                        unit addresses 0..7, n for none (0, 1, n, n, n, n, n)\n"
               "  --start X,Y,Z,A       where the axes stand at start, steps\n"
               "  --sensor X,Y,Z        where the tool-length sensor is, steps; --no-sensor\n"
               "  --sensor-radius N     steps\n"
               "  --stop-input N --start-input N   counter inputs of the keys (4, 5; -1 none)\n"
               "  --fault KIND=RATE     random faults: command-lost, busy, answer-lost,\n"
               "                        answer-corrupted, garbage, late, overdue,\n"
               "                        status-error (chance per line)\n"
               "  --late-ms N           how late a late answer is, simulated ms (400)\n"
               "  --overdue-ms N        how late an overdue answer is, simulated ms (1000)\n"
               "  --k-discards          \"K\" drops the rest of the interrupted motion\n"
               "                        (default: set aside, back on \"R\")\n"
               "  --seed N              seed of the faults (1)\n"
               "  --trace FILE          copy the trace to FILE as it happens\n";
  return 2;
}

// Reads comma-separated whole decimal numbers into the first axes; each part must be wholly a
// number, so "1,,2", "1,2," and "" fail, and the count must lie between least and 4. With
// "10,-5,0" and least 3, axes 0..2 become 10, -5, 0 and A keeps its value. Nothing is written on
// failure.
bool ParseAxes(const std::string& text, tessil::sim::Axes& axes, size_t least) {
  std::vector<long long> values;
  size_t at = 0;
  while (at <= text.size()) {
    size_t comma = text.find(',', at);
    std::string part = text.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
    char* end = nullptr;
    long long value = std::strtoll(part.c_str(), &end, 10);
    // strtoll leaves end at the first unread character; anything but the terminator there means
    // trailing text such as "5x".
    if (part.empty() || *end != '\0') return false;
    values.push_back(value);
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
  if (values.size() < least || values.size() > 4) return false;
  for (size_t i = 0; i < values.size(); ++i) axes[i] = values[i];
  return true;
}

// Accepts exactly one character, 0..7 or n (no unit); on failure address keeps its earlier value.
bool ParseAddress(const std::string& text, char& address) {
  if (text.size() != 1 || ((text[0] < '0' || text[0] > '7') && text[0] != 'n')) return false;
  address = text[0];
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace tessil::sim;
  SimConfig config;
  ServerOptions options;
  std::string traceFile;
  // Skips argv[0]; --help or -h counts only as the sole argument.
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    Usage();
    return 0;
  }
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the option's value and advances i past it; false when the option is the last argument.
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) return false;
      out = args[++i];
      return true;
    };
    std::string v;
    bool good = true;
    if (a == "--host") {
      good = value(options.Host);
    } else if (a == "--port") {
      // The assignment inside the test stores the port before checking it; a negative value fails
      // and ends the program, so it never survives.
      good = value(v) && (options.Port = std::atoi(v.c_str())) >= 0;
    } else if (a == "--no-tcp") {
      // -1 means no TCP line; --no-control uses the same marker.
      options.Port = -1;
    } else if (a == "--control-port") {
      good = value(v) && (options.ControlPort = std::atoi(v.c_str())) >= 0;
    } else if (a == "--no-control") {
      options.ControlPort = -1;
    } else if (a == "--no-pty") {
      options.Pty = false;
    } else if (a == "--pty-link") {
      good = value(options.PtyLink);
    } else if (a == "--time-factor") {
      good = value(v) && (options.TimeFactor = std::atof(v.c_str())) > 0;
    } else if (a == "--queue") {
      // The queue size must be positive; the text is read twice, once to check and once to store.
      good = value(v) && std::atoi(v.c_str()) > 0;
      if (good) config.QueueCapacity = static_cast<size_t>(std::atoi(v.c_str()));
    } else if (a == "--ip") {
      good = value(v) && ParseAddress(v, config.AddrInterpolator);
    } else if (a == "--counter") {
      good = value(v) && ParseAddress(v, config.AddrCounter);
    } else if (a == "--spindle") {
      good = value(v) && ParseAddress(v, config.AddrSpindle);
    } else if (a == "--tool-changer") {
      good = value(v) && ParseAddress(v, config.AddrToolChanger);
    } else if (a == "--io1" || a == "--io2" || a == "--io3") {
      // a[4] is the digit of "--io1".."--io3", so "--io2" sets AddrIo[1].
      good = value(v) && ParseAddress(v, config.AddrIo[a[4] - '1']);
    } else if (a == "--start") {
      // A start position needs all four axes, a sensor place three; the sensor's fourth entry
      // stays as it was.
      good = value(v) && ParseAxes(v, config.StartPosition, 4);
    } else if (a == "--sensor") {
      good = value(v) && ParseAxes(v, config.SensorPlace, 3);
    } else if (a == "--no-sensor") {
      config.HasSensor = false;
    } else if (a == "--sensor-radius") {
      good = value(v) && (config.SensorRadius = std::atoll(v.c_str())) >= 0;
    } else if (a == "--stop-input") {
      // Only the upper bound 15 is checked, so -1 (no key) passes.
      good = value(v) && (config.StopInput = std::atoi(v.c_str())) <= 15;
    } else if (a == "--start-input") {
      good = value(v) && (config.StartInput = std::atoi(v.c_str())) <= 15;
    } else if (a == "--fault") {
      FaultKind kind;
      size_t eq = 0;
      // eq is set inside the test: the text before "=" names the kind and the text after it is the
      // rate, e.g. "busy=0.05" gives Busy with 0.05.
      good =
          value(v) && (eq = v.find('=')) != std::string::npos && FaultByName(v.substr(0, eq), kind);
      if (good) {
        double rate = std::atof(v.c_str() + eq + 1);
        // Each kind has its own rate field; a later --fault of the same kind overwrites the
        // earlier one.
        switch (kind) {
          case FaultKind::CommandLost:
            config.Faults.CommandLost = rate;
            break;
          case FaultKind::Busy:
            config.Faults.Busy = rate;
            break;
          case FaultKind::AnswerLost:
            config.Faults.AnswerLost = rate;
            break;
          case FaultKind::AnswerCorrupted:
            config.Faults.AnswerCorrupted = rate;
            break;
          case FaultKind::GarbageLine:
            config.Faults.GarbageLine = rate;
            break;
          case FaultKind::AnswerLate:
            config.Faults.AnswerLate = rate;
            break;
          case FaultKind::AnswerOverdue:
            config.Faults.AnswerOverdue = rate;
            break;
          case FaultKind::StatusError:
            config.Faults.StatusError = rate;
            break;
        }
      }
    } else if (a == "--late-ms") {
      good = value(v) && (config.Faults.LateMs = std::atof(v.c_str())) >= 0;
    } else if (a == "--overdue-ms") {
      good = value(v) && (config.Faults.OverdueMs = std::atof(v.c_str())) >= 0;
    } else if (a == "--k-discards") {
      config.DiscardOnK = true;
    } else if (a == "--seed") {
      good = value(v);
      // The seed of the random faults, read as an unsigned decimal.
      if (good) config.Seed = std::strtoull(v.c_str(), nullptr, 10);
    } else if (a == "--trace") {
      good = value(traceFile);
    } else {
      // An unknown option ends the program with the usage text and status 2.
      return Usage();
    }
    if (!good) {
      std::cerr << "linksim: bad value for " << a << "\n";
      return Usage();
    }
  }
  // These two units must be present; every other unit may be n.
  if (config.AddrInterpolator == 'n' || config.AddrCounter == 'n') {
    std::cerr << "linksim: the interpolation unit and the counter must have an address\n";
    return 2;
  }

  ControllerSim sim(config);
  // The trace copy is opened before the server starts, so when the file cannot be written the
  // program stops with status 1 before serving anything.
  if (!traceFile.empty() && !sim.Trace().CopyTo(traceFile)) {
    std::cerr << "linksim: cannot write " << traceFile << "\n";
    return 1;
  }
  SimServer server(sim, options);
  std::string error;
  if (!server.Start(error)) {
    std::cerr << "linksim: " << error << "\n";
    return 1;
  }
  // The ports printed are those the server reports after Start, and only for channels that are
  // open.
  if (server.TcpPort() >= 0) std::cout << "tcp " << options.Host << ":" << server.TcpPort() << "\n";
  if (server.ControlPort() >= 0) {
    std::cout << "control " << options.Host << ":" << server.ControlPort() << "\n";
  }
  if (!server.PtyPath().empty()) std::cout << "pty " << server.PtyPath() << "\n";
  // endl flushes, so a process reading the output sees "ready" at once.
  std::cout << "ready" << std::endl;

  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  // With SIGPIPE ignored, a write to a closed peer fails with an error instead of ending the
  // process.
  std::signal(SIGPIPE, SIG_IGN);
  // Returns when the control channel says quit or a signal sets the flag.
  server.Run(stopRequested);
  return 0;
}
