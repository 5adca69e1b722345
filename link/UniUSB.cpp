/*
 * Drives the USB serial bridge as a line transport. Open finds the bridge by its description and
 * sets speed and framing. WriteLine discards unasked input, then writes. ReadLine polls the
 * bridge's queue and collects chunks until a carriage return arrives or the time-out passes.
 * Failing bridge calls during open and close show an error box through the operator when one is
 * given. The drained time links a read that emptied the queue to the next write, which then skips
 * the discard.
 */
#include "link/UniUSB.h"

#include <algorithm>
#include <cstring>

#include "link/ReceivedLine.h"

namespace tessil {

const char* UsbStatusText(FtStatus status) {
  switch (status) {
    case FtCode::InvalidHandle: return " - Invalid Handle...";
    case FtCode::DeviceNotFound: return " - Device Not Found....";
    case FtCode::DeviceNotOpened: return " - Device Not Opened...";
    case FtCode::IoError: return " - General IO Error...";
    case FtCode::InsufficientResources: return " - Insufficient Resources...";
    case FtCode::InvalidParameter: return " - Invalid Parameter ...";
    default: return "";
  }
}

UsbTransport::~UsbTransport() {
  if (open_) bridge_->Close();
}

bool UsbTransport::Check(const char* operation, FtStatus status) {
  if (status == FtCode::Ok) return true;
  if (op_ != nullptr) {
    ShowMessage(*op_, std::string(operation) + UsbStatusText(status), PromptKind::Error);
  }
  return false;
}

bool UsbTransport::Open(const LinkSettings& settings) {
  return Open(settings.UsbDescriptor, settings.Baud);
}

bool UsbTransport::Open(const std::string& description, int baud) {
  if (open_) Close();
  received_.clear();
  // The bridge's description is matched on at most its first
  // kDescriptionMax characters.
  std::string name = description.substr(0, kDescriptionMax);
  // Opened by that description, then set to the speed, 8 data bits, 1 stop
  // bit, no parity and no flow control.
  if (!Check("Open_USB", bridge_->OpenByDescription(name))) return false;
  // The && chain stops at the first failing step, so at most one box shows.
  bool ready = Check("SetBaudRate", bridge_->SetBaudRate(static_cast<uint32_t>(baud))) &&
               Check("SetDataCharacteristics",
                     bridge_->SetDataCharacteristics(kFtBits8, kFtStopBits1, kFtParityNone)) &&
               Check("SetFlowControl", bridge_->SetFlowControl(kFtFlowNone, 0, 0));
  if (!ready) {
    // A bridge that could not be set up is not left open for nobody.
    bridge_->Close();
    return false;
  }
  open_ = true;
  return true;
}

void UsbTransport::Close() {
  if (!open_) return;
  // open_ is cleared before the bridge call, so a failing close still leaves the transport closed.
  open_ = false;
  received_.clear();
  drainedAtMs_ = -1;
  Check("Close_USB", bridge_->Close());
}

bool UsbTransport::WriteLine(std::string_view line) {
  if (!open_) return false;
  // What arrived unasked belongs to no command.
  received_.clear();
  const bool quiet = drainedAtMs_ >= 0 && clock_.NowMs() - drainedAtMs_ <= kInputQuietMs;
  drainedAtMs_ = -1;
  uint32_t queued = 0;
  // This is skipped right after a read that took everything; otherwise the queued bytes are read
  // away in one call, whatever its result.
  if (!quiet && bridge_->GetQueueStatus(&queued) == FtCode::Ok && queued > 0) {
    std::string discard(queued, '\0');
    uint32_t got = 0;
    bridge_->Read(discard.data(), queued, &got);
  }
  uint32_t written = 0;
  FtStatus status = bridge_->Write(line.data(), static_cast<uint32_t>(line.size()), &written);
  // A short write counts as a failure, so the caller sees any partial line as not sent.
  return status == FtCode::Ok && written == line.size();
}

bool UsbTransport::ReadLine(int timeoutMs, size_t maxLength, std::string& text) {
  text.clear();
  if (!open_) {
    clock_.SleepMs(timeoutMs);
    return false;
  }
  const int64_t start = clock_.NowMs();
  drainedAtMs_ = -1;
  bool tookAll = false;  // the last read took all the bridge held
  char buffer[256];
  for (;;) {
    if (TakeReceivedLine(received_, maxLength, text)) {
      if (tookAll && received_.empty()) drainedAtMs_ = clock_.NowMs();
      return true;
    }
    bool failed = clock_.NowMs() - start > timeoutMs;
    if (!failed) {
      uint32_t queued = 0;
      failed = bridge_->GetQueueStatus(&queued) != FtCode::Ok;
      // The buffer takes 255 bytes per read; with 300 queued, tookAll is false, 255 bytes are read
      // now and 45 on the next pass.
      tookAll = queued <= sizeof buffer - 1;
      if (!failed && queued > 0) {
        uint32_t want = std::min<uint32_t>(queued, 255);
        std::memset(buffer, 0, sizeof buffer);
        uint32_t got = 0;
        // A read that returns fewer bytes than the queue reported is treated as a failure and ends
        // the read.
        failed = bridge_->Read(buffer, want, &got) != FtCode::Ok || got < want;
        if (!failed) received_.append(buffer, strnlen(buffer, got));
      }
      if (!failed) continue;
    }
    // Time-out or a failed call.
    TakeUnfinishedLine(received_, maxLength, text);
    return false;
  }
}

}  // namespace tessil
