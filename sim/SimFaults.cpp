/*
 * Decides for each line and fault kind whether the fault happens: a queued one-shot script is
 * tried first, otherwise a draw against the kind's rate from the seeded generator, and each hit is
 * counted per kind. It also produces the damaged text itself: a changed character, a status digit
 * turned into an error code, or a noise line. All randomness comes from random_, so the same seed
 * and the same sequence of calls give the same faults.
 */
#include "sim/SimFaults.h"

#include "link/Framing.h"

namespace tessil::sim {

namespace {

// The order must match the FaultKind enumerators: FaultName indexes by the enum value and
// FaultByName casts the index back.
constexpr const char* kNames[kFaultKinds] = {"command-lost",     "busy",        "answer-lost",
                                             "answer-corrupted", "garbage",     "late",
                                             "overdue",          "status-error"};

}  // namespace

const char* FaultName(FaultKind kind) {
  return kNames[static_cast<int>(kind)];
}

bool FaultByName(std::string_view name, FaultKind& kind) {
  for (int i = 0; i < kFaultKinds; ++i) {
    if (name == kNames[i]) {
      kind = static_cast<FaultKind>(i);
      return true;
    }
  }
  return false;
}

void FaultInjector::Script(FaultKind kind, std::string command, int skip) {
  scripts_.push_back({kind, std::move(command), skip});
}

double FaultInjector::Chance(FaultKind kind) const {
  switch (kind) {
    case FaultKind::CommandLost:
      return rates_.CommandLost;
    case FaultKind::Busy:
      return rates_.Busy;
    case FaultKind::AnswerLost:
      return rates_.AnswerLost;
    case FaultKind::AnswerCorrupted:
      return rates_.AnswerCorrupted;
    case FaultKind::GarbageLine:
      return rates_.GarbageLine;
    case FaultKind::AnswerLate:
      return rates_.AnswerLate;
    case FaultKind::AnswerOverdue:
      return rates_.AnswerOverdue;
    case FaultKind::StatusError:
      return rates_.StatusError;
  }
  return 0;
}

bool FaultInjector::Take(FaultKind kind, std::string_view command) {
  bool hit = false;
  for (auto it = scripts_.begin(); it != scripts_.end(); ++it) {
    // Only the first matching script is looked at per call: it is either counted down or consumed.
    // Script(Busy, "0G", 1) lets the first matching line pass (skip 1 to 0) and hits the second.
    if (it->kind != kind || (!it->command.empty() && it->command != command)) continue;
    if (it->skip > 0) {
      --it->skip;
    } else {
      scripts_.erase(it);
      hit = true;
    }
    break;
  }
  double chance = Chance(kind);
  // A scripted hit draws no random number, and a zero rate draws none either.
  if (!hit && chance > 0) hit = std::uniform_real_distribution<double>(0, 1)(random_) < chance;
  if (hit) ++injected_[static_cast<int>(kind)];
  return hit;
}

void FaultInjector::Corrupt(std::string& answer) {
  if (answer.empty()) return;
  size_t at = std::uniform_int_distribution<size_t>(0, answer.size() - 1)(random_);
  // Never only the case of a letter: a hexadecimal digit would keep its value.
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  char was = answer[at];
  char now = was;
  // Redraws printable non-space characters until the new one differs ignoring case, so 'a' never
  // becomes 'A'.
  while (lower(now) == lower(was)) {
    now = static_cast<char>(std::uniform_int_distribution<int>(0x21, 0x7E)(random_));
  }
  answer[at] = now;
}

void FaultInjector::DamageStatus(std::string& answer) {
  if (answer.empty()) return;
  std::optional<int> status = HexDigit(answer[0]);
  // The interrupt bit is taken from the old digit only when it was hexadecimal; the drawn code
  // between LinkCode::Incomplete and LinkCode::WhileRunning is ORed with it and written back as a
  // digit.
  const int interrupt = status ? (*status & kStatusInterruptBit) : 0;
  const int code =
      std::uniform_int_distribution<int>(LinkCode::Incomplete, LinkCode::WhileRunning)(random_);
  answer[0] = "0123456789ABCDEF"[code | interrupt];
}

std::string FaultInjector::Garbage() {
  static constexpr char kFirst[] = "#~*&%$";
  // None of the first characters is a hexadecimal digit, so the line cannot be read as a status; 2
  // to 12 printable characters, spaces included, follow.
  std::string line(1, kFirst[std::uniform_int_distribution<int>(0, 5)(random_)]);
  int length = std::uniform_int_distribution<int>(2, 12)(random_);
  for (int i = 0; i < length; ++i) {
    line += static_cast<char>(std::uniform_int_distribution<int>(0x20, 0x7E)(random_));
  }
  return line;
}

}  // namespace tessil::sim
