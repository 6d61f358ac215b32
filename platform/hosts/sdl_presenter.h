// The window and what it shows: the newest frame of the machine's display, at 4:3 as a CRT showed
// both modes (320 x 200 with pixels 1.2 times as tall as wide, 720 x 400 with 1.35), centred with
// black bars in whatever size the window has.
//
// Pixels stay crisp at any size: the frame is first enlarged by whole multiples with
// nearest-neighbour sampling to at least the picture's size, then brought to the exact size with
// linear filtering. Every pixel edge is then at most one screen pixel wide, with no blur inside
// the pixels and no uneven pixel widths (the "sharp bilinear" method).
//
// All of it runs on SDL's main thread.
#pragma once

#include <SDL.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/hosts/sdl_sharp_scaler.h"
#include "platform/vga_card.h"

namespace pc {

struct WindowSize {
  int width = 0;
  int height = 0;
  bool operator==(const WindowSize&) const = default;
};

// The largest 4:3 whole multiple of 320 x 240 that fits in `usable`, at most 1280 x 960.
WindowSize DefaultWindowSize(WindowSize usable);
// The largest 4:3 picture in an output of `output` pixels, centred.
SDL_Rect PictureRect(WindowSize output);
// The whole multiple by which `source` pixels are enlarged on the way to `target` pixels.
int PrescaleFactor(int source, int target);

class SdlPresenter {
 public:
  SdlPresenter() = default;
  ~SdlPresenter() { close(); }
  SdlPresenter(const SdlPresenter&) = delete;
  SdlPresenter& operator=(const SdlPresenter&) = delete;

  // Opens the window and its renderer; false with SDL's reason in `error`.
  bool open(bool fullscreen, std::string& error);
  void close();

  // The frame shown. A host swaps a new one in and then calls frame_changed(), which uploads it.
  Frame& frame() { return frame_; }
  void frame_changed();
  // Draws the current picture and presents it. With vsync this waits for the display.
  void present();
  void toggle_fullscreen();
  // The renderer lost its textures (SDL_RENDER_TARGETS_RESET, SDL_RENDER_DEVICE_RESET).
  void textures_lost();
  // The window's contents may be gone (exposed, resized): the next present draws all of it.
  void invalidate() { whole_ = true; }
  bool vsync() const { return vsync_; }

 private:
  bool ensure_frame_texture(int width, int height);
  bool ensure_scaled_texture(const SDL_Rect& picture);
  // SDL's software renderer: the CPU scales into a texture of the picture's size, only where the
  // frame changed; `drawn` gets the window's box that changed with it, if any.
  SDL_Texture* scale_on_cpu(const SDL_Rect& picture, std::optional<SDL_Rect>& drawn);
  void note_cpu_change();
  void present_on_cpu(const SDL_Rect& picture, WindowSize output);
  void destroy_textures();

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* frame_texture_ = nullptr;   // the frame at its own size
  SDL_Texture* scaled_texture_ = nullptr;  // enlarged by whole multiples
  int frame_width_ = 0, frame_height_ = 0;
  int scaled_width_ = 0, scaled_height_ = 0;
  bool scaled_stale_ = true;  // the enlarged picture does not show the current frame yet
  bool vsync_ = false;
  bool targets_ = false;  // the renderer can draw into textures
  bool cpu_scaling_ = false;
  SharpScaler scaler_;
  // Software renderer: the frame as last noted, the box of it not yet scaled, the scaled picture.
  std::vector<std::uint32_t> shown_;
  int shown_width_ = 0, shown_height_ = 0;
  std::optional<PixelBox> unscaled_;
  std::vector<std::uint32_t> scaled_pixels_;
  bool whole_ = true;  // the window's surface may not hold the last picture drawn
  WindowSize drawn_output_;
  int max_texture_width_ = 0, max_texture_height_ = 0;
  Frame frame_;
};

}  // namespace pc
