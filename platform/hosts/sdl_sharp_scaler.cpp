#include "platform/hosts/sdl_sharp_scaler.h"

#include <algorithm>
#include <cmath>

#include "platform/hosts/sdl_presenter.h"

namespace pc {

namespace {

std::uint32_t Blend(std::uint32_t a, std::uint32_t b, std::uint32_t weight) {
  if (weight == 0 || a == b) return a;
  const std::uint32_t rb = ((a & 0xFF00FF) * (256 - weight) + (b & 0xFF00FF) * weight) >> 8;
  const std::uint32_t g = ((a & 0x00FF00) * (256 - weight) + (b & 0x00FF00) * weight) >> 8;
  return (rb & 0xFF00FF) | (g & 0x00FF00);
}

}  // namespace

std::vector<SharpScaler::Tap> SharpScaler::Taps(int source, int target) {
  // Sample at the output pixel's centre in the source enlarged k times with nearest-neighbour,
  // filtered linearly: in source pixels, the blend with the neighbour spans 1/k either side of
  // the edge between them.
  const double k = PrescaleFactor(source, target);
  const double range = 0.5 - 0.5 / k;
  std::vector<Tap> taps(static_cast<std::size_t>(target));
  for (int o = 0; o < target; ++o) {
    const double texel = (o + 0.5) * source / target;
    const double floored = std::floor(texel);
    const double centre_distance = texel - floored - 0.5;
    const double f = (centre_distance - std::clamp(centre_distance, -range, range)) * k + 0.5;
    const double position = floored + f - 0.5;  // between texel centres
    const int first = std::clamp(static_cast<int>(std::floor(position)), 0, source - 1);
    const double weight = position - std::floor(position);
    Tap& tap = taps[static_cast<std::size_t>(o)];
    tap.first = first;
    tap.second = std::min(first + 1, source - 1);
    tap.weight = static_cast<std::uint32_t>(std::lround(weight * 256));
    if (tap.weight >= 256) {  // rounding reached the neighbour itself
      tap.first = tap.second;
      tap.weight = 0;
    }
    if (position < 0) tap.weight = 0;  // before the first pixel's centre: the first pixel
  }
  return taps;
}

void SharpScaler::scale(const std::uint32_t* in, int width, int height, std::uint32_t* out,
                        int out_width, int out_height, int out_pitch_pixels) {
  if (width != width_ || out_width != out_width_) columns_ = Taps(width, out_width);
  if (height != height_ || out_height != out_height_) rows_ = Taps(height, out_height);
  width_ = width, height_ = height, out_width_ = out_width, out_height_ = out_height;
  // Across first, once per source row; then down, mostly whole rows copied.
  across_.resize(static_cast<std::size_t>(height) * static_cast<std::size_t>(out_width));
  for (int y = 0; y < height; ++y) {
    const std::uint32_t* source = in + static_cast<std::ptrdiff_t>(y) * width;
    std::uint32_t* line =
        &across_[static_cast<std::size_t>(y) * static_cast<std::size_t>(out_width)];
    for (int x = 0; x < out_width; ++x) {
      const Tap& column = columns_[static_cast<std::size_t>(x)];
      line[x] = Blend(source[column.first], source[column.second], column.weight);
    }
  }
  for (int y = 0; y < out_height; ++y) {
    const Tap& row = rows_[static_cast<std::size_t>(y)];
    const std::uint32_t* top = &across_[static_cast<std::size_t>(row.first) * out_width];
    const std::uint32_t* bottom = &across_[static_cast<std::size_t>(row.second) * out_width];
    std::uint32_t* line = out + static_cast<std::ptrdiff_t>(y) * out_pitch_pixels;
    if (row.weight == 0) {
      std::copy(top, top + out_width, line);
    } else {
      for (int x = 0; x < out_width; ++x) line[x] = Blend(top[x], bottom[x], row.weight);
    }
  }
}

}  // namespace pc
