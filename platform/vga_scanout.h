// Scan-out: what the monitor shows at a retrace, drawn from the card's memory and registers.
//
// Mode 13h: 320 x 200 pixels, each byte of the graphics segment a DAC index. Mode 03h: 80 x 25
// cells of 9 x 16 dots. Each dot row of a cell is the glyph's byte (bit 7 leftmost) followed by a
// ninth dot that repeats the eighth for the line-drawing characters C0h-DFh, so that their lines
// join, and is background for all others. Colours go attribute -> palette register -> DAC. The
// blinking foreground and the cursor follow the frame count, as the CRTC's blink counter does.
//
// A Scanout keeps the inputs of the frame it drew last and redraws only what they say changed:
// in text mode a cell is redrawn only when its character, attribute, glyph, colours, blink phase
// or cursor changed; in mode 13h a row only when its bytes changed, all rows when the DAC did.
// A text screen that waits therefore costs a few kilobytes of comparison per frame.
#pragma once

#include <array>
#include <cstdint>

#include "platform/vga_card.h"

namespace pc {

// A fingerprint of a frame's size and pixels (64-bit FNV-1a), for comparing runs with stored
// results without storing pictures.
std::uint64_t FrameHash(const Frame& frame);

class Scanout {
 public:
  // Brings frame() to what the card shows at retrace number `retrace`. Returns true, and gives
  // the frame a new serial, when any pixel differs from the frame before.
  bool update(const VgaCard& card, std::uint64_t retrace);
  const Frame& frame() const { return frame_; }

 private:
  bool update_graphics(const VgaCard& card);
  bool update_text(const VgaCard& card, std::uint64_t retrace);
  bool draw_cell(int cell, std::uint32_t key, const VgaCard& card);
  void reset(int width, int height, VideoMode mode);

  Frame frame_;
  bool valid_ = false;
  VideoMode mode_ = VideoMode::text_80x25;
  // Inputs of the last frame.
  std::array<std::uint8_t, 64000> pixels_{};
  std::array<std::uint8_t, 768> dac_{};
  std::array<std::uint8_t, 256 * 32> font_{};
  std::array<std::uint32_t, 16> colours_{};  // the 16 text colours, 0xRRGGBB
  bool blink_enabled_ = true;
  std::array<std::uint32_t, 80 * 25> cells_{};  // character, attribute, blink and cursor state
};

}  // namespace pc
