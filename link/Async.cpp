#include "link/Async.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "base/Strings.h"

namespace tessil {

namespace {

speed_t SpeedOf(int baud) {
  switch (baud) {
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    case 460800: return B460800;
    case 921600: return B921600;
    default: return B0;
  }
}

tcflag_t ParityFlags(char parity) {
  switch (parity) {
    case 'e': case 'E': return PARENB;
    case 'o': case 'O': return PARENB | PARODD;
    case 'm': case 'M': return PARENB | PARODD | CMSPAR;
    case 's': case 'S': return PARENB | CMSPAR;
    default: return 0;
  }
}

tcflag_t SizeFlags(int dataBits) {
  switch (dataBits) {
    case 5: return CS5;
    case 6: return CS6;
    case 7: return CS7;
    default: return CS8;
  }
}

enum class Wait { Readable, TimedOut, Gone };

// Waits until the descriptor is readable or `waitMs` has passed. Gone when the
// other end has gone (the wait then returns at once every time).
Wait WaitReadable(int fd, int64_t waitMs) {
  pollfd p{fd, POLLIN, 0};
  int ms = static_cast<int>(std::clamp<int64_t>(waitMs, 0, 1000));
  if (poll(&p, 1, ms) <= 0) return Wait::TimedOut;
  if ((p.revents & POLLIN) != 0) return Wait::Readable;
  return (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0 ? Wait::Gone : Wait::TimedOut;
}

}  // namespace

std::string SerialDevice(const LinkSettings& settings, std::string_view portName) {
  if (portName.size() == 4 && EqualsNoCase(portName.substr(0, 3), "COM") && portName[3] >= '1' &&
      portName[3] <= '8') {
    return settings.ComDevice[portName[3] - '1'];
  }
  if (!portName.empty() && portName.front() == '/') return std::string(portName);
  return {};
}

SerialTransport::~SerialTransport() { Close(); }

bool SerialTransport::Open(const LinkSettings& settings) {
  std::string device = SerialDevice(settings, settings.ComPort);
  if (device.empty()) return false;
  return Open(device, settings.Baud, 'n', 1, 8);
}

bool SerialTransport::Open(const std::string& device, int baud, char parity, double stopBits,
                           int dataBits) {
  Close();
  // Read and write, not shared with another program (the lock here, the
  // exclusive use once both descriptors are open).
  int fd = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return false;
  }
  termios tio{};
  if (tcgetattr(fd, &tio) != 0) {
    close(fd);
    return false;
  }

  // Binary: no parity checking, no flow control of any kind.
  cfmakeraw(&tio);
  speed_t speed = SpeedOf(baud);
  if (speed != B0) {
    cfsetispeed(&tio, speed);
    cfsetospeed(&tio, speed);
  }
  tio.c_cflag &= ~(PARENB | PARODD | CMSPAR | CSIZE | CSTOPB | CRTSCTS);
  tio.c_cflag |= ParityFlags(parity) | SizeFlags(dataBits) | CLOCAL | CREAD;
  // One and a half stop bits exist only as the two-stop-bit setting of a
  // five-bit UART.
  if (stopBits > 1) tio.c_cflag |= CSTOPB;
  tio.c_iflag &= ~(INPCK | IXON | IXOFF | IXANY);
  // A read returns at once with whatever is there.
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;
  tcsetattr(fd, TCSANOW, &tio);
  // DTR and RTS stay low until the protocol raises DTR; a pseudo-terminal has
  // neither line and refuses the call, which is of no consequence.
  int lines = TIOCM_DTR | TIOCM_RTS;
  ioctl(fd, TIOCMBIC, &lines);

