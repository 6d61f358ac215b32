// Scan-out: what the monitor shows at a retrace, drawn from the card's memory and registers.
//
// Mode 13h: 320 x 200 pixels, each byte of the graphics segment a DAC index. Mode 03h: 80 x 25
// cells of 9 x 16 dots. Each dot row of a cell is the glyph's byte (bit 7 leftmost) followed by a
// ninth dot that repeats the eighth for the line-drawing characters C0h-DFh, so that their lines
// join, and is background for all others. Colours go attribute -> palette register -> DAC. The
// blinking foreground and the cursor follow the frame count, as the CRTC's blink counter does.
//
// A Scanout keeps the inputs of the frame it drew last and redraws only what they say changed:
// in text mode a cell is redrawn only when its character, attribute, glyph, blink phase or cursor
// changed; in mode 13h a row only when its bytes changed. The frame is made as colour numbers
// and a palette (PalettedFrame), so a change of colours changes the palette alone; the 0xRRGGBB
// frame is made from it when asked for, and again only where it changed. A text screen that waits
// therefore costs a few kilobytes of comparison per frame, and a palette rotation in mode 13h
// about a kilobyte.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "platform/vga/vga_beam.h"
#include "platform/vga/vga_card.h"

namespace pc {

// A fingerprint of a frame's size and pixels (64-bit FNV-1a), for comparing runs with stored
// results without storing pictures.
std::uint64_t FrameHash(const Frame& frame);

// The 0xRRGGBB pixels of a paletted frame.
Frame RgbFrame(const PalettedFrame& frame);

class Scanout {
 public:
  // Brings the frame to what the card shows at retrace number `retrace`, or in mode 13h to what
  // the beam drew (`beam`, when the picture changed while it was drawn). Returns true, and gives
  // the frame a new serial, when the picture differs from the frame before.
  bool update(const VgaCard& card, std::uint64_t retrace, const BeamFrame* beam = nullptr);
  const PalettedFrame& paletted() const { return paletted_; }
  // The frame in 0xRRGGBB pixels, brought up to date by this call: a reference kept from an
  // earlier call is to the same object, whose pixels are those of that call.
  const Frame& frame() const;

 private:
  bool update_graphics(const VgaCard& card, const BeamFrame* beam);
  bool update_text(const VgaCard& card, std::uint64_t retrace);
  bool draw_cell(int cell, std::uint32_t key, const VgaCard& card);
  // The colours the numbers show; true when any that a pixel uses changed.
  bool set_palette(const std::array<std::uint32_t, 256>& palette);
  // Stores a number into a pixel, keeping count of the numbers in use; true when it changed.
  bool put(std::uint8_t& pixel, std::uint8_t number) {
    if (pixel == number) return false;
    --uses_[pixel];
    ++uses_[number];
    pixel = number;
    return true;
  }
  void reset(int width, int height, VideoMode mode);

  PalettedFrame paletted_;
  bool valid_ = false;
  VideoMode mode_ = VideoMode::text_80x25;
  std::array<std::uint32_t, 256> uses_{};  // how many pixels hold each number
  // Inputs of the last frame (in mode 13h its numbers are the segment's bytes themselves).
  std::array<std::uint8_t, 256 * 32> font_{};
  bool blink_enabled_ = true;
  std::array<std::uint32_t, 80 * 25> cells_{};  // character, attribute, blink and cursor state
  // The pixels that the colours of the last palette change reached, and for which numbers.
  std::array<bool, 256> recoloured_{};
  std::uint64_t recoloured_pixels_ = 0;
  std::optional<PixelBox> recoloured_box_;
  // The 0xRRGGBB frame and the box of it that no longer matches paletted_.
  mutable Frame frame_;
  mutable PixelBox stale_;
};

}  // namespace pc
