// The CPU's sharp bilinear scaling: whole pixels inside, at most one blended pixel per edge.
#include <gtest/gtest.h>

#include <vector>

#include "platform/hosts/sdl_sharp_scaler.h"

namespace {

constexpr std::uint32_t kBlue = 0x0000AA, kYellow = 0xFFFF55;

// Columns of alternating colour, two pixels each, in a picture `width` wide, `height` tall.
std::vector<std::uint32_t> Stripes(int width, int height) {
  std::vector<std::uint32_t> picture(static_cast<std::size_t>(width * height));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) picture[y * width + x] = x / 2 % 2 == 0 ? kBlue : kYellow;
  }
  return picture;
}

std::vector<std::uint32_t> Scale(const std::vector<std::uint32_t>& in, int width, int height,
                                 int out_width, int out_height) {
  std::vector<std::uint32_t> out(static_cast<std::size_t>(out_width * out_height));
  pc::SharpScaler scaler;
  scaler.scale(in.data(), width, height, out.data(), out_width, out_height, out_width);
  return out;
}

TEST(SdlSharpScaler, WholeMultiplesAreNearestNeighbour) {
  const auto out = Scale(Stripes(8, 2), 8, 2, 24, 4);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 24; ++x) EXPECT_EQ(out[y * 24 + x], x / 6 % 2 == 0 ? kBlue : kYellow);
  }
}

TEST(SdlSharpScaler, OtherSizesBlendOnlyOnePixelPerEdge) {
  // 720 dots across a 1280-pixel picture, as the text mode in a 1280 x 960 window.
  const int width = 720, out_width = 1280;
  const auto out = Scale(Stripes(width, 1), width, 1, out_width, 3);
  int blended = 0, run = 0;
  for (int x = 0; x < out_width; ++x) {
    const std::uint32_t pixel = out[x];
    if (pixel != kBlue && pixel != kYellow) {
      ++blended;
      ++run;
      EXPECT_LE(run, 1) << "two blended pixels in a row at " << x;
    } else {
      run = 0;
    }
    EXPECT_EQ(out[2 * out_width + x], pixel) << "rows differ at " << x;
  }
  // 359 edges, each blending at most one pixel; the rest are whole dots.
  EXPECT_LE(blended, width / 2 - 1);
  EXPECT_GT(out_width - blended, out_width / 2);
}

}  // namespace
