// The demo disk's six songs as players see them: loaders agree, the panning map counts the
// channels used, lengths and levels suit a music disk, and only d3song.gdm ends.
#include <ebur128.h>
#include <gtest/gtest.h>
#include <libopenmpt/libopenmpt.h>
#include <xmp.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "tests/module_loaders.h"

namespace {

constexpr int kRate = 44100;

std::vector<std::uint8_t> Song(const std::string& name) {
  return test_support::ReadFileBytes(std::string(TESSALOOP_DISK_DIR) + "/" + name);
}

// The whole song rendered once, stereo interleaved, with linear interpolation (fast).
std::vector<float> Render(const std::vector<std::uint8_t>& file) {
  std::unique_ptr<openmpt_module, decltype(&openmpt_module_destroy)> module(
      openmpt_module_create_from_memory2(file.data(), file.size(), nullptr, nullptr, nullptr,
                                         nullptr, nullptr, nullptr, nullptr),
      &openmpt_module_destroy);
  if (!module) return {};
  openmpt_module_set_render_param(module.get(), OPENMPT_MODULE_RENDER_INTERPOLATIONFILTER_LENGTH,
                                  2);
  std::vector<float> out;
  std::vector<float> block(2 * 4096);
  while (const std::size_t frames = openmpt_module_read_interleaved_float_stereo(
             module.get(), kRate, block.size() / 2, block.data()))
    out.insert(out.end(), block.begin(), block.begin() + static_cast<long>(2 * frames));
  return out;
}

class DemoSong : public testing::TestWithParam<const char*> {};

TEST_P(DemoSong, BothLoadersAgreeAndThePanningMapCountsTheChannelsUsed) {
  const std::vector<std::uint8_t> file = Song(GetParam());
  ASSERT_GE(file.size(), 157u);
  const auto openmpt = test_support::ViewWithOpenmpt(file);
  const auto xmp = test_support::ViewWithXmp(file);
  ASSERT_TRUE(openmpt.loaded);
  ASSERT_TRUE(xmp.loaded);
  test_support::ExpectLoadersAgree(openmpt, xmp);

  // The player counts the bytes of the panning map that are not 255; libxmp counts the
  // channels that the patterns use.
  const auto map = file.begin() + 81;
  const auto in_use = std::count_if(map, map + 32, [](std::uint8_t pan) { return pan != 255; });
  EXPECT_EQ(in_use, xmp.channels);
  EXPECT_TRUE(std::all_of(map + in_use, map + 32, [](std::uint8_t pan) { return pan == 255; }));
}

TEST_P(DemoSong, LastsOneToFourMinutesAtMusicDiskLevels) {
  const std::vector<std::uint8_t> file = Song(GetParam());
  const auto view = test_support::ViewWithOpenmpt(file);
  EXPECT_GE(view.duration_s, 60.0);
  EXPECT_LE(view.duration_s, 240.0);

  const std::vector<float> audio = Render(file);
  ASSERT_GT(audio.size(), 2u * kRate * 60);
  float peak = 0;
  double sum[2] = {0, 0};
  for (std::size_t i = 0; i < audio.size(); ++i) {
    peak = std::max(peak, std::abs(audio[i]));
    sum[i % 2] += audio[i];
  }
  EXPECT_LT(20 * std::log10(peak), -1.0);
  const double frames = static_cast<double>(audio.size() / 2);
  EXPECT_LT(std::abs(sum[0] / frames), 1e-3) << "DC offset, left";
  EXPECT_LT(std::abs(sum[1] / frames), 1e-3) << "DC offset, right";

  std::unique_ptr<ebur128_state, void (*)(ebur128_state*)> meter(
      ebur128_init(2, kRate, EBUR128_MODE_I), [](ebur128_state* s) { ebur128_destroy(&s); });
  ASSERT_EQ(ebur128_add_frames_float(meter.get(), audio.data(), audio.size() / 2), EBUR128_SUCCESS);
  double loudness = 0;
  ASSERT_EQ(ebur128_loudness_global(meter.get(), &loudness), EBUR128_SUCCESS);
  EXPECT_GE(loudness, -20.0);
  EXPECT_LE(loudness, -12.0);
}

// A looping song ends its last order on a jump to the first; d3song.gdm, played once, has no
// jump anywhere and its last second is silent.
TEST_P(DemoSong, LoopsToItsStartUnlessItIsTheOneThatEnds) {
  const std::vector<std::uint8_t> file = Song(GetParam());
  std::unique_ptr<char, decltype(&xmp_free_context)> context(xmp_create_context(),
                                                             &xmp_free_context);
  ASSERT_EQ(xmp_load_module_from_memory(context.get(), file.data(), static_cast<long>(file.size())),
            0);
  xmp_module_info info{};
  xmp_get_module_info(context.get(), &info);
  const xmp_module& mod = *info.mod;
  auto jumps_in = [&](int pattern) {
    int jumps = 0;
    for (int channel = 0; channel < mod.chn; ++channel) {
      const xmp_track& track = *mod.xxt[mod.xxp[pattern]->index[channel]];
      for (int row = 0; row < track.rows; ++row)
        jumps += track.event[row].fxt == 0x0B || track.event[row].f2t == 0x0B;
    }
    return jumps;
  };
  const bool ends = std::string(GetParam()) == "d3song.gdm";
  if (ends) {
    for (int pattern = 0; pattern < mod.pat; ++pattern) EXPECT_EQ(jumps_in(pattern), 0);
    const std::vector<float> audio = Render(file);
    ASSERT_GT(audio.size(), 2u * kRate);
    const float tail =
        *std::max_element(audio.end() - 2 * kRate, audio.end(),
                          [](float a, float b) { return std::abs(a) < std::abs(b); });
    EXPECT_LT(std::abs(tail), 0.001f);
  } else {
    EXPECT_EQ(jumps_in(mod.xxo[mod.len - 1]), 1);
  }
  xmp_release_module(context.get());
}

INSTANTIATE_TEST_SUITE_P(Disk, DemoSong,
                         testing::Values("edge.gdm", "x.gdm", "d3song.gdm", "dontforg.gdm",
                                         "espectra.gdm", "why.gdm"),
                         [](const testing::TestParamInfo<const char*>& song) {
                           std::string name = song.param;
                           return name.substr(0, name.find('.'));
                         });

}  // namespace