  // Reads wait in the kernel for the first byte, up to VTIME, on a second,
  // blocking descriptor: one call per answer instead of a wait and a read.
  // Writes stay on the first, which never blocks.
  int readFd = open(device.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (readFd < 0) {
    close(fd);
    return false;
  }
  // Exclusive only now: an exclusive port refuses every further open by a
  // user without administrator rights, this one's second descriptor included.
  ioctl(fd, TIOCEXCL);

  // The port is this transport's now; its settings are kept for the read
  // timeout to change.
  fd_ = fd;
  readFd_ = readFd;
  settings_ = tio;
  return true;
}

void SerialTransport::SetWaitDeciseconds(int deciseconds) {
  // A shorter wait already set is kept (the read loop waits again for the
  // rest, which costs a call only while nothing comes): the answers of
  // commands and of blocks, awaited 300 and 1000 ms, then share one setting.
  const int current = settings_.c_cc[VTIME];
  if (current == deciseconds || (current > 0 && current < deciseconds)) return;
  settings_.c_cc[VTIME] = static_cast<cc_t>(deciseconds);
  tcsetattr(readFd_, TCSANOW, &settings_);
}

void SerialTransport::RaiseDtr() {
  if (fd_ < 0) return;
  int lines = TIOCM_DTR;
  ioctl(fd_, TIOCMBIS, &lines);
}

void SerialTransport::Close() {
  if (fd_ < 0) return;
  // The exclusive use ends with this program's use, not with the last user of
  // the device (a pseudo-terminal may be held open by its other side).
  ioctl(fd_, TIOCNXCL);
  close(readFd_);
  close(fd_);
  fd_ = readFd_ = -1;
  fetchedPos_ = fetchedEnd_ = 0;
  drainedAtMs_ = -1;
}

bool SerialTransport::WriteLine(std::string_view line) {
  if (fd_ < 0) return false;
  // Input that arrived unasked is thrown away first.
  fetchedPos_ = fetchedEnd_ = 0;
  const int64_t now = clock_.NowMs();
  const bool quiet = drainedAtMs_ >= 0 && now - drainedAtMs_ <= kInputQuietMs;
  drainedAtMs_ = -1;
  char discard[256];
  while (!quiet && read(fd_, discard, sizeof discard) < 0 && errno == EINTR) {
  }
  size_t done = 0;
  const int64_t deadline = now + 1000;
  while (done < line.size()) {
    ssize_t n = write(fd_, line.data() + done, line.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) return false;
    int64_t left = deadline - clock_.NowMs();
    if (left <= 0) return false;
    pollfd p{fd_, POLLOUT, 0};
    poll(&p, 1, static_cast<int>(left));
  }
  return true;
}

bool SerialTransport::TakeBuffered(size_t maxLength, std::string& text) {
  while (fetchedPos_ < fetchedEnd_) {
    char c = fetched_[fetchedPos_++];
    if (c == '\r') {
      uint8_t count = static_cast<uint8_t>(writeIndex_ - readIndex_);
      size_t keep = std::min<size_t>(count, maxLength);
      text.clear();
      for (size_t i = 0; i < keep; ++i) text += ring_[static_cast<uint8_t>(readIndex_ + i)];
      readIndex_ = writeIndex_;
      return true;
    }
    // A full ring would wrap over the unread start of the line.
    if (static_cast<uint8_t>(writeIndex_ - readIndex_) < 255) ring_[writeIndex_++] = c;
  }
  return false;
}

bool SerialTransport::ReadLine(int timeoutMs, size_t maxLength, std::string& text) {
  text.clear();
  const int64_t deadline = clock_.NowMs() + timeoutMs;
  if (fd_ < 0) {
    clock_.SleepMs(timeoutMs);
    return false;
  }
  drainedAtMs_ = -1;
  fetchedAll_ = false;
  // The loop keeps the time-out itself. Instead of spinning it sleeps in the
  // kernel until a byte arrives: in the read itself for whole tenths of a
  // second (VTIME), in poll() for the last part.
  for (;;) {
    if (TakeBuffered(maxLength, text)) {
      if (fetchedAll_ && fetchedPos_ == fetchedEnd_) drainedAtMs_ = clock_.NowMs();
      return true;
    }
    const int64_t now = clock_.NowMs();
    if (now > deadline) return false;
    const int64_t waitMs = deadline - now + 1;
    if (waitMs < 100) {
      Wait wait = WaitReadable(readFd_, waitMs);
      if (wait == Wait::TimedOut) continue;
      if (wait == Wait::Gone) {
        clock_.SleepMs(1);  // a device that went away reports so at once, every time
        continue;
      }
    } else {
      SetWaitDeciseconds(static_cast<int>(std::min<int64_t>(waitMs / 100, 255)));
    }
    ssize_t n = read(readFd_, fetched_.data(), fetched_.size());
    if (n > 0) {
      fetchedPos_ = 0;
      fetchedEnd_ = static_cast<size_t>(n);
      fetchedAll_ = fetchedEnd_ < fetched_.size();
    } else if ((n == 0 && clock_.NowMs() - now < 50) || (n < 0 && errno != EINTR)) {
      // Nothing at once where the read should have waited: the other end has gone.
      clock_.SleepMs(1);
    }
  }
}

}  // namespace tessil
