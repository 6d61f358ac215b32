#include "platform/hosts/sdl_frame_mailbox.h"

namespace pc {

void WakingFrameMailbox::on_frame(const Frame& frame) {
  const std::uint64_t before = serial();
  FrameMailbox::on_frame(frame);
  if (serial() == before) return;  // a still picture wakes nobody
  if (!wake_pending_.exchange(true, std::memory_order_acq_rel) && wake_) wake_();
}

}  // namespace pc
