#include "platform/hosts/indexed_png.h"

#include <zlib.h>

#include <array>
#include <stdexcept>
#include <string_view>
#include <unordered_map>

namespace pc {

namespace {

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void PutChunk(std::vector<std::uint8_t>& out, std::string_view type, const std::uint8_t* data,
              std::size_t size) {
  Put32(out, static_cast<std::uint32_t>(size));
  const std::size_t start = out.size();
  out.insert(out.end(), type.begin(), type.end());
  out.insert(out.end(), data, data + size);
  const auto crc = crc32(0, out.data() + start, static_cast<uInt>(out.size() - start));
  Put32(out, static_cast<std::uint32_t>(crc));
}

}  // namespace

IndexedImage::IndexedImage(int width, int height, std::vector<std::uint8_t> indices)
    : width_(width), height_(height), indices_(std::move(indices)) {}

const std::vector<std::uint8_t>& IndexedImage::compressed() const {
  std::call_once(once_, [this] {
    // Each row behind filter byte 0 (none): the pictures are flat colour, which deflate's fast
    // level takes in long matches anyway.
    std::vector<std::uint8_t> raw;
    raw.reserve(indices_.size() + static_cast<std::size_t>(height_));
    for (int y = 0; y < height_; ++y) {
      raw.push_back(0);
      const auto row = indices_.begin() + static_cast<std::ptrdiff_t>(y) * width_;
      raw.insert(raw.end(), row, row + width_);
    }
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    compressed_.resize(size);
    if (compress2(compressed_.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 1) !=
        Z_OK) {
      throw std::runtime_error("cannot compress a frame");
    }
    compressed_.resize(size);
  });
  return compressed_;
}

std::optional<IndexedFrame> FrameIndexer::index(const Frame& frame) {
  IndexedFrame result;
  scratch_.resize(frame.pixels.size());
  std::unordered_map<std::uint32_t, std::uint8_t> numbers;
  // Neighbouring pixels mostly share a colour: remember the last one looked up.
  std::uint32_t last_colour = 0;
  std::uint8_t last_number = 0;
  bool have_last = false;
  for (std::size_t i = 0; i < frame.pixels.size(); ++i) {
    const std::uint32_t colour = frame.pixels[i];
    if (!have_last || colour != last_colour) {
      auto [at, added] = numbers.try_emplace(colour, static_cast<std::uint8_t>(numbers.size()));
      if (added) {
        if (result.palette.size() == 256) return std::nullopt;
        result.palette.push_back(colour);
      }
      last_colour = colour;
      last_number = at->second;
      have_last = true;
    }
    scratch_[i] = last_number;
  }
  if (!last_ || last_->width() != frame.width || !last_->same_pixels(scratch_)) {
    last_ = std::make_shared<IndexedImage>(frame.width, frame.height, scratch_);
  }
  result.image = last_;
  return result;
}

std::vector<std::uint8_t> EncodeIndexedPng(const IndexedFrame& frame) {
  const std::vector<std::uint8_t>& data = frame.image->compressed();
  std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  out.reserve(out.size() + data.size() + 3 * frame.palette.size() + 64);
  std::vector<std::uint8_t> header;
  Put32(header, static_cast<std::uint32_t>(frame.image->width()));
  Put32(header, static_cast<std::uint32_t>(frame.image->height()));
  header.insert(header.end(), {8, 3, 0, 0, 0});  // 8 bits, palette colour, deflate, no interlace
  PutChunk(out, "IHDR", header.data(), header.size());
  std::vector<std::uint8_t> palette;
  for (std::uint32_t colour : frame.palette) {
    palette.insert(palette.end(),
                   {static_cast<std::uint8_t>(colour >> 16), static_cast<std::uint8_t>(colour >> 8),
                    static_cast<std::uint8_t>(colour)});
  }
  PutChunk(out, "PLTE", palette.data(), palette.size());
  PutChunk(out, "IDAT", data.data(), data.size());
  PutChunk(out, "IEND", nullptr, 0);
  return out;
}

}  // namespace pc
