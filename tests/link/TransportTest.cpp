// The transports on real pseudo-terminals and sockets (the test plays the far
// end), and the USB transport on a scripted bridge.

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <thread>

#include "base/Pump.h"
#include "link/Async.h"
#include "link/UniLAN.h"
#include "link/UniUSB.h"
#include "link/VelocityMonitor.h"
#include "tests/support/FakeClock.h"
#include "tests/support/ScriptedOperator.h"

namespace tessil {
namespace {

using testing::FakeClock;
using testing::ScriptedOperator;

// The far end of a pseudo-terminal.
class PtyPeer {
 public:
  PtyPeer() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    grantpt(master_);
    unlockpt(master_);
    char name[128] = {};
    ptsname_r(master_, name, sizeof name);
    path_ = name;
  }
  ~PtyPeer() {
    if (watch_ >= 0) close(watch_);
    close(master_);
  }
  const std::string& Path() const { return path_; }
  // A second descriptor of the port, opened before the transport makes the
  // port exclusive. It never reads; it only shows when input is there.
  void Watch() { watch_ = open(path_.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK); }
  // Until what was sent can be read at the port (Watch first).
  void WaitArrived() {
    pollfd p{watch_, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 10000), 1) << "sent, but never arrived";
  }
  void Send(const std::string& bytes) {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), ssize_t(bytes.size()));
  }
  // What the transport wrote, waiting up to a second for it.
  std::string Received(size_t count) {
    std::string text;
    while (text.size() < count) {
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 1000) <= 0) break;
      char buffer[256];
      ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) break;
      text.append(buffer, n);
    }
    return text;
  }

 private:
  int master_ = -1;
  int watch_ = -1;
  std::string path_;
};

// Real time until Stop(); from then on time stands still.
class StoppableClock final : public Clock {
 public:
  int64_t NowMs() override { return stopped_ ? stoppedMs_ : real_.NowMs(); }
  void SleepMs(int ms) override {
    if (!stopped_) real_.SleepMs(ms);
  }
  LocalTime Now() override { return real_.Now(); }
  void Stop() {
    stoppedMs_ = real_.NowMs();
    stopped_ = true;
  }

 private:
  SystemClock real_;
  bool stopped_ = false;
  int64_t stoppedMs_ = 0;
};

// Real time, and as much more as the test adds.
class AdvancingClock final : public Clock {
 public:
  int64_t NowMs() override { return real_.NowMs() + addedMs_; }
  void SleepMs(int ms) override { real_.SleepMs(ms); }
  LocalTime Now() override { return real_.Now(); }
  void Advance(int64_t ms) { addedMs_ += ms; }

 private:
  SystemClock real_;
  int64_t addedMs_ = 0;
};

// --- serial --------------------------------------------------------------------

TEST(SerialTransportTest, OpensAPseudoTerminalThatRefusesDtrAndExchangesLines) {
  PtyPeer peer;
  SystemClock clock;
  SerialTransport serial(clock);
  LinkSettings settings;
  settings.ComPort = "COM3";
  settings.ComDevice[2] = peer.Path();
  settings.Baud = 115200;
  ASSERT_TRUE(serial.Open(settings));
  serial.RaiseDtr();
  EXPECT_TRUE(serial.WriteLine("!0?\r"));
  EXPECT_EQ(peer.Received(4), "!0?\r");
  peer.Send("0IP\r");
  std::string text;
  EXPECT_TRUE(serial.ReadLine(300, 255, text));
  EXPECT_EQ(text, "0IP");
  // The port is not shared while it is open.
  SerialTransport other(clock);
  EXPECT_FALSE(other.Open(peer.Path(), 115200, 'n', 1, 8));
  serial.Close();
  EXPECT_TRUE(other.Open(peer.Path(), 115200, 'n', 1, 8));
}

// A port made exclusive refuses every further open by a user without
// administrator rights, the transport's own second descriptor included; the
// port is opened by such a user here (the test drops its rights when it has
// them) and must still be exclusive afterwards.
TEST(SerialTransportTest, OrdinaryUserOpensThePortAndHoldsItExclusively) {
  PtyPeer peer;
  ASSERT_EQ(chmod(peer.Path().c_str(), 0666), 0);
  EXPECT_EXIT(
      {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
        SystemClock clock;
        SerialTransport serial(clock);
        if (!serial.Open(peer.Path(), 38400, 'n', 1, 8)) _exit(1);
        int other = open(peer.Path().c_str(), O_RDWR | O_NOCTTY);
        _exit(other < 0 && errno == EBUSY ? 0 : 3);
      },
      ::testing::ExitedWithCode(0), "");
}

