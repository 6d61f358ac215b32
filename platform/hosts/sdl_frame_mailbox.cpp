#include "platform/hosts/sdl_frame_mailbox.h"

#include <utility>

namespace pc {

bool FrameMailbox::post(Frame& frame) {
  std::lock_guard lock(mutex_);
  std::swap(newest_, frame);
  const bool was_empty = !fresh_;
  fresh_ = true;
  return was_empty;
}

bool FrameMailbox::take(Frame& frame) {
  std::lock_guard lock(mutex_);
  if (!fresh_) return false;
  std::swap(newest_, frame);
  fresh_ = false;
  return true;
}

ScanOutToMailbox::ScanOutToMailbox(FrameMailbox& mailbox, std::function<void()> on_posted)
    : mailbox_(mailbox), on_posted_(std::move(on_posted)) {}

void ScanOutToMailbox::on_frame(const Frame& frame) {
  if (posted_any_ && frame.serial == last_serial_) return;
  posted_any_ = true;
  last_serial_ = frame.serial;
  scratch_.width = frame.width;
  scratch_.height = frame.height;
  scratch_.retrace = frame.retrace;
  scratch_.serial = frame.serial;
  scratch_.pixels.assign(frame.pixels.begin(), frame.pixels.end());  // same size: no allocation
  if (mailbox_.post(scratch_) && on_posted_) on_posted_();
}

}  // namespace pc
