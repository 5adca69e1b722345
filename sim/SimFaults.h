#pragma once
// The faults a simulated line injects: at random with fixed chances per line
// (seeded, so a run can be repeated exactly), and one-shot faults a test
// scripts for the next line that carries a given command.

#include <cstdint>
#include <deque>
#include <random>
#include <string>
#include <string_view>

#include "sim/SimConfig.h"

namespace tessil::sim {

enum class FaultKind {
  CommandLost,
  Busy,
  AnswerLost,
  AnswerCorrupted,
  GarbageLine,
  AnswerLate,
  AnswerOverdue,
  StatusError,
};
inline constexpr int kFaultKinds = 8;

// "command-lost", "busy", "answer-lost", "answer-corrupted", "garbage", "late",
// "overdue", "status-error".
const char* FaultName(FaultKind kind);
bool FaultByName(std::string_view name, FaultKind& kind);

class FaultInjector {
 public:
  explicit FaultInjector(uint64_t seed, FaultRates rates = {}) : random_(seed), rates_(rates) {}

  void SetRates(const FaultRates& rates) { rates_ = rates; }
  const FaultRates& Rates() const { return rates_; }
  // The next line whose command (address letter and text, no "!" and no
  // checksum) equals `command` — any line when it is empty — meets the fault,
  // after `skip` such lines have passed.
  void Script(FaultKind kind, std::string command = {}, int skip = 0);
  bool ScriptsLeft() const { return !scripts_.empty(); }

  // Whether the line carrying `command` meets this fault now.
  bool Take(FaultKind kind, std::string_view command);

  // A changed copy of one character of `answer`.
  void Corrupt(std::string& answer);
  // The status digit (the first character) turned into an error code 2..7,
  // the interrupt bit kept.
  void DamageStatus(std::string& answer);
  // A line of noise that does not begin with a hexadecimal digit.
  std::string Garbage();

  uint64_t Injected(FaultKind kind) const { return injected_[static_cast<int>(kind)]; }

 private:
  struct Scripted {
    FaultKind kind;
    std::string command;
    int skip;
  };
  double Chance(FaultKind kind) const;

  std::mt19937_64 random_;
  FaultRates rates_;
  std::deque<Scripted> scripts_;
  uint64_t injected_[kFaultKinds] = {};
};

}  // namespace tessil::sim
