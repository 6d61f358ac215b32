#include "platform/hosts/sdl_sharp_scaler.h"

#include <algorithm>
#include <cmath>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "platform/hosts/sdl_picture_geometry.h"

namespace pc {

namespace {

std::uint32_t Blend(std::uint32_t a, std::uint32_t b, std::uint32_t weight) {
  if (weight == 0 || a == b) return a;
  const std::uint32_t rb = ((a & 0xFF00FF) * (256 - weight) + (b & 0xFF00FF) * weight) >> 8;
  const std::uint32_t g = ((a & 0x00FF00) * (256 - weight) + (b & 0x00FF00) * weight) >> 8;
  return (rb & 0xFF00FF) | (g & 0x00FF00);
}

// line[x] = Blend(top[x], bottom[x], weight) for x < count; four pixels at a time where the CPU
// can, each channel's sum fitting in 16 bits (at most 255 * 256), so the result is the same.
void BlendRow(const std::uint32_t* top, const std::uint32_t* bottom, std::uint32_t* line, int count,
              std::uint32_t weight) {
  int x = 0;
#ifdef __SSE2__
  const __m128i zero = _mm_setzero_si128();
  const __m128i keep = _mm_set1_epi16(static_cast<short>(256 - weight));
  const __m128i take = _mm_set1_epi16(static_cast<short>(weight));
  const __m128i colour = _mm_set1_epi32(0x00FFFFFF);
  const auto half = [&](__m128i a, __m128i b) {
    return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(a, keep), _mm_mullo_epi16(b, take)), 8);
  };
  for (; x + 4 <= count; x += 4) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + x));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + x));
    const __m128i low = half(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero));
    const __m128i high = half(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(line + x),
                     _mm_and_si128(_mm_packus_epi16(low, high), colour));
  }
#endif
  for (; x < count; ++x) line[x] = Blend(top[x], bottom[x], weight);
}

// Rows of 0xRRGGBB pixels.
struct RgbRows {
  const std::uint32_t* pixels;
  int width;
  const std::uint32_t* row(int y) const { return pixels + static_cast<std::ptrdiff_t>(y) * width; }
  static std::uint32_t colour(const std::uint32_t* row, int x) { return row[x]; }
};

// Rows of colour numbers and the palette that turns them into 0xRRGGBB.
struct PalettedRows {
  const PalettedFrame& frame;
  const std::uint8_t* row(int y) const {
    return frame.pixels.data() + static_cast<std::ptrdiff_t>(y) * frame.width;
  }
  std::uint32_t colour(const std::uint8_t* row, int x) const { return frame.palette[row[x]]; }
};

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

std::pair<int, int> SharpScaler::Reach(const std::vector<Tap>& taps, int begin, int end) {
  // Both taps grow with the output index.
  const auto first = std::partition_point(taps.begin(), taps.end(),
                                          [begin](const Tap& tap) { return tap.second < begin; });
  const auto last =
      std::partition_point(first, taps.end(), [end](const Tap& tap) { return tap.first < end; });
  return {static_cast<int>(first - taps.begin()), static_cast<int>(last - taps.begin())};
}

PixelBox SharpScaler::scale(const std::uint32_t* in, int width, int height, std::uint32_t* out,
                            int out_width, int out_height, int out_pitch_pixels,
                            std::optional<PixelBox> changed) {
  return scale_from(RgbRows{in, width}, width, height, out, out_width, out_height, out_pitch_pixels,
                    changed);
}

PixelBox SharpScaler::scale(const PalettedFrame& frame, std::uint32_t* out, int out_width,
                            int out_height, int out_pitch_pixels, std::optional<PixelBox> changed) {
  return scale_from(PalettedRows{frame}, frame.width, frame.height, out, out_width, out_height,
                    out_pitch_pixels, changed);
}

template <typename Source>
PixelBox SharpScaler::scale_from(const Source& in, int width, int height, std::uint32_t* out,
                                 int out_width, int out_height, int out_pitch_pixels,
                                 std::optional<PixelBox> changed) {
  const bool same_sizes =
      width == width_ && height == height_ && out_width == out_width_ && out_height == out_height_;
  if (!same_sizes) {
    // What was scaled before says nothing about a picture of other sizes.
    changed.reset();
    if (width != width_ || out_width != out_width_) columns_ = Taps(width, out_width);
    if (height != height_ || out_height != out_height_) rows_ = Taps(height, out_height);
    width_ = width, height_ = height, out_width_ = out_width, out_height_ = out_height;
    across_.resize(static_cast<std::size_t>(height) * static_cast<std::size_t>(out_width));
  }
  const PixelBox source = changed.value_or(PixelBox{0, 0, width, height});
  const auto [x_begin, x_end] = Reach(columns_, source.x, source.x + source.width);
  const auto [y_begin, y_end] = Reach(rows_, source.y, source.y + source.height);
  // Across first, once per source row; then down, mostly whole rows copied. Outside the reach of
  // the changed box both hold what they held for the last picture.
  for (int y = source.y; y < source.y + source.height; ++y) {
    const auto pixels = in.row(y);
    std::uint32_t* line =
        &across_[static_cast<std::size_t>(y) * static_cast<std::size_t>(out_width)];
    for (int x = x_begin; x < x_end; ++x) {
      const Tap& column = columns_[static_cast<std::size_t>(x)];
      const std::uint32_t a = in.colour(pixels, column.first);
      line[x] = column.weight == 0 ? a : Blend(a, in.colour(pixels, column.second), column.weight);
    }
  }
  for (int y = y_begin; y < y_end; ++y) {
    const Tap& row = rows_[static_cast<std::size_t>(y)];
    const std::uint32_t* top = &across_[static_cast<std::size_t>(row.first) * out_width];
    const std::uint32_t* bottom = &across_[static_cast<std::size_t>(row.second) * out_width];
    std::uint32_t* line = out + static_cast<std::ptrdiff_t>(y) * out_pitch_pixels;
    if (row.weight == 0) {
      std::copy(top + x_begin, top + x_end, line + x_begin);
    } else {
      BlendRow(top + x_begin, bottom + x_begin, line + x_begin, x_end - x_begin, row.weight);
    }
  }
  return {x_begin, y_begin, x_end - x_begin, y_end - y_begin};
}

}  // namespace pc
