#pragma once
// What the link and engine benchmarks share: linksim started as a program with
// motion so fast that its queue never fills, and the bare request/answer loop
// that is their floor.

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

namespace tessil::bench {

// linksim on a pseudo-terminal and, with `tcp`, on a free TCP port; stopped
// when this goes.
struct FastLinksim {
  pid_t pid = -1;
  int port = -1;
  std::string pty;

  bool Start(bool tcp) {
    std::vector<const char*> argv = {LINKSIM_PATH, "--no-control", "--time-factor",
                                     "1e9",        "--queue",      "100000000"};
    if (tcp) {
      argv.insert(argv.end(), {"--port", "0"});
    } else {
      argv.push_back("--no-tcp");
    }
    argv.push_back(nullptr);
    int out[2];
    if (pipe(out) != 0) return false;
    pid = fork();
    if (pid == 0) {
      dup2(out[1], STDOUT_FILENO);
      close(out[0]);
      execv(LINKSIM_PATH, const_cast<char* const*>(argv.data()));
      _exit(127);
    }
    close(out[1]);
    std::string text;
    char c;
    while (read(out[0], &c, 1) == 1) {
      text += c;
      if (text.ends_with("ready\n")) break;
    }
    close(out[0]);
    const size_t at = text.find("pty ");
    if (at == std::string::npos) return false;
    pty = text.substr(at + 4, text.find('\n', at) - at - 4);
    if (!tcp) return true;
    const size_t tcpAt = text.find("tcp ");
    if (tcpAt == std::string::npos) return false;
    port = std::atoi(text.c_str() + text.find(':', tcpAt) + 1);
    return true;
  }

  ~FastLinksim() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  }
};

// The pseudo-terminal `path` opened raw, blocking for one byte; -1 if it cannot be.
inline int OpenRawPty(const std::string& path) {
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY);
  if (fd < 0) return -1;
  termios tio{};
  tcgetattr(fd, &tio);
  cfmakeraw(&tio);
  tio.c_cc[VMIN] = 1;
  tio.c_cc[VTIME] = 0;
  tcsetattr(fd, TCSANOW, &tio);
  return fd;
}

// The bare loop on `fd` (a socket or a terminal): write a framed short move,
// block until its answer line is in. Seconds for all `exchanges`; 0 when the
// line fails.
inline double RawExchanges(int fd, bool socket, int exchanges) {
  static const std::string kMoves[2] = {"!0L1\r", "!0L-1\r"};
  char buffer[256];
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < exchanges; ++i) {
    const std::string& line = kMoves[i & 1];
    const ssize_t sent = socket ? send(fd, line.data(), line.size(), MSG_NOSIGNAL)
                                : write(fd, line.data(), line.size());
    if (sent < 0) return 0;
    for (;;) {
      const ssize_t n = read(fd, buffer, sizeof buffer);
      if (n <= 0) return 0;
      if (buffer[n - 1] == '\r') break;
    }
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace tessil::bench
