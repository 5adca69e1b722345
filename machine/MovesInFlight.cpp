#include "machine/MovesInFlight.h"

#include <algorithm>
#include <cmath>

namespace tessil {

namespace {

// Whether `p` lies on the segment from `a` to `b`: within a step of the
// straight line on every axis, between the ends. A controller stops a move
// on the step nearest to the exact line.
bool OnSegment(const Steps4& a, const Steps4& b, const Steps4& p) {
  double dot = 0, length = 0;
  for (int i = 0; i < 4; ++i) {
    const double d = static_cast<double>(b[i] - a[i]);
    dot += static_cast<double>(p[i] - a[i]) * d;
    length += d * d;
  }
  const double f = length > 0 ? std::clamp(dot / length, 0.0, 1.0) : 0.0;
  for (int i = 0; i < 4; ++i) {
    const double onLine = static_cast<double>(a[i]) + static_cast<double>(b[i] - a[i]) * f;
    if (std::fabs(static_cast<double>(p[i]) - onLine) > 1.0) return false;
  }
  return true;
}

}  // namespace

size_t MovesInFlight::FirstOn(const Steps4& at) const {
  for (size_t i = 0; i < moves_.size(); ++i) {
    if (OnSegment(moves_[i].from, moves_[i].to, at)) return i;
  }
  return moves_.size();
}

void MovesInFlight::Passed(const Steps4& at) {
  // Positions come every poll, moves far more often: look once per position.
  if (at == lastPassed_) return;
  lastPassed_ = at;
  const size_t first = FirstOn(at);
  if (first < moves_.size())
    moves_.erase(moves_.begin(), moves_.begin() + static_cast<long>(first));
}

void MovesInFlight::Taken(const SentMove& move, const Steps4& at) {
  if (move.from == move.to) return;
  Passed(at);
  moves_.push_back(move);
  if (moves_.size() > kMaxMoves) moves_.pop_front();
}

std::vector<SentMove> MovesInFlight::RestFrom(const Steps4& stop) const {
  const size_t first = FirstOn(stop);
  std::vector<SentMove> rest;
  if (first == moves_.size()) return rest;
  SentMove part = moves_[first];
  part.from = stop;
  if (part.from != part.to) rest.push_back(part);
  rest.insert(rest.end(), moves_.begin() + static_cast<long>(first) + 1, moves_.end());
  return rest;
}

}  // namespace tessil
