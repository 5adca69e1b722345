// The protocol against a scripted far end: what goes on the wire, line by
// line, for the answers a unit can give.

#include <gtest/gtest.h>

#include <algorithm>

#include "link/Controller.h"
#include "tests/link/ScriptedPeer.h"
#include "tests/support/FakeClock.h"
#include "tests/support/ScriptedOperator.h"
#include "tests/support/TempDir.h"

namespace tessil {
namespace {

using testing::FakeClock;
using testing::ScriptedOperator;
using testing::ScriptedPeer;
using testing::TempDir;

// An answer line with its checksum.
std::string Summed(const std::string& body) {
  std::string line = body + ",";
  return line + ByteToHex(LineChecksum(line));
}

class ControllerWireTest : public ::testing::Test {
 protected:
  ControllerWireTest() : paths_(dir_.Path()), log_(paths_, clock_, &op_) {
    settings_.Kind = LinkKind::Lan;
    settings_.AddrSpindle = '2';
  }

  // Connects through the scripted peer; the greeting is answered and then
  // forgotten, so Written() holds only what the test sends.
  void Connect() {
    auto owned = std::make_unique<ScriptedPeer>(clock_);
    peer_ = owned.get();
    link_ = std::make_unique<ControllerLink>(
        settings_, state_, log_, paths_, clock_, &op_, nullptr,
        [&owned](LinkKind) -> std::unique_ptr<LinkTransport> { return std::move(owned); });
    for (int i = 0; i < 4; ++i) peer_->Silence();  // the checksum mode lines
    peer_->Reply(settings_.ChecksumEnabled ? Summed("0IP") : "0IP");
    ASSERT_TRUE(link_->ConnectController());
    peer_->Written();
    written_ = peer_->Written().size();
  }

  // What was written after the greeting.
  std::vector<std::string> Wire() const {
    return {peer_->Written().begin() + static_cast<std::ptrdiff_t>(written_),
            peer_->Written().end()};
  }

  std::vector<std::string> ErrorLog() const { return dir_.ReadLines("Error.log"); }

  std::vector<std::string> Trace() const {
    std::vector<std::string> lines;
    log_.ForEachLine([&](const std::string& line) { lines.push_back(line); });
    return lines;
  }

