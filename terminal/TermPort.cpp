#include "terminal/TermPort.h"

#include <cstring>

namespace tessil::term {

namespace {

constexpr int kPurgeWaitMs = 10;
// A line that never falls silent would hold the purge for ever; after this
// many pieces the rest is left to the answer's own reading.
constexpr int kPurgePieces = 1000;

}  // namespace

void ChunkPort::Purge() {
  if (!IsOpen()) return;
  char buffer[256];
  for (int piece = 0; piece < kPurgePieces; ++piece) {
    const int64_t start = clock_.NowMs();
    long got = 0;
    while ((got = ReadWaiting(buffer, sizeof buffer)) == 0 &&
           clock_.NowMs() - start < kPurgeWaitMs) {
      clock_.SleepMs(1);
    }
    if (got <= 0) return;
  }
}

bool ChunkPort::SendLine(std::string_view command) {
  if (!IsOpen()) return false;
  // What arrived unasked since the purge belongs to no command.
  char discard[256];
  ReadWaiting(discard, sizeof discard);
  std::string line(command);
  line += '\r';
  return WriteAll(line);
}

bool ChunkPort::ReadAnswer(int timeoutMs, std::string& text) {
  text.clear();
  if (!IsOpen()) return false;
  const int64_t start = clock_.NowMs();
  char buffer[256];
  for (;;) {
    long got = ReadWaiting(buffer, sizeof buffer);
    if (got < 0) return false;
    if (got > 0) {
      // A NUL ends what a piece brings, as the bridge's zeroed buffer does.
      size_t length = strnlen(buffer, static_cast<size_t>(got));
      text.append(buffer, length);
      size_t end = text.find('\r');
      if (end != std::string::npos) {
        text.resize(std::min(end, kMaxAnswerLength));
        return true;
      }
      if (text.size() > kMaxAnswerLength) text.resize(kMaxAnswerLength);
      continue;
    }
    if (clock_.NowMs() - start > timeoutMs) return false;
    clock_.SleepMs(1);
  }
}

void LinkTransportPort::Purge() {
  std::string text;
  for (int piece = 0; piece < kPurgePieces; ++piece) {
    if (!transport_->ReadLine(kPurgeWaitMs, kMaxAnswerLength, text) && text.empty()) return;
  }
}

bool LinkTransportPort::SendLine(std::string_view command) {
  std::string line(command);
  line += '\r';
  return transport_->WriteLine(line);
}

bool LinkTransportPort::ReadAnswer(int timeoutMs, std::string& text) {
  return transport_->ReadLine(timeoutMs, kMaxAnswerLength, text);
}

}  // namespace tessil::term
