// The controller link over a line whose every fault the input chooses, against
// the simulated controller: "done means executed exactly once". The input
// decides the moves (many repeating the one before), checksums and blocks,
// and for every line the link writes whether the command is lost, and whether
// its answer is lost, damaged, late (up to 1.7 s), preceded by noise or
// answered busy. The unit's own answers are true; the line may do to them
// only what the link can notice:
// - with checksums, one changed character anywhere;
// - without checksums, a changed status digit that does not read as another
//   valid status (0 and 1 and their interrupt forms 8 and 9 would be taken
//   for each other unseen);
// - noise lines that do not begin with a status digit;
// - lateness within the time-out plus the 1.5 s the link waits for it.
// Whatever the link reports done must have been executed exactly once, in
// order; after LinkFailed the failed move may or may not have been.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "link/Controller.h"
#include "sim/ControllerSim.h"

namespace {

using tessil::sim::Axes;

class FakeClock final : public tessil::Clock {
 public:
  int64_t NowMs() override { return nowMs_; }
  void SleepMs(int ms) override {
    if (ms > 0) nowMs_ += ms;
  }
  tessil::LocalTime Now() override { return {2026, 3, 5, 7, 4, 9}; }

 private:
  int64_t nowMs_ = 1000;
};

class NullOperator final : public tessil::Operator {
 public:
  int Ask(const tessil::Prompt&) override { return 0; }
};

// The fuzz input, byte by byte; 0 once it has run out, which is a clean line.
class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

bool IsStatusDigit(char c) {
  return tessil::HexDigit(c).has_value();
}

// The line between the link and the simulated units, with the faults the
// input chooses once `faulty` is set. What arrived unasked is thrown away by
// the next write, as the transports of this computer do.
class FuzzLine final : public tessil::LinkTransport {
 public:
  FuzzLine(tessil::sim::ControllerSim& sim, tessil::Clock& clock, Input& input, bool checksums)
      : sim_(sim), clock_(clock), input_(input), checksums_(checksums) {}

  bool faulty = false;

  bool Open(const tessil::LinkSettings&) override { return open_ = true; }
  void Close() override { open_ = false; }
  bool IsOpen() const override { return open_; }

  bool WriteLine(std::string_view line) override {
    if (!open_) return false;
    const int64_t now = clock_.NowMs();
    while (!pending_.empty() && pending_.front().atMs <= now) pending_.pop_front();
    std::string_view text = line;
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    if (text.size() < 2 || text[0] != '!') return true;
    const uint8_t fate = faulty ? input_.Byte() : 0;
    if (fate % 8 == 1) return true;  // the command never reaches the unit
    if (fate % 8 == 6) Busy(text.substr(1));
    std::string answer;
    double delayMs = 0;
    sim_.HandleLine(text.substr(1), static_cast<double>(now), answer, &delayMs);
    if (answer.empty()) return true;  // a line inside a block
    int64_t after = 0;
    switch (fate % 8) {
      case 2:
        return true;  // the answer is lost
      case 3:
        Damage(answer);
        break;
      case 4:
        after = input_.Byte() * 7;
        break;
      case 5:
        answer.insert(0, Noise());
        break;
      default:
        break;
    }
    if (fate >= 128) after = std::max<int64_t>(after, (fate - 128) * 14);
    Deliver(std::move(answer), std::min<int64_t>(after, 1700));
    return true;
  }

  bool ReadLine(int timeoutMs, size_t maxLength, std::string& text) override {
    text.clear();
    const int64_t deadline = clock_.NowMs() + timeoutMs;
    for (;;) {
      const int64_t now = clock_.NowMs();
      while (!pending_.empty() && pending_.front().atMs <= now) {
        std::string& bytes = pending_.front().bytes;
        const size_t end = bytes.find('\r');
        if (end == std::string::npos) {
          line_ += bytes;
          pending_.pop_front();
          continue;
        }
        line_.append(bytes, 0, end);
        bytes.erase(0, end + 1);
        if (bytes.empty()) pending_.pop_front();
        text.assign(line_, 0, std::min(line_.size(), maxLength));
        line_.clear();
        return true;
      }
      if (now > deadline) return false;
      const int64_t next =
          pending_.empty() ? deadline + 1 : std::min(pending_.front().atMs, deadline + 1);
      clock_.SleepMs(static_cast<int>(std::max<int64_t>(next - now, 1)));
    }
  }

