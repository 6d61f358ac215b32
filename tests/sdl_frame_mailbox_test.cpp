// The hand-over of frames from the machine's thread to the SDL host's.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/hosts/sdl_frame_mailbox.h"

namespace {

pc::Frame FrameOf(std::uint32_t colour, std::uint64_t serial) {
  pc::Frame frame;
  frame.width = 320;
  frame.height = 200;
  frame.serial = serial;
  frame.pixels.assign(320 * 200, colour);
  return frame;
}

TEST(SdlFrameMailbox, WakesTheHostOncePerRequestAndOnlyForANewPicture) {
  int wakes = 0;
  pc::WakingFrameMailbox mailbox([&] { ++wakes; });
  mailbox.on_frame(FrameOf(1, 1));
  mailbox.on_frame(FrameOf(1, 1));  // the same picture again
  mailbox.on_frame(FrameOf(2, 2));  // new, but the host has not asked again
  EXPECT_EQ(wakes, 1);
  pc::Frame shown;
  ASSERT_TRUE(mailbox.take_newer(shown));
  EXPECT_EQ(shown.serial, 2u);
  EXPECT_FALSE(mailbox.take_newer(shown));
  mailbox.want_wake(true);
  mailbox.on_frame(FrameOf(2, 2));
  EXPECT_EQ(wakes, 1);
  mailbox.on_frame(FrameOf(3, 3));
  EXPECT_EQ(wakes, 2);
  // A host that wakes by itself while frames keep coming takes back its request.
  mailbox.want_wake(true);
  mailbox.want_wake(false);
  mailbox.on_frame(FrameOf(4, 4));
  EXPECT_EQ(wakes, 2);
  EXPECT_LE(mailbox.posted(), std::chrono::steady_clock::now());
}

// Run under ThreadSanitizer too: frames cross threads while both sides work.
TEST(SdlFrameMailbox, FramesCrossThreadsWholeAndInOrder) {
  std::atomic<int> wakes{0};
  pc::WakingFrameMailbox mailbox([&] { wakes.fetch_add(1); });
  constexpr std::uint64_t frames = 500;
  std::thread machine([&] {
    for (std::uint64_t n = 1; n <= frames; ++n)
      mailbox.on_frame(FrameOf(static_cast<std::uint32_t>(n), n));
  });
  pc::Frame shown;
  std::uint64_t last = 0;
  while (last < frames) {
    mailbox.want_wake(true);
    if (!mailbox.take_newer(shown)) {
      std::this_thread::yield();
      continue;
    }
    EXPECT_GT(shown.serial, last);
    EXPECT_EQ(shown.pixels.front(), shown.serial);
    EXPECT_EQ(shown.pixels.back(), shown.serial);
    last = shown.serial;
  }
  machine.join();
  EXPECT_GE(wakes.load(), 1);
}

}  // namespace