// A write right after a read that took everything need not look for unasked
// input; one that comes later still throws away what arrived after the read.
TEST(SerialTransportTest, InputThatArrivesAfterAnAnswerIsThrownAwayByALaterWrite) {
  PtyPeer peer;
  AdvancingClock clock;
  SerialTransport serial(clock);
  peer.Watch();
  ASSERT_TRUE(serial.Open(peer.Path(), 38400, 'n', 1, 8));
  std::string text;
  for (const char* answer : {"0IP\r", "0:1\r"}) {
    ASSERT_TRUE(serial.WriteLine("!0?\r"));
    peer.Send(answer);
    ASSERT_TRUE(serial.ReadLine(300, 255, text));
    EXPECT_EQ(text + "\r", answer);
    peer.Send("9LATE\r");
    peer.WaitArrived();
    clock.Advance(kInputQuietMs + 1);
  }
}

TEST(SerialTransportTest, LineCutByATimeOutIsCompletedByTheNextRead) {
  PtyPeer peer;
  SystemClock clock;
  SerialTransport serial(clock);
  ASSERT_TRUE(serial.Open(peer.Path(), 38400, 'n', 1, 8));
  std::string text;
  peer.Send("0AB");
  EXPECT_FALSE(serial.ReadLine(50, 255, text));
  peer.Send("C\r");
  EXPECT_TRUE(serial.ReadLine(300, 255, text));
  EXPECT_EQ(text, "0ABC");
}

TEST(SerialTransportTest, InputThatArrivedUnaskedIsThrownAwayByTheNextWrite) {
  PtyPeer peer;
  SystemClock clock;
  SerialTransport serial(clock);
  peer.Watch();
  ASSERT_TRUE(serial.Open(peer.Path(), 38400, 'n', 1, 8));
  peer.Send("0LATE\r");
  peer.WaitArrived();
  serial.WriteLine("!1P4\r");
  peer.Send("0:1,2,3,4\r");
  std::string text;
  EXPECT_TRUE(serial.ReadLine(300, 255, text));
  EXPECT_EQ(text, "0:1,2,3,4");
}

TEST(SerialTransportTest, OverlongLineKeepsItsFirst255Characters) {
  PtyPeer peer;
  SystemClock clock;
  SerialTransport serial(clock);
  ASSERT_TRUE(serial.Open(peer.Path(), 38400, 'n', 1, 8));
  std::string longLine(300, 'x');
  longLine[0] = '0';
  peer.Send(longLine + "\r0\r");
  std::string text;
  EXPECT_TRUE(serial.ReadLine(300, 255, text));
  EXPECT_EQ(text, longLine.substr(0, 255));
  EXPECT_TRUE(serial.ReadLine(300, 255, text));
  EXPECT_EQ(text, "0");
}

TEST(SerialTransportTest, MissingPortFailsAndAClosedPortWaitsOutItsTimeOut) {
  FakeClock clock;
  SerialTransport serial(clock);
  LinkSettings settings;
  settings.ComPort = "COM9";
  EXPECT_FALSE(serial.Open(settings));
  EXPECT_FALSE(serial.Open("/dev/no-such-port", 38400, 'n', 1, 8));
  EXPECT_FALSE(serial.WriteLine("!0?\r"));
  std::string text;
  EXPECT_FALSE(serial.ReadLine(60, 255, text));
  EXPECT_EQ(clock.TotalSleptMs(), 60);
}

TEST(SerialTransportTest, VelocityMonitorReportsTheLastValueWhenItChanges) {
  PtyPeer peer;
  SystemClock clock;
  VelocityMonitor monitor(clock);
  LinkSettings settings;
  settings.VmonPort = "COM2";
  settings.ComDevice[1] = peer.Path();
  peer.Watch();
  ASSERT_TRUE(monitor.Open(settings));
  peer.Send("V 1F\rV 2A \r");
  peer.WaitArrived();
  EXPECT_EQ(monitor.Poll(), std::optional<int64_t>(0x2A));
  peer.Send("V2A\r");
  peer.WaitArrived();
  EXPECT_EQ(monitor.Poll(), std::nullopt);  // unchanged
  EXPECT_EQ(ParseVmonLine("Vxyz"), std::nullopt);
}

// --- LAN -----------------------------------------------------------------------

