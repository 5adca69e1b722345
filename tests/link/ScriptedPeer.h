#pragma once
// A transport whose far end answers from a script: each line written takes
// the next scripted reply (an answer line, several lines, or silence). Every
// line written is kept, so tests can check the wire byte for byte, and so is
// every write as the link made it (several lines written at once are one).
// Reads without a reply cost their time-out on the (fake) clock.

#include <algorithm>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "base/Clock.h"
#include "link/LinkTransport.h"

namespace tessil::testing {

class ScriptedPeer final : public LinkTransport {
 public:
  explicit ScriptedPeer(Clock& clock) : clock_(clock) {}

  // The reply to the next line written: its lines without carriage returns
  // (an empty vector: silence).
  ScriptedPeer& Reply(std::vector<std::string> lines) {
    replies_.push_back(std::move(lines));
    return *this;
  }
  ScriptedPeer& Reply(std::string line) { return Reply(std::vector<std::string>{std::move(line)}); }
  ScriptedPeer& Silence() { return Reply(std::vector<std::string>{}); }
  // Lines written when the script has run out get no reply.

  const std::vector<std::string>& Written() const { return written_; }
  // The writes, each as given: its lines with their carriage returns.
  const std::vector<std::string>& Writes() const { return writes_; }
  bool ScriptDone() const { return replies_.empty(); }

  bool Open(const LinkSettings&) override { return open_ = !openFails_; }
  void Close() override { open_ = false; }
  bool IsOpen() const override { return open_; }
  bool WriteLine(std::string_view line) override {
    writes_.emplace_back(line);
    return Take(line);
  }
  bool WriteLines(std::string_view lines) override {
    writes_.emplace_back(lines);
    if (flooded_) return false;
    while (!lines.empty()) {
      const size_t length = std::min(lines.find('\r'), lines.size() - 1) + 1;
      Take(lines.substr(0, length));
      lines.remove_prefix(length);
    }
    return true;
  }
  bool ReadLine(int timeoutMs, size_t maxLength, std::string& text) override {
    text.clear();
    if (inbox_.empty()) {
      clock_.SleepMs(timeoutMs + 1);
      return false;
    }
    text = inbox_.front().substr(0, maxLength);
    inbox_.pop_front();
    return true;
  }

  bool Flooded() const override { return flooded_; }

  bool openFails_ = false;
  // The far end floods the line: every write fails as Flooded.
  bool flooded_ = false;

 private:
  // One line as the far end receives it: kept, and answered from the script.
  bool Take(std::string_view line) {
    if (flooded_) return false;
    std::string text(line);
    if (!text.empty() && text.back() == '\r') text.pop_back();
    written_.push_back(text);
    inbox_.clear();
    if (!replies_.empty()) {
      for (const std::string& reply : replies_.front()) inbox_.push_back(reply);
      replies_.pop_front();
    }
    return true;
  }

  Clock& clock_;
  bool open_ = false;
  std::deque<std::vector<std::string>> replies_;
  std::deque<std::string> inbox_;
  std::vector<std::string> written_;
  std::vector<std::string> writes_;
};

}  // namespace tessil::testing
