#include "platform/vga/vga_scanout.h"

#include <algorithm>
#include <cstring>

namespace pc {

namespace {

constexpr int text_columns = 80;
constexpr int text_rows = 25;
constexpr int cell_width = 9;
constexpr int cell_height = 16;
constexpr int text_width = text_columns * cell_width;
constexpr int graphics_width = 320;
constexpr int graphics_height = 200;

// Cell key bits above the character (0-7) and the attribute (8-15).
constexpr std::uint32_t key_foreground_hidden = 1u << 16;
constexpr std::uint32_t key_cursor = 1u << 17;

std::uint32_t DacColour(const std::array<std::uint8_t, 768>& dac, int index) {
  const std::uint8_t* c = &dac[static_cast<std::size_t>(index) * 3];
  return static_cast<std::uint32_t>(Expand6To8(c[0])) << 16 |
         static_cast<std::uint32_t>(Expand6To8(c[1])) << 8 | Expand6To8(c[2]);
}

}  // namespace

std::uint64_t FrameHash(const Frame& frame) {
  std::uint64_t hash = 0xCBF29CE484222325ULL;
  auto add = [&hash](std::uint32_t word) {
    for (int byte = 0; byte < 4; ++byte) {
      hash = (hash ^ ((word >> (byte * 8)) & 0xFF)) * 0x100000001B3ULL;
    }
  };
  add(static_cast<std::uint32_t>(frame.width));
  add(static_cast<std::uint32_t>(frame.height));
  for (std::uint32_t pixel : frame.pixels) add(pixel);
  return hash;
}

PixelBox Bounding(const PixelBox& a, const PixelBox& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  const int left = std::min(a.x, b.x), top = std::min(a.y, b.y);
  const int right = std::max(a.x + a.width, b.x + b.width);
  const int bottom = std::max(a.y + a.height, b.y + b.height);
  return {left, top, right - left, bottom - top};
}

Frame RgbFrame(const PalettedFrame& frame) {
  Frame rgb;
  rgb.width = frame.width;
  rgb.height = frame.height;
  rgb.retrace = frame.retrace;
  rgb.serial = frame.serial;
  rgb.pixels.resize(frame.pixels.size());
  for (std::size_t i = 0; i < frame.pixels.size(); ++i)
    rgb.pixels[i] = frame.palette[frame.pixels[i]];
  return rgb;
}

void VgaCard::scan_out(std::uint64_t retrace, Frame& frame) const {
  Scanout scanout;
  scanout.update(*this, retrace);
  frame = scanout.frame();
}

void Scanout::reset(int width, int height, VideoMode mode) {
  paletted_.width = width;
  paletted_.height = height;
  paletted_.pixels.assign(static_cast<std::size_t>(width * height), 0);
  paletted_.palette.fill(0);
  uses_.fill(0);
  uses_[0] = static_cast<std::uint32_t>(width * height);
  ++paletted_.pixels_serial;
  mode_ = mode;
  valid_ = false;
}

bool Scanout::update(const VgaCard& card, std::uint64_t retrace, const BeamFrame* beam) {
  if (!valid_ || card.mode() != mode_) {
    if (card.mode() == VideoMode::graphics_320x200) {
      reset(graphics_width, graphics_height, card.mode());
    } else {
      reset(text_width, text_rows * cell_height, card.mode());
    }
  }
  const bool first = !valid_;
  paletted_.changed = {};
  const bool changed = mode_ == VideoMode::graphics_320x200 ? update_graphics(card, beam)
                                                            : update_text(card, retrace);
  valid_ = true;
  paletted_.retrace = retrace;
  if (first) paletted_.changed = {0, 0, paletted_.width, paletted_.height};
  if (changed || first) {
    ++paletted_.serial;
    stale_ = Bounding(stale_, paletted_.changed);
  }
  return changed || first;
}

bool Scanout::set_palette(const std::array<std::uint32_t, 256>& palette) {
  std::array<bool, 256> recoloured{};
  bool any = false;
  for (std::size_t i = 0; i < palette.size(); ++i) {
    recoloured[i] = palette[i] != paletted_.palette[i] && uses_[i] != 0;
    any |= recoloured[i];
  }
  paletted_.palette = palette;
  if (!any) return false;
  // Only the pixels of the colours that changed: a rotation of the colours of one part of the
  // picture changes that part. A rotation that goes on changes the same colours of the same
  // pixels each frame, and so the same box.
  if (recoloured_box_ && recoloured == recoloured_ &&
      recoloured_pixels_ == paletted_.pixels_serial) {
    paletted_.changed = Bounding(paletted_.changed, *recoloured_box_);
    return true;
  }
  const int width = paletted_.width, height = paletted_.height;
  int left = width, right = 0, top = height, bottom = 0;
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* row = &paletted_.pixels[static_cast<std::size_t>(y) * width];
    int x = 0;
    while (x < width && !recoloured[row[x]]) ++x;
    if (x == width) continue;
    left = std::min(left, x);
    int end = width;
    while (end > std::max(right, x + 1) && !recoloured[row[end - 1]]) --end;
    right = std::max(right, end);
    top = std::min(top, y);
    bottom = y + 1;
  }
  recoloured_ = recoloured;
  recoloured_pixels_ = paletted_.pixels_serial;
  recoloured_box_ = PixelBox{left, top, right - left, bottom - top};
  paletted_.changed = Bounding(paletted_.changed, *recoloured_box_);
  return true;
}

