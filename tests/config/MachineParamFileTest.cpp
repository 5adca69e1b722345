/*
 * Checks the machine parameter file end to end. ParamLines renders a state as the lines of the
 * MACHINE, SETUP and related blocks. ParamToFile and SaveParamFile write those lines with CR LF,
 * and SaveParamFile also keeps the previous file as .bak. FileToParam reads a file back over an
 * existing state, key by key. Depending on the key, a bad value keeps the previous one or is
 * clamped, and every line that is ignored or refused goes to ParamReadOptions.diag. The round-trip
 * tests move every parameter away from its default and require the written file to read back into
 * the same lines.
 */
#include "config/MachineParamFile.h"

#include <gtest/gtest.h>

#include <functional>

#include "base/SaveWithBackup.h"
#include "base/TextFile.h"
#include "drawing/GlobalSetup.h"
#include "shell/StateSlices.h"
#include "tests/support/ScriptedOperator.h"
#include "tests/support/TempDir.h"

namespace tessil {
namespace {

using testing::ScriptedOperator;
using testing::SourcePath;
using testing::TempDir;

// The state as start-up leaves it before the file is read: reference points
// from the main window's creation, the defaults of every parameter.
MachineState StartState() {
  MachineState s;
  // A refused RefBodGlobZ line leaves this -5 in place in the cases below.
  s.RefBodGlob = {0, 0, -5, 0};
  InitParam(ConfigSlice(s));
  SetSetupDefaults(s.Setup, s.Layers, "");
  return s;
}

void WriteCfg(const TempDir& dir, const std::string& name, const std::string& utf8) {
  // The files are stored in code page 1250, so test text is written in UTF-8 and converted.
  dir.WriteBytes(name, Utf8ToCp1250(utf8));
}

TEST(MachineParamFileTest, WritesEveryKeyInItsOrderWithItsDefault) {
  MachineState s = StartState();
  std::vector<std::string> golden;
  // The golden file holds the expected lines. Both ParamLines and the file on disk must match it,
  // so any key that is added, moved or given a new default shows as a difference.
  ASSERT_TRUE(ReadTextFile(SourcePath("tests/data/config/Defaults.cfg"), golden));
  EXPECT_EQ(ParamLines(ConfigSlice(s)), golden);

  TempDir dir;
  ASSERT_FALSE(ParamToFile(ConfigSlice(s), dir / "Default.cfg"));
  std::string bytes = dir.ReadBytes("Default.cfg");
  std::vector<std::string> written;
  // ReadTextFile drops the line ends, so only the content is compared with the golden lines.
  ReadTextFile(dir / "Default.cfg", written);
  EXPECT_EQ(written, golden);
  EXPECT_EQ(bytes.find('\n'), bytes.find("\r\n") + 1);  // CR LF line ends
}

TEST(MachineParamFileTest, InitParamKeepsHostSettingsAndResetsTheRest) {
  MachineState s = StartState();
  s.Link.ComDevice[0] = "/dev/ttyUSB0";
  s.CfgPasswordDefault = "NOLK";
  s.Link.Baud = 9600;
  s.Params.KrNaMmX = 1;
  s.PosTool[5].X = 3;
  s.Params.DefaultRychloposuv = 7;  // set by the tool table
  // InitParam resets the machine values, such as Baud back to 38400 and KrNaMmX to 80. It leaves
  // the devices and DefaultRychloposuv alone and copies CfgPasswordDefault into CfgPassword.
  InitParam(ConfigSlice(s));
  EXPECT_EQ(s.Link.ComDevice[0], "/dev/ttyUSB0");
  EXPECT_EQ(s.CfgPassword, "NOLK");
  EXPECT_EQ(s.Link.Baud, 38400);
  EXPECT_EQ(s.Params.KrNaMmX, 80);
  EXPECT_EQ(s.PosTool[5].X, 0);
  EXPECT_EQ(s.Params.DefaultRychloposuv, 7);
}

// Each case is a few lines inside MACHINE..ENDMACHINE, read over a state that
// differs from the defaults where "keeps the previous value" must show.
TEST(MachineParamFileTest, EachLineLeavesItsValue) {
  struct Case {
    const char* what;
    std::string lines;
    std::function<void(const MachineState&)> check;
  };
  // Each case lists its lines as they sit inside MACHINE..ENDMACHINE, followed by a check on the
  // state after the read.
  const Case cases[] = {
      {"a positive LimitZ is rejected", "  LimitZ=10\r\n",
       [](const MachineState& s) { EXPECT_EQ(s.Limit.Z, -50); }},
      {"limits take their signs", "  LimitZ=-80\r\n  LimitX=-1\r\n  LimitA=0\r\n",
       [](const MachineState& s) {
         // LimitX -1 is refused and keeps its default of 180, while Z must be negative and -80 is
         // taken.
         EXPECT_EQ(s.Limit, (Vec4{180, 120, -80, 0}));
       }},
      {"Baud 14400 keeps the previous speed", "  Baud=14400\r\n",
       [](const MachineState& s) { EXPECT_EQ(s.Link.Baud, 57600); }},
      {"one of the eight speeds", "  Baud=921600\r\n  VmonBaud=9600\r\n",
       [](const MachineState& s) {
         EXPECT_EQ(s.Link.Baud, 921600);
         EXPECT_EQ(s.Link.VmonBaud, 9600);
       }},
      {"COM9 keeps the previous port and transport", "  ComPort=COM9\r\n",
       [](const MachineState& s) {
         EXPECT_EQ(s.Link.ComPort, "USB");
         EXPECT_EQ(s.Link.Kind, LinkKind::Usb);
       }},
      {"a serial port in lower case", "  ComPort=com3\r\n",
       [](const MachineState& s) {
         EXPECT_EQ(s.Link.ComPort, "COM3");
         EXPECT_EQ(s.Link.Kind, LinkKind::Serial);
       }},
      {"LAN", "  ComPort=LAN\r\n",
       [](const MachineState& s) { EXPECT_EQ(s.Link.Kind, LinkKind::Lan); }},
      {"the monitor port is serial only", "  VmonPort=USB\r\n  VmonPort=COM0\r\n",
       [](const MachineState& s) { EXPECT_EQ(s.Link.VmonPort, "COM1"); }},
      {"PackLen 2 gives 4", "  PackLen=2\r\n",
       [](const MachineState& s) { EXPECT_EQ(s.Link.BlockLimit, 4); }},
      {"PackLen 100 gives 64", "  PackLen=100\r\n",
       [](const MachineState& s) { EXPECT_EQ(s.Link.BlockLimit, 64); }},
      {"IpAdr n and N mark the unit absent", "  IpAdr=n\r\n  CntAdr=N\r\n",
       [](const MachineState& s) {
         EXPECT_EQ(s.Link.AddrInterpolator, 'n');
         EXPECT_EQ(s.Link.AddrCounter, 'n');
       }},
      {"addresses 0..7 only", "  FrekvAdr=5x\r\n  Io1Adr=8\r\n  Io2Adr=\r\n  ChangeAdr=a\r\n",
       [](const MachineState& s) {
         EXPECT_EQ(s.Link.AddrSpindle, '5');
         EXPECT_EQ(s.Link.AddrIo1, 'n');
         EXPECT_EQ(s.Link.AddrIo2, 'n');
         EXPECT_EQ(s.Link.AddrToolChanger, 'n');
       }},
      {"a chain 2*40 gives 80", "  KrNaMmX=2*40\r\n",
       [](const MachineState& s) { EXPECT_EQ(s.Params.KrNaMmX, 80); }},
      {"VmaxX 10/0 is rejected", "  VmaxX=10/0\r\n",
       [](const MachineState& s) { EXPECT_EQ(s.Params.Vmax.X, 20); }},
      {"a value followed by a comment", "  VmaxY=12,5 mm/s\r\n  MinPulsu=50 pulzu\r\n",
       [](const MachineState& s) {
         EXPECT_EQ(s.Params.Vmax, (Vec4{20, 12.5L, 20, 10}));
         EXPECT_EQ(s.Params.MinPulsu, 50);
       }},
      {"input 3 in lower case with a two-word name", "  intr3=1,0,two words\r\n",
       [](const MachineState& s) {
         EXPECT_TRUE(s.Params.Intr[3].Enabled);
         EXPECT_FALSE(s.Params.Intr[3].ActiveHigh);
         EXPECT_EQ(s.Params.Intr[3].Name, "TWO");
       }},
      {"input masks are cleared, names kept; names cut at 20",
       "  Intr15=0,1,ABCDEFGHIJKLMNOPQRSTUVWXYZ\r\n",
       [](const MachineState& s) {
         EXPECT_FALSE(s.Params.Intr[2].Enabled);
         EXPECT_EQ(s.Params.Intr[2].Name, "Intr2");
         EXPECT_TRUE(s.Params.Intr[15].ActiveHigh);
         EXPECT_EQ(s.Params.Intr[15].Name, "ABCDEFGHIJKLMNOPQRST");
       }},
      {"I/O unit inputs; their flags are cleared first", "  Io2Intr5=1,1,1,Lis dole\r\n",
       [](const MachineState& s) {
         const IoInputParam& in = s.Params.Io[1].Inputs[5];
         EXPECT_TRUE(in.Alrm1 && in.Plrt && in.Alrm2);
         EXPECT_EQ(in.Name, "LIS");
         EXPECT_FALSE(s.Params.Io[0].Inputs[1].Plrt);
       }},
      {"keys in any case, the last one wins", "  limitx=100\r\n  LIMITX=150\r\n",
       [](const MachineState& s) { EXPECT_EQ(s.Limit.X, 150); }},
      {"a blank before = matches nothing", "  LimitX =100\r\n",
       [](const MachineState& s) { EXPECT_EQ(s.Limit.X, 180); }},
      {"booleans are TRUE exactly", "  OnIntrUp=1\r\n  UseMpg=true\r\n",
       [](const MachineState& s) {
         EXPECT_FALSE(s.Params.OnIntrUp);
         EXPECT_TRUE(s.Params.UseMpg);
       }},
      {"integers only whole", "  MinPulsu=40.5\r\n  MaxPulsu=2*8000\r\n  Delay=-3\r\n",
       [](const MachineState& s) {
         EXPECT_EQ(s.Params.MinPulsu, 40);
         EXPECT_EQ(s.Params.MaxPulsu, 16000);
         EXPECT_EQ(s.Params.Delay, -3);
       }},
      {"input numbers 0..15", "  InStartNum=16\r\n  InStopNum=15\r\n",
       [](const MachineState& s) {
         EXPECT_EQ(s.Params.InStartNum, 0);
         EXPECT_EQ(s.Params.InStopNum, 15);
       }},
      {"raw texts keep case and blanks",
       "  UsbDescriptor=FT232R USB UART\r\n  LanNameIP=Stroj.local\r\n",
       [](const MachineState& s) {
         EXPECT_EQ(s.Link.UsbDescriptor, "FT232R USB UART");
         EXPECT_EQ(s.Link.LanNameIP, "Stroj.local");
       }},
      {"reference points: global Z not positive, local any",
       "  RefBodGlobZ=3\r\n  RefBodGlobX=12\r\n  RefBodLocZ=3\r\n",
       [](const MachineState& s) {
         EXPECT_EQ(s.RefBodGlob, (Vec4{12, 0, -5, 0}));
         EXPECT_EQ(s.RefBodLoc, (Vec4{0, 0, 3, 0}));
       }},
      {"tool places and sensors by axis",
       "  PosTool64A=7\r\n  PosTool64Z=-2\r\n  PosTool1Z=2\r\n  PevnySensStartZ=-4\r\n"
       "  PohybSensStartY=6\r\n",
       [](const MachineState& s) {
         EXPECT_EQ(s.PosTool[63], (Vec4{0, 0, -2, 7}));
         EXPECT_EQ(s.PosTool[0].Z, 0);
         EXPECT_EQ(s.Params.PevnySensStart.Z, -4);
         EXPECT_EQ(s.Params.PohybSensStart.Y, 6);
       }},
      {"squareness error of any sign", "  KompenzaceZkoseniXY_mm/m=-0,5\r\n",
       [](const MachineState& s) { EXPECT_EQ(s.Params.KompenzaceZkoseniXY, -0.5L); }},
      {"the lowest speed follows the smallest gearing", "  KrNaMmZ=20\r\n",
       [](const MachineState& s) { EXPECT_EQ(s.Params.MinStepRate, 2); }},
      {"a zero gearing leaves the lowest speed", "  KrNaMmY=0\r\n",
       [](const MachineState& s) {
         EXPECT_EQ(s.Params.KrNaMmY, 0);
         EXPECT_EQ(s.Params.MinStepRate, 0.5L);
       }},
      {"MaxLinkLoad is read", "  MaxLinkLoad=900\r\n",
       [](const MachineState& s) { EXPECT_EQ(s.MaxLinkLoad, 900); }},
      {"a machine key inside the setup block",
       "ENDMACHINE\r\nSETUP\r\n  LimitY=99\r\n  UseGL=TRUE\r\n",
       [](const MachineState& s) {
         EXPECT_EQ(s.Limit.Y, 99);
         EXPECT_TRUE(s.Setup.UseGL);
       }},
      {"unit info and the machine family are not read",
       "  TypStroje=Jiny\r\nUNITINFO\r\n  UnitVer=9.9\r\n  UnitID=X\r\nENDUNITINFO\r\n",
       [](const MachineState& s) {
         EXPECT_EQ(s.UnitVer, "");
         EXPECT_EQ(s.UnitID, "");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MachineState s = StartState();
    // These values differ from the defaults, so a refused line visibly keeps them. The two input
    // flags show that the reader clears them.
    s.Link.ComPort = "USB";
    s.Link.Kind = LinkKind::Usb;
    s.Link.Baud = 57600;
    s.Params.Intr[2].Enabled = true;
    s.Params.Io[0].Inputs[1].Plrt = true;
    TempDir dir;
    WriteCfg(dir, "a.cfg", "MACHINE\r\n" + c.lines + "ENDMACHINE\r\n");
    // FileToParam returns true once the file has been read, whatever lines it refused.
    ASSERT_TRUE(FileToParam(ConfigSlice(s), dir / "a.cfg"));
    c.check(s);
  }
}

TEST(MachineParamFileTest, BadIoOutputValueIsShownAndKeepsTheOldOne) {
  MachineState s = StartState();
  s.Params.Io[0].OutputUse[3] = 2;
  ScriptedOperator op;
  // Messages come in file order, and the entry "x1" is shown upper-cased.
  op.Expect("Špatné číslo: X1").Expect("Špatné číslo: -2");
  TempDir dir;
  // No block surrounds these lines, and Io1Output3 lands in OutputUse[3]. The value -2 is refused,
  // so OutputUse[4] keeps its 0.
  WriteCfg(dir, "a.cfg", "  Io1Output3=x1\r\n  Io1Output4=-2\r\n  Io3Output7=5\r\n");
  ParamReadOptions options;
  options.op = &op;
  ASSERT_TRUE(FileToParam(ConfigSlice(s), dir / "a.cfg", options));
  EXPECT_EQ(s.Params.Io[0].OutputUse[3], 2);
  EXPECT_EQ(s.Params.Io[0].OutputUse[4], 0);
  EXPECT_EQ(s.Params.Io[2].OutputUse[7], 5);
}

TEST(MachineParamFileTest, ReportsEveryIgnoredOrRefusedLine) {
  TempDir dir;
  WriteCfg(dir, "a.cfg",
           "MACHINE\r\n"                     // 1
           "  LimitZ=10\r\n"                 // 2
           "  Baud=14400\r\n"                // 3
           "  Bogus=1\r\n"                   // 4
           "  TypStroje=Kovalt\r\n"          // 5
           "  CfgHeslo=$argon2id$tajne\r\n"  // 6
           "  PackLen=100\r\n"               // 7
           "garbage\r\n"                     // 8
           "ENDMACHINE\r\n"                  // 9
           "UNITINFO\r\n"                    // 10
           "  UnitVer=1.2\r\n"               // 11
           "ENDUNITINFO\r\n"                 // 12
           "SETUP\r\n"                       // 13
           "  PACKED\r\n"                    // 14
           "  LimitX=100\r\n"                // 15
           "  ZoomInRatio=-2\r\n"            // 16
           "  Nothing=1\r\n"                 // 17
           "ENDSETUP\r\n");                  // 18
  MachineState s = StartState();
  DiagnosticList diag;
  ParamReadOptions options;
  options.diag = &diag;
  ASSERT_TRUE(FileToParam(ConfigSlice(s), dir / "a.cfg", options));
  std::vector<std::pair<size_t, std::string>> seen;
  for (const Diagnostic& d : diag.items) {
    // Each item carries the file path and a 1-based line number.
    EXPECT_EQ(d.file, (dir / "a.cfg").string());
    seen.emplace_back(d.line, d.reason);
  }
  EXPECT_EQ(seen, (std::vector<std::pair<size_t, std::string>>{
                      {2, "not a number <= 0"},
                      {3, "not one of the serial speeds 9600..921600"},
                      {4, "unknown key"},
                      {5, "machine family: written, not read"},
                      {6, "not a valid password hash"},
                      {7, "clamped to 64"},
                      {8, "not a key line"},
                      {11, "written for information, not read"},
                      {16, "not a number >= 0"},
                      {17, "unknown setup key"},
                  }));
  ASSERT_EQ(diag.items.size(), 10u);
  EXPECT_EQ(diag.items[4].text, "  CfgHeslo=(hidden)");
  EXPECT_EQ(diag.items[0].text, "  LimitZ=10");
  // LimitX inside SETUP was taken even while other lines around it were refused.
  EXPECT_EQ(s.Limit.X, 100);
}

// Every parameter away from its default.
MachineState Changed() {
  MachineState s = StartState();
  MachineParams& p = s.Params;
  LinkSettings& l = s.Link;
  // Each value below differs from its default, so the round trip can tell which key carried it.
  p.OnLoadOn = p.DirMeas = p.GcodeStep = p.OnStartRefer = p.FeedUnitmmpm = true;
  l.ComPort = "LAN";
  l.Kind = LinkKind::Lan;
  l.Baud = 115200;
  l.UsbDescriptor = "FT232R USB UART";
  l.LanNameIP = "Stroj.local";
  l.LanPort = 14000;
  l.BlockEnabled = true;
  l.BlockLimit = 32;
  l.AddrInterpolator = '1';
  l.AddrCounter = '0';
  l.AddrSpindle = '2';
  l.AddrIo1 = '3';
  l.AddrIo2 = '4';
  l.AddrIo3 = '5';
  l.AddrToolChanger = '6';
  p.MinPulsu = 50;
  p.MaxPulsu = 20000;
  l.ChecksumEnabled = true;
  s.CfgPassword = HashPassword("TAJNE", HashCost::Minimal);
  l.UseVmon = true;
  l.VmonPort = "COM2";
  l.VmonBaud = 57600;
  for (int n = 0; n < 16; ++n) {
    // Even inputs are enabled and inputs with n % 3 == 1 are active low. Inputs 1, 7 and 13 have
    // both flags false and get the KONCAK name.
    p.Intr[n] = {n % 2 == 0, n % 3 != 1, "VSTUP" + std::to_string(n)};
    if (!p.Intr[n].Enabled && !p.Intr[n].ActiveHigh) p.Intr[n].Name = "KONCAK" + std::to_string(n);
  }
  p.OnIntrUp = false;
  p.InputStart = p.InputStop = p.InputCover = p.InputKey = true;
  p.InStartNum = 1;
  p.InStopNum = 2;
  p.InCoverNum = 3;
  p.InKeyNum = 15;
  p.WaitTime10 = 3;
  p.UseMpg = true;
  p.MinOtacky = 1000;
  p.MaxOtacky = 24000;
  p.ZmenaPosuvu = 10;
  p.ZmenaOtacek = 2.5L;
  p.TwoRelaysSpindle = p.InvertRpmSignal = true;
  p.KrNaMmX = 100;
  p.KrNaMmY = 200.5L;
  p.KrNaMmZ = 400;
  p.KrNaStupen = 17.7777777777778L;
  p.KompenzaceZkoseniXY = -0.05L;
  s.Limit = {300, 200.25L, -80, 720};
  p.Vmax = {30, 31, 12, 45};
  p.Akcelerace = 150;
  p.AkceleraceG0 = 250;
  p.Jerk = 1500;
  p.UseJerk = true;
  p.MezniUhel = 30;
  p.StartStop = {1, 2, 3, 4};
  p.VmaxR1 = 3.5L;
  p.Delay = 7;
  p.UseRefer = {false, false, false, true};
  p.Vref = {11, 12, 13, 14};
  p.RefRetreat = {1, 1.5L, 2, 2.5L};
  p.RefRetract = {0.5L, 0.75L, 1, 1.25L};
  p.OSin = 0.005L;
  p.OSout = 0.00002L;
  p.PohybSensUse = true;
  p.PohybSensThick = 10.1L;
  p.PohybSensStart = {5, 6, -7, 0};
  p.PohybSensVsens = 2;
  p.PohybSensTlac = true;
  p.PevnySensUse = true;
  p.PevnySensThick = 20.2L;
  p.PevnySensStart = {8, 9, -10, 0};
  p.PevnySensVsens = 3;
  p.PevnySensTlac = p.PevnySensAuto = p.AutomatickaVymena = true;
  s.ParkPos = {1, 2, -3, 4};
  for (int n = 0; n < kToolCount; ++n) {
    // Every place gets distinct coordinates derived from its index, so a swapped axis or index
    // would show. Place 2 is {3, 3.5, -3, 2.25}.
    s.PosTool[n] = {n + 1.0L, n + 1.5L, -(n + 1.0L), n + 0.25L};
  }
  s.RefBodGlob = {10, 20, -30, 0};
  s.RefBodLoc = {-1, -2, 3, 0};
  p.DefaultRPM = 12000;
  p.DefaultPosuv = 8;
  p.DefaultRychloposuv = 25;
  p.DefaultPrejezdNadMat = 1.5L;
  p.DefaultPrejezdNadUpin = 12;
  p.DefaultProdlevaVretene = 2;
  p.VzdalenostPriblizeni = 0.3L;
  p.InHpglX = 5;
  p.InHpglY = 6;
  p.InHpglBottomLeft = true;
  for (int u = 0; u < 3; ++u) {
    for (int m = 0; m < 16; ++m) {
      p.Io[u].Inputs[m] = {m % 2 == 0, m % 3 == 0, m % 2 == 1,
                           "CIDLO" + std::to_string(u * 16 + m)};
    }
    // Each output use is unique, so unit 2 output 7 holds 28.
    for (int m = 0; m < 8; ++m) p.Io[u].OutputUse[m] = u * 10 + m + 1;
  }
  p.ClampOnIdleOpen = false;
  p.LubricationInterval = 600;
  p.LubricationDuration = 5;
  p.LubricationOnIdle = p.LubricationOnWait = p.LubricationOnRun = true;
  p.RotAxisLockOnIdleOpen = true;
  p.RotAxisLockDelay = 200;
  p.RotAxisUnlockDelay = 300;
  s.Setup.AutoSaveCfgProgEnd = true;
  s.Setup.GridDist = 2.5L;
  s.Layers[7].Show = false;
  return s;
}

TEST(MachineParamFileTest, WrittenAndReadBackReproducesEveryParameter) {
  MachineState changed = Changed();
  changed.UnitVer = "IP 2.07";
  changed.UnitID = "U1-A";
  changed.RefBodGlob.A = -9;  // A of the reference points is not stored
  changed.RefBodLoc.A = 9;

  // The test's own premise: every machine line differs from the default.
  MachineState start = StartState();
  std::vector<std::string> defaults = ParamLines(ConfigSlice(start));
  std::vector<std::string> lines = ParamLines(ConfigSlice(changed));
  ASSERT_EQ(lines.size(), defaults.size());
  // The loop stops at ENDMACHINE, so only the machine block is held to the premise. The fixed
  // lines are the same in every state.
  for (size_t i = 0; lines[i] != "ENDMACHINE"; ++i) {
    bool fixed = lines[i] == "MACHINE" || lines[i] == "  TypStroje=Kovalt" ||
                 lines[i] == " I/OSYS" || lines[i] == " ENDI/OSYS";
    if (!fixed) {
      EXPECT_NE(lines[i], defaults[i]);
    }
  }

  TempDir dir;
  // The file is written from the changed state and read over a fresh start state, so every value
  // read back has to come from the file.
  ASSERT_FALSE(ParamToFile(ConfigSlice(changed), dir / "Default.cfg"));
  MachineState read = StartState();
  ASSERT_TRUE(FileToParam(ConfigSlice(read), dir / "Default.cfg"));
  EXPECT_EQ(read.UnitVer, "");  // never read back
  read.UnitVer = changed.UnitVer;
  // Unit info is never read back, so it is copied over before the lines are compared.
  read.UnitID = changed.UnitID;
  EXPECT_EQ(ParamLines(ConfigSlice(read)), lines);

  // Where each value landed, for the keys that share a default.
  EXPECT_EQ(read.Params.Vmax, changed.Params.Vmax);
  EXPECT_EQ(read.Params.StartStop, changed.Params.StartStop);
  EXPECT_EQ(read.Params.Vref, changed.Params.Vref);
  EXPECT_EQ(read.Params.RefRetreat, changed.Params.RefRetreat);
  EXPECT_EQ(read.Params.RefRetract, changed.Params.RefRetract);
  EXPECT_EQ(read.Params.UseRefer, changed.Params.UseRefer);
  EXPECT_EQ(read.PosTool, changed.PosTool);
  EXPECT_EQ(read.ParkPos, changed.ParkPos);
  EXPECT_EQ(read.Params.KrNaStupen, changed.Params.KrNaStupen);
  EXPECT_EQ(read.Params.Io[2].OutputUse, changed.Params.Io[2].OutputUse);
  EXPECT_EQ(read.Link.AddrIo3, '5');
  EXPECT_EQ(read.RefBodGlob, (Vec4{10, 20, -30, 0}));
  EXPECT_EQ(read.RefBodLoc, (Vec4{-1, -2, 3, 0}));
  EXPECT_EQ(read.Params.MinStepRate, 0.5L);  // 50 pulses/s over 100 steps/mm
}

TEST(MachineParamFileTest, MissingFileChangesNothing) {
  MachineState s = Changed();
  s.CfgPasswordDefault = s.CfgPassword;
  std::vector<std::string> before = ParamLines(ConfigSlice(s));
  TempDir dir;
  // A missing file gives false and leaves every line as it was, passwords included.
  EXPECT_FALSE(FileToParam(ConfigSlice(s), dir / "Missing.cfg"));
  EXPECT_EQ(ParamLines(ConfigSlice(s)), before);
}

TEST(MachineParamFileTest, SaveKeepsThePreviousFileAsBackup) {
  TempDir dir;
  dir.WriteBytes("Default.cfg", "MACHINE\r\n  LimitX=1\r\nENDMACHINE\r\n");
  dir.WriteBytes("Default.bak", "older\r\n");
  MachineState s = Changed();
  ASSERT_FALSE(SaveParamFile(ConfigSlice(s), dir / "Default.cfg"));
  // The previous Default.cfg becomes the backup and replaces the older one.
  EXPECT_EQ(dir.ReadBytes("Default.bak"), "MACHINE\r\n  LimitX=1\r\nENDMACHINE\r\n");
  EXPECT_EQ(dir.ReadLines("Default.cfg"), ParamLines(ConfigSlice(s)));

  // A write that cannot finish leaves both files as they were.
  std::string current = dir.ReadBytes("Default.cfg");
  // A non-empty folder named Default.cfg.new makes the save fail, and the check below shows that
  // neither file was touched.
  std::filesystem::create_directories(dir / "Default.cfg.new" / "busy");
  MachineState start = StartState();
  // SaveParamFile returns an IoError on failure and nothing on success.
  std::optional<IoError> error = SaveParamFile(ConfigSlice(start), dir / "Default.cfg");
  ASSERT_TRUE(error);
  EXPECT_EQ(dir.ReadBytes("Default.cfg"), current);
  EXPECT_EQ(dir.ReadBytes("Default.bak"), "MACHINE\r\n  LimitX=1\r\nENDMACHINE\r\n");
}

TEST(MachineParamFileTest, NothingInAFileMakesTheReaderFail) {
  // Fields missing or extra, indexes out of range, numbers that overflow, and separators with no
  // key or no value.
  std::string junk =
      "=\r\n==\r\nIntr99=1,1,x\r\nIntr3=\r\nIntr3=1\r\nIO4INTR0=1\r\nIO1INTR16=1,1,1,1\r\n"
      "Io1Output8=1\r\nIo1Intr0=1\r\nLAYER999=a,1,1\r\nSETUP\r\nLayer5=,\r\nLayer6=,,\r\n"
      "PACKED\r\nLayer5=,\r\nLayer6=,,,\r\nLayer7=x,1,\r\nIpAdr==\r\nCfgHeslo=$\r\n"
      "KrNaMmX=1e4000\r\nKrNaMmY=99999999999999999999999\r\nLanPort=99999999999\r\n";
  // A value of 100000 digits.
  junk += "LimitX=" + std::string(100000, '9') + "\r\n";
  // Every byte from 1 to 255 as an input name, with zero left out.
  for (int b = 1; b < 256; ++b) junk += std::string("  Intr1=") + static_cast<char>(b) + "\r\n";
  // A fixed run of bytes from (i * 131 + 7) % 256, giving 7, 138, 13 and so on.
  for (int i = 0; i < 4000; ++i) junk += static_cast<char>((i * 131 + 7) % 256);
  TempDir dir;
  dir.WriteBytes("a.cfg", junk);
  MachineState s = StartState();
  DiagnosticList diag;
  ParamReadOptions options;
  options.diag = &diag;
  options.hashCost = HashCost::Minimal;
  // The reader must still return true and report at least one line.
  EXPECT_TRUE(FileToParam(ConfigSlice(s), dir / "a.cfg", options));
  EXPECT_FALSE(diag.items.empty());
}

}  // namespace
}  // namespace tessil
