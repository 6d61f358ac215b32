// Interrupt 10h's effects on the card: mode set, DAC block load, user glyphs, cursor.
#include <algorithm>

#include "platform/vga_card.h"

namespace pc {

void VgaCard::set_mode(std::uint8_t mode) {
  mode_ = mode == 0x13 ? VideoMode::graphics_320x200 : VideoMode::text_80x25;
  graphics_.fill(0);
  for (std::size_t i = 0; i < text_.size(); i += 2) {
    text_[i] = 0x20;
    text_[i + 1] = 0x07;
  }
  dac_.fill(0);
  write_index_ = read_index_ = 0;
  write_component_ = read_component_ = 0;
  cursor_row_ = cursor_column_ = 0;
}

void VgaCard::load_dac_block(std::uint16_t first, std::uint16_t count, const std::uint8_t* rgb) {
  if (rgb == nullptr) return;
  for (std::uint16_t i = 0; i < count && first + i < 256; ++i) {
    for (int c = 0; c < 3; ++c) dac_[(first + i) * 3 + c] = rgb[i * 3 + c] & 0x3F;
  }
}

void VgaCard::load_glyphs(std::uint8_t bytes_per_glyph, std::uint16_t count, std::uint16_t first,
                          const std::uint8_t* bitmaps) {
  if (bitmaps == nullptr) return;
  const int height = std::min<int>(bytes_per_glyph, 32);
  for (std::uint16_t i = 0; i < count && first + i < 256; ++i) {
    for (int row = 0; row < height; ++row) {
      font_[(first + i) * 32 + row] = bitmaps[i * bytes_per_glyph + row];
    }
  }
}

void VgaCard::set_cursor(std::uint8_t row, std::uint8_t column) {
  cursor_row_ = row;
  cursor_column_ = column;
}

}  // namespace pc
