// A whole small program run by the engine over the LAN transport on linksim
// running as a program: a square with a rounded corner and a drilled hole,
// checked in what linksim received and did.

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "machine/Engine.h"
#include "tests/support/LinksimProcess.h"
#include "tests/support/ScriptedOperator.h"
#include "tests/support/TempDir.h"
#include "shell/MachineState.h"

namespace tessil {
namespace {

using testing::LinksimProcess;
using testing::ScriptedOperator;
using testing::TempDir;

using Axes = std::array<int64_t, 4>;

// The commands linksim received and did not refuse as busy, without the
// polls, the separating queries and the recall queries.
std::vector<std::string> Received(LinksimProcess& sim) {
  std::vector<std::string> received;
  std::istringstream trace(sim.Control("trace"));
  std::string line;
  bool last = false;  // the last line received is in `received`
  while (std::getline(trace, line)) {
    if (line.starts_with("tx 1") && last) received.pop_back();
    if (line.starts_with("tx ")) last = false;
    if (!line.starts_with("rx !")) continue;
    std::string command = line.substr(4);
    last = command != "1P4" && command != "0?" && command != "0>";
    if (last) received.push_back(command);
  }
  return received;
}

bool IsMove(const std::string& c) {
  return c.size() > 1 && c[0] == '0' && (c[1] == 'L' || c[1] == 'C') && c.substr(0, 3) != "0LJ";
}

Axes Steps(const std::string& move) {
  Axes d{};
  std::istringstream in(move.substr(2));
  std::string part;
  for (int i = 0; i < 4 && std::getline(in, part, ','); ++i) d[i] = std::stoll(part);
  return d;
}

TEST(EngineSystemTest, SquareWithAnArcAndADrilledHoleOnLinksim) {
  LinksimProcess sim({"--time-factor", "100"});
  ASSERT_TRUE(sim.Ready());
  TempDir dir;
  Paths paths(dir.Path());
  SystemClock clock;
  ScriptedOperator op;
  NoPump pump;
  TLog log(paths, clock, &op);
  MachineState state;
  state.Link.Kind = LinkKind::Lan;
  state.Link.ComPort = "LAN";
  state.Link.LanNameIP = "127.0.0.1";
  state.Link.LanPort = sim.TcpPort();
  state.ParkPos = {5, 5, 0, 0};
  state.Params.DefaultRychloposuv = 20;
  ControllerLink link(state.Link, state.Line, log, paths, clock, &op, &pump);
  state.Line.LinkOnline = true;
  ASSERT_TRUE(link.ConnectController());
  Engine engine(state, link, log, paths, clock, op, pump);
  state.Engine.RapidSpeed = 20;
  state.Engine.RunContinuous = true;
  sim.Control("trace clear");

  // The machine stands at X 100, Y 100, Z -10 (8000, 8000, 800 steps of 80 per mm).
  NcProgram program;
  for (const char* line : {
           "N1 T1", "N2 G17", "N3 G0 X10.0 Y10.0 Z0.0 A0.0", "N4 S10000.0", "N5 M3", "N6 M8",
           "N7 F10.0", "N8 G1 Z-2.0",
           "N9 G1 X50.0",   // on to X70 in a straight line: C
           "N10 G1 X70.0",  // a square corner: L
           "N11 G1 Y40.0",  // into the arc along its tangent: C
           "N12 G3 X50.0 Y60.0 I50.0 J40.0 ;rounded corner",
           "N13 G1 X10.0",  // a square corner: L
           "N14 G1 Y10.0",  // a rapid move follows: L
           "N15 G0 Z0.0", "N16 F5.0", "N17 G0 X30.0 Y30.0 ;Cyklus G81", "N18 G1 Z-5.0",
           "N19 G0 Z0.0 ;Konec cyklu", "N20 M9", "N21 M5"}) {
    program.Append(line);
  }
  ASSERT_EQ(engine.RunProgram(program), RunResult::Completed);
  ASSERT_TRUE(engine.StableRead());  // until the park has ended
  std::vector<std::string> received = Received(sim);

  // The run start, in its order.
  std::vector<std::string> start = {
      "0D", "1SW0,00", "1SW1,00", "1SW2,00", "1SW3,00", "1MU", "0@", "0T5", "0VN",
      "0VL14400,9600,4000,3600", "0O0,FF", "0O0,FF", "1SW0,00", "1SW1,00", "1SW2,00",
      "1SW3,00", "0A16", "0$40", "0V40"};
  ASSERT_GE(received.size(), start.size());
  EXPECT_EQ(std::vector<std::string>(received.begin(), received.begin() + start.size()), start);

  // The feed moves and their letters: N8 .. N11, the arc's chords, N13, N14.
  std::vector<std::string> moves;
  for (const std::string& c : received) {
    if (IsMove(c)) moves.push_back(c);
  }
  auto at = std::find(moves.begin(), moves.end(), "0L0,0,160");  // N8: Z down 2 mm
  ASSERT_NE(at, moves.end());
  EXPECT_EQ(at[1], "0C3200");    // N9
  EXPECT_EQ(at[2], "0L1600");    // N10
  EXPECT_EQ(at[3], "0C0,2400");  // N11
  Axes arc{};
  size_t chords = 0;
  auto it = at + 4;
  for (; it != moves.end() && (*it)[1] == 'C'; ++it, ++chords) {
    Axes d = Steps(*it);
    for (int i = 0; i < 4; ++i) arc[i] += d[i];
  }
  // r = 20 mm within 0.01 mm: chords of 3.6 degrees at most, 25 for a
  // quarter circle, ending on its end point.
  EXPECT_EQ(chords, 25u);
  EXPECT_EQ(arc, (Axes{-1600, 1600, 0, 0}));
  ASSERT_NE(it, moves.end());
  EXPECT_EQ(*it, "0L-3200");       // N13
  EXPECT_EQ(it[1], "0L0,-4000");   // N14

  // Every step of the program: from the start to the last programmed point
  // (X 30, Y 30, Z 0); then the park.
  size_t parkStart = 0;
  for (size_t i = 0; i < received.size(); ++i) {
    if (received[i] == "0XM100") parkStart = i;  // the last one begins the park
  }
  Axes programmed{}, park{};
  for (size_t i = 0; i < received.size(); ++i) {
    if (!IsMove(received[i])) continue;
    Axes d = Steps(received[i]);
    for (int a = 0; a < 4; ++a) (i < parkStart ? programmed : park)[a] += d[a];
  }
  EXPECT_EQ(programmed, (Axes{2400 - 8000, 2400 - 8000, 0 - 800, 0}));
  EXPECT_EQ(park, (Axes{400 - 2400, 400 - 2400, 0, 0}));

  // The output bytes: start, tool change, M3, M8, M9, M5, end of the program, run end.
  std::vector<std::string> outputs;
  for (const std::string& c : received) {
    if (c.starts_with("0O0,")) outputs.push_back(c.substr(4));
  }
  EXPECT_EQ(outputs, (std::vector<std::string>{"FF", "FF", "FF", "FF", "FE", "FA", "FE", "FF",
                                               "FF", "FF"}));
  EXPECT_EQ(received.back(), "1MD");

  // The simulator stands at the park position.
  std::string state_line = sim.Control("state");
  EXPECT_NE(state_line.find("pos=400,400,0,0 "), std::string::npos) << state_line;
  EXPECT_NE(state_line.find("moving=0"), std::string::npos);
  EXPECT_EQ(state.MachinePos, (Vec4{5, 5, 0, 0}));
  link.DisconnectController();
}

}  // namespace
}  // namespace tessil
