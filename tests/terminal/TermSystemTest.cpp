// The terminal over its own ports to linksim running as a program: the
// pseudo-terminal as a serial port and the TCP port as a device server. Real
// time throughout, so the runs are short.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>

#include "terminal/PortOpener.h"
#include "terminal/Terminal.h"
#include "tests/support/LinksimProcess.h"
#include "tests/support/ScriptedOperator.h"
#include "tests/support/TempDir.h"
#include "tests/terminal/RecordingView.h"

namespace tessil::term {
namespace {

using testing::LinksimProcess;
using testing::RecordingView;
using testing::ScriptedOperator;
using testing::TempDir;

size_t CountLines(const std::string& text, const std::string& line) {
  std::istringstream in(text);
  size_t count = 0;
  for (std::string l; std::getline(in, l);) count += l == line ? 1 : 0;
  return count;
}

class TermSystemTest : public ::testing::TestWithParam<const char*> {
 protected:
  TermSystemTest()
      : sim_({"--pty-link", (dir_ / "ttyKovalt").string(), "--time-factor", "20"}),
        view_(clock_),
        term_(view_, op_, pump_, clock_, SystemPortOpener(clock_, &op_, &pump_)) {}

  bool Open() {
    PortSettings port;
    port.AnswerTimeoutMs = 300;
    if (std::string(GetParam()) == "Serial") {
      port.Port = "COM1";
      port.ComDevice[0] = (dir_ / "ttyKovalt").string();
    } else {
      port.Port = "LAN";
      port.LanHost = "127.0.0.1";
      port.LanPort = sim_.TcpPort();
    }
    return term_.OpenPort(port);
  }

  TempDir dir_;
  LinksimProcess sim_;
  SystemClock clock_;
  ScriptedOperator op_;
  NoPump pump_;
  RecordingView view_;
  Terminal term_;
};

TEST_P(TermSystemTest, TypedCommandsAndACycledSequenceReachTheController) {
  ASSERT_TRUE(sim_.Ready());
  ASSERT_TRUE(Open());
  EXPECT_EQ(term_.SendTyped("?"), "?");
  EXPECT_EQ(view_.answers.back(), "0IP-SIM 1.0");

  view_.sequences[0] = {"V5000", "L200", "pause 20", "L-200"};
  view_.repeatCounts[0] = "2";
  term_.RunCycles(0);
  EXPECT_TRUE(op_.Seen().empty());
  EXPECT_EQ(view_.cyclesDone[0].back(), 2);
  const std::string taken = sim_.Control("taken");
  EXPECT_EQ(CountLines(taken, "200,0,0,0"), 2u);
  EXPECT_EQ(CountLines(taken, "-200,0,0,0"), 2u);

  // An answer the line loses is listed as such.
  sim_.Control("fault next answer-lost 0?");
  term_.SendTyped("?");
  EXPECT_EQ(view_.answers.back(), "FAIL: !0?");
}

TEST_P(TermSystemTest, PressedInputStartsItsSequence) {
  ASSERT_TRUE(sim_.Ready());
  ASSERT_TRUE(Open());
  // The inputs are the position counter's; without answers its sequence
  // needs no completion query.
  term_.SetPrefix("!1");
  term_.SendTyped("*S");
  ControlSettings control;
  control.UseInput = {true, false, false};
  control.InputNumber = {6, 1, 2};
  term_.SetControl(control);
  view_.sequences[0] = {"P4"};
  term_.StartInputWait();
  term_.InputTick();
  EXPECT_EQ(sim_.Control("press 6"), "ok\n");
  term_.InputTick();
  EXPECT_EQ(view_.cyclesDone[0].back(), 1);
  // With "*S" the terminal does not wait for an answer, so linksim may read
  // the line after the control channel asks: wait until it has, within reason.
  bool received = false;
  for (int i = 0; i < 200 && !received; ++i) {
    received = sim_.Control("trace").find("rx !1P4") != std::string::npos;
    if (!received) usleep(10'000);
  }
  EXPECT_TRUE(received);
}

INSTANTIATE_TEST_SUITE_P(SerialAndLan, TermSystemTest, ::testing::Values("Serial", "Lan"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param);
                         });

}  // namespace
}  // namespace tessil::term
