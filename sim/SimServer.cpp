/*
 * Puts the simulated controller on TCP sockets and a pseudo-terminal and serves them all from one
 * poll() loop. Start opens the listeners and the terminal and records each as an endpoint. Run
 * polls the endpoints, accepts connections, hands line bytes to ControllerSim::HandleLine and
 * control bytes to SimControl::Execute, and sends each answer at once or keeps it in delayed_
 * until its simulated time. After each pass the simulation is advanced, and what the units send on
 * their own goes to the line that last sent bytes.
 */
#include "sim/SimServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace tessil::sim {

namespace {

// Removes a link left by an earlier run; never a file of another kind.
void RemoveLink(const std::string& path) {
  std::error_code ec;
  if (std::filesystem::is_symlink(path, ec)) std::filesystem::remove(path, ec);
}

}  // namespace

// start_ is taken here, so simulated time counts from construction, not from Start or Run.
SimServer::SimServer(ControllerSim& sim, ServerOptions options)
    : sim_(sim), control_(sim), options_(std::move(options)),
      start_(std::chrono::steady_clock::now()) {}

SimServer::~SimServer() {
  for (Endpoint& e : endpoints_) {
    // The pseudo-terminal endpoint holds ptyMaster_ itself, so it is skipped here and closed once
    // below.
    if (e.kind != Kind::Pty) close(e.fd);
  }
  if (ptyMaster_ >= 0) close(ptyMaster_);
  if (ptySlave_ >= 0) close(ptySlave_);
  if (!options_.PtyLink.empty()) RemoveLink(options_.PtyLink);
}

double SimServer::SimNow() const {
  auto elapsed = std::chrono::steady_clock::now() - start_;
  double ms = std::chrono::duration<double, std::milli>(elapsed).count();
  // Example: with TimeFactor 2, 500 real milliseconds after construction give 1000 simulated
  // milliseconds.
  return ms * options_.TimeFactor;
}

bool SimServer::Listen(int port, int& fd, int& boundPort, std::string& error) {
  fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    error = std::string("socket: ") + std::strerror(errno);
    return false;
  }
  int on = 1;
  // SO_REUSEADDR lets a restarted simulator bind the port while connections of the previous run
  // are still in TIME_WAIT.
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  if (inet_pton(AF_INET, options_.Host.c_str(), &address.sin_addr) != 1) {
    error = "not an IPv4 address: " + options_.Host;
    return false;
  }
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 8) != 0) {
    error = options_.Host + ":" + std::to_string(port) + ": " + std::strerror(errno);
    close(fd);
    fd = -1;
    return false;
  }
  socklen_t length = sizeof address;
  // With port 0 the kernel picks the port; getsockname reads the bound one back, so TcpPort and
  // ControlPort report the real number.
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  boundPort = ntohs(address.sin_port);
  return true;
}

bool SimServer::Start(std::string& error) {
  if (options_.Port >= 0) {
    int fd = -1;
    if (!Listen(options_.Port, fd, tcpPort_, error)) return false;
    endpoints_.push_back({fd, Kind::LineListen, {}, {}});
  }
  int controlPort = options_.ControlPort;
  // -2 follows the line port: Port 14000 gives 14001, while Port 0 or -1 gives 0, any free port.
  if (controlPort == -2) controlPort = options_.Port > 0 ? options_.Port + 1 : 0;
  if (controlPort >= 0) {
    int fd = -1;
    if (!Listen(controlPort, fd, controlPort_, error)) return false;
    endpoints_.push_back({fd, Kind::ControlListen, {}, {}});
  }
  if (options_.Pty) {
    ptyMaster_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    char name[128] = {};
    if (ptyMaster_ < 0 || grantpt(ptyMaster_) != 0 || unlockpt(ptyMaster_) != 0 ||
        ptsname_r(ptyMaster_, name, sizeof name) != 0) {
      error = std::string("pseudo-terminal: ") + std::strerror(errno);
      return false;
    }
    ptyPath_ = name;
    // Holding the other side open keeps the line up while no program uses it;
    // raw, so that nothing is echoed back into the simulation.
    ptySlave_ = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios tio{};
    if (ptySlave_ >= 0 && tcgetattr(ptySlave_, &tio) == 0) {
      cfmakeraw(&tio);
      tcsetattr(ptySlave_, TCSANOW, &tio);
    }
    endpoints_.push_back({ptyMaster_, Kind::Pty, {}, {}});
    if (!options_.PtyLink.empty()) {
      std::error_code ec;
      // create_symlink fails when the path exists, so a link from an earlier run is removed first;
      // any other kind of file there stays, and the failure is reported.
      RemoveLink(options_.PtyLink);
      std::filesystem::create_symlink(ptyPath_, options_.PtyLink, ec);
      if (ec) {
        error = options_.PtyLink + ": " + ec.message();
        return false;
      }
    }
  }
  return true;
}

void SimServer::Send(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    // send works only on sockets, so the terminal is written with write; MSG_NOSIGNAL turns a
    // vanished peer into an EPIPE error instead of a SIGPIPE.
    ssize_t n = fd == ptyMaster_ ? write(fd, bytes.data() + done, bytes.size() - done)
                                 : send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN && fd != ptyMaster_) {
      // A socket whose buffer is full gets up to one second for room each time; if none comes, the
      // rest of the answer is not sent.
      pollfd p{fd, POLLOUT, 0};
      if (poll(&p, 1, 1000) <= 0) return;
    } else {
      return;  // nobody reads the line (a full terminal) or the peer has gone
    }
  }
}

