// The VGA card as the music disk drives it: the 64 KB graphics segment at A000h, the colour text
// memory at B800h, font memory (256 glyphs of 32 bytes, 16 rows used), the DAC (256 x 3 six-bit
// components behind ports 3C7h/3C8h/3C9h), the attribute controller's 16 palette registers and
// the vertical retrace seen at port 3DAh.
//
// Timing follows the hardware: a 25.175 MHz dot clock, 800 dots a line and 449 lines a frame in
// both 400-line modes used (13h double-scans its 200 rows), so a frame lasts 359,200 dots, about
// 14.268 ms (70.086 Hz), and vertical sync, which bit 3 of 3DAh reports, lasts 2 lines. At the
// start of every retrace the card scans out one frame (vga_scanout.cpp).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/clock.h"

namespace pc {

enum class VideoMode : std::uint8_t { text_80x25 = 0x03, graphics_320x200 = 0x13 };

// 6-bit DAC component to 8-bit colour, as a DAC with 8-bit output would drive the monitor.
constexpr std::uint8_t Expand6To8(std::uint8_t v) {
  return static_cast<std::uint8_t>(((v & 0x3F) << 2) | ((v & 0x3F) >> 4));
}

// One scanned-out frame: the picture that the CRT showed, in 0xRRGGBB pixels.
struct Frame {
  int width = 0;   // 320 or 720
  int height = 0;  // 200 or 400
  std::uint64_t retrace = 0;  // retrace number since power-on
  std::vector<std::uint32_t> pixels;
};

class VgaCard {
 public:
  static constexpr std::int64_t dot_clock_hz = 25'175'000;
  static constexpr std::int64_t dots_per_frame = 800 * 449;
  static constexpr std::int64_t retrace_dots = 800 * 2;

  VgaCard();

  // Retrace k starts at retrace_start(k); k = 0 at power-on.
  static MachineTime retrace_start(std::uint64_t k);
  static MachineTime retrace_length();
  // The number of the last retrace that started at or before t.
  static std::uint64_t retrace_at(MachineTime t);
  static bool in_retrace(MachineTime t);
  // The next time after t at which bit 3 of 3DAh changes.
  static MachineTime next_status_edge(MachineTime t);

  // DAC ports.
  void write_dac_write_index(std::uint8_t index);
  void write_dac_read_index(std::uint8_t index);
  void write_dac_data(std::uint8_t value);
  std::uint8_t read_dac_data();

  // Video BIOS effects (video_bios.cpp).
  void set_mode(std::uint8_t mode);
  void load_dac_block(std::uint16_t first, std::uint16_t count, const std::uint8_t* rgb);
  void load_glyphs(std::uint8_t bytes_per_glyph, std::uint16_t count, std::uint16_t first,
                   const std::uint8_t* bitmaps);
  void set_cursor(std::uint8_t row, std::uint8_t column);

  // Scan-out (vga_scanout.cpp): the frame that retrace number `retrace` shows.
  void scan_out(std::uint64_t retrace, Frame& frame) const;

  VideoMode mode() const { return mode_; }
  std::array<std::uint8_t, 65536>& graphics() { return graphics_; }
  std::array<std::uint8_t, 32768>& text() { return text_; }
  std::array<std::uint8_t, 256 * 32>& font() { return font_; }
  std::array<std::uint8_t, 768>& dac() { return dac_; }
  std::array<std::uint8_t, 16>& attribute_palette() { return attribute_palette_; }
  std::uint8_t cursor_row() const { return cursor_row_; }
  std::uint8_t cursor_column() const { return cursor_column_; }
  const std::array<std::uint8_t, 65536>& graphics() const { return graphics_; }
  const std::array<std::uint8_t, 32768>& text() const { return text_; }
  const std::array<std::uint8_t, 768>& dac() const { return dac_; }

 private:
  VideoMode mode_ = VideoMode::text_80x25;
  std::array<std::uint8_t, 65536> graphics_{};
  std::array<std::uint8_t, 32768> text_{};
  std::array<std::uint8_t, 256 * 32> font_{};
  std::array<std::uint8_t, 768> dac_{};
  std::array<std::uint8_t, 16> attribute_palette_{};
  std::uint8_t write_index_ = 0;
  std::uint8_t write_component_ = 0;
  std::uint8_t read_index_ = 0;
  std::uint8_t read_component_ = 0;
  std::uint8_t cursor_row_ = 0;
  std::uint8_t cursor_column_ = 0;
};

}  // namespace pc
