#pragma once
// Puts a simulated controller line where a real one would be: on a TCP port
// (as a LAN-to-serial adapter) and on a pseudo-terminal (as a serial port),
// with the control channel on a second TCP port. One thread, one poll() loop;
// simulated time is the monotonic clock times the time factor.

#include <chrono>
#include <csignal>
#include <string>
#include <vector>

#include "sim/ControllerSim.h"
#include "sim/SimControl.h"

namespace tessil::sim {

struct ServerOptions {
  std::string Host = "127.0.0.1";
  int Port = 14000;          // -1: no TCP line; 0: any free port
  bool Pty = true;
  std::string PtyLink;       // a symbolic link made to the pseudo-terminal
  int ControlPort = -2;      // -2: Port + 1 (any free port when Port is 0); -1: none; 0: any free
  double TimeFactor = 1;     // simulated milliseconds per real millisecond
};

class SimServer {
 public:
  SimServer(ControllerSim& sim, ServerOptions options);
  ~SimServer();
  SimServer(const SimServer&) = delete;
  SimServer& operator=(const SimServer&) = delete;

  // Opens the ports; false with `error` set when one cannot be opened.
  bool Start(std::string& error);
  int TcpPort() const { return tcpPort_; }
  int ControlPort() const { return controlPort_; }
  const std::string& PtyPath() const { return ptyPath_; }

  // Serves until "quit" or until `stop` is set (by a signal handler).
  void Run(volatile std::sig_atomic_t& stop);

 private:
  enum class Kind { LineListen, ControlListen, Line, Control, Pty };
  struct Endpoint {
    int fd;
    Kind kind;
    SimLineReader reader;
    std::string controlInput;
  };
  struct Delayed {
    double atMs;
    int fd;
    std::string bytes;
  };

  double SimNow() const;
  bool Listen(int port, int& fd, int& boundPort, std::string& error);
  void Accept(int listenFd, Kind kind, std::vector<Endpoint>& accepted);
  void ServeLine(Endpoint& endpoint, bool& closed);
  void ServeControl(Endpoint& endpoint, bool& closed, bool& quit);
  void Send(int fd, const std::string& bytes);

  ControllerSim& sim_;
  SimControl control_;
  ServerOptions options_;
  std::chrono::steady_clock::time_point start_;
  std::vector<Endpoint> endpoints_;
  std::vector<Delayed> delayed_;
  int tcpPort_ = -1;
  int controlPort_ = -1;
  int ptyMaster_ = -1;
  int ptySlave_ = -1;  // kept open so that the line stays up between users
  std::string ptyPath_;
  int lastLineFd_ = -1;  // where lines the units send on their own go
};

}  // namespace tessil::sim
