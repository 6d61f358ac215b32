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

void ScanOutToMailbox::on_retrace(std::uint64_t retrace, const VgaCard& card) {
  card.scan_out(retrace, scratch_);
  // A still picture is not presented again: the host sleeps until something changes.
  if (scratch_.width == last_posted_.width && scratch_.height == last_posted_.height &&
      scratch_.pixels == last_posted_.pixels) {
    return;
  }
  last_posted_.width = scratch_.width;
  last_posted_.height = scratch_.height;
  last_posted_.retrace = scratch_.retrace;
  last_posted_.pixels = scratch_.pixels;  // same size every time: no allocation
  if (mailbox_.post(scratch_) && on_posted_) on_posted_();
}

}  // namespace pc