 private:
  struct Chunk {
    int64_t atMs;
    std::string bytes;
  };

  void Deliver(std::string bytes, int64_t afterMs) {
    Chunk chunk{clock_.NowMs() + afterMs, std::move(bytes)};
    auto at = pending_.begin();
    while (at != pending_.end() && at->atMs <= chunk.atMs) ++at;
    pending_.insert(at, std::move(chunk));
  }

  void Busy(std::string_view command) {
    sim_.Faults().Script(tessil::sim::FaultKind::Busy, std::string(command));
  }

  // One character of the answer (its line end kept) changed as the link can see it.
  void Damage(std::string& answer) {
    const size_t length = answer.size() - 1;
    const char was = answer[0];
    if (checksums_) {
      const size_t at = input_.Byte() % length;
      char now = static_cast<char>(input_.Byte());
      if (now == answer[at]) now = static_cast<char>(now ^ 0x40);
      answer[at] = now;
      return;
    }
    char now = static_cast<char>(input_.Byte());
    const bool sameMeaning =
        IsStatusDigit(now) && IsStatusDigit(was) &&
        (*tessil::HexDigit(now) & ~tessil::kStatusInterruptBit) <= tessil::LinkCode::Busy;
    if (sameMeaning || now == '\r' || now == was) now = '4';
    answer[0] = now;
  }

  // A line of noise that does not begin with a status digit.
  std::string Noise() {
    std::string noise;
    const int length = 1 + input_.Byte() % 12;
    for (int i = 0; i < length; ++i) {
      char c = static_cast<char>(input_.Byte());
      if (c == '\r') c = ' ';
      noise += c;
    }
    if (IsStatusDigit(noise[0])) noise[0] = '#';
    return noise + '\r';
  }

