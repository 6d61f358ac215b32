// The hand-over of scanned-out frames from the machine's thread to the SDL host's thread. The
// mailbox holds one frame, always the newest: a frame that the host has not taken yet is replaced
// by the next one, so a slow presenter skips frames and never holds the machine up. Both sides
// swap buffers under a short lock, so after the first frames nothing is allocated or copied.
#pragma once

#include <functional>
#include <mutex>

#include "platform/machine.h"
#include "platform/vga_card.h"

namespace pc {

class FrameMailbox {
 public:
  // Swaps `frame` in as the newest; `frame` gets an old buffer back. True when the mailbox was
  // empty, that is, when the host has to be told that a frame is waiting.
  bool post(Frame& frame);
  // Swaps the newest frame into `frame` if one came since the last take.
  bool take(Frame& frame);

 private:
  std::mutex mutex_;
  Frame newest_;
  bool fresh_ = false;
};

// On the machine's thread: posts every scanned-out frame that differs from the last one posted (a
// still picture costs nothing). `on_posted` runs when the mailbox was empty (it wakes the host).
class ScanOutToMailbox final : public RetraceObserver {
 public:
  ScanOutToMailbox(FrameMailbox& mailbox, std::function<void()> on_posted);
  void on_frame(const Frame& frame) override;

 private:
  FrameMailbox& mailbox_;
  std::function<void()> on_posted_;
  Frame scratch_;
  bool posted_any_ = false;
  std::uint64_t last_serial_ = 0;
};

}  // namespace pc
