// The terminal's own ports: the serial port on a pseudo-terminal (the test
// plays the far end), the USB port on a scripted bridge, the LAN port on a
// local socket.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <map>

#include "terminal/TermLan.h"
#include "terminal/TermSerial.h"
#include "terminal/TermUsb.h"
#include "tests/support/FakeClock.h"
#include "tests/support/ScriptedOperator.h"

namespace tessil::term {
namespace {

using testing::FakeClock;
using testing::ScriptedOperator;

// Waits up to a second for bytes on `fd` and returns what came.
std::string Receive(int fd, size_t count) {
  // Loops until `count` bytes have arrived, but each poll waits at most 1000 ms for more, so the
  // limit applies to each gap and not to the whole call; a timeout, a read error or end of file
  // returns whatever has arrived so far, which may be shorter than `count`.
  std::string text;
  while (text.size() < count) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 1000) <= 0) break;
    char buffer[256];
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  return text;
}

// The far end of a pseudo-terminal.
class PtyPeer {
 public:
  // Opens the controlling side of a new pseudo-terminal, then grants and unlocks it so the
  // terminal side can be opened by path; ptsname_r gives that path, which the tests hand to the
  // serial port as its device.
  PtyPeer() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    grantpt(master_);
    unlockpt(master_);
    char name[128] = {};
    ptsname_r(master_, name, sizeof name);
    path_ = name;
  }
  ~PtyPeer() { close(master_); }
  const std::string& Path() const { return path_; }
  // ASSERT_EQ here only ends this helper, so a short write fails the test while the calling test
  // body keeps running.
  void Send(const std::string& bytes) {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), ssize_t(bytes.size()));
  }
  std::string Received(size_t count) { return Receive(master_, count); }

 private:
  int master_ = -1;
  std::string path_;
};

// COM2 reads its device from the second slot, ComDevice[1], just as COM1 reads ComDevice[0] in the
// window test.
PortSettings SerialOn(const std::string& device) {
  PortSettings settings;
  settings.Port = "COM2";
  settings.ComDevice[1] = device;
  settings.Baud = 300;  // a speed below the main program's range
  settings.Parity = 'e';
  settings.DataBits = 7;
  settings.StopBits = 2;
  return settings;
}

TEST(TermSerialTest, LinesSwitchedWhileSendingWaitTheirLeadAndLagTimes) {
  PtyPeer peer;
  FakeClock clock;
  TermSerial serial(clock);
  PortSettings settings = SerialOn(peer.Path());
  settings.Dtr = LineMode::WhileSending;
  settings.Rts = LineMode::WhileSending;
  settings.DtrLeadMs = 30;
  settings.RtsLeadMs = 40;
  settings.DtrLagMs = 50;
  settings.RtsLagMs = 60;
  ASSERT_TRUE(serial.Open(settings));
  ASSERT_TRUE(serial.SendLine("!0?"));
  // With both lines switched while sending, one line costs each lead and each lag time on the fake
  // clock: 30 + 40 + 50 + 60 = 180 ms.
  EXPECT_EQ(clock.TotalSleptMs(), 30 + 40 + 50 + 60);
  EXPECT_EQ(peer.Received(4), "!0?\r");

  // Lines switched on or off for good cost no time.
  settings.Dtr = LineMode::On;
  settings.Rts = LineMode::Off;
  ASSERT_TRUE(serial.Open(settings));
  ASSERT_TRUE(serial.SendLine("!0?"));
  // TotalSleptMs counts from the start of the test, so 180 means the second send, with the lines
  // fixed On and Off, added no sleep.
  EXPECT_EQ(clock.TotalSleptMs(), 180);
  EXPECT_EQ(peer.Received(4), "!0?\r");
}

TEST(TermSerialTest, AnswerEndsAtItsCarriageReturnAndUnaskedInputIsPurged) {
  PtyPeer peer;
  SystemClock clock;
  TermSerial serial(clock);
  ASSERT_TRUE(serial.Open(SerialOn(peer.Path())));

  peer.Send("noise\r");
  // The unasked "noise\r" is purged here; otherwise it would be read back as the answer to the
  // next command.
  serial.Purge();
  ASSERT_TRUE(serial.SendLine("!0?"));
  EXPECT_EQ(peer.Received(4), "!0?\r");
  // What the same piece brings after the line end is dropped.
  peer.Send("0IP-SIM 1.0\r0late\r");
  std::string answer;
  EXPECT_TRUE(serial.ReadAnswer(1000, answer));
  EXPECT_EQ(answer, "0IP-SIM 1.0");
  EXPECT_FALSE(serial.ReadAnswer(30, answer));
  EXPECT_EQ(answer, "");

  serial.Close();
  EXPECT_FALSE(serial.SendLine("!0?"));
  EXPECT_FALSE(serial.ReadAnswer(10, answer));
  PortSettings missing = SerialOn("/dev/tessil-no-such-port");
  EXPECT_FALSE(serial.Open(missing));
}

