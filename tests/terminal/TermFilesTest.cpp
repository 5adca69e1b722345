// The terminal's settings file and its sequence files: what is written reads
// back the same, bad values keep the old ones, the bytes on disk are
// Windows-1250 with CR LF; and the port dialog's field rules.

#include <gtest/gtest.h>

#include <filesystem>

#include "terminal/SequenceFile.h"
#include "terminal/TermSettings.h"
#include "tests/support/ScriptedOperator.h"
#include "tests/support/TempDir.h"

namespace tessil::term {
namespace {

using testing::ScriptedOperator;
using testing::TempDir;

// Sets port, prefix, answer and control settings to chosen values, so that the round trip compares
// a filled-in TermSettings and not only defaults.
TermSettings EveryValueChanged() {
  TermSettings s;
  PortSettings& p = s.Port;
  p.Port = "LAN";
  p.Baud = 9600;
  p.Parity = 'm';
  p.DataBits = 7;
  p.StopBits = 1.5;
  p.Dtr = LineMode::WhileSending;
  p.Rts = LineMode::On;
  p.DtrLeadMs = 30;
  p.DtrLagMs = 40;
  p.RtsLeadMs = 50;
  p.RtsLagMs = 60;
  p.AnswerTimeoutMs = 250;
  p.UsbDescription = "Převodník RS485";
  p.LanHost = "xport.local";
  p.LanPort = 10001;
  p.ComDevice[2] = "/tmp/ttyKovalt";
  // The trailing blank checks that the file keeps blanks at the end of a value.
  s.Prefix = "!3 ";  // a blank at the end belongs to it
  s.Checksum = true;
  s.UpperCase = false;
  s.AllAnswers = true;
  s.Control.IntervalMs = 50;
  s.Control.IntervalSet = true;
  s.Control.UseInput = {true, false, true};
  s.Control.InputNumber = {14, 9, 0};
  return s;
}

TEST(TermSettingsFileTest, WrittenSettingsReadBackTheSameWithABackup) {
  TempDir dir;
  const TermSettings written = EveryValueChanged();
  // As these asserts show, WriteTermSettings returns false on success, while ReadTermSettings
  // returns true.
  ASSERT_FALSE(WriteTermSettings(dir / kSettingsFileName, written));
  TermSettings read;
  ASSERT_TRUE(ReadTermSettings(dir / kSettingsFileName, read));
  EXPECT_EQ(read, written);

  // Windows-1250 with CR LF on disk ("ř" is 0xF8).
  const std::string bytes = dir.ReadBytes(kSettingsFileName);
  // Each key is indented by two blanks, and the byte after P is the single-byte ř.
  EXPECT_NE(bytes.find("  UsbDescription=P\xF8"), std::string::npos);
  EXPECT_NE(bytes.find("LINKTERM\r\n"), std::string::npos);

  // Writing over an existing file leaves LinkTerm.bak beside it, and reading then gives the new
  // defaults.
  ASSERT_FALSE(WriteTermSettings(dir / kSettingsFileName, TermSettings{}));
  EXPECT_TRUE(std::filesystem::exists(dir / "LinkTerm.bak"));
  TermSettings again;
  ASSERT_TRUE(ReadTermSettings(dir / kSettingsFileName, again));
  EXPECT_EQ(again, TermSettings{});
}

TEST(TermSettingsFileTest, BadValuesKeepTheOldOnesAndUnknownKeysAreSkipped) {
  TempDir dir;
  // Only lines between LINKTERM and ENDLINKTERM are read; of those, only baud=9600 and Dtr=SEND
  // change anything, while bad values and unknown or bare keys leave the defaults.
  dir.WriteBytes("LinkTerm.cfg",
                 "  Baud=600\r\n"  // before the section: not read
                 "LINKTERM\r\n"
                 "  baud=9600\r\n"   // keys without regard to case
                 "  Baud=12345\r\n"  // a speed the dialog does not offer
                 "  DataBits=9\r\n"
                 "  Parity=x\r\n"
                 "  StopBits=3\r\n"
                 "  Port=COM9\r\n"
                 "  AnswerTimeout=5\r\n"  // below 10 ms
                 "  LanPort=abc\r\n"
                 "  InputNo1=15\r\n"
                 "  UseInput1=maybe\r\n"
                 "  Dtr=SEND\r\n"
                 "  Colour=7\r\n"
                 "  Rts\r\n"
                 "ENDLINKTERM\r\n"
                 "  Prefix=!5\r\n");  // after the section: not read
  TermSettings s;
  ASSERT_TRUE(ReadTermSettings(dir / "LinkTerm.cfg", s));
  TermSettings expected;
  expected.Port.Baud = 9600;
  expected.Port.Dtr = LineMode::WhileSending;
  EXPECT_EQ(s, expected);

  // A missing file gives false and leaves the settings as they were.
  EXPECT_FALSE(ReadTermSettings(dir / "Missing.cfg", s));
  EXPECT_EQ(s, expected);
}

TEST(TermSettingsFileTest, PortDialogFieldRules) {
  // Text that is not a number gives 1000, a time below 10 is raised to 10, and 2,5*100 is
  // evaluated with a decimal comma to 250.
  EXPECT_EQ(AnswerTimeoutFromText("abc"), 1000);
  EXPECT_EQ(AnswerTimeoutFromText("5"), 10);
  EXPECT_EQ(AnswerTimeoutFromText("2,5*100"), 250);
  // An empty lead or lag gives 100, and 0 is raised to 1.
  EXPECT_EQ(LeadLagFromText(""), 100);
  EXPECT_EQ(LeadLagFromText("0"), 1);
  EXPECT_EQ(LeadLagFromText("30"), 30);
  EXPECT_EQ(LanPortFromText("14000"), 14000);
  EXPECT_EQ(LanPortFromText("14 000"), 14);  // the parser reads up to the blank
  EXPECT_EQ(LanPortFromText("port"), std::nullopt);
  // 70000 gives no value, just as text that is not a number does.
  EXPECT_EQ(LanPortFromText("70000"), std::nullopt);
}

TEST(TermSettingsFileTest, PortOnTheCommandLine) {
  struct Case {
    const char* argument;
    bool taken;
    const char* port;
    const char* device;  // COM1's
    const char* host;
    int lanPort;
  } cases[] = {
      {"com3", true, "COM3", "/dev/ttyS0", "", 14000},
      {"/dev/pts/7", true, "COM1", "/dev/pts/7", "", 14000},
      {"127.0.0.1:14000", true, "LAN", "/dev/ttyS0", "127.0.0.1", 14000},
      {"xport.local:10001", true, "LAN", "/dev/ttyS0", "xport.local", 10001},
      {"COM9", false, "COM1", "/dev/ttyS0", "", 14000},
      {"host:", false, "COM1", "/dev/ttyS0", "", 14000},
  };
  // Each case starts from a fresh PortSettings, so a refused argument leaves COM1, /dev/ttyS0, no
  // host and LAN port 14000. A device path is stored as COM1's device, and host:port selects LAN.
  for (const Case& c : cases) {
    PortSettings port;
    EXPECT_EQ(ApplyPortArgument(c.argument, port), c.taken) << c.argument;
    EXPECT_EQ(port.Port, c.port) << c.argument;
    EXPECT_EQ(port.ComDevice[0], c.device) << c.argument;
    EXPECT_EQ(port.LanHost, c.host) << c.argument;
    EXPECT_EQ(port.LanPort, c.lanPort) << c.argument;
  }
}

TEST(SequenceFileTest, SavedSequenceLoadsBackLineForLine) {
  TempDir dir;
  const std::vector<std::string> lines = {"V2000", "L800,400", "pause 250", "", "ŘÍZENÍ"};
  // SequenceSaveName adds .sqv to a name that has no extension.
  const std::filesystem::path name = SequenceSaveName(dir / "veletrh");
  EXPECT_EQ(name, dir / "veletrh.sqv");
  ASSERT_FALSE(SaveSequence(name, lines));
  EXPECT_EQ(dir.ReadBytes("veletrh.sqv"),
            "V2000\r\nL800,400\r\npause 250\r\n\r\n\xD8\xCDZEN\xCD\r\n");
  // read starts non-empty to show that loading replaces its content rather than appending to it.
  std::vector<std::string> read = {"old"};
  ASSERT_TRUE(LoadSequence(name, read));
  EXPECT_EQ(read, lines);

  // A failed load leaves the vector as it was.
  EXPECT_FALSE(LoadSequence(dir / "missing.sqv", read));
  EXPECT_EQ(read, lines);
  // A name that has the extension already keeps it once.
  EXPECT_EQ(SequenceSaveName(dir / "a.SQV"), dir / "a.SQV");
}

TEST(SequenceFileTest, PauseLines) {
  EXPECT_TRUE(IsPauseLine("pause 250"));
  EXPECT_FALSE(IsPauseLine("L800"));
  // The text after "pause" is evaluated as a number expression, with or without a blank and with a
  // decimal comma.
  EXPECT_EQ(PauseLengthMs("pause 250", nullptr), 250);
  EXPECT_EQ(PauseLengthMs("pause2,5", nullptr), 2.5L);
  EXPECT_EQ(PauseLengthMs("pause 100+50", nullptr), 150);
  // A negative length is shown to the operator and gives no value; AllAnswered confirms that
  // exactly that prompt came.
  ScriptedOperator op;
  op.Expect("Špatné číslo: -5");
  EXPECT_EQ(PauseLengthMs("pause -5", &op), std::nullopt);
  EXPECT_TRUE(op.AllAnswered());
}

}  // namespace
}  // namespace tessil::term
