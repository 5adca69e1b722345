#pragma once
// linksim as a separate program for system tests: started on free ports with
// a pseudo-terminal, driven through its control channel, ended with the test.
// The program is found through TESSIL_LINKSIM (set by the build for the
// system tests).

#include <string>
#include <sys/types.h>
#include <vector>

namespace tessil::testing {

class LinksimProcess {
 public:
  // Starts linksim with `args` added to its own; waits until it is ready.
  explicit LinksimProcess(std::vector<std::string> args = {});
  ~LinksimProcess();
  LinksimProcess(const LinksimProcess&) = delete;
  LinksimProcess& operator=(const LinksimProcess&) = delete;

  bool Ready() const { return ready_; }
  int TcpPort() const { return tcpPort_; }
  const std::string& Pty() const { return pty_; }
  // One command on the control channel and its answer (for answers of
  // several lines, everything up to the closing ".").
  std::string Control(const std::string& command);
  // Ends the program at once, as a controller that loses its power.
  void Kill();

 private:
  pid_t pid_ = -1;
  int output_ = -1;
  int control_ = -1;
  bool ready_ = false;
  int tcpPort_ = -1;
  int controlPort_ = -1;
  std::string pty_;
};

// A program the build made, named by an environment variable.
std::string BuiltProgram(const char* variable);

}  // namespace tessil::testing
