// The USB serial bridge through libftdi1. libftdi has no receive queue of its
// own to ask, so the bridge keeps one: GetQueueStatus fetches what the chip
// has (waiting at most one latency period of 1 ms) and Read takes from it.

#include <ftdi.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "link/UsbBridge.h"

namespace tessil {

namespace {

// Keeps ctx_ (the libftdi context), open_ (whether a device is open on it) and queue_ (bytes
// fetched from the chip that Read has not yet handed out).
class FtdiBridge final : public UsbBridge {
 public:
  ~FtdiBridge() override { Close(); }

  FtStatus OpenByDescription(const std::string& description) override {
    // Closing first means a second open drops the old context and its queued bytes.
    Close();
    ctx_ = ftdi_new();
    if (ctx_ == nullptr) return FtCode::InsufficientResources;
    ftdi_device_list* list = nullptr;
    int count = ftdi_usb_find_all(ctx_, &list, 0, 0);
    if (count < 0) {
      Release();
      return FtCode::IoError;
    }
    FtStatus status = FtCode::DeviceNotFound;
    for (ftdi_device_list* d = list; d != nullptr; d = d->next) {
      char found[128] = {};
      // A device whose description cannot be read is skipped, and the first exact match is opened.
      // No match gives DeviceNotFound, and a failed open gives DeviceNotOpened.
      if (ftdi_usb_get_strings(ctx_, d->dev, nullptr, 0, found, sizeof found, nullptr, 0) < 0) {
        continue;
      }
      if (description != found) continue;
      status = ftdi_usb_open_dev(ctx_, d->dev) == 0 ? FtCode::Ok : FtCode::DeviceNotOpened;
      break;
    }
    ftdi_list_free(&list);
    if (status != FtCode::Ok) {
      Release();
      return status;
    }
    open_ = true;
    // Makes the chip pass on a partly filled buffer after 1 ms, so short answer lines arrive
    // without delay.
    ftdi_set_latency_timer(ctx_, 1);
    return FtCode::Ok;
  }

  FtStatus SetBaudRate(uint32_t baud) override {
    if (!open_) return FtCode::InvalidHandle;
    return ftdi_set_baudrate(ctx_, static_cast<int>(baud)) == 0 ? FtCode::Ok
                                                                : FtCode::InvalidParameter;
  }

  FtStatus SetDataCharacteristics(uint8_t dataBits, uint8_t stopBits, uint8_t parity) override {
    if (!open_) return FtCode::InvalidHandle;
    if ((dataBits != 7 && dataBits != 8) || stopBits > 2 || parity > 4) {
      return FtCode::InvalidParameter;
    }
    // Stop bits 0, 1 and 2 map to 1, 1.5 and 2. Parity 0..4 is passed through as libftdi's parity
    // enum.
    ftdi_stopbits_type stop = stopBits == 0 ? STOP_BIT_1 : stopBits == 1 ? STOP_BIT_15 : STOP_BIT_2;
    int rc = ftdi_set_line_property(ctx_, dataBits == 7 ? BITS_7 : BITS_8, stop,
                                    static_cast<ftdi_parity_type>(parity));
    return rc == 0 ? FtCode::Ok : FtCode::IoError;
  }

  FtStatus SetFlowControl(uint16_t flow, char /*xon*/, char /*xoff*/) override {
    if (!open_) return FtCode::InvalidHandle;
    return ftdi_setflowctrl(ctx_, flow) == 0 ? FtCode::Ok : FtCode::IoError;
  }

  FtStatus Write(const void* data, uint32_t size, uint32_t* written) override {
    *written = 0;
    if (!open_) return FtCode::InvalidHandle;
    // A short write still returns Ok, and the caller sees it only through `written`.
    int rc = ftdi_write_data(ctx_, static_cast<const unsigned char*>(data), static_cast<int>(size));
    if (rc < 0) return FtCode::IoError;
    *written = static_cast<uint32_t>(rc);
    return FtCode::Ok;
  }

  FtStatus GetQueueStatus(uint32_t* queued) override {
    *queued = 0;
    if (!open_) return FtCode::InvalidHandle;
    unsigned char chunk[4096];
    // Makes one fetch of up to 4096 bytes per call and appends it. Read never touches the chip, so
    // new data appears only after this call.
    int rc = ftdi_read_data(ctx_, chunk, sizeof chunk);
    if (rc < 0) return FtCode::IoError;
    queue_.insert(queue_.end(), chunk, chunk + rc);
    *queued = static_cast<uint32_t>(queue_.size());
    return FtCode::Ok;
  }

