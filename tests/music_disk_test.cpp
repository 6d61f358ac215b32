#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "flow/music_disk.h"
#include "tests/stage_run.h"

namespace {

using fixture::KeyScript;
using fixture::RunStage;
using fixture::TempDisk;
using fixture::TextRow;

// What the display shows, frame by frame, reduced to the states a stage hands on.
class DisplayStates : public pc::RetraceObserver {
 public:
  void on_retrace(std::uint64_t, const pc::VgaCard& card) override {
    const bool black =
        std::all_of(card.dac().begin(), card.dac().end(), [](std::uint8_t c) { return c == 0; });
    std::string state = card.mode() == pc::VideoMode::text_80x25 ? "text" : "graphics";
    state += black ? " black" : "";
    if (states.empty() || states.back() != state) states.push_back(state);
  }
  std::vector<std::string> states;
};

TEST(MusicDisk, RunsItsStagesInOrder) {
  TempDisk disk;
  disk.write_everything();
  DisplayStates display;
  const auto run =
      RunStage(disk, MusicDisk, KeyScript().press(0.5, 0x06, '5').press(25.0, 0x10, 'q'), &display);
  EXPECT_FALSE(run->result.by_host) << run->result.reason;
  EXPECT_EQ(run->result.exit_code, 0);
  EXPECT_EQ(
      run->machine->files().opened_names(),
      (std::vector<std::string>{"sb16.mse", "qv.dat", "pres.dat", "tessa01.dat", "main.dat"}));
  // Setup screen, its fade, the intro's pictures each from and to black, the menu; the program
  // ends on the credits before another frame is shown.
  const std::vector<std::string> expected = {
      "text",           "text black", "graphics black", "graphics", "graphics black", "graphics",
      "graphics black", "graphics",   "graphics black", "graphics", "graphics black"};
  EXPECT_EQ(display.states, expected);
  EXPECT_EQ(run->machine->vga().mode(), pc::VideoMode::text_80x25);
  EXPECT_NE(TextRow(run->machine->vga(), 2).find("Public Release 1.0"), std::string::npos);
}

TEST(MusicDisk, WithoutACoprocessorEndsBeforeAnythingIsShown) {
  TempDisk disk;
  const auto run = RunStage(disk, MusicDisk, {}, nullptr,
                            [](pc::MachineConfig& config) { config.coprocessor = false; });
  EXPECT_FALSE(run->result.by_host);
  EXPECT_EQ(run->result.exit_code, 255);
  EXPECT_EQ(run->out.str(), "Numeric co-processor required\n");
  for (int row = 0; row < 25; ++row)
    EXPECT_EQ(TextRow(run->machine->vga(), row), std::string(80, ' '));
}

}  // namespace
