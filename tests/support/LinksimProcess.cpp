/*
 * Starts the program named by TESSIL_LINKSIM as a child process and reads its stdout through a
 * pipe until it prints "ready". On the way it picks up the TCP port, the control port and the pty
 * path from the lines before that. It then connects a loopback TCP socket to the control port.
 * Control writes commands on that socket and reads the answers, and Kill or the destructor ends
 * the child and reaps it.
 */
#include "tests/support/LinksimProcess.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace tessil::testing {

namespace {

// Reads one line from `fd`, waiting at most `ms` in all.
bool ReadLineFrom(int fd, std::string& line, int ms) {
  line.clear();
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return false;
    char c;
    if (read(fd, &c, 1) != 1) return false;
    if (c == '\n') return true;
    line += c;
  }
}

}  // namespace

std::string BuiltProgram(const char* variable) {
  const char* path = std::getenv(variable);
  // An unset variable gives an empty string, which the constructor reports as a failure.
  return path != nullptr ? path : "";
}

LinksimProcess::LinksimProcess(std::vector<std::string> args) {
  std::string program = BuiltProgram("TESSIL_LINKSIM");
  if (program.empty()) {
    ADD_FAILURE() << "TESSIL_LINKSIM is not set";
    return;
  }
  // Port 0 for both lets linksim pick free ports, which it then reports on stdout.
  std::vector<std::string> all = {program, "--port", "0", "--control-port", "0"};
  all.insert(all.end(), args.begin(), args.end());
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return;
  pid_ = fork();
  if (pid_ == 0) {
    // The child's stdout becomes the pipe's write end; if execv fails, the child exits with 127
    // and the parent sees the end of the stream.
    dup2(pipeFds[1], STDOUT_FILENO);
    close(pipeFds[0]);
    close(pipeFds[1]);
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  // Closing the parent's copy of the write end lets a read see the end of the stream once the
  // child is gone, instead of waiting out the timeout.
  close(pipeFds[1]);
  output_ = pipeFds[0];
  std::string line;
  while (ReadLineFrom(output_, line, 5000)) {
    if (line.starts_with("tcp ")) tcpPort_ = std::atoi(line.c_str() + line.rfind(':') + 1);
    if (line.starts_with("control ")) controlPort_ = std::atoi(line.c_str() + line.rfind(':') + 1);
    if (line.starts_with("pty ")) pty_ = line.substr(4);
    if (line == "ready") {
      ready_ = true;
      break;
    }
  }
  if (!ready_) {
    ADD_FAILURE() << "linksim did not start";
    return;
  }
  control_ = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(controlPort_));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(control_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ADD_FAILURE() << "cannot reach the control channel of linksim";
  }
}

std::string LinksimProcess::Control(const std::string& command) {
  std::string request = command + "\n";
  send(control_, request.data(), request.size(), MSG_NOSIGNAL);
  std::string answer;
  std::string line;
  // Only trace and taken answer with several lines closed by "."; for any other command, only the
  // first line is kept.
  bool several = command == "trace" || command == "taken";
  while (ReadLineFrom(control_, line, 5000)) {
    if (several && line == ".") break;
    answer += line + "\n";
    if (!several) break;
  }
  return answer;
}

void LinksimProcess::Kill() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    // Setting pid_ to -1 keeps the destructor from signalling or waiting on a child that is
    // already reaped.
    pid_ = -1;
  }
}

LinksimProcess::~LinksimProcess() {
  if (control_ >= 0) close(control_);
  if (pid_ > 0) {
    // The destructor asks with SIGTERM, unlike Kill's SIGKILL, and still waits for the child.
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  if (output_ >= 0) close(output_);
}

}  // namespace tessil::testing
