// The hand-over of frames from the machine's thread to the host's.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/hosts/sdl_frame_mailbox.h"

namespace {

pc::Frame FrameOf(std::uint32_t colour, std::uint64_t retrace) {
  pc::Frame frame;
  frame.width = 320;
  frame.height = 200;
  frame.retrace = retrace;
  frame.pixels.assign(320 * 200, colour);
  return frame;
}

TEST(SdlFrameMailbox, HoldsTheNewestFrameOnce) {
  pc::FrameMailbox mailbox;
  pc::Frame taken;
  EXPECT_FALSE(mailbox.take(taken));
  pc::Frame first = FrameOf(1, 1), second = FrameOf(2, 2);
  EXPECT_TRUE(mailbox.post(first));    // empty before: the host must be woken
  EXPECT_FALSE(mailbox.post(second));  // not taken yet: replaced, no second wake-up
  ASSERT_TRUE(mailbox.take(taken));
  EXPECT_EQ(taken.retrace, 2u);
  EXPECT_EQ(taken.pixels[0], 2u);
  EXPECT_FALSE(mailbox.take(taken));
  EXPECT_EQ(taken.retrace, 2u);
}

// Run under ThreadSanitizer too: the frames cross threads while both sides work.
TEST(SdlFrameMailbox, FramesCrossThreadsWholeAndInOrder) {
  pc::FrameMailbox mailbox;
  constexpr std::uint64_t frames = 2000;
  std::thread machine([&] {
    for (std::uint64_t n = 1; n <= frames; ++n) {
      pc::Frame frame = FrameOf(static_cast<std::uint32_t>(n), n);
      mailbox.post(frame);
    }
  });
  pc::Frame taken;
  std::uint64_t last = 0;
  while (last < frames) {
    if (!mailbox.take(taken)) {
      std::this_thread::yield();
      continue;
    }
    EXPECT_GT(taken.retrace, last);
    EXPECT_EQ(taken.pixels.front(), taken.retrace);
    EXPECT_EQ(taken.pixels.back(), taken.retrace);
    last = taken.retrace;
  }
  machine.join();
}

}  // namespace