void SimServer::Accept(int listenFd, Kind kind, std::vector<Endpoint>& accepted) {
  int fd = accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (fd < 0) return;
  int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  // New connections go to `accepted`, not endpoints_, because Run is still walking endpoints_ by
  // index.
  accepted.push_back({fd, kind, {}, {}});
}

void SimServer::ServeLine(Endpoint& endpoint, bool& closed) {
  char buffer[4096];
  std::string out;
  for (;;) {
    ssize_t n = read(endpoint.fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A terminal whose user has gone reads as an error; it stays.
      closed = endpoint.kind != Kind::Pty && (n == 0 || errno != EAGAIN);
      break;
    }
    lastLineFd_ = endpoint.fd;
    endpoint.reader.Feed(std::string_view(buffer, static_cast<size_t>(n)),
                         [&](std::string_view line) {
                           out.clear();
                           double delayMs = 0;
                           double now = SimNow();
                           sim_.HandleLine(line, now, out, &delayMs);
                           if (out.empty()) return;
                           if (delayMs > 0) {
                             // A delayed answer is kept with its due simulated time and sent by
                             // Run once SimNow reaches it.
                             delayed_.push_back({now + delayMs, endpoint.fd, out});
                           } else {
                             Send(endpoint.fd, out);
                           }
                         });
  }
}

void SimServer::ServeControl(Endpoint& endpoint, bool& closed, bool& quit) {
  char buffer[4096];
  for (;;) {
    ssize_t n = read(endpoint.fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      closed = n == 0 || errno != EAGAIN;
      break;
    }
    // Bytes are collected across reads, and only lines ended by '\n' run below. A partial rest
    // waits for the next read. Complete lines already received still run even after the peer has
    // closed.
    endpoint.controlInput.append(buffer, static_cast<size_t>(n));
  }
  size_t end;
  while ((end = endpoint.controlInput.find('\n')) != std::string::npos) {
    std::string command = endpoint.controlInput.substr(0, end);
    endpoint.controlInput.erase(0, end + 1);
    if (!command.empty() && command.back() == '\r') command.pop_back();
    bool quitNow = false;
    Send(endpoint.fd, control_.Execute(command, SimNow(), quitNow));
    // quit is OR-ed, so later commands in the same batch still run but cannot clear a "quit"
    // already seen.
    quit = quit || quitNow;
  }
}

void SimServer::Run(volatile std::sig_atomic_t& stop) {
  bool quit = false;
  std::vector<pollfd> fds;
  std::string unsolicited;
  while (!quit && stop == 0) {
    fds.clear();
    for (const Endpoint& e : endpoints_) fds.push_back({e.fd, POLLIN, 0});
    double now = SimNow();
    // In handwheel mode the loop wakes every 10 ms, so wheel lines and the periodic OFF report go
    // out promptly.
    int waitMs = sim_.Interpolator().HandwheelMode() ? 10 : 200;
    for (const Delayed& d : delayed_) {
      // Each delayed answer shortens the wait to its due time in real milliseconds plus one.
      // Example: 50 simulated ms ahead with TimeFactor 2 gives a wait of 26 ms; an overdue answer
      // gives 0.
      double realMs = (d.atMs - now) / options_.TimeFactor;
      waitMs = std::min(waitMs, std::max(0, static_cast<int>(realMs) + 1));
    }
    poll(fds.data(), fds.size(), waitMs);

    std::vector<int> gone;
    std::vector<Endpoint> accepted;
    for (size_t i = 0; i < fds.size(); ++i) {
      if (fds[i].revents == 0) continue;
      // fds was built from endpoints_ in order, and endpoints_ changes only after this loop, so
      // index i names the same endpoint.
      Endpoint& e = endpoints_[i];
      bool closed = false;
      switch (e.kind) {
        case Kind::LineListen: Accept(e.fd, Kind::Line, accepted); break;
        case Kind::ControlListen: Accept(e.fd, Kind::Control, accepted); break;
        case Kind::Line:
        case Kind::Pty: ServeLine(e, closed); break;
        case Kind::Control: ServeControl(e, closed, quit); break;
      }
      if (closed) gone.push_back(e.fd);
    }
    for (int fd : gone) {
      close(fd);
      if (fd == lastLineFd_) lastLineFd_ = -1;
      // Delayed answers to the closed descriptor are dropped, so a later connection that gets the
      // same descriptor number does not receive them.
      std::erase_if(delayed_, [fd](const Delayed& d) { return d.fd == fd; });
      std::erase_if(endpoints_, [fd](const Endpoint& e) { return e.fd == fd; });
    }
    for (Endpoint& e : accepted) endpoints_.push_back(std::move(e));

    now = SimNow();
    for (auto it = delayed_.begin(); it != delayed_.end();) {
      if (it->atMs <= now) {
        Send(it->fd, it->bytes);
        it = delayed_.erase(it);
      } else {
        ++it;
      }
    }
    unsolicited.clear();
    sim_.Advance(now, unsolicited);
    // Unsolicited output is dropped when no line has sent anything yet or the last one has closed.
    if (!unsolicited.empty() && lastLineFd_ >= 0) Send(lastLineFd_, unsolicited);
  }
}

}  // namespace tessil::sim