  FtStatus Read(void* buffer, uint32_t size, uint32_t* got) override {
    *got = 0;
    if (!open_) return FtCode::InvalidHandle;
    // If 10 bytes are asked for and 4 are queued, 4 are copied and the call returns Ok. An empty
    // queue gives 0 and Ok.
    size_t n = std::min<size_t>(size, queue_.size());
    std::memcpy(buffer, queue_.data(), n);
    queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(n));
    *got = static_cast<uint32_t>(n);
    return FtCode::Ok;
  }

  FtStatus Close() override {
    // With no context, a close counts as Ok. Release frees the context even when ftdi_usb_close
    // fails.
    if (ctx_ == nullptr) return open_ ? FtCode::InvalidHandle : FtCode::Ok;
    int rc = open_ ? ftdi_usb_close(ctx_) : 0;
    Release();
    return rc == 0 ? FtCode::Ok : FtCode::IoError;
  }

  // Enumerates with its own temporary context, so ctx_ and an open device are left alone. On
  // failure the count is 0.
  FtStatus DeviceCount(uint32_t* count) override {
    *count = 0;
    std::vector<std::string> names;
    FtStatus status = List(names);
    *count = static_cast<uint32_t>(names.size());
    return status;
  }

  FtStatus DeviceDescription(uint32_t index, std::string* description) override {
    std::vector<std::string> names;
    FtStatus status = List(names);
    if (status != FtCode::Ok) return status;
    // The index refers to the order of this fresh enumeration.
    if (index >= names.size()) return FtCode::DeviceNotFound;
    *description = names[index];
    return FtCode::Ok;
  }

  FtStatus ResetDevice() override {
    if (!open_) return FtCode::InvalidHandle;
    return ftdi_usb_reset(ctx_) == 0 ? FtCode::Ok : FtCode::IoError;
  }

  FtStatus Purge(uint32_t mask) override {
    if (!open_) return FtCode::InvalidHandle;
    if ((mask & kFtPurgeRx) != 0) {
      // The local queue is cleared too, or bytes fetched before the purge would still reach Read.
      queue_.clear();
      if (ftdi_tciflush(ctx_) != 0) return FtCode::IoError;
    }
    if ((mask & kFtPurgeTx) != 0 && ftdi_tcoflush(ctx_) != 0) return FtCode::IoError;
    return FtCode::Ok;
  }

  FtStatus SetTimeouts(uint32_t readMs, uint32_t writeMs) override {
    if (!open_) return FtCode::InvalidHandle;
    // These are stored in the context and apply to later USB transfers.
    ctx_->usb_read_timeout = static_cast<int>(readMs);
    ctx_->usb_write_timeout = static_cast<int>(writeMs);
    return FtCode::Ok;
  }

 private:
  // Returns the bridge to the closed state after Close or a failed open.
  void Release() {
    if (ctx_ != nullptr) ftdi_free(ctx_);
    ctx_ = nullptr;
    open_ = false;
    queue_.clear();
  }

  FtStatus List(std::vector<std::string>& names) {
    ftdi_context* ctx = ftdi_new();
    if (ctx == nullptr) return FtCode::InsufficientResources;
    ftdi_device_list* list = nullptr;
    int count = ftdi_usb_find_all(ctx, &list, 0, 0);
    if (count < 0) {
      ftdi_free(ctx);
      return FtCode::IoError;
    }
    for (ftdi_device_list* d = list; d != nullptr; d = d->next) {
      char found[128] = {};
      // Unlike OpenByDescription, this ignores a failure to read the strings and still lists the
      // device, so every device found is counted.
      ftdi_usb_get_strings(ctx, d->dev, nullptr, 0, found, sizeof found, nullptr, 0);
      names.emplace_back(found);
    }
    ftdi_list_free(&list);
    ftdi_free(ctx);
    return FtCode::Ok;
  }

  ftdi_context* ctx_ = nullptr;
  bool open_ = false;
  std::vector<unsigned char> queue_;
};

}  // namespace

// The bridge starts closed: calls other than the device queries return InvalidHandle until
// OpenByDescription succeeds.
std::unique_ptr<UsbBridge> MakeFtdiBridge() { return std::make_unique<FtdiBridge>(); }

}  // namespace tessil
