// The frame mailbox as the SDL host uses it: besides keeping the newest frame, it wakes the host's
// main thread, which sleeps in SDL's event wait, when a new picture has come. One wake-up stands
// until the host has acknowledged it, so a host that is busy (a present waiting for vsync) finds
// one wake-up, not a queue of them.
#pragma once

#include <atomic>
#include <functional>

#include "platform/frame_mailbox.h"

namespace pc {

class WakingFrameMailbox final : public FrameMailbox {
 public:
  explicit WakingFrameMailbox(std::function<void()> wake) : wake_(std::move(wake)) {}
  // Machine thread.
  void on_frame(const Frame& frame) override;
  // Host thread, before it looks for a newer frame: the next new frame wakes it again.
  void acknowledge() { wake_pending_.store(false, std::memory_order_release); }

 private:
  std::function<void()> wake_;
  std::atomic<bool> wake_pending_{false};
};

}  // namespace pc