  TempDir dir_;
  Paths paths_;
  FakeClock clock_;
  ScriptedOperator op_;
  TLog log_;
  LinkSettings settings_;
  LinkState state_;
  ScriptedPeer* peer_ = nullptr;
  std::unique_ptr<ControllerLink> link_;
  size_t written_ = 0;
};

TEST_F(ControllerWireTest, GreetingSwitchesChecksumsBothWaysThenPings) {
  settings_.ChecksumEnabled = true;
  Connect();
  EXPECT_EQ(std::vector<std::string>(peer_->Written().begin(), peer_->Written().end()),
            (std::vector<std::string>{"!0%+", "!1%+", "!0%+,CD", "!1%+,CE", "!0?,BC"}));
  EXPECT_TRUE(state_.LinkOnline);
  EXPECT_EQ(state_.OutputByte, 0xFF);
}

// The first answer of a command to the counter decides its code; an error is
// recorded and the command repeated, and a good answer ends it.
TEST_F(ControllerWireTest, AnswerStatusAndChecksumGiveTheCode) {
  struct Case {
    const char* what;
    bool checksums;
    std::vector<std::string> reply;  // empty: silence
    int firstCode;
    const char* lastAnswer;  // after the good repetition when firstCode > 1
    bool interrupt;
  } cases[] = {
      {"status 0", false, {"0:1,2,3,4"}, 0, "0:1,2,3,4", false},
      {"status 8: done on an interrupt", false, {"8:1"}, 0, "8:1", true},
      {"status G is no digit", false, {"G"}, 16, "0:5", false},
      {"empty line", false, {""}, 17, "0:5", false},
      {"silence", false, {}, 17, "0:5", false},
      {"good checksum", true, {Summed("0:1,2,3,4")}, 0, "0:1,2,3,4", false},
      {"wrong checksum", true, {"0:1,2,3,4,00"}, 18, "0:5", false},
      {"checksum missing", true, {"0:1,2,3,4"}, 18, "0:5", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(dir_ / "Error.log");
    settings_.ChecksumEnabled = c.checksums;
    Connect();
    peer_->Reply(c.reply);
    if (c.firstCode > 1) peer_->Reply(c.checksums ? Summed("0:5") : "0:5");
    int code = link_->SendCommand("1P4");
    EXPECT_EQ(code, c.firstCode > 1 ? 0 : c.firstCode);
    EXPECT_EQ(state_.LastAnswer, c.lastAnswer);
    EXPECT_EQ(state_.InterruptPending, c.interrupt);
    EXPECT_FALSE(state_.LinkFailed);
    if (c.firstCode > 1) {
      std::vector<std::string> record = ErrorLog();
      ASSERT_GE(record.size(), 6u);
      EXPECT_EQ(record[1], "Povel=1P4");
      EXPECT_EQ(record[3], "TypChyby=$" + ByteToHex(static_cast<uint8_t>(c.firstCode)));
      EXPECT_EQ(state_.Counters.Errors, 1u);
      EXPECT_EQ(Wire().size(), 2u);  // the command and its repetition
    } else {
      EXPECT_FALSE(std::filesystem::exists(dir_ / "Error.log"));
      EXPECT_EQ(Wire().size(), 1u);
    }
  }
}

TEST_F(ControllerWireTest, SpindleUnitGetsNoChecksumAndItsAnswerIsNotTested) {
  settings_.ChecksumEnabled = true;
  Connect();
  peer_->Reply("0");
  EXPECT_EQ(link_->SendCommand("2V500"), LinkCode::Done);
  EXPECT_EQ(Wire(), (std::vector<std::string>{"!2V500"}));
  EXPECT_EQ(state_.LastAnswer, "0");
}

TEST_F(ControllerWireTest, ErrorRecordCarriesCommandAnswerCodeAndSum) {
  settings_.ChecksumEnabled = true;
  clock_.SetLocal({2026, 3, 5, 7, 4, 9});
  Connect();
  peer_->Reply("G!");
  peer_->Reply(Summed("0:0,0,0,0"));
  link_->SendCommand("1P4");
  // "!1P4," sums to 2 (the packet's checksum: the answer check was never reached).
  EXPECT_EQ(ErrorLog(), (std::vector<std::string>{"5.3.2026  7:04:09", "Povel=1P4", "Odpoved=G!",
                                                  "TypChyby=$10", "Sum=$02", ""}));
  std::vector<std::string> trace = Trace();
  EXPECT_NE(std::find(trace.begin(), trace.end(), "!1P4,02 G!"), trace.end());
  EXPECT_NE(std::find(trace.begin(), trace.end(), "; ===Error=== "), trace.end());
}

TEST_F(ControllerWireTest, Code3FromTheInterpolationUnitIsRepeatedThreeTimesBeforeRecall) {
  state_.ShowLinkErrors = true;
  Connect();
  for (int i = 0; i < 4; ++i) peer_->Reply("3");
  peer_->Reply("0>:0Q=3");
  // The last exchange, the recall, went well but confirmed nothing: the box
  // says what the command met, names it and what the recall found.
  op_.Expect("Chyba komunikace: ");
  int code = link_->SendCommand("0Q");
  EXPECT_TRUE(state_.LinkFailed);
  EXPECT_EQ(code, LinkCode::Done);
  EXPECT_EQ(Wire(), (std::vector<std::string>{"!0Q", "!0Q", "!0Q", "!0Q", "!0>"}));
  EXPECT_EQ(op_.Seen().back().text,
            "Chyba komunikace: Neznámý příkaz. Povel 0Q, zpětný dotaz: povel nepotvrzen.");
}

TEST_F(ControllerWireTest, Code5FromTheInterpolationUnitGoesStraightToRecall) {
  state_.ShowLinkErrors = true;
  Connect();
  peer_->Reply("5");
  for (int i = 0; i < 4; ++i) peer_->Silence();  // the recall queries
  op_.Expect(
      "Chyba komunikace: Parametr mimo rozsah. Povel 0XM2000, zpětný dotaz: Nepřišla odpověď.");
  int code = link_->SendCommand("0XM2000");
  EXPECT_EQ(code, LinkCode::NoAnswer);
  EXPECT_TRUE(state_.LinkFailed);
  EXPECT_EQ(Wire(), (std::vector<std::string>{"!0XM2000", "!0>", "!0>", "!0>", "!0>"}));
}

TEST_F(ControllerWireTest, LostCommandIsNamedWithWhatWentWrong) {
  state_.ShowLinkErrors = true;
  Connect();
  peer_->Silence();                                     // the command never arrives
  for (int i = 0; i < 4; ++i) peer_->Reply("0>:0?=0");  // the unit last took the query before it
  op_.Expect("Chyba komunikace: ");
  link_->SendCommand("0L100");
  EXPECT_TRUE(state_.LinkFailed);
  EXPECT_EQ(op_.Seen().back().text,
            "Chyba komunikace: Nepřišla odpověď. Povel 0L100, zpětný dotaz: povel nepotvrzen.");
}

// Without checksums an error answer to a move may be its "done" or "busy"
// damaged on the way: the recall shows what the unit took before the move is
// ever repeated.
TEST_F(ControllerWireTest, WithoutChecksumsAnErrorAnswerToAMoveIsRecalledBeforeARepetition) {
  struct Case {
    const char* what;
    std::vector<std::string> replies;  // one per line written
    int code;
    bool failed;
    std::vector<std::string> wire;
  } cases[] = {
      {"a done damaged into 4", {"4", "0>:0L5=0"}, LinkCode::Done, false, {"!0L5", "!0>"}},
      {"a busy damaged into 3", {"3", "0>:0L5=1"}, LinkCode::Busy, false, {"!0L5", "!0>"}},
      {"refused by the unit: repeated",
       {"4", "0>:0L5=4", "0"},
       LinkCode::Done,
       false,
       {"!0L5", "!0>", "!0L5"}},
      // The unit took a damaged copy as another move: nothing more may go.
      {"taken as another move",
       {"2", "0>:0L6=0", "0>:0L6=0", "0>:0L6=0", "0>:0L6=0"},
       LinkCode::Done,
       true,
       {"!0L5", "!0>", "!0>", "!0>", "!0>"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Connect();
    for (const std::string& reply : c.replies) peer_->Reply(reply);
    EXPECT_EQ(link_->SendCommand("0L5"), c.code);
    EXPECT_EQ(state_.LinkFailed, c.failed);
    EXPECT_EQ(Wire(), c.wire);
  }
}

TEST_F(ControllerWireTest, FloodedLineEndsTheCommandAtOnceWithItsMessage) {
  state_.ShowLinkErrors = true;
  Connect();
  peer_->flooded_ = true;
  op_.Expect("Chyba komunikace: Linka je zahlcena daty bez konce řádku.");
  EXPECT_EQ(link_->SendCommand("0L100"), LinkCode::Flooded);
  EXPECT_TRUE(state_.LinkFailed);
  EXPECT_TRUE(op_.AllAnswered());
  std::vector<std::string> record = ErrorLog();
  ASSERT_GE(record.size(), 4u);
  EXPECT_EQ(record[3], "TypChyby=$13");
  std::vector<std::string> events = dir_.ReadLines("Tessil.log");
  EXPECT_TRUE(std::any_of(events.begin(), events.end(), [](const std::string& line) {
    return line.ends_with("Error:LinkFlood");
  }));
}

TEST_F(ControllerWireTest, RecallConfirmsACommandWhoseAnswerWasLost) {
  Connect();
  peer_->Silence();  // the answer is lost
  peer_->Reply("0>:0L100=0");
  EXPECT_EQ(link_->SendCommand("0L100"), LinkCode::Done);
  EXPECT_FALSE(state_.LinkFailed);
  EXPECT_EQ(state_.LastAnswer, "0");
  EXPECT_EQ(state_.Counters.Repaired, 1u);
  EXPECT_EQ(state_.Counters.Errors, 1u);
  std::vector<std::string> trace = Trace();
  EXPECT_NE(std::find(trace.begin(), trace.end(), "; ===Opraveno=== "), trace.end());
}

TEST_F(ControllerWireTest, BusyOnAnInterruptIsReturnedAtOnceWithTheFlag) {
  Connect();
  peer_->Reply("9");
  EXPECT_EQ(link_->SendCommand("0L100"), LinkCode::Busy);
  EXPECT_TRUE(state_.InterruptPending);
  EXPECT_EQ(Wire().size(), 1u);  // busy is the caller's to repeat
  peer_->Reply("0");
  EXPECT_EQ(link_->SendCommand("0L100"), LinkCode::Done);
  EXPECT_FALSE(state_.InterruptPending);
}

TEST_F(ControllerWireTest, RecallOfAnInterruptedMoveConfirmsItAndReportsTheInterrupt) {
  Connect();
  peer_->Silence();
  peer_->Reply("8>:0L100=9");
  EXPECT_EQ(link_->SendCommand("0L100"), LinkCode::Busy);
  EXPECT_TRUE(state_.InterruptPending);
  EXPECT_EQ(state_.LastAnswer, "9");
}

// A block's answer is taken only once the recall echoes its end: a unit that
// missed the block's start takes the lines alone, answers each, and refuses
// the end; the answer read may be one of those.
TEST_F(ControllerWireTest, BlockOfThreeCommandsIsFiveLinesItsRecallThenThePositionQuery) {
  settings_.BlockLimit = 10;
  Connect();
  state_.BlockEnabled = true;
  for (const char* command : {"0C10", "0B200", "0B300"}) {
    EXPECT_EQ(link_->SendCommand(command), LinkCode::Done);
  }
  EXPECT_TRUE(Wire().empty());  // nothing is sent while the block fills
  for (int i = 0; i < 4; ++i) peer_->Silence();
  peer_->Reply("0");
  peer_->Reply("0>:0*E3=0");
  peer_->Reply("0:1,2,3,4");
  EXPECT_EQ(link_->SendCommand("1P4"), LinkCode::Done);
  EXPECT_EQ(Wire(), (std::vector<std::string>{"!0*S", "!0C10", "!0B200", "!0B300", "!0*E3", "!0>",
                                              "!1P4"}));
  // The block's lines go in one write.
  const std::vector<std::string>& writes = peer_->Writes();
  ASSERT_GE(writes.size(), 3u);
  EXPECT_EQ(writes[writes.size() - 3], "!0*S\r!0C10\r!0B200\r!0B300\r!0*E3\r");
  EXPECT_EQ(state_.LastAnswer, "0:1,2,3,4");
  EXPECT_EQ(state_.BlockCount, 0);
  EXPECT_EQ(state_.Counters.BlocksConfirmed, 1u);
  EXPECT_EQ(state_.Counters.Repaired, 0u);

  // The block's start missed: the "0" read is not the block's. (The same block
  // again: the identification query goes before it.)
  for (const char* command : {"0C10", "0B200", "0B300"}) link_->SendCommand(command);
  peer_->Reply("0IP");
  for (int i = 0; i < 4; ++i) peer_->Silence();
  peer_->Reply("0");
  for (int i = 0; i < 4; ++i) peer_->Reply("0>:0*E3=2");
  link_->SendCommand("1P4");
  EXPECT_TRUE(state_.LinkFailed);
  EXPECT_EQ(Wire().back(), "!0>");  // the position query never went
  EXPECT_EQ(state_.BlockCount, 0);
}

TEST_F(ControllerWireTest, BlockLimitTwoSendsTheBlockWhenTheSecondCommandFindsItFull) {
  settings_.BlockLimit = 2;
  Connect();
  state_.BlockEnabled = true;
  EXPECT_EQ(link_->SendCommand("0C10"), LinkCode::Done);
  for (int i = 0; i < 3; ++i) peer_->Silence();
  peer_->Reply("0").Reply("0>:0*E2=0");
  EXPECT_EQ(link_->SendCommand("0B200"), LinkCode::Done);
  EXPECT_EQ(Wire(), (std::vector<std::string>{"!0*S", "!0C10", "!0B200", "!0*E2", "!0>"}));
}

TEST_F(ControllerWireTest, RateOutsideABlockGoesAtOnce) {
  settings_.BlockLimit = 10;
  Connect();
  state_.BlockEnabled = true;
  peer_->Reply("0");
  EXPECT_EQ(link_->SendCommand("0V1000"), LinkCode::Done);
  EXPECT_EQ(Wire(), (std::vector<std::string>{"!0V1000"}));
}

TEST_F(ControllerWireTest, EmptyCommandSendsAnOpenBlockAndNothingElse) {
  settings_.BlockLimit = 10;
  Connect();
  state_.BlockEnabled = true;
  link_->SendCommand("0C10");
  link_->SendCommand("0C20");
  peer_->Silence().Silence().Silence().Reply("0").Reply("0>:0*E2=0");
  state_.BlockEnabled = false;  // a block left open when blocks go off is not lost
  EXPECT_EQ(link_->SendCommand(""), LinkCode::Done);
  EXPECT_EQ(Wire(), (std::vector<std::string>{"!0*S", "!0C10", "!0C20", "!0*E2", "!0>"}));
  EXPECT_EQ(link_->SendCommand(""), LinkCode::Done);  // nothing kept: nothing sent
  EXPECT_EQ(Wire().size(), 5u);
}

TEST_F(ControllerWireTest, OfflineEveryCommandReturns17WithoutTraffic) {
  Connect();
  state_.LinkOnline = false;
  state_.BlockEnabled = true;
  for (const char* command : {"0L100", "1P4", "0C5", ""}) {
    EXPECT_EQ(link_->SendCommand(command), LinkCode::NoAnswer) << command;
  }
  EXPECT_TRUE(Wire().empty());
  EXPECT_FALSE(link_->PingController());
}

TEST_F(ControllerWireTest, BlockErrorRecordListsEveryPacket) {
  settings_.BlockLimit = 10;
  settings_.ChecksumEnabled = true;
  clock_.SetLocal({2026, 3, 5, 7, 4, 9});
  Connect();
  state_.BlockEnabled = true;
  link_->SendCommand("0C10");
  peer_->Silence().Silence().Reply(Summed("4"));  // *S, C, *E answered 4
  peer_->Reply(Summed("0>:0*E1=0"));
  peer_->Reply(Summed("0:1,2,3,4"));
  EXPECT_EQ(link_->SendCommand("1P4"), LinkCode::Done);
  EXPECT_EQ(state_.LastAnswer, "0:1,2,3,4");  // the command that closed the block went after it
  std::vector<std::string> record = ErrorLog();
  ASSERT_EQ(record.size(), 9u);
  EXPECT_EQ(record[1], "Povel= Paket err");
  EXPECT_EQ(record[2], "Odpoved=" + Summed("4"));  // the raw answer
  EXPECT_EQ(record[3], "TypChyby=$04");
  EXPECT_EQ(record[5], FramePacket("0*S", true));
  EXPECT_EQ(record[6], FramePacket("0C10", true));
  EXPECT_EQ(record[7], FramePacket("0*E1", true));
  EXPECT_EQ(record[8], "");
}

}  // namespace
}  // namespace tessil
