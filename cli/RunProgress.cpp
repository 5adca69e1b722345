#include "cli/RunProgress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <ostream>

#include "shell/PosFormat.h"

namespace tessil::cli {

namespace {

// "1:05", "62:10".
std::string Minutes(int64_t ms) {
  const int64_t seconds = std::max<int64_t>(ms, 0) / 1000;
  std::string s = std::to_string(seconds % 60);
  return std::to_string(seconds / 60) + (s.size() < 2 ? ":0" : ":") + s;
}

// The first `count` characters of UTF-8 text (the NC lines may hold a
// comment with Czech letters).
std::string CutToWidth(const std::string& text, size_t count) {
  size_t characters = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    if (characters++ == count) return text.substr(0, i);
  }
  return text;
}

}  // namespace

RunProgress::RunProgress(Clock& clock, std::ostream& out, bool terminal,
                         std::function<int()> columns)
    : clock_(clock), out_(out), terminal_(terminal), columns_(std::move(columns)) {
  startMs_ = lastDrawMs_ = clock_.NowMs();
}

int RunProgress::TerminalColumns(int fd) {
  winsize size{};
  if (ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 80;
}

void RunProgress::Show(const Vec4& p) {
  position_.clear();
  const Real values[4] = {p.X, p.Y, p.Z, p.A};
  for (int i = 0; i < 4; ++i) {
    position_ += i == 0 ? "" : " ";
    position_ += "xyza"[i];
    // PosFormat pads to its width; one blank after the letter is enough.
    std::string value = PosFormat(values[i]);
    value.erase(0, value.find_first_not_of(' '));
    position_ += value;
  }
  Draw(false);
}

void RunProgress::OnlineShowLine(std::string_view line) {
  // A line shown again (a pause between lines) is the same line.
  if (line != line_) ++sent_;
  line_.assign(line);
  Draw(false);
}

void RunProgress::ShowTool(std::string_view text, std::string_view) {
  tool_.assign(text);
}

void RunProgress::RunEnded() {
  // The log gets the state the run ended in.
  if (!terminal_) Draw(true);
  Finish();
}

void RunProgress::SetRefStatus(int axis, std::string_view text, LabelColour) {
  if (!terminal_) return;
  Finish();
  out_ << "Ref "
       << "XYZA"[axis & 3] << ": " << text << '\n'
       << std::flush;
}

void RunProgress::Tick() {
  Draw(false);
}

void RunProgress::Finish() {
  if (terminal_ && drawn_) out_ << '\n' << std::flush;
  drawn_ = false;
}

std::string RunProgress::Remaining(int64_t now) const {
  const int64_t elapsed = now - startMs_;
  if (sent_ == 0 || total_ == 0 || elapsed < kEstimateAfterMs) return {};
  const size_t left = total_ > sent_ ? total_ - sent_ : 0;
  const auto ms = static_cast<int64_t>(static_cast<double>(elapsed) * static_cast<double>(left) /
                                       static_cast<double>(sent_));
  return "~" + Minutes(ms);
}

std::string RunProgress::StatusText(int64_t now) const {
  std::string text;
  if (total_ > 0) {
    text = std::to_string(sent_) + '/' + std::to_string(total_) + ' ' +
           std::to_string(sent_ * 100 / total_) + "%  ";
  }
  text += position_;
  if (!tool_.empty()) text += "  " + tool_;
  text += "  " + Minutes(now - startMs_);
  const std::string remaining = Remaining(now);
  if (!remaining.empty()) text += " (" + remaining + " left)";
  if (!line_.empty()) text += "  sent: " + line_;
  return text;
}

std::string RunProgress::CompactText(int64_t now) const {
  std::string text = "line " + std::to_string(sent_);
  if (total_ > 0) {
    text += " of " + std::to_string(total_) + ", " + std::to_string(sent_ * 100 / total_) + '%';
  }
  text += ", " + Minutes(now - startMs_) + " elapsed";
  const std::string remaining = Remaining(now);
  if (!remaining.empty()) text += ", " + remaining + " remaining";
  return text;
}

void RunProgress::Draw(bool force) {
  const int64_t now = clock_.NowMs();
  if (!terminal_) {
    // Nothing before the run has sent its first line (the reference runs).
    if (sent_ == 0 || (!force && now - lastDrawMs_ < kLogLineMs)) return;
    lastDrawMs_ = now;
    out_ << CompactText(now) << '\n' << std::flush;
    return;
  }
  if (!force && anyDrawn_ && now - lastDrawMs_ < kRedrawMs) return;
  lastDrawMs_ = now;
  // One column short of the width: a character in the last column wraps
  // the cursor on some terminals.
  const int columns = columns_ ? columns_() : 80;
  const size_t width = static_cast<size_t>(std::max(columns - 1, 10));
  out_ << '\r' << CutToWidth(StatusText(now), width) << "\x1b[K" << std::flush;
  drawn_ = anyDrawn_ = true;
}

}  // namespace tessil::cli
