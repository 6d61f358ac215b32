// Frames as indexed-colour PNG files, fast enough to keep up with a recording. A scanned-out
// frame never shows more than 256 colours (mode 13h draws through the DAC, text mode through 16
// colours), so it is stored as one byte a pixel and a palette. Colours are numbered in the order
// in which they first appear, which makes the index picture depend only on which pixels share a
// colour: a palette rotation or a fade leaves it unchanged, and consecutive frames can share one
// compressed image, encoded once. A frame with more colours falls back to RGB.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/vga/vga_card.h"

namespace pc {

// One index picture and, once encoded, its compressed image data.
class IndexedImage {
 public:
  IndexedImage(int width, int height, std::vector<std::uint8_t> indices);
  bool same_pixels(const std::vector<std::uint8_t>& indices) const { return indices == indices_; }
  // The zlib stream of the PNG's image data; compressed on first use, from any thread.
  const std::vector<std::uint8_t>& compressed() const;
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  int width_;
  int height_;
  std::vector<std::uint8_t> indices_;
  mutable std::once_flag once_;
  mutable std::vector<std::uint8_t> compressed_;
};

// A frame split into its index picture and palette, ready to encode.
struct IndexedFrame {
  std::shared_ptr<const IndexedImage> image;
  std::vector<std::uint32_t> palette;  // 0xRRGGBB, at most 256
};

// Splits frames, reusing the previous frame's image when its index picture is the same.
class FrameIndexer {
 public:
  // Nothing when the frame has more than 256 colours.
  std::optional<IndexedFrame> index(const Frame& frame);
  // A mode 13h frame straight from the card: its bytes are the indexes and the DAC the
  // palette, so nothing is looked up pixel by pixel. It must be the card the frame came from.
  IndexedFrame index_graphics(const VgaCard& card);

 private:
  void keep(int width, int height);

  std::shared_ptr<const IndexedImage> last_;
  std::vector<std::uint8_t> scratch_;
};

std::vector<std::uint8_t> EncodeIndexedPng(const IndexedFrame& frame);

}  // namespace pc
