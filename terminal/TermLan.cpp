/*
 * Implements the LAN port as a ChunkPort over a non-blocking TCP socket, so the shared purge, send
 * and answer logic in ChunkPort runs unchanged over TCP. Open repeats TryConnect up to kOpenSteps
 * times. Between tries it lets the Pump process messages and sleeps kOpenStepMs on the clock.
 * IsOpen needs both fd_ and connected_, so a socket whose connect is still pending counts as
 * closed. A hard read or write error closes the socket, and every later call then fails until Open
 * succeeds again.
 */
#include "terminal/TermLan.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace tessil::term {

TermLan::~TermLan() {
  Close();
}

// Closing first means a reopen never reuses an old socket; at most 10 × 100 ms of sleep, plus pump
// time, pass before giving up.
bool TermLan::Open(const std::string& host, int port) {
  Close();
  if (port <= 0 || port > 65535) return false;
  for (int step = 0; step < kOpenSteps; ++step) {
    if (pump_ != nullptr) pump_->ProcessMessages();
    if (TryConnect(host, port)) {
      connected_ = true;
      return true;
    }
    clock_.SleepMs(kOpenStepMs);
  }
  // Drops a socket whose connect is still pending, so the next Open resolves and connects from
  // scratch.
  Close();
  return false;
}

// With no socket it resolves the host and starts a connect to the first address returned; with one
// it only asks, without blocking, whether that connect has finished.
bool TermLan::TryConnect(const std::string& host, int port) {
  if (fd_ < 0) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    std::string service = std::to_string(port);
    if (getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0 || found == nullptr) {
      return false;
    }
    int fd = socket(found->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
      freeaddrinfo(found);
      return false;
    }
    // Every command is a packet of its own.
    int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    int rc = connect(fd, found->ai_addr, found->ai_addrlen);
    freeaddrinfo(found);
    // EINPROGRESS is the normal reply of a non-blocking connect; the result is fetched on later
    // steps.
    if (rc != 0 && errno != EINPROGRESS) {
      close(fd);
      return false;
    }
    fd_ = fd;
    if (rc == 0) return true;
  }
  pollfd p{fd_, POLLOUT, 0};
  // A zero time-out never blocks here; the waiting happens in Open's sleep between steps.
  if (poll(&p, 1, 0) <= 0) return false;  // still connecting
  int error = 0;
  socklen_t length = sizeof error;
  // SO_ERROR holds the outcome of the pending connect; a refusal resets fd_ so the next step
  // starts a new attempt.
  if (getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0) return true;
  close(fd_);
  fd_ = -1;
  return false;
}

void TermLan::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  connected_ = false;
}

long TermLan::ReadWaiting(char* buffer, size_t size) {
  if (!IsOpen()) return -1;
  for (;;) {
    ssize_t n = recv(fd_, buffer, size, MSG_DONTWAIT);
    if (n > 0) return static_cast<long>(n);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
    // Closed by the device server, or broken.
    Close();
    return -1;
  }
}

bool TermLan::WriteAll(std::string_view bytes) {
  size_t done = 0;
  // Gives up after one second of a full send buffer, retrying every millisecond, without closing
  // the socket; MSG_NOSIGNAL turns a vanished peer into an error instead of SIGPIPE.
  const int64_t deadline = clock_.NowMs() + 1000;
  while (done < bytes.size()) {
    ssize_t n = send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
      Close();
      return false;
    }
    if (clock_.NowMs() > deadline) return false;
    clock_.SleepMs(1);
  }
  return true;
}

}  // namespace tessil::term
