#include "platform/frame_mailbox.h"

#include <utility>

namespace pc {

void FrameMailbox::post(const PalettedFrame& frame) {
  if (frame.serial == serial()) return;
  std::lock_guard lock(mutex_);
  const bool resized = frame.width != posted_width_ || frame.height != posted_height_;
  posted_width_ = frame.width, posted_height_ = frame.height;
  frame_ = frame;
  changed_ =
      resized ? PixelBox{0, 0, frame.width, frame.height} : Bounding(changed_, frame.changed);
  serial_.store(frame.serial, std::memory_order_release);
}

bool FrameMailbox::take_newer(PalettedFrame& out) {
  if (serial() == out.serial || serial() == 0) return false;
  std::lock_guard lock(mutex_);
  const bool resized = out.width != frame_.width || out.height != frame_.height;
  std::swap(out, frame_);
  out.changed = resized ? PixelBox{0, 0, out.width, out.height} : changed_;
  changed_ = {};
  return true;
}

}  // namespace pc
