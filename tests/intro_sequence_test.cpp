#include <gtest/gtest.h>

#include <algorithm>

#include "flow/stages.h"
#include "pictures/pcx.h"
#include "tests/stage_run.h"
#include "vga/screen.h"

namespace {

using fixture::KeyScript;
using fixture::RunStage;
using fixture::Seconds;
using fixture::TempDisk;

void IntroAfterSetup() {
  InitPcxUnit();
  SetVideoMode(0x13);
  IntroSequence();
}

// The three intro pictures, the title (tessa01.dat) from seed 3.
void WriteIntroPictures(const TempDisk& disk) {
  int seed = 1;
  for (const char* name : {"qv.dat", "pres.dat", "tessa01.dat"}) {
    disk.write_picture(name, fixture::TestPicture(seed++));
  }
}

constexpr double frame = 1.0 / 70.086;
// The standing times, three fade-ins and a fade-out of 64 frames, 25 + 30 blur frames.
constexpr double paced = 14.0 + (3 * 64 + 64 + 55) * frame;

TEST(IntroSequence, TakesItsWaitsAndFramesAndLeavesKeysQueued) {
  TempDisk disk;
  WriteIntroPictures(disk);
  KeyScript keys;
  keys.press(1.0, 0x1E, 'a').press(12.0, 0x30, 'b');
  const auto run = RunStage(disk, IntroAfterSetup, keys);
  EXPECT_FALSE(run->result.by_host) << run->result.reason;
  const double length = Seconds(run->machine->now());
  // Each of the seven paced effects may start up to a frame late; the pictures' video memory
  // time (three pages in and out, a few ms each) comes on top.
  EXPECT_GE(length, paced);
  EXPECT_LE(length, paced + 7 * frame + 0.2);
  EXPECT_EQ(run->machine->keyboard().buffered(), 2u);
  // Grey and faded out, but the title's pixels as decoded.
  const pc::VgaCard& vga = run->machine->vga();
  EXPECT_TRUE(
      std::all_of(vga.dac().begin(), vga.dac().end(), [](std::uint8_t c) { return c == 0; }));
  const tools::IndexedPicture title = fixture::TestPicture(3);
  EXPECT_TRUE(std::equal(title.pixels.begin(), title.pixels.end(), vga.graphics().begin()));
}

TEST(IntroSequence, WithoutPicturesStaysBlackForAsLong) {
  TempDisk with_pictures;
  WriteIntroPictures(with_pictures);
  TempDisk empty;
  struct Black : pc::RetraceObserver {
    void on_retrace(std::uint64_t, const pc::VgaCard& card) override {
      for (std::size_t i = 0; i < 64000; ++i) lit |= card.graphics()[i] != 0;
    }
    bool lit = false;
  } black;
  const auto without = RunStage(empty, IntroAfterSetup, {}, &black);
  const auto with = RunStage(with_pictures, IntroAfterSetup);
  EXPECT_FALSE(black.lit);
  const double less = Seconds(with->machine->now()) - Seconds(without->machine->now());
  EXPECT_GE(less, 0.0);
  EXPECT_LE(less, 7 * frame + 0.2);
  EXPECT_GE(Seconds(without->machine->now()), paced);
}

}  // namespace
