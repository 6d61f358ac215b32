// Presenting a picture: decoded unseen, faded in from black to its own palette.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "picture_files.h"
#include "pictures/pcx.h"
#include "pictures/show_picture.h"
#include "vga/screen.h"

namespace {

using picture_test::Bytes;
using picture_test::FilePalette;
using picture_test::PcxBytes;
using picture_test::Runs;
using picture_test::Shifted;

// What each retrace showed: the DAC, and whether the page held the expected picture.
class FrameRecorder : public pc::RetraceObserver {
 public:
  explicit FrameRecorder(const Bytes& picture) : picture_(picture) {}
  void on_retrace(std::uint64_t, const pc::VgaCard& card) override {
    dacs.push_back(card.dac());
    showed_picture.push_back(std::equal(picture_.begin(), picture_.end(), card.graphics().begin()));
  }
  std::vector<std::array<std::uint8_t, 768>> dacs;
  std::vector<bool> showed_picture;

 private:
  const Bytes& picture_;
};

class ShowPictureTest : public picture_test::PictureTest {
 protected:
  ShowPictureTest() {
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 320; ++x) pixels_.push_back(static_cast<std::uint8_t>((x + 3 * y) % 192));
    }
    Bytes encoded = Runs(0x05, 40);  // a run over the first pixels
    std::fill_n(pixels_.begin(), 40, 0x05);
    encoded.insert(encoded.end(), pixels_.begin() + 40, pixels_.end());
    directory_.Write("pic.dat", PcxBytes(encoded, FilePalette(3)));
  }

  struct State {
    std::array<std::uint8_t, 64000> page;
    std::array<std::uint8_t, 768> dac;
    bool operator==(const State&) const = default;
  };
  State Now() {
    State state;
    std::copy_n(Graphics().begin(), 64000, state.page.begin());
    state.dac = machine_.vga().dac();
    return state;
  }

  Bytes pixels_;
};

TEST_F(ShowPictureTest, EndsWithThePictureAndItsPaletteNeverShownWrong) {
  Graphics().fill(0x77);
  machine_.vga().dac().fill(0x2A);
  FrameRecorder recorder(pixels_);
  machine_.add_observer(&recorder);

  ShowPicture("pic.dat");
  machine_.remove_observer(&recorder);

  const Palette target = Shifted(FilePalette(3));
  EXPECT_TRUE(std::equal(pixels_.begin(), pixels_.end(), Graphics().begin()));
  EXPECT_EQ(machine_.vga().dac(), target);
  EXPECT_EQ(PcxPalette, target);
  EXPECT_EQ(machine_.heap().used(), 0u);
  EXPECT_EQ(machine_.heap().peak(), 64000u + 65521u);
  ASSERT_GE(recorder.dacs.size(), 64u);
  for (std::size_t i = 0; i < recorder.dacs.size(); ++i) {
    const bool black = std::all_of(recorder.dacs[i].begin(), recorder.dacs[i].end(),
                                   [](std::uint8_t c) { return c == 0; });
    EXPECT_TRUE(black || recorder.showed_picture[i]) << "frame " << i;
  }
}

TEST_F(ShowPictureTest, TwoCallsEndAsOneDoes) {
  ShowPicture("pic.dat");
  const State once = Now();
  ShowPicture("pic.dat");
  EXPECT_TRUE(Now() == once);
  EXPECT_EQ(machine_.heap().used(), 0u);
}

TEST_F(ShowPictureTest, MissingFirstPictureStaysBlackThroughTheFade) {
  Graphics().fill(0x77);
  machine_.vga().dac().fill(0x2A);
  FrameRecorder recorder(pixels_);
  machine_.add_observer(&recorder);
  const auto start = pc::VgaCard::retrace_at(machine_.now());

  ShowPicture("missing.dat");
  machine_.remove_observer(&recorder);

  EXPECT_GE(pc::VgaCard::retrace_at(machine_.now()) - start, 64u);
  for (const auto& dac : recorder.dacs) {
    EXPECT_TRUE(std::all_of(dac.begin(), dac.end(), [](std::uint8_t c) { return c == 0; }));
  }
  EXPECT_TRUE(std::all_of(Graphics().begin(), Graphics().begin() + 64000,
                          [](std::uint8_t b) { return b == 0x77; }));
  EXPECT_EQ(machine_.heap().used(), 0u);
}

}  // namespace
