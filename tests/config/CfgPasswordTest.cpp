/*
 * Checks how the settings password is read, stored, written and checked. FileToParam turns a clear
 * CfgHeslo value into a salted hash, and ParamToFile and SaveParamFile write only that hash, also
 * into the backup. PasswordUnlocks compares an entry with a stored hash, and upper and lower case
 * are treated alike. Password lines in any other form are refused, both in the machine file and in
 * the host settings, and their text is kept out of diagnostics and out of operator messages. The
 * lock tests run PressLock, EnterPassword and OpenLockWithoutPassword on one MachineState and
 * check SettingsLocked after each call.
 */
#include "config/CfgPassword.h"

#include <gtest/gtest.h>

#include "base/Strings.h"
#include "base/TextFile.h"
#include "config/HostSettings.h"
#include "config/MachineParamFile.h"
#include "config/SettingsLock.h"
#include "shell/StateSlices.h"
#include "tests/support/ScriptedOperator.h"
#include "tests/support/TempDir.h"

namespace tessil {
namespace {

using testing::ScriptedOperator;
using testing::TempDir;

// Every FileToParam call in this file goes through these options, so any clear password met while
// reading is hashed at HashCost::Minimal rather than at the default cost.
ParamReadOptions Fast() {
  ParamReadOptions options;
  options.hashCost = HashCost::Minimal;
  return options;
}

// The clear value has two words, and only the first one ends up stored. The file it is saved to
// holds a hash, and reading that file back gives the very same hash instead of hashing it a second
// time.
TEST(CfgPasswordTest, ClearPasswordOfAnOlderFileIsAcceptedAndWrittenHashed) {
  TempDir dir;
  dir.WriteBytes("Old.cfg", "MACHINE\r\n  CfgHeslo=tajne heslo\r\nENDMACHINE\r\n");
  MachineState s;
  ASSERT_TRUE(FileToParam(ConfigSlice(s), dir / "Old.cfg", Fast()));
  EXPECT_TRUE(IsPasswordHash(s.CfgPassword));
  EXPECT_TRUE(PasswordUnlocks(s.CfgPassword, "tajne"));  // compared in upper case
  EXPECT_TRUE(PasswordUnlocks(s.CfgPassword, "TAJNE"));
  // "heslo" is the second word of the value, so it never became part of the password.
  EXPECT_FALSE(PasswordUnlocks(s.CfgPassword, "heslo"));
  // An empty entry does not match a password that is set.
  EXPECT_FALSE(PasswordUnlocks(s.CfgPassword, ""));

  ASSERT_FALSE(ParamToFile(ConfigSlice(s), dir / "New.cfg"));
  // The whole file is upper-cased before the search, so the clear password is caught in any case,
  // and the key is found as CFGHESLO however it was written.
  std::string written = UpperAscii(dir.ReadBytes("New.cfg"));
  EXPECT_EQ(written.find("TAJNE"), std::string::npos);
  EXPECT_NE(written.find("  CFGHESLO=$ARGON2ID$"), std::string::npos);

  MachineState again;
  ASSERT_TRUE(FileToParam(ConfigSlice(again), dir / "New.cfg", Fast()));
  EXPECT_EQ(again.CfgPassword, s.CfgPassword);  // a hash is taken as it is
}

TEST(CfgPasswordTest, StoredForms) {
  // Both values are real hashes made at setup. "other" differs from the fallback, so the "a hash
  // as written" case proves that a hash in the file wins over CfgPasswordDefault.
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
  // Each case reads a single line over a state whose CfgPasswordDefault is the fallback hash. A
  // missing line or a malformed hash gives the fallback, an empty value gives no password, and
  // NOLK is stored as the plain upper-case word.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    // There is no MACHINE block around the line, and the key is still read.
    dir.WriteBytes("a.cfg", c.line + "\r\n");
    MachineState s;
    s.CfgPasswordDefault = fallback;
    ASSERT_TRUE(FileToParam(ConfigSlice(s), dir / "a.cfg", Fast()));
    EXPECT_EQ(s.CfgPassword, c.stored);
  }
  // No password set: no entry opens the lock, not even an empty one.
  EXPECT_FALSE(PasswordUnlocks("", ""));
  EXPECT_FALSE(PasswordUnlocks("VYCHOZI", "VYCHOZI"));  // a clear text is no stored form
}

// A password line in another form than "CfgHeslo=value" is refused whole:
// the lock keeps its default, the operator hears of it, and no message
// shows the text, which may be the password.
TEST(CfgPasswordTest, MalformedPasswordLinesAreRefusedWithoutShowingThem) {
  // The same fallback as in StoredForms. A refused line shows up as the password being exactly
  // this hash.
  const std::string fallback = HashPassword("VYCHOZI", HashCost::Minimal);
  const struct {
    const char* line;
    const char* shown;
  } cases[] = {
      {"  CfgHeslo =tajne", "  CfgHeslo (hidden)"},  // the blank belongs to the key
      {"  CfgHeslo tajne", "  CfgHeslo (hidden)"},
      {"  cfgheslo:tajne", "  cfgheslo (hidden)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    TempDir dir;
    dir.WriteBytes("a.cfg", std::string("MACHINE\r\n") + c.line + "\r\nENDMACHINE\r\n");
    MachineState s;
    s.CfgPasswordDefault = fallback;
    DiagnosticList diag;
    // The operator is primed with the one message it must see. After the read the test checks that
    // exactly one message came and that the clear text is not in it.
    ScriptedOperator op;
    op.Expect("Chybný zápis hesla (CfgHeslo) na řádku 2 souboru");
    ParamReadOptions options = Fast();
    options.diag = &diag;
    options.op = &op;
    // The read still succeeds, because a refused password line does not fail the file.
    ASSERT_TRUE(FileToParam(ConfigSlice(s), dir / "a.cfg", options));
    EXPECT_EQ(s.CfgPassword, fallback);
    ASSERT_EQ(diag.items.size(), 1u);
    EXPECT_EQ(diag.items[0].reason, "password line not of the form CfgHeslo=value: refused");
    // The blanks before the key and the key's own case are kept. Everything after the key,
    // including any separator, becomes " (hidden)", so "  CfgHeslo =tajne" and "  cfgheslo:tajne"
    // both end at the key.
    EXPECT_EQ(diag.items[0].text, c.shown);
    ASSERT_EQ(op.Seen().size(), 1u);
    EXPECT_EQ(op.Seen()[0].text.find("tajne"), std::string::npos);

    // The host settings refuse the same lines the same way.
    dir.WriteBytes("Host.cfg", std::string("HOST\r\n") + c.line + "\r\nENDHOST\r\n");
    DiagnosticList hostDiag;
    MachineState host;
    // The host file is read at Minimal cost as well, because a clear password there would also be
    // hashed.
    ASSERT_TRUE(
        ReadHostSettings(ConfigSlice(host), dir / "Host.cfg", &hostDiag, HashCost::Minimal));
    // The host read has no default of its own to fall back to, so a refused line leaves
    // CfgPasswordDefault empty.
    EXPECT_EQ(host.CfgPasswordDefault, "");
    ASSERT_EQ(hostDiag.items.size(), 1u);
    EXPECT_EQ(hostDiag.items[0].text, c.shown);
  }
}

// The first save after a clear password keeps the previous file as the
// backup, but with the password hashed; every other byte stays.
TEST(CfgPasswordTest, BackupOfAClearPasswordHoldsItHashed) {
  TempDir dir;
  const std::string older =
      "MACHINE\r\n  LimitX=250\r\n  CfgHeslo=tajne heslo\r\n  CfgHeslo tajne2\r\n"
      "  CfgHeslo=NOLK\r\nENDMACHINE\r\n";
  dir.WriteBytes("Default.cfg", older);
  MachineState s;
  ASSERT_TRUE(FileToParam(ConfigSlice(s), dir / "Default.cfg", Fast()));
  // Saving over the file that was just read moves its old content to Default.bak. The backup is
  // not a byte copy, though: the clear passwords in it are replaced by hashes.
  ASSERT_FALSE(SaveParamFile(ConfigSlice(s), dir / "Default.cfg", HashCost::Minimal));
  const std::string backup = dir.ReadBytes("Default.bak");
  EXPECT_EQ(UpperAscii(backup).find("TAJNE"), std::string::npos) << backup;
  std::vector<std::string> lines;
  ASSERT_TRUE(ReadTextFile(dir / "Default.bak", lines));
  // Six lines means that hashing added no line and dropped none.
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[1], "  LimitX=250");
  EXPECT_EQ(lines[4], "  CfgHeslo=NOLK");
  ASSERT_TRUE(lines[2].starts_with("  CfgHeslo=$argon2id$"));
  // substr(11) skips the two blanks, the eight letters of CfgHeslo and the separator, which leaves
  // only the hash.
  EXPECT_TRUE(PasswordUnlocks(lines[2].substr(11), "tajne"));
  ASSERT_TRUE(lines[3].starts_with("  CfgHeslo $argon2id$"));  // still no well-formed line
  EXPECT_TRUE(PasswordUnlocks(lines[3].substr(11), "tajne2"));
  // HideClearPasswords gives nullopt here, which shows that the newly written Default.cfg holds no
  // clear password.
  EXPECT_EQ(HideClearPasswords(dir.ReadBytes("Default.cfg"), HashCost::Minimal), std::nullopt);
}

TEST(CfgPasswordTest, ProgramCostHashVerifies) {
  // HashPassword without a cost argument uses the program's own cost. The result still passes
  // IsPasswordHash and verifies against a lower-case entry.
  std::string hash = HashPassword("FREZKA");
  EXPECT_TRUE(IsPasswordHash(hash));
  EXPECT_TRUE(PasswordUnlocks(hash, "frezka"));
  EXPECT_NE(hash, HashPassword("FREZKA", HashCost::Minimal));  // salted
}

// With NOLK as the stored password the state starts locked. OpenLockWithoutPassword opens it, and
// each PressLock flips the lock and reports which way it went.
TEST(SettingsLockTest, NoLockOnlyToggles) {
  MachineState s;
  s.CfgPassword = "NOLK";
  ASSERT_TRUE(s.SettingsLocked);
  OpenLockWithoutPassword(ConfigSlice(s));
  EXPECT_FALSE(s.SettingsLocked);
  EXPECT_EQ(PressLock(ConfigSlice(s)), LockPress::Locked);
  EXPECT_TRUE(s.SettingsLocked);
  EXPECT_EQ(PressLock(ConfigSlice(s)), LockPress::Unlocked);
  EXPECT_FALSE(s.SettingsLocked);
}

// With a real hash stored, OpenLockWithoutPassword leaves the lock shut, and PressLock asks for
// the password instead of toggling.
TEST(SettingsLockTest, PasswordOpensTheLock) {
  MachineState s;
  s.CfgPassword = HashPassword("TAJNE", HashCost::Minimal);
  OpenLockWithoutPassword(ConfigSlice(s));
  EXPECT_TRUE(s.SettingsLocked);
  EXPECT_EQ(PressLock(ConfigSlice(s)), LockPress::AskPassword);
  // Typing NOLK does not open a lock that holds a real hash.
  EXPECT_FALSE(EnterPassword(ConfigSlice(s), "NOLK"));
  // A prefix of the password is refused.
  EXPECT_FALSE(EnterPassword(ConfigSlice(s), "tajn"));
  EXPECT_TRUE(s.SettingsLocked);
  EXPECT_TRUE(EnterPassword(ConfigSlice(s), "tajne"));
  EXPECT_FALSE(s.SettingsLocked);
  // Once the lock is open, pressing it closes it again without asking for anything.
  EXPECT_EQ(PressLock(ConfigSlice(s)), LockPress::Locked);
}

}  // namespace
}  // namespace tessil
