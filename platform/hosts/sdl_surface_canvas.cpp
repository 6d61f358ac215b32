#include "platform/hosts/sdl_surface_canvas.h"

#include <algorithm>

namespace pc {

namespace {

PixelBox Union(const PixelBox& a, const PixelBox& b) {
  const int left = std::min(a.x, b.x), top = std::min(a.y, b.y);
  const int right = std::max(a.x + a.width, b.x + b.width);
  const int bottom = std::max(a.y + a.height, b.y + b.height);
  return {left, top, right - left, bottom - top};
}

// The surface's pixels are 32-bit words of 0xRRGGBB (with anything in the top byte), as frames
// are: the scaler can write into it directly.
bool TakesFramePixels(const SDL_Surface& surface) {
  const SDL_PixelFormat& format = *surface.format;
  return format.BytesPerPixel == 4 && format.Rmask == 0xFF0000 && format.Gmask == 0x00FF00 &&
         format.Bmask == 0x0000FF;
}

}  // namespace

void SurfaceCanvas::frame_changed(const Frame& frame) {
  const int width = frame.width, height = frame.height;
  if (width != shown_width_ || height != shown_height_) {
    shown_ = frame.pixels;
    shown_width_ = width, shown_height_ = height;
    undrawn_ = PixelBox{0, 0, width, height};
    return;
  }
  const auto changed = ChangedBox(shown_.data(), frame.pixels.data(), width, height);
  if (!changed) return;
  for (int y = changed->y; y < changed->y + changed->height; ++y) {
    const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
    const auto from = frame.pixels.begin() + static_cast<std::ptrdiff_t>(row + changed->x);
    std::copy(from, from + changed->width,
              shown_.begin() + static_cast<std::ptrdiff_t>(row + changed->x));
  }
  undrawn_ = undrawn_ ? Union(*undrawn_, *changed) : *changed;
}

std::optional<SDL_Rect> SurfaceCanvas::draw(const Frame& frame, SDL_Surface* surface,
                                            const SDL_Rect& picture) {
  const bool direct = TakesFramePixels(*surface);
  const int pitch = surface->pitch / 4;
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return std::nullopt;
  auto* pixels = static_cast<std::uint32_t*>(surface->pixels);
  std::uint32_t* out = pixels + static_cast<std::ptrdiff_t>(picture.y) * pitch + picture.x;
  if (!direct) {
    scaled_.resize(static_cast<std::size_t>(picture.w) * static_cast<std::size_t>(picture.h));
    out = scaled_.data();
  }
  const PixelBox box = scaler_.scale(frame.pixels.data(), frame.width, frame.height, out, picture.w,
                                     picture.h, direct ? pitch : picture.w, undrawn_);
  undrawn_.reset();
  if (!direct && box.width > 0 && box.height > 0) {
    const std::size_t first = static_cast<std::size_t>(box.y) * picture.w + box.x;
    auto* target = static_cast<std::uint8_t*>(surface->pixels) +
                   static_cast<std::ptrdiff_t>(picture.y + box.y) * surface->pitch +
                   static_cast<std::ptrdiff_t>(picture.x + box.x) * surface->format->BytesPerPixel;
    SDL_ConvertPixels(box.width, box.height, SDL_PIXELFORMAT_RGB888, &scaled_[first], picture.w * 4,
                      surface->format->format, target, surface->pitch);
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  if (box.width <= 0 || box.height <= 0) return std::nullopt;
  return SDL_Rect{picture.x + box.x, picture.y + box.y, box.width, box.height};
}

void SurfaceCanvas::present(const Frame& frame) {
  // Valid until the window's size changes; SDL makes a new one then.
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr) return;
  const WindowSize size{surface->w, surface->h};
  const SDL_Rect picture = PictureRect(size);
  if (size != drawn_size_) whole_ = true;
  if (whole_) {
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    undrawn_ = PixelBox{0, 0, frame.width, frame.height};
    // A scaler that scaled into the old surface's memory: its notion of the last picture is gone.
    scaler_ = SharpScaler();
  }
  std::optional<SDL_Rect> drawn;
  if (frame.width > 0 && picture.w > 0 && picture.h > 0 && undrawn_) {
    drawn = draw(frame, surface, picture);
  }
  if (whole_) {
    SDL_UpdateWindowSurface(window_);
    whole_ = false;
    drawn_size_ = size;
  } else if (drawn) {
    SDL_UpdateWindowSurfaceRects(window_, &*drawn, 1);
  }
}

}  // namespace pc