class Listener {
 public:
  explicit Listener(int port = 0) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    int on = 1;
    setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(fd_, 4);
    socklen_t length = sizeof a;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &length);
    port_ = ntohs(a.sin_port);
  }
  ~Listener() {
    if (peer_ >= 0) close(peer_);
    close(fd_);
  }
  int Port() const { return port_; }
  void Accept() { peer_ = accept(fd_, nullptr, nullptr); }
  void Send(const std::string& bytes) { send(peer_, bytes.data(), bytes.size(), 0); }
  // Until the transport's side has taken everything sent: nothing is left
  // unacknowledged here.
  void WaitDelivered() {
    int unacknowledged = 0;
    while (ioctl(peer_, SIOCOUTQ, &unacknowledged) == 0 && unacknowledged > 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  std::string Received() {
    char buffer[256];
    ssize_t n = recv(peer_, buffer, sizeof buffer, 0);
    return n > 0 ? std::string(buffer, n) : std::string();
  }
  void Hangup() {
    close(peer_);
    peer_ = -1;
  }
  int Peer() const { return peer_; }

 private:
  int fd_ = -1;
  int peer_ = -1;
  int port_ = 0;
};

TEST(LanTransportTest, ConnectsAndReadsOneLineAtATime) {
  Listener listener;
  SystemClock clock;
  LanTransport lan(clock);
  LinkSettings settings;
  settings.LanNameIP = "127.0.0.1";
  settings.LanPort = listener.Port();
  ASSERT_TRUE(lan.Open(settings));
  listener.Accept();
  EXPECT_TRUE(lan.WriteLine("!0?\r"));
  EXPECT_EQ(listener.Received(), "!0?\r");
  listener.Send("0A\r0B\r");
  std::string text;
  EXPECT_TRUE(lan.ReadLine(300, 255, text));
  EXPECT_EQ(text, "0A");
  EXPECT_TRUE(lan.ReadLine(300, 255, text));
  EXPECT_EQ(text, "0B");
}

TEST(LanTransportTest, TimeOutLosesTheLastCharacterAndALateAnswerIsThrownAwayByTheNextWrite) {
  Listener listener;
  SystemClock clock;
  LanTransport lan(clock);
  ASSERT_TRUE(lan.Open("127.0.0.1", listener.Port()));
  listener.Accept();
  listener.Send("0AB");
  std::string text;
  EXPECT_FALSE(lan.ReadLine(50, 255, text));
  EXPECT_EQ(text, "0A");
  listener.Send("9LATE\r");
  listener.WaitDelivered();
  lan.WriteLine("!1P4\r");
  listener.Send("0:1\r");
  EXPECT_TRUE(lan.ReadLine(300, 255, text));
  EXPECT_EQ(text, "0:1");
}

// A write right after a read that took everything need not look for unasked
// input; one that comes later still throws away what arrived after the read.
TEST(LanTransportTest, InputThatArrivesAfterAnAnswerIsThrownAwayByALaterWrite) {
  Listener listener;
  AdvancingClock clock;
  LanTransport lan(clock);
  ASSERT_TRUE(lan.Open("127.0.0.1", listener.Port()));
  listener.Accept();
  std::string text;
  for (const char* answer : {"0IP\r", "0:1\r"}) {
    ASSERT_TRUE(lan.WriteLine("!0?\r"));
    listener.Send(answer);
    ASSERT_TRUE(lan.ReadLine(300, 255, text));
    EXPECT_EQ(text + "\r", answer);
    listener.Send("9LATE\r");
    listener.WaitDelivered();
    clock.Advance(kInputQuietMs + 1);
  }
}

TEST(LanTransportTest, PeerThatHangsUpEndsTheConnection) {
  Listener listener;
  StoppableClock clock;
  LanTransport lan(clock);
  ASSERT_TRUE(lan.Open("127.0.0.1", listener.Port()));
  listener.Accept();
  listener.Hangup();
  // With time standing still a read that waited for its time-out instead of
  // seeing the hang-up would never come back: what cannot come is not
  // waited for.
  clock.Stop();
  std::string text;
  EXPECT_FALSE(lan.ReadLine(300, 255, text));
  EXPECT_FALSE(lan.IsOpen());
  EXPECT_FALSE(lan.WriteLine("!0?\r"));
}

// A peer that sends without pause and without line ends: the input thrown
// away before a write is bounded, and the write fails as Flooded instead of
// reading for ever.
TEST(LanTransportTest, PeerThatFloodsTheLineMakesTheWriteFailAsFlooded) {
  Listener listener;
  SystemClock clock;
  LanTransport lan(clock);
  ASSERT_TRUE(lan.Open("127.0.0.1", listener.Port()));
  listener.Accept();
  std::atomic<bool> stop{false};
  std::promise<void> flooding;
  std::thread flood([&] {
    const std::string noise(4096, 'x');
    size_t sent = 0;
    bool told = false;
    while (!stop) {
      ssize_t n = send(listener.Peer(), noise.data(), noise.size(), MSG_NOSIGNAL);
      if (n <= 0) break;
      sent += static_cast<size_t>(n);
      if (!told && sent > LanTransport::kDiscardMaxBytes + noise.size()) {
        told = true;
        flooding.set_value();
      }
    }
    if (!told) flooding.set_value();
  });
  flooding.get_future().wait();
  EXPECT_FALSE(lan.WriteLine("!0L100\r"));
  EXPECT_TRUE(lan.Flooded());
  stop = true;
  lan.Close();
  flood.join();
}

// The wait between connection attempts, counted: an application lets its
// window run there.
class CountingPump final : public Pump {
 public:
  std::function<void(int)> onCall;
  int calls = 0;
  void ProcessMessages() override {
    ++calls;
    if (onCall) onCall(calls);
  }
};

TEST(LanTransportTest, NobodyListeningMakesTheOpenWaitTenSecondsAndFail) {
  int port = Listener().Port();  // free again once the listener is gone
  FakeClock clock;
  CountingPump pump;
  LanTransport lan(clock, [&](int ms) {
    pump.ProcessMessages();
    clock.SleepMs(ms);
  });
  int64_t start = clock.NowMs();
  EXPECT_FALSE(lan.Open("127.0.0.1", port));
  EXPECT_EQ(clock.NowMs() - start, 100 * 100);
  EXPECT_EQ(pump.calls, 100);
}

TEST(LanTransportTest, AdapterThatComesUpDuringTheWaitIsFound) {
  int port = Listener().Port();
  FakeClock clock;
  CountingPump pump;
  std::unique_ptr<Listener> late;
  pump.onCall = [&](int call) {
    if (call == 5) late = std::make_unique<Listener>(port);
  };
  LanTransport lan(clock, [&](int ms) {
    pump.ProcessMessages();
    clock.SleepMs(ms);
  });
  EXPECT_TRUE(lan.Open("127.0.0.1", port));
  EXPECT_LE(pump.calls, 6);
}

// --- USB -----------------------------------------------------------------------

// A bridge that fails where told and delivers scripted bytes; every empty
// look at its queue lets a millisecond pass.
class FakeBridge final : public UsbBridge {
 public:
  explicit FakeBridge(FakeClock& clock) : clock_(clock) {}

  std::map<std::string, FtStatus> failing;  // call name -> status
  std::deque<std::string> incoming;         // chunks, one per look at the queue
  std::string opened, written;
  uint32_t baud = 0;
  uint32_t shortWrite = 0;

  FtStatus Fail(const char* call) {
    auto it = failing.find(call);
    return it == failing.end() ? FtCode::Ok : it->second;
  }
  FtStatus OpenByDescription(const std::string& d) override {
    opened = d;
    return Fail("open");
  }
  FtStatus SetBaudRate(uint32_t b) override {
    baud = b;
    return Fail("baud");
  }
  FtStatus SetDataCharacteristics(uint8_t bits, uint8_t stop, uint8_t parity) override {
    EXPECT_EQ(bits, 8);
    EXPECT_EQ(stop, 0);
    EXPECT_EQ(parity, 0);
    return Fail("data");
  }
  FtStatus SetFlowControl(uint16_t flow, char, char) override {
    EXPECT_EQ(flow, 0);
    return Fail("flow");
  }
  FtStatus Write(const void* data, uint32_t size, uint32_t* w) override {
    written.append(static_cast<const char*>(data), size);
    *w = size - shortWrite;
    return FtCode::Ok;
  }
  FtStatus GetQueueStatus(uint32_t* queued) override {
    if (queue_.empty() && !incoming.empty()) {
      queue_ = incoming.front();
      incoming.pop_front();
    }
    if (queue_.empty()) clock_.Advance(1);
    *queued = static_cast<uint32_t>(queue_.size());
    return Fail("queue");
  }
  FtStatus Read(void* buffer, uint32_t size, uint32_t* got) override {
    size_t n = std::min<size_t>(size, queue_.size());
    std::memcpy(buffer, queue_.data(), n);
    queue_.erase(0, n);
    *got = static_cast<uint32_t>(n);
    return FtCode::Ok;
  }
  FtStatus Close() override { return Fail("close"); }
  FtStatus DeviceCount(uint32_t* c) override {
    *c = 1;
    return FtCode::Ok;
  }
  FtStatus DeviceDescription(uint32_t, std::string* d) override {
    *d = "X";
    return FtCode::Ok;
  }
  FtStatus ResetDevice() override { return FtCode::Ok; }
  FtStatus Purge(uint32_t) override { return FtCode::Ok; }
  FtStatus SetTimeouts(uint32_t, uint32_t) override { return FtCode::Ok; }

 private:
  FakeClock& clock_;
  std::string queue_;
};

TEST(UsbTransportTest, FailingCallShowsItsNameAndStatusText) {
  struct Case {
    const char* call;
    FtStatus status;
    const char* box;
  } cases[] = {
      {"open", 2, "Open_USB - Device Not Found...."},
      {"open", 3, "Open_USB - Device Not Opened..."},
      {"open", 1, "Open_USB - Invalid Handle..."},
      {"baud", 6, "SetBaudRate - Invalid Parameter ..."},
      {"data", 4, "SetDataCharacteristics - General IO Error..."},
      {"flow", 5, "SetFlowControl - Insufficient Resources..."},
      {"flow", 7, "SetFlowControl"},  // no text of its own: the name alone
      {"open", 18, "Open_USB"},
  };
  for (const Case& c : cases) {
    FakeClock clock;
    ScriptedOperator op;
    auto bridge = std::make_unique<FakeBridge>(clock);
    bridge->failing[c.call] = c.status;
    UsbTransport usb(clock, &op, std::move(bridge));
    op.Expect(c.box);
    EXPECT_FALSE(usb.Open("Kovalt USB", 115200)) << c.box;
    ASSERT_EQ(op.Seen().size(), 1u);
    EXPECT_EQ(op.Seen()[0].text, c.box);
    EXPECT_EQ(op.Seen()[0].kind, PromptKind::Error);
    EXPECT_FALSE(usb.IsOpen());
  }
}

TEST(UsbTransportTest, OpensByTheDescriptionCutTo49CharactersAtTheConfiguredSpeed) {
  FakeClock clock;
  auto owned = std::make_unique<FakeBridge>(clock);
  FakeBridge& bridge = *owned;
  UsbTransport usb(clock, nullptr, std::move(owned));
  LinkSettings settings;
  settings.UsbDescriptor = std::string(60, 'D');
  settings.Baud = 230400;
  ASSERT_TRUE(usb.Open(settings));
  EXPECT_EQ(bridge.opened, std::string(49, 'D'));
  EXPECT_EQ(bridge.baud, 230400u);
  EXPECT_TRUE(usb.WriteLine("!0?\r"));
  EXPECT_EQ(bridge.written, "!0?\r");
  bridge.shortWrite = 1;
  EXPECT_FALSE(usb.WriteLine("!0?\r"));
}

TEST(UsbTransportTest, ReadsLineByLineAndATimeOutLosesTheLastCharacter) {
  FakeClock clock;
  auto owned = std::make_unique<FakeBridge>(clock);
  FakeBridge& bridge = *owned;
  UsbTransport usb(clock, nullptr, std::move(owned));
  ASSERT_TRUE(usb.Open("B", 38400));
  bridge.incoming = {"0A\r0", "B\r"};
  std::string text;
  EXPECT_TRUE(usb.ReadLine(300, 255, text));
  EXPECT_EQ(text, "0A");
  EXPECT_TRUE(usb.ReadLine(300, 255, text));
  EXPECT_EQ(text, "0B");
  bridge.incoming = {"0XY"};
  int64_t start = clock.NowMs();
  EXPECT_FALSE(usb.ReadLine(300, 255, text));
  EXPECT_EQ(text, "0X");
  EXPECT_GT(clock.NowMs() - start, 300);
}

TEST(UsbTransportTest, FailedCloseShowsItsBox) {
  FakeClock clock;
  ScriptedOperator op;
  auto bridge = std::make_unique<FakeBridge>(clock);
  bridge->failing["close"] = 4;
  UsbTransport usb(clock, &op, std::move(bridge));
  ASSERT_TRUE(usb.Open("B", 38400));
  op.Expect("Close_USB - General IO Error...");
  usb.Close();
}

}  // namespace
}  // namespace tessil
