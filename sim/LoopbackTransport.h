#pragma once
// A transport to a simulated controller line in the same process: what the
// protocol writes is handed to the simulation at once, its answers become
// readable when the simulated line delivers them. Time is the clock's: with a
// fake clock a read that gets no answer costs its time-out without sleeping,
// so protocol tests with time-outs and pauses run in no time.
//
// It behaves like the serial transport: a line that has not ended when a
// read times out stays and begins the next line read; what arrived unasked is
// thrown away by the next write.

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "base/Clock.h"
#include "link/LinkTransport.h"
#include "sim/ControllerSim.h"

namespace tessil::sim {

class LoopbackTransport final : public LinkTransport {
 public:
  // Simulated time runs `timeFactor` times as fast as the clock.
  LoopbackTransport(ControllerSim& sim, Clock& clock, double timeFactor = 1.0)
      : sim_(sim), clock_(clock), timeFactor_(timeFactor) {}

  bool Open(const LinkSettings& settings) override;
  void Close() override { open_ = false; }
  bool IsOpen() const override { return open_; }
  bool WriteLine(std::string_view line) override;
  bool ReadLine(int timeoutMs, size_t maxLength, std::string& text) override;

  // The next opens fail (an unplugged port).
  void SetOpenFails(bool fails) { openFails_ = fails; }
  // Every line written, without its carriage return.
  const std::vector<std::string>& Written() const { return written_; }
  void ClearWritten() { written_.clear(); }
  // Bytes the line delivers on its own at `atMs` from now (noise, late answers).
  void Inject(std::string bytes, int64_t afterMs = 0);

 private:
  struct Chunk {
    int64_t atMs;
    std::string bytes;
  };
  double SimNow() const { return static_cast<double>(clock_.NowMs()) * timeFactor_; }
  void Collect();  // lines the simulation sent on its own

  ControllerSim& sim_;
  Clock& clock_;
  double timeFactor_;
  bool open_ = false;
  bool openFails_ = false;
  std::deque<Chunk> pending_;  // in the order they arrive
  std::string line_;           // the line being read, kept across a time-out
  SimLineReader reader_;
  std::vector<std::string> written_;
  std::string scratch_;
};

}  // namespace tessil::sim
