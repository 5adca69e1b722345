#include "link/UniLAN.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "link/ReceivedLine.h"

namespace tessil {

namespace {

// More than this many bytes without a line end are not kept: the peer is
// sending nonsense.
constexpr size_t kReceiveCap = 65536;

}  // namespace

LanTransport::~LanTransport() {
  Close();
}

bool LanTransport::Open(const LinkSettings& settings) {
  return Open(settings.LanNameIP, settings.LanPort);
}

bool LanTransport::Open(const std::string& host, int port) {
  Close();
  for (int step = 0; step < kOpenSteps; ++step) {
    if (TryConnect(host, port)) {
      // Connected: from now on reads block in the kernel up to their time-out
      // (one call per answer instead of a wait and a read), writes up to a second.
      int flags = fcntl(fd_, F_GETFL);
      fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
      timeval second{1, 0};
      setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &second, sizeof second);
      receiveTimeoutMs_ = -1;
      active_ = true;
      return true;
    }
    if (wait_) {
      wait_(kOpenStepMs);
    } else {
      clock_.SleepMs(kOpenStepMs);
    }
  }
  DropSocket();
  return false;
}

bool LanTransport::TryConnect(const std::string& host, int port) {
  if (fd_ < 0) {
    if (port <= 0 || port > 65535) return false;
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
    // Every line is a packet of its own: no waiting to fill a segment.
    int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    int rc = connect(fd, found->ai_addr, found->ai_addrlen);
    freeaddrinfo(found);
    if (rc != 0 && errno != EINPROGRESS) {
      close(fd);
      return false;
    }
    fd_ = fd;
    if (rc == 0) return true;
  }
  pollfd p{fd_, POLLOUT, 0};
  if (poll(&p, 1, 0) <= 0) return false;  // still connecting
  int error = 0;
  socklen_t length = sizeof error;
  if (getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0) return true;
  DropSocket();  // refused or unreachable: a new attempt at the next step
  return false;
}

void LanTransport::DropSocket() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

void LanTransport::Close() {
  DropSocket();
  active_ = false;
  received_.clear();
  drainedAtMs_ = -1;
}

bool LanTransport::WriteLine(std::string_view line) {
  flooded_ = false;
  if (!active_) return false;
  received_.clear();
  const int64_t start = clock_.NowMs();
  const bool quiet = drainedAtMs_ >= 0 && start - drainedAtMs_ <= kInputQuietMs;
  drainedAtMs_ = -1;
  // Unasked input goes, but only so much of it: a peer that floods the line
  // would otherwise keep this loop reading for ever.
  char discard[4096];
  size_t discarded = 0;
  while (!quiet) {
    ssize_t n = recv(fd_, discard, sizeof discard, MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    discarded += static_cast<size_t>(n);
    if (discarded > kDiscardMaxBytes || clock_.NowMs() - start > kDiscardMaxMs) {
      flooded_ = true;
      return false;
    }
  }
  size_t done = 0;
  while (done < line.size()) {
    ssize_t n = send(fd_, line.data() + done, line.size() - done, MSG_NOSIGNAL);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return false;  // a second passed
    Close();                                                               // the peer has gone
    return false;
  }
  return true;
}

bool LanTransport::WaitAndReceive(int waitMs, char* buffer, size_t size, ssize_t& got) {
  // The receive time-out is set only when it must change, a call saved per
  // answer: one that ends at most a millisecond late is kept, and so is a
  // shorter one of at least kKeptTimeoutMs (the caller's loop waits again for
  // the rest, which costs a call only while nothing comes). So the answers
  // of commands and of blocks, awaited 300 and 1000 ms, share one.
  waitMs = std::max(waitMs, 1);
  constexpr int kKeptTimeoutMs = 100;
  const bool keep = receiveTimeoutMs_ > 0 && receiveTimeoutMs_ <= waitMs + 1 &&
                    receiveTimeoutMs_ >= std::min(waitMs, kKeptTimeoutMs);
  if (!keep) {
    timeval t{waitMs / 1000, (waitMs % 1000) * 1000};
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t);
    receiveTimeoutMs_ = waitMs;
  }
  got = recv(fd_, buffer, size, 0);
  if (got > 0) return true;
  if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) {
    got = 0;
    return true;  // nothing in time
  }
  return false;  // closed by the peer, or broken
}

bool LanTransport::ReadLine(int timeoutMs, size_t maxLength, std::string& text) {
  text.clear();
  drainedAtMs_ = -1;
  const int64_t start = clock_.NowMs();
  if (!active_) {
    clock_.SleepMs(timeoutMs);
    return false;
  }
  char buffer[4096];
  bool tookAll = false;  // the last receive emptied the socket's queue
  for (;;) {
    if (TakeReceivedLine(received_, maxLength, text)) {
      if (tookAll && received_.empty()) drainedAtMs_ = clock_.NowMs();
      return true;
    }
    int64_t waited = clock_.NowMs() - start;
    bool gone = false;
    if (waited <= timeoutMs) {
      ssize_t got = 0;
      gone = !WaitAndReceive(static_cast<int>(timeoutMs - waited + 1), buffer, sizeof buffer, got);
      tookAll = got >= 0 && static_cast<size_t>(got) < sizeof buffer;
      if (!gone) {
        if (got > 0 && received_.size() + static_cast<size_t>(got) <= kReceiveCap) {
          received_.append(buffer, static_cast<size_t>(got));
        }
        continue;
      }
    }
    // No line end in time, or the peer closed.
    TakeUnfinishedLine(received_, maxLength, text);
    if (gone) Close();
    return false;
  }
}

}  // namespace tessil
