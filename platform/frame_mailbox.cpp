#include "platform/frame_mailbox.h"

namespace pc {

void FrameMailbox::on_frame(const Frame& frame) {
  if (frame.serial == serial()) return;
  std::lock_guard lock(mutex_);
  frame_ = frame;
  serial_.store(frame.serial, std::memory_order_release);
}

bool FrameMailbox::take_newer(Frame& out) {
  if (serial() == out.serial || serial() == 0) return false;
  std::lock_guard lock(mutex_);
  out = frame_;
  return true;
}

}  // namespace pc
