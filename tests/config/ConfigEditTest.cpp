/*
 * Checks the settings-editing layer that sits over one MachineState. ConfigFields reads and writes
 * keys through ConfigSlice and applies the same per-key rules as the parameter file, and
 * FinishEntries lowers speeds once the entries are in. LockViewOf and RefusedSaveName decide what
 * a locked dialog enables and which file names may be written. The file also covers the arc
 * tolerance text, the command sequence SetControllerBaud sends to a ConfigMachine, and the help
 * text behind each ConfigPage in the demo data.
 */
#include "config/ConfigEdit.h"

#include <gtest/gtest.h>

#include "config/ConfigMachine.h"
#include "config/MachineParamFile.h"
#include "drawing/GlobalSetup.h"
#include "shell/StateSlices.h"
#include "tests/support/ScriptedOperator.h"
#include "tests/support/TempDir.h"

namespace tessil {
namespace {

using testing::ScriptedOperator;
using testing::SourcePath;

// The parameters are reset by InitParam and the setup and layer values are set to their defaults,
// so each refused entry leaves a known default to compare with.
MachineState StartState() {
  MachineState s;
  InitParam(ConfigSlice(s));
  SetSetupDefaults(s.Setup, s.Layers, "");
  return s;
}

// Entries go through the same rules as the file's values; a refused one
// keeps the value and is shown with the entry.
TEST(ConfigEditTest, EntriesFollowTheKeyRules) {
  struct Case {
    const char* key;
    const char* entry;
    bool taken;
    const char* shown;  // the edit's text afterwards
  } cases[] = {
      {"LimitZ", "10", false, "-50"},       // Z travel counts downwards
      {"LimitZ", "-80", true, "-80"},
      {"KrNaMmX", "2*40", true, "80"},      // a chain is evaluated
      {"VmaxX", "10/0", false, "20"},       // no division by zero
      {"KrNaMmY", "abc", false, "80"},
      {"PackLen", "2", true, "4"},          // clamped, not refused
      {"Baud", "14400", false, "38400"},    // not a serial speed
      {"IpAdr", "n", true, "n"},
      {"InStartNum", "16", false, "0"},     // inputs are 0..15
      {"MinPulsu", "1.5", false, "40"},     // integers are whole
      {"PosTool3Z", "2", false, "0"},       // tool places lie below the top
      {"PosTool3X", "12,5", true, "12.5"},
      {"Io2Output5", "-1", false, "0"},
      {"GridDist", "-1", false, "10"},      // a setup value: >= 0
      {"GridDist", "2,5", true, "2.5"},
      {"GUItype", "QMX", true, "QMX"},
  };
  // Each case gets a fresh state, so a refused entry shows that default: LimitZ keeps -50 and Baud
  // keeps 38400.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + "=" + c.entry);
    MachineState s = StartState();
    ConfigFields fields(ConfigSlice(s));
    ScriptedOperator op;
    // Only a refused entry expects a message, and that message carries the entry exactly as it was
    // typed.
    if (!c.taken) op.Expect(std::string("Špatné číslo: ") + c.entry);
    EXPECT_EQ(fields.Take(c.key, c.entry, &op), c.taken);
    // Text shows the stored value rather than the entry. "2*40" reads back as 80, "12,5" as 12.5,
    // and PackLen 2 as the clamped 4.
    EXPECT_EQ(fields.Text(c.key), c.shown);
    EXPECT_TRUE(op.AllAnswered());
  }
}

TEST(ConfigEditTest, ChoicesAndSwitchesSetWhatTheFileWould) {
  MachineState s = StartState();
  ConfigFields fields(ConfigSlice(s));
  // Choices lists the fixed options of a key and is empty for a free entry such as LimitX.
  EXPECT_EQ(fields.Choices("ComPort").back(), "LAN");
  // These eight choices match the eight serial speeds the file reader accepts.
  EXPECT_EQ(fields.Choices("Baud").size(), 8u);
  EXPECT_EQ(fields.Choices("Io1Adr").back(), "n");
  EXPECT_TRUE(fields.Choices("LimitX").empty());

  // Take and SetChecked write straight into the state, so choosing USB also sets Link.Kind.
  EXPECT_TRUE(fields.Take("ComPort", "USB", nullptr));
  EXPECT_EQ(s.Link.Kind, LinkKind::Usb);
  fields.SetChecked("CheckSum", true);
  EXPECT_TRUE(s.Link.ChecksumEnabled);
  EXPECT_TRUE(fields.Checked("CheckSum"));
  fields.SetChecked("UseGL", true);
  EXPECT_TRUE(s.Setup.UseGL);

  EXPECT_FALSE(fields.Has("NoSuchKey"));
  // Layer1 is not a field here, and Take of an unknown key fails without a message.
  EXPECT_FALSE(fields.Has("Layer1"));
  EXPECT_FALSE(fields.Take("NoSuchKey", "1", nullptr));
}

TEST(ConfigEditTest, FinishLowersTheSpeedsToWhatTheStepRateAllows) {
  MachineParams p;
  p.MaxPulsu = 16000;
  p.MinPulsu = 40;
  p.KrNaMmX = 1000;  // at most 16 mm/s
  p.KrNaMmY = 80;    // at most 200 mm/s: VmaxY 20 stays
  p.KrNaMmZ = 400;   // 40 mm/s
  p.Vmax = {30, 20, 20, 10};
  // Each axis speed is capped at MaxPulsu divided by that axis's gearing. For X that is 16000 /
  // 1000 = 16, so 30 drops to 16. Y and Z allow 200 and 40, so their 20 stays. MinStepRate is
  // MinPulsu over the smallest gearing.
  FinishEntries(p);
  EXPECT_DOUBLE_EQ(static_cast<double>(p.Vmax.X), 16.0);
  EXPECT_DOUBLE_EQ(static_cast<double>(p.Vmax.Y), 20.0);
  EXPECT_DOUBLE_EQ(static_cast<double>(p.Vmax.Z), 20.0);
  EXPECT_DOUBLE_EQ(static_cast<double>(p.MinStepRate), 0.5);  // 40 / 80
}

TEST(ConfigEditTest, LockViewAndSaveNames) {
  // The second argument enables the MPG page only when the first argument leaves the settings
  // open.
  LockView locked = LockViewOf(true, true);
  EXPECT_FALSE(locked.machinePagesEnabled);
  EXPECT_FALSE(locked.mpgEnabled);
  EXPECT_EQ(locked.caption, "Nastavení   (stroje  Kovalt) - částečně uzamčeno");
  EXPECT_EQ(locked.logLine, "MachineParam Locked");
  LockView open = LockViewOf(false, false);
  EXPECT_TRUE(open.machinePagesEnabled);
  EXPECT_FALSE(open.mpgEnabled);       // no MPG unit
  EXPECT_FALSE(open.measureAutoEnabled);
  EXPECT_TRUE(LockViewOf(false, true).mpgEnabled);
  EXPECT_EQ(open.caption, "Nastavení   (stroje  Kovalt) - vše přístupné");

  struct Case {
    const char* path;
    bool locked;
    const char* log;  // empty: may be written
  } cases[] = {
      {"/m/Gcode.cfg", false, "Error:ReservedCfgName"},
      {"/m/gcode.CFG", true, "Error:ReservedCfgName"},
      {"/m/Default.cfg", true, "Error:CfgLocked"},
      {"/m/DEFAULT.cfg", false, ""},
      {"/m/Dilna.cfg", true, ""},
  };
  // Gcode.cfg is refused in any case, locked or not. Default.cfg is refused when locked. Other
  // names pass. An accepted name gives no Notice, and that is compared as an empty tag.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::optional<Notice> refused = RefusedSaveName(c.path, c.locked);
    EXPECT_EQ(refused ? refused->logTag : "", c.log);
  }
  // The notice names the file without its folder.
  EXPECT_EQ(RefusedSaveName("/m/Gcode.cfg", false)->text, "Nepovolený název souboru: Gcode.cfg");
  EXPECT_EQ(RefusedSaveName("/m/Default.cfg", true)->text,
            "Nastavení je uzamčeno, nejde přepsat Default.cfg");
}

