// Sharp bilinear scaling on the CPU, for renderers without a GPU (SDL's software renderer): the
// same picture as the GPU path (whole-multiple nearest-neighbour enlargement, then linear
// filtering to the exact size), in one pass. Each output pixel takes its source pixel, except at
// the one output pixel per edge where two source pixels meet, which blends them; so a frame costs
// little more than a copy.
#pragma once

#include <cstdint>
#include <vector>

namespace pc {

class SharpScaler {
 public:
  // Scales a `width` x `height` picture of 0xRRGGBB pixels to `out_width` x `out_height`.
  void scale(const std::uint32_t* in, int width, int height, std::uint32_t* out, int out_width,
             int out_height, int out_pitch_pixels);

 private:
  struct Tap {
    int first = 0;             // source index
    int second = 0;            // the neighbour it blends with
    std::uint32_t weight = 0;  // of the neighbour, 0 to 256
  };
  static std::vector<Tap> Taps(int source, int target);

  int width_ = 0, height_ = 0, out_width_ = 0, out_height_ = 0;
  std::vector<Tap> columns_, rows_;
  std::vector<std::uint32_t> across_;  // the source rows, scaled across
};

}  // namespace pc