// A bridge that records its calls in order, fails where told and delivers
// scripted pieces; every empty look at its queue lets a millisecond pass.
class ScriptedBridge final : public UsbBridge {
 public:
  explicit ScriptedBridge(FakeClock& clock) : clock_(clock) {}

  // Keys are the exact strings built by Call's callers, such as "timeouts 250,250"; any call not
  // listed returns Ok.
  std::map<std::string, FtStatus> failing;  // call -> status
  std::vector<std::string> calls;
  std::deque<std::string> incoming;
  std::vector<std::string> devices = {"USB-RS485 A", "USB-RS485 B"};
  std::string written;

  // Records the call and returns its scripted status. Write, Read and GetQueueStatus do not go
  // through here, so they never appear in `calls`.
  FtStatus Call(std::string name) {
    calls.push_back(name);
    auto it = failing.find(name);
    return it == failing.end() ? FtCode::Ok : it->second;
  }
  FtStatus OpenByDescription(const std::string& d) override { return Call("open " + d); }
  FtStatus SetBaudRate(uint32_t b) override { return Call("baud " + std::to_string(b)); }
  // The three numbers are joined without separators: 8 data bits with stop 0 and parity 0 gives
  // "data 800".
  FtStatus SetDataCharacteristics(uint8_t bits, uint8_t stop, uint8_t parity) override {
    return Call("data " + std::to_string(bits) + std::to_string(stop) + std::to_string(parity));
  }
  FtStatus SetFlowControl(uint16_t flow, char, char) override {
    return Call("flow " + std::to_string(flow));
  }
  FtStatus Write(const void* data, uint32_t size, uint32_t* w) override {
    written.append(static_cast<const char*>(data), size);
    *w = size;
    return FtCode::Ok;
  }
  // A new piece moves into the queue only once the previous one has been read, so each scripted
  // piece is reported on its own. An empty look moves the fake clock on 1 ms, which lets a read
  // limited to 20 ms end after about 20 empty looks.
  FtStatus GetQueueStatus(uint32_t* queued) override {
    if (queue_.empty() && !incoming.empty()) {
      queue_ = incoming.front();
      incoming.pop_front();
    }
    if (queue_.empty()) clock_.Advance(1);
    *queued = static_cast<uint32_t>(queue_.size());
    return FtCode::Ok;
  }
  // Takes up to `size` bytes from the front of the current piece and keeps the rest for the next
  // read.
  FtStatus Read(void* buffer, uint32_t size, uint32_t* got) override {
    size_t n = std::min<size_t>(size, queue_.size());
    std::memcpy(buffer, queue_.data(), n);
    queue_.erase(0, n);
    *got = static_cast<uint32_t>(n);
    return FtCode::Ok;
  }
  FtStatus Close() override { return Call("close"); }
  FtStatus DeviceCount(uint32_t* c) override {
    *c = static_cast<uint32_t>(devices.size());
    return Call("count");
  }
  FtStatus DeviceDescription(uint32_t i, std::string* d) override {
    *d = devices.at(i);
    return Call("description " + std::to_string(i));
  }
  FtStatus ResetDevice() override { return Call("reset"); }
  FtStatus Purge(uint32_t mask) override { return Call("purge " + std::to_string(mask)); }
  FtStatus SetTimeouts(uint32_t r, uint32_t w) override {
    return Call("timeouts " + std::to_string(r) + "," + std::to_string(w));
  }

 private:
  FakeClock& clock_;
  std::string queue_;
};

TEST(TermUsbTest, OpensInTheTerminalsOrderWithTheAnswerTimeOut) {
  FakeClock clock;
  auto owned = std::make_unique<ScriptedBridge>(clock);
  ScriptedBridge& bridge = *owned;
  TermUsb usb(clock, nullptr, std::move(owned));
  // A 60-character description reaches the bridge cut to 49 characters. The timeout given to Open
  // is used for both the read and the write timeout.
  ASSERT_TRUE(usb.Open(std::string(60, 'D'), 921600, 1000));
  EXPECT_EQ(bridge.calls, (std::vector<std::string>{"open " + std::string(49, 'D'), "data 800",
                                                    "flow 0", "baud 921600", "reset", "purge 1",
                                                    "purge 2", "timeouts 1000,1000"}));

  // An answer in pieces; what its last piece brings after the line end goes.
  ASSERT_TRUE(usb.SendLine("!0?"));
  EXPECT_EQ(bridge.written, "!0?\r");
  // The answer is built across both pieces; the "0x" after the carriage return is dropped, so the
  // following 20 ms read fails.
  bridge.incoming = {"0IP-", "SIM 1.0\r0x"};
  std::string answer;
  EXPECT_TRUE(usb.ReadAnswer(1000, answer));
  EXPECT_EQ(answer, "0IP-SIM 1.0");
  EXPECT_FALSE(usb.ReadAnswer(20, answer));
}

