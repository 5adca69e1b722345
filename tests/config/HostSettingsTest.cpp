/*
 * Checks the per-computer host file. COMn lines set Link.ComDevice and CfgHeslo sets
 * CfgPasswordDefault as a hash. Faulty lines are reported in a DiagnosticList, writing stores the
 * hash and keeps a backup, and a missing file leaves the defaults in place.
 */
#include "config/HostSettings.h"

#include <gtest/gtest.h>

#include "shell/StateSlices.h"
#include "tests/support/TempDir.h"

namespace tessil {
namespace {

using testing::TempDir;

TEST(HostSettingsTest, ReadsDevicesAndTheDefaultPassword) {
  TempDir dir;
  dir.WriteBytes("Host.cfg",
                 "HOST\r\n"
                 "  COM1=/dev/ttyUSB0\r\n"
                 "  com8= /dev/serial/by-id/usb-FTDI_A1 \r\n"  // any case, trimmed
                 "  COM2=\r\n"                                 // no device: kept
                 "  COM9=/dev/ttyS9\r\n"                       // no such port
                 "  CfgHeslo=frezka\r\n"
                 "ENDHOST\r\n");
  MachineState s;
  DiagnosticList diag;
  ASSERT_TRUE(ReadHostSettings(ConfigSlice(s), dir / "Host.cfg", &diag, HashCost::Minimal));
  EXPECT_EQ(s.Link.ComDevice[0], "/dev/ttyUSB0");
  // The empty COM2 line keeps the default device, which is /dev/ttyS1 for index 1.
  EXPECT_EQ(s.Link.ComDevice[1], "/dev/ttyS1");
  EXPECT_EQ(s.Link.ComDevice[7], "/dev/serial/by-id/usb-FTDI_A1");
  EXPECT_TRUE(PasswordUnlocks(s.CfgPasswordDefault, "FREZKA"));
  ASSERT_EQ(diag.items.size(), 2u);
  EXPECT_EQ(diag.items[0].line, 4u);
  EXPECT_EQ(diag.items[1].reason, "unknown key");

  // Written back, the password is the hash; read again, nothing changes.
  ASSERT_FALSE(WriteHostSettings(ConfigSlice(s), dir / "Host.cfg", HashCost::Minimal));
  EXPECT_EQ(dir.ReadBytes("Host.cfg").find("frezka"), std::string::npos);
  EXPECT_EQ(dir.ReadBytes("Host.bak").find("frezka"), std::string::npos);  // nor in the backup
  MachineState again;
  ASSERT_TRUE(ReadHostSettings(ConfigSlice(again), dir / "Host.cfg"));
  // The file now holds a hash, so reading it at the default cost hashes nothing again and gives
  // the same HostLines.
  EXPECT_EQ(HostLines(ConfigSlice(again)), HostLines(ConfigSlice(s)));
}

TEST(HostSettingsTest, MissingFileKeepsTheDefaults) {
  TempDir dir;
  MachineState s;
  // A missing file makes ReadHostSettings return false, and each device stays /dev/ttySn for index
  // n.
  EXPECT_FALSE(ReadHostSettings(ConfigSlice(s), dir / "Host.cfg"));
  EXPECT_EQ(s.Link.ComDevice[0], "/dev/ttyS0");
  EXPECT_EQ(s.Link.ComDevice[7], "/dev/ttyS7");
  EXPECT_EQ(s.CfgPasswordDefault, "");
}

}  // namespace
}  // namespace tessil
