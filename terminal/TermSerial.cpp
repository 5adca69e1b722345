/*
 * Implements the serial port as a ChunkPort over a serial or pseudo-terminal device. Open maps
 * PortSettings onto termios, takes an exclusive flock and sets DTR and RTS to their fixed states.
 * Open also keeps the settings in settings_, which SendLine later reads to decide whether to wrap
 * the base SendLine in a raise, lead, drain, lag and drop sequence for each line. ReadWaiting and
 * WriteAll use plain non-blocking read and write.
 */
#include "terminal/TermSerial.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

namespace tessil::term {

namespace {

// Any speed outside this table gives B0, which Open takes as "leave the device's speed as it is".
speed_t SpeedOf(int baud) {
  switch (baud) {
    case 300:
      return B300;
    case 600:
      return B600;
    case 1200:
      return B1200;
    case 2400:
      return B2400;
    case 4800:
      return B4800;
    case 9600:
      return B9600;
    case 19200:
      return B19200;
    case 38400:
      return B38400;
    case 57600:
      return B57600;
    case 115200:
      return B115200;
    case 230400:
      return B230400;
    case 460800:
      return B460800;
    case 921600:
      return B921600;
    default:
      return B0;
  }
}

// CMSPAR makes the parity bit fixed: with PARODD it is always 1 (mark), without it always 0
// (space); 'n' and any unknown letter give no parity.
tcflag_t ParityFlags(char parity) {
  switch (parity) {
    case 'e':
      return PARENB;
    case 'o':
      return PARENB | PARODD;
    case 'm':
      return PARENB | PARODD | CMSPAR;
    case 's':
      return PARENB | CMSPAR;
    default:
      return 0;
  }
}

// Any width outside 5..7 falls back to eight bits.
tcflag_t SizeFlags(int dataBits) {
  switch (dataBits) {
    case 5:
      return CS5;
    case 6:
      return CS6;
    case 7:
      return CS7;
    default:
      return CS8;
  }
}

}  // namespace

TermSerial::~TermSerial() {
  Close();
}

bool TermSerial::Open(const PortSettings& settings) {
  Close();
  std::string device = SerialDeviceOf(settings);
  if (device.empty()) return false;
  // O_NONBLOCK keeps open from waiting for a carrier and makes reads and writes return at once;
  // O_NOCTTY stops the device becoming the controlling terminal.
  int fd = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  // Not shared with another program on this computer.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return false;
  }
  termios tio{};
  if (tcgetattr(fd, &tio) != 0) {
    close(fd);
    return false;
  }
  // Binary, no flow control of any kind; reads return at once with what is there.
  cfmakeraw(&tio);
  speed_t speed = SpeedOf(settings.Baud);
  if (speed != B0) {
    cfsetispeed(&tio, speed);
    cfsetospeed(&tio, speed);
  }
  // The old parity, size, stop and hardware-flow bits are cleared before the new ones are ORed in,
  // so nothing of the device's previous setup survives.
  tio.c_cflag &= ~(PARENB | PARODD | CMSPAR | CSIZE | CSTOPB | CRTSCTS);
  // CLOCAL makes the port ignore modem status lines, and CREAD enables the receiver.
  tio.c_cflag |= ParityFlags(settings.Parity) | SizeFlags(settings.DataBits) | CLOCAL | CREAD;
  // One and a half stop bits exist only as the two-stop-bit setting of a
  // five-bit character.
  if (settings.StopBits > 1) tio.c_cflag |= CSTOPB;
  tio.c_iflag &= ~(INPCK | IXON | IXOFF | IXANY);
  // VMIN 0 and VTIME 0 make read return at once, with 0 when nothing waits.
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;
  tcsetattr(fd, TCSANOW, &tio);
  fd_ = fd;
  settings_ = settings;
  // On raises the line, while Off and WhileSending drop it, so a WhileSending line starts low
  // until a command goes out.
  SetModemLine(TIOCM_DTR, settings.Dtr == LineMode::On);
  SetModemLine(TIOCM_RTS, settings.Rts == LineMode::On);
  return true;
}

void TermSerial::Close() {
  if (fd_ < 0) return;
  close(fd_);
  fd_ = -1;
}

void TermSerial::SetModemLine(int line, bool on) {
  if (fd_ < 0) return;
  ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &line);
}

// With both lines set to WhileSending and all times 100 ms: DTR up, 100 ms, RTS up, 100 ms, write,
// drain, 100 ms, DTR down, 100 ms, RTS down. RTS therefore stays up for both lags.
bool TermSerial::SendLine(std::string_view command) {
  if (fd_ < 0) return false;
  const bool dtr = settings_.Dtr == LineMode::WhileSending;
  const bool rts = settings_.Rts == LineMode::WhileSending;
  if (dtr) {
    SetModemLine(TIOCM_DTR, true);
    clock_.SleepMs(settings_.DtrLeadMs);
  }
  if (rts) {
    SetModemLine(TIOCM_RTS, true);
    clock_.SleepMs(settings_.RtsLeadMs);
  }
  bool sent = ChunkPort::SendLine(command);
  // The lag counts from the last byte on the wire, not from the last byte
  // handed to the driver.
  if ((dtr || rts) && fd_ >= 0) tcdrain(fd_);
  if (dtr) {
    clock_.SleepMs(settings_.DtrLagMs);
    SetModemLine(TIOCM_DTR, false);
  }
  if (rts) {
    clock_.SleepMs(settings_.RtsLagMs);
    SetModemLine(TIOCM_RTS, false);
  }
  return sent;
}

long TermSerial::ReadWaiting(char* buffer, size_t size) {
  if (fd_ < 0) return -1;
  for (;;) {
    ssize_t n = read(fd_, buffer, size);
    // With VMIN and VTIME at 0, a result of 0 means nothing is waiting, not that the line is gone.
    if (n >= 0) return static_cast<long>(n);
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
    // A pseudo-terminal whose other side has gone reports EIO: nothing comes.
    return errno == EIO ? 0 : -1;
  }
}

// A full output buffer is retried every millisecond for up to one second; a failure returns false
// but leaves the port open.
bool TermSerial::WriteAll(std::string_view bytes) {
  size_t done = 0;
  const int64_t deadline = clock_.NowMs() + 1000;
  while (done < bytes.size()) {
    ssize_t n = write(fd_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) return false;
    if (clock_.NowMs() > deadline) return false;
    clock_.SleepMs(1);
  }
  return true;
}

}  // namespace tessil::term
