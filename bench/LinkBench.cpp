// How fast SendCommand drives the line compared with the line itself.
//
// linksim runs as a program with motion so fast that its queue never fills.
// For its TCP port and its pseudo-terminal, the floor is the raw rate: a
// bare loop that writes a framed short move and blocks reading the answer.
// SendCommand of the same moves (alternating, so that no two are equal) over
// the LAN and serial transports must reach 95% of it. Then moves per second
// with blocks of growing length, which must rise with the length; blocks of
// 64 must carry at least ten times the moves of single commands.
//
//   link_bench [EXCHANGES]     (per run; default 3000)
//
// Exit status 1 when a ratio misses its floor.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "base/Clock.h"
#include "base/Paths.h"
#include "bench/BenchSim.h"
#include "link/Controller.h"

namespace {

using tessil::bench::Median;

using Seconds = std::chrono::duration<double>;
using tessil::ControllerLink;
using tessil::LinkKind;
using tessil::LinkSettings;
using tessil::LinkState;

double TcpRawRate(int port, int exchanges) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return 0;
  const double seconds = tessil::bench::RawExchanges(fd, true, exchanges);
  close(fd);
  return seconds > 0 ? exchanges / seconds : 0;
}

double PtyRawRate(const std::string& path, int exchanges) {
  const int fd = tessil::bench::OpenRawPty(path);
  if (fd < 0) return 0;
  const double seconds = tessil::bench::RawExchanges(fd, false, exchanges);
  close(fd);
  return seconds > 0 ? exchanges / seconds : 0;
}

struct LinkRig {
  explicit LinkRig(const LinkSettings& s)
      : settings(s),
        paths(Scratch()),
        log(paths, clock, nullptr),
        link(settings, state, log, paths, clock, nullptr, nullptr) {}
  static std::filesystem::path Scratch() {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "tessil-link-bench";
    std::filesystem::create_directories(dir);
    return dir;
  }
  LinkSettings settings;
  LinkState state;
  tessil::Paths paths;
  tessil::SystemClock clock;
  tessil::TLog log;
  ControllerLink link;
};

// Moves per second through SendCommand; with `blockLimit`, "C" moves in blocks.
double LinkRate(LinkRig& rig, int moves, int blockLimit) {
  rig.settings.BlockLimit = blockLimit;
  rig.state.BlockEnabled = blockLimit > 0;
  const char* kMoves[2] = {blockLimit > 0 ? "0C1" : "0L1", blockLimit > 0 ? "0C-1" : "0L-1"};
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < moves; ++i) {
    if (rig.link.SendCommand(kMoves[i & 1]) != 0) return 0;
  }
  if (rig.link.SendCommand("") != 0) return 0;
  return moves / Seconds(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  const int exchanges = argc > 1 ? std::atoi(argv[1]) : 3000;
  const double kFloor = 0.95;
  const double kBlockFloor = 10;
  tessil::bench::FastLinksim sim;
  if (!sim.Start(true)) {
    std::fprintf(stderr, "link_bench: cannot start linksim (%s)\n", LINKSIM_PATH);
    return 2;
  }

  LinkSettings lan;
  lan.Kind = LinkKind::Lan;
  lan.ComPort = "LAN";
  lan.LanNameIP = "127.0.0.1";
  lan.LanPort = sim.port;
  LinkSettings serial;
  serial.Kind = LinkKind::Serial;
  serial.ComPort = sim.pty;
  serial.Baud = 115200;

  // Raw and SendCommand runs take turns, so that what else the computer does
  // touches both alike; the ratio is the median of the rounds.
  const int kRounds = 11;
  bool good = true;
  struct Way {
    const char* name;
    const LinkSettings& settings;
    bool tcp;
  } ways[] = {{"TCP", lan, true}, {"pty", serial, false}};
  for (const Way& way : ways) {
    LinkRig rig(way.settings);
    if (!rig.link.ConnectController()) {
      std::printf("%-4s no connection\n", way.name);
      good = false;
      continue;
    }
    std::vector<double> ratios, raws, links;
    for (int round = 0; round < kRounds; ++round) {
      double raw = 0, link = 0;
      for (int turn = 0; turn < 2; ++turn) {
        if ((turn + round) % 2 == 0) {
          raw = way.tcp ? TcpRawRate(sim.port, exchanges) : PtyRawRate(sim.pty, exchanges);
        } else {
          link = LinkRate(rig, exchanges, 0);
        }
      }
      raws.push_back(raw);
      links.push_back(link);
      ratios.push_back(raw > 0 ? link / raw : 0);
    }
    double ratio = Median(ratios);
    bool pass = ratio >= kFloor;
    good = good && pass;
    std::printf(
        "%-4s raw %8.0f exchanges/s  SendCommand %8.0f moves/s  ratio %.3f "
        "(floor %.2f) %s\n",
        way.name, Median(raws), Median(links), ratio, kFloor, pass ? "ok" : "BELOW FLOOR");
  }

  // Blocks: moves per second rise with the block length.
  LinkRig rig(lan);
  if (!rig.link.ConnectController()) return 1;
  // Every length once per round, so that a change in load falls on all alike.
  const std::vector<int> limits = {0, 2, 4, 8, 16, 32, 64};
  std::vector<std::vector<double>> runs(limits.size());
  for (int round = 0; round < 5; ++round) {
    for (size_t i = 0; i < limits.size(); ++i) {
      runs[i].push_back(LinkRate(rig, exchanges, limits[i]));
    }
  }
  const double single = Median(runs[0]);
  std::printf("TCP  no blocks           %8.0f moves/s\n", single);
  std::vector<double> byLimit;
  for (size_t i = 1; i < limits.size(); ++i) {
    byLimit.push_back(Median(runs[i]));
    std::printf("TCP  block limit %2d      %8.0f moves/s  %.2f x single\n", limits[i],
                byLimit.back(), single > 0 ? byLimit.back() / single : 0);
  }
  bool rising = byLimit[0] < byLimit[2] && byLimit[2] < byLimit[5];
  std::printf("moves per second rise with the block length (2 < 8 < 64): %s\n",
              rising ? "ok" : "NO");
  const bool blocksPay = single > 0 && byLimit[5] / single >= kBlockFloor;
  std::printf("blocks of 64 at least %.0f x single: %s\n", kBlockFloor, blocksPay ? "ok" : "NO");
  return good && rising && blocksPay ? 0 : 1;
}
