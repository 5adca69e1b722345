/*
 * Implements the USB port as a ChunkPort over a UsbBridge, which TermUsb owns. Open runs the
 * bridge's set-up calls in a chain of && steps, each passed through Check, so the first failure
 * shows a message on the Operator and stops the chain. ReadWaiting asks the bridge how much is
 * queued, then reads exactly that much, at most 255 bytes. open_ is the port's own record of
 * whether the bridge is open. The destructor closes an open bridge without showing a message, and
 * ListUsbDevices serves the port dialog with the same status reporting.
 */
#include "terminal/TermUsb.h"

#include <algorithm>
#include <cstring>

#include "link/UniUSB.h"

namespace tessil::term {

namespace {

// The message is the operation name followed directly by the status text; with no Operator a
// failure is only returned.
bool CheckStatus(Operator* op, const char* operation, FtStatus status) {
  if (status == FtCode::Ok) return true;
  if (op != nullptr) {
    ShowMessage(*op, std::string(operation) + UsbStatusText(status), PromptKind::Error);
  }
  return false;
}

}  // namespace

TermUsb::~TermUsb() {
  // Calls the bridge directly rather than Close, so a failure while being destroyed shows no
  // message.
  if (open_) bridge_->Close();
}

bool TermUsb::Check(const char* operation, FtStatus status) {
  return CheckStatus(op_, operation, status);
}

bool TermUsb::Open(const std::string& description, int baud, int timeoutMs) {
  Close();
  // A description longer than 49 characters is cut to its first 49.
  std::string name = description.substr(0, kDescriptionMax);
  if (!Check("Open_USB", bridge_->OpenByDescription(name))) return false;
  // A negative time-out becomes 0 before it is handed to the bridge.
  const uint32_t timeout = static_cast<uint32_t>(std::max(timeoutMs, 0));
  bool ready = Check("SetDataCharacteristics",
                     bridge_->SetDataCharacteristics(kFtBits8, kFtStopBits1, kFtParityNone)) &&
               Check("SetFlowControl", bridge_->SetFlowControl(kFtFlowNone, 0, 0)) &&
               Check("SetBaudRate", bridge_->SetBaudRate(static_cast<uint32_t>(baud))) &&
               Check("Reset_USB", bridge_->ResetDevice()) &&
               Check("Purge_USB", bridge_->Purge(kFtPurgeRx)) &&
               Check("Purge_USB", bridge_->Purge(kFtPurgeTx)) &&
               Check("SetTimeouts_USB", bridge_->SetTimeouts(timeout, timeout));
  if (!ready) {
    // A bridge that could not be set up is not left open for nobody.
    bridge_->Close();
    return false;
  }
  open_ = true;
  return true;
}

void TermUsb::Close() {
  if (!open_) return;
  // open_ is cleared before the call, so a failing close still leaves the port closed.
  open_ = false;
  Check("Close_USB", bridge_->Close());
}

long TermUsb::ReadWaiting(char* buffer, size_t size) {
  if (!open_) return -1;
  uint32_t queued = 0;
  if (bridge_->GetQueueStatus(&queued) != FtCode::Ok) return -1;
  // Nothing queued gives 0, which makes ChunkPort wait a millisecond and ask again.
  if (queued == 0) return 0;
  // For example, 300 queued bytes and a 256-byte buffer give a read of 255.
  uint32_t want = std::min<uint32_t>({queued, 255, static_cast<uint32_t>(size)});
  // The zeroed buffer is what lets ReadAnswer stop at the first NUL.
  std::memset(buffer, 0, size);
  uint32_t got = 0;
  // Fewer bytes than the queue promised count as a failed line.
  if (bridge_->Read(buffer, want, &got) != FtCode::Ok || got < want) return -1;
  return static_cast<long>(got);
}

bool TermUsb::WriteAll(std::string_view bytes) {
  uint32_t written = 0;
  // A single write call; any bytes left unwritten after the bridge's write time-out make the send
  // fail.
  FtStatus status = bridge_->Write(bytes.data(), static_cast<uint32_t>(bytes.size()), &written);
  return status == FtCode::Ok && written == bytes.size();
}

std::vector<std::string> ListUsbDevices(UsbBridge& bridge, Operator* op) {
  std::vector<std::string> devices;
  uint32_t count = 0;
  if (!CheckStatus(op, "GetFTDeviceCount", bridge.DeviceCount(&count))) return devices;
  for (uint32_t i = 0; i < count; ++i) {
    std::string description;
    if (!CheckStatus(op, "GetFTDeviceDescription", bridge.DeviceDescription(i, &description))) {
      // Stops at the first failing description and keeps those gathered before it.
      break;
    }
    devices.push_back(description);
  }
  return devices;
}

}  // namespace tessil::term
