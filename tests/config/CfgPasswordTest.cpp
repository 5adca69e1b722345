#include "config/CfgPassword.h"

#include <gtest/gtest.h>

#include "base/Strings.h"
#include "base/TextFile.h"
#include "config/MachineParamFile.h"
#include "config/SettingsLock.h"
#include "tests/support/TempDir.h"

namespace tessil {
namespace {

using testing::TempDir;

ParamReadOptions Fast() {
  ParamReadOptions options;
  options.hashCost = HashCost::Minimal;
  return options;
}

TEST(CfgPasswordTest, ClearPasswordOfAnOlderFileIsAcceptedAndWrittenHashed) {
  TempDir dir;
  dir.WriteBytes("Old.cfg", "MACHINE\r\n  CfgHeslo=tajne heslo\r\nENDMACHINE\r\n");
  MachineState s;
  ASSERT_TRUE(FileToParam(s, dir / "Old.cfg", Fast()));
  EXPECT_TRUE(IsPasswordHash(s.CfgPassword));
  EXPECT_TRUE(PasswordUnlocks(s.CfgPassword, "tajne"));  // compared in upper case
  EXPECT_TRUE(PasswordUnlocks(s.CfgPassword, "TAJNE"));
  EXPECT_FALSE(PasswordUnlocks(s.CfgPassword, "heslo"));
  EXPECT_FALSE(PasswordUnlocks(s.CfgPassword, ""));

  ASSERT_FALSE(ParamToFile(s, dir / "New.cfg"));
  std::string written = UpperAscii(dir.ReadBytes("New.cfg"));
  EXPECT_EQ(written.find("TAJNE"), std::string::npos);
  EXPECT_NE(written.find("  CFGHESLO=$ARGON2ID$"), std::string::npos);

  MachineState again;
  ASSERT_TRUE(FileToParam(again, dir / "New.cfg", Fast()));
  EXPECT_EQ(again.CfgPassword, s.CfgPassword);  // a hash is taken as it is
}

TEST(CfgPasswordTest, StoredForms) {
  const std::string fallback = HashPassword("VYCHOZI", HashCost::Minimal);
  const std::string other = HashPassword("JINE", HashCost::Minimal);
  const struct {
    const char* what;
    std::string line;
    std::string stored;
  } cases[] = {
      {"NOLK in any case stays the plain word", "  CfgHeslo=nolk", "NOLK"},
      {"no CfgHeslo line: the default", "  LimitX=1", fallback},
      {"a hash as written", "  CfgHeslo=" + other, other},
      {"something like a hash is refused", "  CfgHeslo=$argon2id$v=19$nic", fallback},
      {"empty: no password", "  CfgHeslo=", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.WriteBytes("a.cfg", c.line + "\r\n");
    MachineState s;
    s.CfgPasswordDefault = fallback;
    ASSERT_TRUE(FileToParam(s, dir / "a.cfg", Fast()));
    EXPECT_EQ(s.CfgPassword, c.stored);
  }
  // No password set: no entry opens the lock, not even an empty one.
  EXPECT_FALSE(PasswordUnlocks("", ""));
  EXPECT_FALSE(PasswordUnlocks("VYCHOZI", "VYCHOZI"));  // a clear text is no stored form
}

TEST(CfgPasswordTest, ProgramCostHashVerifies) {
  std::string hash = HashPassword("FREZKA");
  EXPECT_TRUE(IsPasswordHash(hash));
  EXPECT_TRUE(PasswordUnlocks(hash, "frezka"));
  EXPECT_NE(hash, HashPassword("FREZKA", HashCost::Minimal));  // salted
}

TEST(SettingsLockTest, NoLockOnlyToggles) {
  MachineState s;
  s.CfgPassword = "NOLK";
  ASSERT_TRUE(s.SettingsLocked);
  OpenLockWithoutPassword(s);
  EXPECT_FALSE(s.SettingsLocked);
  EXPECT_EQ(PressLock(s), LockPress::Locked);
  EXPECT_TRUE(s.SettingsLocked);
  EXPECT_EQ(PressLock(s), LockPress::Unlocked);
  EXPECT_FALSE(s.SettingsLocked);
}

TEST(SettingsLockTest, PasswordOpensTheLock) {
  MachineState s;
  s.CfgPassword = HashPassword("TAJNE", HashCost::Minimal);
  OpenLockWithoutPassword(s);
  EXPECT_TRUE(s.SettingsLocked);
  EXPECT_EQ(PressLock(s), LockPress::AskPassword);
  EXPECT_FALSE(EnterPassword(s, "NOLK"));
  EXPECT_FALSE(EnterPassword(s, "tajn"));
  EXPECT_TRUE(s.SettingsLocked);
  EXPECT_TRUE(EnterPassword(s, "tajne"));
  EXPECT_FALSE(s.SettingsLocked);
  EXPECT_EQ(PressLock(s), LockPress::Locked);
}

}  // namespace
}  // namespace tessil
