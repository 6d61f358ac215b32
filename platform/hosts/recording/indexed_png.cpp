#include "platform/hosts/recording/indexed_png.h"

#include <zlib.h>

#include <array>
#include <stdexcept>
#include <string_view>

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
  // An open-addressed table of the colours seen so far, four times the most a frame may hold;
  // a colour is stored with its top byte set, so that 0 marks a free slot. This lookup is the
  // recorder's main cost on the machine's thread.
  constexpr std::uint32_t slots = 1024;
  std::array<std::uint32_t, slots> keys{};
  std::array<std::uint8_t, slots> numbers{};
  std::uint32_t last_key = 0;
  std::uint8_t last_number = 0;
  for (std::size_t i = 0; i < frame.pixels.size(); ++i) {
    const std::uint32_t key = frame.pixels[i] | 0xFF000000u;
    if (key != last_key) {
      std::uint32_t slot = (key * 0x9E3779B1u) >> 22;
      while (keys[slot] != 0 && keys[slot] != key) slot = (slot + 1) & (slots - 1);
      if (keys[slot] == 0) {
        if (result.palette.size() == 256) return std::nullopt;
        keys[slot] = key;
        numbers[slot] = static_cast<std::uint8_t>(result.palette.size());
        result.palette.push_back(frame.pixels[i]);
      }
      last_key = key;
      last_number = numbers[slot];
    }
    scratch_[i] = last_number;
  }
  keep(frame.width, frame.height);
  result.image = last_;
  return result;
}

IndexedFrame FrameIndexer::index_graphics(const VgaCard& card) {
  constexpr int width = 320, height = 200;
  scratch_.assign(card.graphics().begin(), card.graphics().begin() + width * height);
  keep(width, height);
  IndexedFrame result{last_, {}};
  const auto& dac = card.dac();
  for (std::size_t i = 0; i < dac.size(); i += 3) {
    result.palette.push_back(std::uint32_t{Expand6To8(dac[i])} << 16 |
                             std::uint32_t{Expand6To8(dac[i + 1])} << 8 | Expand6To8(dac[i + 2]));
  }
  return result;
}

// The image of scratch_, shared with the frame before when its indexes are the same.
void FrameIndexer::keep(int width, int height) {
  if (!last_ || last_->width() != width || !last_->same_pixels(scratch_)) {
    last_ = std::make_shared<IndexedImage>(width, height, scratch_);
  }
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
