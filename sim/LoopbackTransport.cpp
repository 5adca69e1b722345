/*
 * Carries protocol lines to the simulation in-process and keeps its answers in pending_, byte
 * chunks ordered by the clock millisecond at which they become readable. WriteLine drops answers
 * already due, records the line and feeds it through the line reader to HandleLine, queueing any
 * reply after its delay. ReadLine first lets Collect pick up lines the simulation sent on its own,
 * then builds a line from due chunks up to a carriage return, sleeping on the clock until the next
 * chunk or the deadline.
 */
#include "sim/LoopbackTransport.h"

#include <algorithm>

namespace tessil::sim {

bool LoopbackTransport::Open(const LinkSettings& /*settings*/) {
  open_ = !openFails_;
  return open_;
}

void LoopbackTransport::Inject(std::string bytes, int64_t afterMs) {
  Chunk chunk{clock_.NowMs() + afterMs, std::move(bytes)};
  // upper_bound puts the new chunk after every chunk due at the same time, so equal times keep
  // their inject order: with chunks at 10, 20, 20, a new one at 20 goes fourth.
  auto at = std::upper_bound(pending_.begin(), pending_.end(), chunk.atMs,
                             [](int64_t t, const Chunk& c) { return t < c.atMs; });
  pending_.insert(at, std::move(chunk));
}

void LoopbackTransport::Collect() {
  scratch_.clear();
  sim_.Advance(SimNow(), scratch_);
  if (!scratch_.empty()) Inject(scratch_);
}

bool LoopbackTransport::WriteLine(std::string_view line) {
  if (!open_) return false;
  // Input that has arrived and was not asked for goes.
  const int64_t now = clock_.NowMs();
  while (!pending_.empty() && pending_.front().atMs <= now) pending_.pop_front();
  std::string_view shown = line;
  if (!shown.empty() && shown.back() == '\r') shown.remove_suffix(1);
  written_.emplace_back(shown);
  reader_.Feed(line, [this](std::string_view received) {
    scratch_.clear();
    double delayMs = 0;
    sim_.HandleLine(received, SimNow(), scratch_, &delayMs);
    // The delay is in simulated milliseconds; dividing by timeFactor_ gives clock milliseconds, so
    // 400 simulated ms at factor 4 arrive 100 clock ms later.
    if (!scratch_.empty()) Inject(scratch_, static_cast<int64_t>(delayMs / timeFactor_));
  });
  return true;
}

bool LoopbackTransport::ReadLine(int timeoutMs, size_t maxLength, std::string& text) {
  text.clear();
  const int64_t deadline = clock_.NowMs() + timeoutMs;
  if (!open_) {
    clock_.SleepMs(timeoutMs);
    return false;
  }
  for (;;) {
    Collect();
    const int64_t now = clock_.NowMs();
    while (!pending_.empty() && pending_.front().atMs <= now) {
      std::string& bytes = pending_.front().bytes;
      size_t end = bytes.find('\r');
      if (end == std::string::npos) {
        line_ += bytes;
        pending_.pop_front();
        continue;
      }
      line_.append(bytes, 0, end);
      // A chunk may hold several lines; the rest stays at the front for the next read.
      bytes.erase(0, end + 1);
      if (bytes.empty()) pending_.pop_front();
      text.assign(line_, 0, std::min(line_.size(), maxLength));
      line_.clear();
      return true;
    }
    if (now > deadline) return false;
    int64_t next = pending_.empty() ? deadline + 1 : std::min(pending_.front().atMs, deadline + 1);
    // At least 1 ms, so the clock always moves on and the deadline is eventually passed.
    clock_.SleepMs(static_cast<int>(std::max<int64_t>(next - now, 1)));
  }
}

}  // namespace tessil::sim