bool Scanout::update_graphics(const VgaCard& card, const BeamFrame* beam) {
  const std::uint8_t* memory = card.graphics().data();
  std::uint8_t* pixels = paletted_.pixels.data();
  int top = graphics_height, bottom = 0;
  if (beam != nullptr || std::memcmp(memory, pixels, paletted_.pixels.size()) != 0) {
    for (int y = 0; y < graphics_height; ++y) {
      const std::size_t row = static_cast<std::size_t>(y) * graphics_width;
      // What the beam drew, row by row, where the picture changed while it was drawn.
      const std::uint8_t* shown =
          beam != nullptr ? beam->rows[static_cast<std::size_t>(y)] : memory + row;
      if (std::memcmp(shown, pixels + row, graphics_width) == 0) continue;
      // Eight pixels at a time: a moving sprite or a star changes a few bytes of a row.
      for (std::size_t i = 0; i < graphics_width; i += 8) {
        std::uint64_t now = 0, before = 0;
        std::memcpy(&now, shown + i, 8);
        std::memcpy(&before, pixels + row + i, 8);
        if (now == before) continue;
        for (std::size_t j = i; j < i + 8; ++j) put(pixels[row + j], shown[j]);
      }
      top = std::min(top, y);
      bottom = y + 1;
    }
  }
  if (top < bottom) {
    paletted_.changed = {0, top, graphics_width, bottom - top};
    ++paletted_.pixels_serial;
  }
  std::array<std::uint32_t, 256> colours{};
  if (beam != nullptr) {
    colours = beam->colours;
  } else {
    for (int i = 0; i < 256; ++i) colours[i] = DacColour(card.dac(), i);
  }
  const bool recoloured = set_palette(colours);
  return top < bottom || recoloured;
}

bool Scanout::update_text(const VgaCard& card, std::uint64_t retrace) {
  std::array<std::uint32_t, 256> colours{};
  for (int i = 0; i < 16; ++i)
    colours[i] = DacColour(card.dac(), card.attribute_palette()[i] & 0x3F);
  const bool all = !valid_ || card.font() != font_ || card.blink_enabled() != blink_enabled_;
  font_ = card.font();
  blink_enabled_ = card.blink_enabled();

  const bool foreground_shown = retrace / VgaCard::character_blink_frames % 2 == 0;
  const bool cursor_shown = retrace / VgaCard::cursor_blink_frames % 2 == 0;
  const int cursor_cell = card.cursor_row() < text_rows && card.cursor_column() < text_columns
                              ? card.cursor_row() * text_columns + card.cursor_column()
                              : -1;
  const std::uint8_t* text = card.text().data();
  PixelBox box;
  for (int cell = 0; cell < text_columns * text_rows; ++cell) {
    const std::uint8_t attribute = text[cell * 2 + 1];
    std::uint32_t key = text[cell * 2] | static_cast<std::uint32_t>(attribute) << 8;
    if (card.blink_enabled() && (attribute & 0x80) != 0 && !foreground_shown) {
      key |= key_foreground_hidden;
    }
    if (cell == cursor_cell && cursor_shown) key |= key_cursor;
    if (!all && key == cells_[cell]) continue;
    cells_[cell] = key;
    if (draw_cell(cell, key, card)) {
      box = Bounding(box, {cell % text_columns * cell_width, cell / text_columns * cell_height,
                           cell_width, cell_height});
    }
  }
  paletted_.changed = box;
  if (!box.empty()) ++paletted_.pixels_serial;
  const bool recoloured = set_palette(colours);
  return !box.empty() || recoloured;
}

bool Scanout::draw_cell(int cell, std::uint32_t key, const VgaCard& card) {
  const auto character = static_cast<std::uint8_t>(key);
  const auto attribute = static_cast<std::uint8_t>(key >> 8);
  const auto foreground = static_cast<std::uint8_t>(attribute & 0x0F);
  const auto background =
      static_cast<std::uint8_t>(card.blink_enabled() ? (attribute >> 4) & 0x07 : attribute >> 4);
  const bool line_graphics = character >= 0xC0 && character <= 0xDF;
  const std::uint8_t* glyph = &font_[static_cast<std::size_t>(character) * 32];
  const int x0 = cell % text_columns * cell_width;
  const int y0 = cell / text_columns * cell_height;
  bool changed = false;
  for (int row = 0; row < cell_height; ++row) {
    const std::uint8_t bits = (key & key_foreground_hidden) != 0 ? 0 : glyph[row];
    const bool cursor = (key & key_cursor) != 0 && row >= VgaCard::cursor_first_line &&
                        row <= VgaCard::cursor_last_line;
    std::uint8_t* dots = &paletted_.pixels[static_cast<std::size_t>((y0 + row) * text_width + x0)];
    for (int dot = 0; dot < 8; ++dot) {
      const bool on = cursor || (bits & (0x80 >> dot)) != 0;
      changed |= put(dots[dot], on ? foreground : background);
    }
    const bool ninth = cursor || (line_graphics && (bits & 0x01) != 0);
    changed |= put(dots[8], ninth ? foreground : background);
  }
  return changed;
}

const Frame& Scanout::frame() const {
  const int width = paletted_.width, height = paletted_.height;
  if (frame_.width != width || frame_.height != height) {
    frame_.width = width;
    frame_.height = height;
    frame_.pixels.assign(paletted_.pixels.size(), 0);
    stale_ = {0, 0, width, height};
  }
  frame_.retrace = paletted_.retrace;
  frame_.serial = paletted_.serial;
  for (int y = stale_.y; y < stale_.y + stale_.height; ++y) {
    const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
    for (std::size_t i = row + stale_.x; i < row + stale_.x + stale_.width; ++i) {
      frame_.pixels[i] = paletted_.palette[paletted_.pixels[i]];
    }
  }
  stale_ = {};
  return frame_;
}

}  // namespace pc