  tessil::sim::ControllerSim& sim_;
  tessil::Clock& clock_;
  Input& input_;
  bool checksums_;
  bool open_ = false;
  std::deque<Chunk> pending_;  // in the order they arrive
  std::string line_;           // the line being read, kept across a time-out
};

std::string MoveText(char letter, const Axes& d) {
  std::string text = "0";
  text += letter;
  size_t last = 0;
  for (size_t i = 0; i < 4; ++i) {
    if (d[i] != 0) last = i;
  }
  for (size_t i = 0; i <= last; ++i) {
    if (i > 0) text += ',';
    text += std::to_string(d[i]);
  }
  return text;
}

[[noreturn]] void Violation(const char* what, const std::vector<Axes>& reported,
                            const std::vector<Axes>& taken) {
  std::fprintf(stderr, "link violation: %s (reported done %zu, executed %zu)\n", what,
               reported.size(), taken.size());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input input(data, size);
  const uint8_t mode = input.Byte();
  const bool checksums = (mode & 1) != 0;
  const bool blocks = (mode & 2) != 0;

  tessil::sim::SimConfig config;
  config.QueueCapacity = 2 + mode / 64;  // small, so that the unit answers busy on its own
  // FUZZ_LINK_TRACE=1 prints both traces of a run, for a finding.
  static const bool traced = std::getenv("FUZZ_LINK_TRACE") != nullptr;
  config.TraceCapacity = traced ? 100000 : 0;
  tessil::sim::ControllerSim sim(config);

  // Made once: the log's ring alone is 32,768 lines. Each is given room for
  // the longest trace line at once, so that the runs allocate nothing that
  // outlives them. The error records go to a folder that does not exist.
  static FakeClock clock;
  static NullOperator op;
  static const tessil::Paths paths("/nonexistent/fuzz_link");
  static tessil::TLog& log = []() -> tessil::TLog& {
    static tessil::TLog made(paths, clock, nullptr);
    const std::string longest(tessil::TLog::kLineMax, '-');
    for (size_t i = 0; i < tessil::TLog::kRingSize; ++i) made.Add(longest);
    made.Clear();
    return made;
  }();
  tessil::LinkSettings settings;
  settings.Kind = tessil::LinkKind::Lan;
  settings.ChecksumEnabled = checksums;
  settings.BlockLimit = 4;
  tessil::LinkState state;
  FuzzLine* line = nullptr;
  tessil::ControllerLink link(settings, state, log, paths, clock, &op, nullptr,
                              [&](tessil::LinkKind) -> std::unique_ptr<tessil::LinkTransport> {
                                auto made =
                                    std::make_unique<FuzzLine>(sim, clock, input, checksums);
                                line = made.get();
                                return made;
                              });
  if (!link.ConnectController()) return 0;
  state.BlockEnabled = blocks;

  // The moves: a few, many repeating the one before.
  std::vector<std::string> moves;
  std::vector<Axes> deltas;
  const int count = 1 + input.Byte() % 24;
  Axes delta{1, 0, 0, 0};
  for (int i = 0; i < count; ++i) {
    const uint8_t b = input.Byte();
    if (i == 0 || (b & 3) != 0) {
      delta = {static_cast<int8_t>(input.Byte()) / 8, static_cast<int8_t>(input.Byte()) / 8,
               (b & 4) != 0 ? static_cast<int8_t>(input.Byte()) / 16 : 0, 0};
    }
    moves.push_back(MoveText(blocks && (b & 8) == 0 ? 'C' : 'L', delta));
    deltas.push_back(delta);
  }

  line->faulty = true;
  std::vector<Axes> reported;  // in order, moves the link reported done (blocks: collected)
  size_t confirmed = 0;        // of those, the ones surely sent and answered
  bool failed = false;
  for (size_t i = 0; i < moves.size() && !failed; ++i) {
    for (int tries = 0;; ++tries) {
      const int code = link.SendCommand(moves[i]);
      if (state.LinkFailed) {
        failed = true;
        break;
      }
      if (code == tessil::LinkCode::Done) {
        reported.push_back(deltas[i]);
        break;
      }
      if (code != tessil::LinkCode::Busy || tries > 2000) return 0;
      clock.SleepMs(5);
    }
    if (!failed && state.BlockCount == 0 && !state.BlockPending) confirmed = reported.size();
  }
  if (!failed) {
    link.SendCommand("");
    if (state.LinkFailed) {
      failed = true;
    } else {
      confirmed = reported.size();
    }
  }

  if (traced) {
    log.ForEachLine(
        [](const std::string& entry) { std::fprintf(stderr, "link %s\n", entry.c_str()); });
    for (const std::string& entry : sim.Trace().Lines())
      std::fprintf(stderr, "sim  %s\n", entry.c_str());
  }
  const std::vector<Axes>& taken = sim.Machine().Taken();
  if (!failed) {
    if (taken != reported) Violation("a move lost or executed twice", reported, taken);
    return 0;
  }
  // After a failure: what was confirmed ran once, in order; of the rest (the
  // failed move, the moves of a block that failed) some may have run, each at
  // most once and in order. A block whose start line is lost makes the unit
  // take its lines as moves of their own; its end is then refused.
  std::vector<Axes> possible = reported;
  if (reported.size() < moves.size()) possible.push_back(deltas[reported.size()]);
  if (taken.size() < confirmed ||
      !std::equal(possible.begin(), possible.begin() + confirmed, taken.begin())) {
    Violation("a confirmed move lost or doubled before LinkFailed", reported, taken);
  }
  size_t next = confirmed;
  for (size_t i = confirmed; i < taken.size(); ++i) {
    while (next < possible.size() && possible[next] != taken[i]) ++next;
    if (next == possible.size()) Violation("after LinkFailed", reported, taken);
    ++next;
  }
  return 0;
}
