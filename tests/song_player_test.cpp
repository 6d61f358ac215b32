#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "data/player_palette.h"
#include "flow/stages.h"
#include "sound/sound_engine.h"
#include "tests/stage_run.h"
#include "vga/screen.h"

namespace {

using fixture::KeyScript;
using fixture::RunStage;
using fixture::TempDisk;
namespace scan = fixture::scan;

void PlayEdge() {
  fixture::AsAfterTheIntro();
  PlaySong("edge.gdm");
}

Palette Rotated(int steps) {
  Palette palette = PlayerPalette;
  for (int step = 0; step < steps; ++step) {
    std::rotate(palette.begin() + 3, palette.begin() + 6, palette.end());
  }
  return palette;
}

// The DAC of every scanned-out frame.
class DacLog : public pc::RetraceObserver {
 public:
  void on_retrace(std::uint64_t, const pc::VgaCard& card) override { frames.push_back(card.dac()); }
  int frames_showing(const Palette& palette) const {
    return static_cast<int>(std::count(frames.begin(), frames.end(), palette));
  }
  std::vector<Palette> frames;
};

TEST(PlaySong, RotatesOnceAFrameUntilEscThenFadesAndReturns) {
  TempDisk disk;
  disk.write_everything();
  DacLog log;
  const auto run = RunStage(disk, PlayEdge, KeyScript().press(3.0, scan::esc, 0x1B), &log);
  EXPECT_FALSE(run->result.by_host) << run->result.reason;
  EXPECT_EQ(run->result.exit_code, 0);
  // The plasma never shows unrotated (the first rotation precedes the first wait), then shows
  // each step of the rotation for one frame.
  EXPECT_EQ(log.frames_showing(PlayerPalette), 0);
  for (int step = 1; step <= 60; ++step) EXPECT_EQ(log.frames_showing(Rotated(step)), 1) << step;
  // Entry 0, the border, stays black from the first rotation to the end of the fade.
  const auto first = std::find(log.frames.begin(), log.frames.end(), Rotated(1));
  for (auto frame = first; frame != log.frames.end(); ++frame) {
    ASSERT_EQ((*frame)[0] | (*frame)[1] | (*frame)[2], 0);
  }
  const Palette& last = run->machine->vga().dac();
  EXPECT_TRUE(std::all_of(last.begin(), last.end(), [](std::uint8_t c) { return c == 0; }));
  EXPECT_EQ(run->machine->heap().used(), 0u);
  EXPECT_FALSE(run->machine->sound().playing());
  // The Esc stays in the buffer for the menu.
  ASSERT_EQ(run->machine->keyboard().buffered(), 1u);
}

TEST(PlaySong, EscAlreadyDownGivesOneRotation) {
  TempDisk disk;
  disk.write_everything();
  DacLog log;
  KeyScript keys;
  keys.hold(0, 60, scan::esc, 0x1B);
  const auto run = RunStage(disk, PlayEdge, keys, &log);
  EXPECT_EQ(run->result.exit_code, 0) << run->result.reason;
  EXPECT_EQ(log.frames_showing(Rotated(1)), 1);
  EXPECT_EQ(log.frames_showing(Rotated(2)), 0);
}

TEST(PlaySong, AMissingModuleEndsTheProgramWithItsDosError) {
  TempDisk disk;
  disk.write_drivers();
  const auto run = RunStage(disk, PlayEdge);
  EXPECT_FALSE(run->result.by_host);
  EXPECT_EQ(run->result.exit_code, 2);
  EXPECT_EQ(run->out.str(), "Runtime error 2 at PlaySong.\n");
}

void TenSongs() {
  fixture::AsAfterTheIntro();
  for (int song = 0; song < 10; ++song) PlaySong("edge.gdm");
}

TEST(PlaySong, TenSongsInARowGiveEverythingBack) {
  TempDisk disk;
  disk.write_everything();
  KeyScript keys;
  for (int song = 0; song < 10; ++song) keys.press(3.0 + song * 4.0, scan::esc, 0x1B);
  const auto run = RunStage(disk, TenSongs, keys);
  EXPECT_EQ(run->result.exit_code, 0) << run->result.reason;
  EXPECT_EQ(run->machine->heap().used(), 0u);
  EXPECT_EQ(run->machine->heap().blocks(), 0u);
  EXPECT_EQ(run->machine->files().open_count(), 0u);
  EXPECT_EQ(run->machine->files().opened_names().size(), 11u);
}

}  // namespace