TEST(ConfigEditTest, ArcToleranceTest) {
  EXPECT_EQ(ArcToleranceText("1", "10"), "0.0489434837048464");  // 1 - cos(pi/10)
  EXPECT_EQ(ArcToleranceText("2", "2"), "2");
  EXPECT_EQ(ArcToleranceText("x", "10"), "???");
  EXPECT_EQ(ArcToleranceText("1", "0"), "???");
}

// Records every command and fails the send whose 1-based count equals failAt, so -1 never fails.
// WaitMs is summed instead of waiting.
class RecordingMachine final : public ConfigMachine {
 public:
  bool SendMainUnit(std::string_view command) override {
    sent.emplace_back(command);
    return static_cast<int>(sent.size()) != failAt;
  }
  void WaitMs(int ms) override { waited += ms; }
  std::vector<std::string> sent;
  int failAt = -1;
  int waited = 0;
};

TEST(ConfigEditTest, SettingTheControllerSpeed) {
  RecordingMachine machine;
  // The divisor is 115200 / baud: 38400 gives 3, written as 03, and 9600 gives 12, written as 0C.
  // Sixteen EWB writes for 0..F are followed by EWFE and J, then a 100 ms wait.
  EXPECT_TRUE(SetControllerBaud(machine, 38400));
  ASSERT_EQ(machine.sent.size(), 18u);
  EXPECT_EQ(machine.sent[0], "EWB0,03");
  EXPECT_EQ(machine.sent[15], "EWBF,03");
  EXPECT_EQ(machine.sent[16], "EWFE,03");
  EXPECT_EQ(machine.sent[17], "J");
  EXPECT_EQ(machine.waited, 100);

  RecordingMachine failing;
  failing.failAt = 3;
  // The third send fails, so sending stops after three commands and the wait never happens.
  EXPECT_FALSE(SetControllerBaud(failing, 9600));
  EXPECT_EQ(failing.sent.size(), 3u);
  EXPECT_EQ(failing.sent[0], "EWB0,0C");
  EXPECT_EQ(failing.waited, 0);

  // Above 115200 the divisor is 0: nothing is sent.
  RecordingMachine fast;
  EXPECT_FALSE(SetControllerBaud(fast, 230400));
  EXPECT_TRUE(fast.sent.empty());
}

TEST(ConfigEditTest, HelpTextsOfTheDemo) {
  Paths demo(SourcePath("data/demo"));
  // Every page with a help word must find a non-empty text in data/demo. Pages without a word are
  // skipped.
  for (const ConfigPage& page : ConfigPages()) {
    if (*page.helpWord == '\0') continue;
    EXPECT_FALSE(PageHelpText(demo, page.helpWord).empty()) << page.helpWord;
  }
  EXPECT_EQ(PageHelpText(demo, "Automatika"),
            "Přístupné jen při použití automatické výměny nástrojů");
  EXPECT_EQ(PageHelpText(demo, ""), "");
  // An empty word, or a folder without help data, gives an empty text.
  EXPECT_EQ(PageHelpText(Paths("/nonexistent"), "View"), "");
}

}  // namespace
}  // namespace tessil