TEST(TermUsbTest, FailingStepShowsItsNameAndStatusAndLeavesTheBridgeClosed) {
  struct Case {
    const char* call;
    FtStatus status;
    const char* box;
  } cases[] = {
      {"open D", 2, "Open_USB - Device Not Found...."},
      {"reset", 4, "Reset_USB - General IO Error..."},
      {"purge 2", 1, "Purge_USB - Invalid Handle..."},
      {"timeouts 250,250", 6, "SetTimeouts_USB - Invalid Parameter ..."},
      {"baud 115200", 9, "SetBaudRate"},  // no text of its own: the name alone
  };
  for (const Case& c : cases) {
    FakeClock clock;
    ScriptedOperator op;
    auto owned = std::make_unique<ScriptedBridge>(clock);
    ScriptedBridge& bridge = *owned;
    bridge.failing[c.call] = c.status;
    TermUsb usb(clock, &op, std::move(owned));
    op.Expect(c.box);
    EXPECT_FALSE(usb.Open("D", 115200, 250)) << c.box;
    EXPECT_EQ(op.Seen().at(0).text, c.box);
    EXPECT_FALSE(usb.IsOpen());
    // A failed open leaves it as the last call; a failure in any later step is followed by close,
    // so the bridge does not stay open.
    EXPECT_EQ(bridge.calls.back(), c.call == std::string("open D") ? "open D" : "close");
  }
}

TEST(TermUsbTest, DeviceListNamesEveryBridgeUntilACallFails) {
  FakeClock clock;
  ScriptedBridge bridge(clock);
  // With no failures, each device index is asked for its description in turn.
  EXPECT_EQ(ListUsbDevices(bridge, nullptr),
            (std::vector<std::string>{"USB-RS485 A", "USB-RS485 B"}));

  ScriptedOperator op;
  // When the second description fails, the list stops after the first name, and the failure is
  // shown with its status text.
  bridge.failing["description 1"] = FtCode::DeviceNotFound;
  op.Expect("GetFTDeviceDescription - Device Not Found....");
  EXPECT_EQ(ListUsbDevices(bridge, &op), (std::vector<std::string>{"USB-RS485 A"}));

  // Once the count fails, the list is empty and no description is asked for.
  bridge.failing["count"] = FtCode::IoError;
  op.Expect("GetFTDeviceCount - General IO Error...");
  EXPECT_TRUE(ListUsbDevices(bridge, &op).empty());
  EXPECT_TRUE(op.AllAnswered());
}

// A listening socket on a free local port.
class Listener {
 public:
  // The address is zeroed, so its port is 0 and bind takes any free port; getsockname then reads
  // back the port that was chosen.
  Listener() {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(fd_, 1);
    socklen_t length = sizeof a;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &length);
    port_ = ntohs(a.sin_port);
  }
  ~Listener() {
    if (peer_ >= 0) close(peer_);
    close(fd_);
  }
  int Port() const { return port_; }
  // Keeps the accepted socket so the destructor closes it together with the listener.
  int Accept() { return peer_ = accept(fd_, nullptr, nullptr); }

 private:
  int fd_ = -1;
  int peer_ = -1;
  int port_ = 0;
};

class CountingPump final : public Pump {
 public:
  void ProcessMessages() override { ++calls; }
  int calls = 0;
};

TEST(TermLanTest, RefusedConnectionGivesUpAfterTenSteps) {
  // The temporary Listener is destroyed at the end of this statement and closes its socket, so
  // connections to the port are refused.
  int port = Listener().Port();  // nobody listens there any more
  FakeClock clock;
  CountingPump pump;
  TermLan lan(clock, &pump);
  EXPECT_FALSE(lan.Open("127.0.0.1", port));
  // The message pump runs once per attempt, and the fake clock sleeps 1000 ms in all across the
  // ten attempts, which averages 100 ms per attempt.
  EXPECT_EQ(pump.calls, 10);
  EXPECT_EQ(clock.TotalSleptMs(), 1000);
  EXPECT_FALSE(lan.IsOpen());
}

TEST(TermLanTest, ExchangesLinesWithTheDeviceServer) {
  Listener server;
  SystemClock clock;
  TermLan lan(clock, nullptr);
  ASSERT_TRUE(lan.Open("127.0.0.1", server.Port()));
  int peer = server.Accept();
  ASSERT_GE(peer, 0);
  ASSERT_TRUE(lan.SendLine("!0?"));
  EXPECT_EQ(Receive(peer, 4), "!0?\r");
  ASSERT_EQ(write(peer, "0IP-SIM 1.0\r", 12), 12);
  std::string answer;
  EXPECT_TRUE(lan.ReadAnswer(1000, answer));
  EXPECT_EQ(answer, "0IP-SIM 1.0");

  // The device server goes away: the port closes.
  close(peer);
  // After the device server closes its end, the read gets end of file: ReadAnswer fails and the
  // port closes itself.
  EXPECT_FALSE(lan.ReadAnswer(1000, answer));
  EXPECT_FALSE(lan.IsOpen());
}

}  // namespace
}  // namespace tessil::term
