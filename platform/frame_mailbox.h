// Hands the newest scanned-out frame from the machine's thread to a thread that presents it
// (the SDL host's main thread), without either waiting on the other for more than a copy. The
// machine side copies a frame only when its serial is new; the presenting side asks whether
// there is anything newer than what it shows, which costs one atomic load when there is not.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "platform/machine.h"

namespace pc {

class FrameMailbox : public RetraceObserver {
 public:
  // Machine thread.
  void on_frame(const Frame& frame) override;
  // Any thread: the serial of the newest frame posted; 0 before the first.
  std::uint64_t serial() const { return serial_.load(std::memory_order_acquire); }
  // Presenting thread: copies the newest frame into `out` when its serial differs from
  // out.serial, and says whether it did.
  bool take_newer(Frame& out);

 private:
  std::mutex mutex_;
  Frame frame_;
  std::atomic<std::uint64_t> serial_{0};
};

}  // namespace pc
