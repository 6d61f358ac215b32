#include "platform/hosts/sdl_presenter.h"

#include <algorithm>
#include <string_view>

namespace pc {

namespace {

constexpr const char* kTitle = "Tessaloop Music Disk";

PixelBox Union(const PixelBox& a, const PixelBox& b) {
  const int left = std::min(a.x, b.x), top = std::min(a.y, b.y);
  const int right = std::max(a.x + a.width, b.x + b.width);
  const int bottom = std::max(a.y + a.height, b.y + b.height);
  return {left, top, right - left, bottom - top};
}

}  // namespace

WindowSize DefaultWindowSize(WindowSize usable) {
  for (int multiple = 4; multiple > 1; --multiple) {
    if (320 * multiple <= usable.width && 240 * multiple <= usable.height) {
      return {320 * multiple, 240 * multiple};
    }
  }
  return {320, 240};
}

SDL_Rect PictureRect(WindowSize output) {
  // Width : height = 4 : 3, as large as fits.
  const int width = std::min(output.width, output.height * 4 / 3);
  const int height = width * 3 / 4;
  return {(output.width - width) / 2, (output.height - height) / 2, width, height};
}

int PrescaleFactor(int source, int target) {
  if (source <= 0 || target <= source) return 1;
  return (target + source - 1) / source;
}

bool SdlPresenter::open(bool fullscreen, std::string& error) {
  SDL_DisplayMode mode{};
  const bool refresh_known = SDL_GetCurrentDisplayMode(0, &mode) == 0 && mode.refresh_rate > 0;
  SDL_Rect usable{0, 0, 640, 480};
  SDL_GetDisplayUsableBounds(0, &usable);
  const WindowSize size = DefaultWindowSize({usable.w, usable.h});
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window_ = SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.width,
                             size.height, flags);
  if (window_ == nullptr) {
    error = std::string("cannot open a window: ") + SDL_GetError();
    return false;
  }
  SDL_SetWindowMinimumSize(window_, 320, 240);
  // Without a refresh rate to follow (the dummy and offscreen drivers), vsync would be a guess:
  // presentation then follows the machine's own retraces.
  renderer_ = SDL_CreateRenderer(window_, -1, refresh_known ? SDL_RENDERER_PRESENTVSYNC : 0);
  if (renderer_ == nullptr) {
    error = std::string("cannot draw into the window: ") + SDL_GetError();
    close();
    return false;
  }
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(renderer_, &info);
  vsync_ = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
  targets_ = SDL_RenderTargetSupported(renderer_) == SDL_TRUE;
  cpu_scaling_ = info.name != nullptr && std::string_view(info.name) == "software";
  max_texture_width_ = info.max_texture_width;
  max_texture_height_ = info.max_texture_height;
  if (fullscreen) SDL_ShowCursor(SDL_DISABLE);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderPresent(renderer_);
  return true;
}

void SdlPresenter::close() {
  destroy_textures();
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  renderer_ = nullptr;
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  window_ = nullptr;
}

void SdlPresenter::destroy_textures() {
  if (frame_texture_ != nullptr) SDL_DestroyTexture(frame_texture_);
  if (scaled_texture_ != nullptr) SDL_DestroyTexture(scaled_texture_);
  frame_texture_ = scaled_texture_ = nullptr;
  frame_width_ = frame_height_ = scaled_width_ = scaled_height_ = 0;
  scaled_stale_ = true;
  whole_ = true;
}

void SdlPresenter::textures_lost() {
  destroy_textures();
  frame_changed();
}

bool SdlPresenter::ensure_frame_texture(int width, int height) {
  if (frame_texture_ != nullptr && frame_width_ == width && frame_height_ == height) return true;
  if (frame_texture_ != nullptr) SDL_DestroyTexture(frame_texture_);
  // 0xRRGGBB in a 32-bit word is SDL's RGB888: frames upload without conversion.
  frame_texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                     width, height);
  if (frame_texture_ == nullptr) return false;
  SDL_SetTextureScaleMode(frame_texture_, SDL_ScaleModeNearest);
  frame_width_ = width;
  frame_height_ = height;
  return true;
}

void SdlPresenter::frame_changed() {
  if (renderer_ == nullptr || frame_.width <= 0 || frame_.height <= 0) return;
  scaled_stale_ = true;
  if (cpu_scaling_) {  // scaled from frame_ itself when presented
    note_cpu_change();
    return;
  }
  if (!ensure_frame_texture(frame_.width, frame_.height)) return;
  SDL_UpdateTexture(frame_texture_, nullptr, frame_.pixels.data(),
                    frame_.width * static_cast<int>(sizeof(std::uint32_t)));
  scaled_stale_ = true;
}

bool SdlPresenter::ensure_scaled_texture(const SDL_Rect& picture) {
  if (!targets_) return false;
  int width = frame_width_ * PrescaleFactor(frame_width_, picture.w);
  int height = frame_height_ * PrescaleFactor(frame_height_, picture.h);
  if (max_texture_width_ > 0)
    width = std::min(width, max_texture_width_ / frame_width_ * frame_width_);
  if (max_texture_height_ > 0) {
    height = std::min(height, max_texture_height_ / frame_height_ * frame_height_);
  }
  if (scaled_texture_ != nullptr && scaled_width_ == width && scaled_height_ == height) return true;
  if (scaled_texture_ != nullptr) SDL_DestroyTexture(scaled_texture_);
  scaled_texture_ =
      SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET, width, height);
  scaled_width_ = scaled_height_ = 0;
  if (scaled_texture_ == nullptr) return false;
  SDL_SetTextureScaleMode(scaled_texture_, SDL_ScaleModeLinear);
  scaled_width_ = width;
  scaled_height_ = height;
  scaled_stale_ = true;
  return true;
}

void SdlPresenter::present() {
  if (renderer_ == nullptr) return;
  int output_width = 0, output_height = 0;
  SDL_GetRendererOutputSize(renderer_, &output_width, &output_height);
  const SDL_Rect picture = PictureRect({output_width, output_height});
  if (cpu_scaling_) {
    present_on_cpu(picture, {output_width, output_height});
    return;
  }
  SDL_Texture* source = frame_texture_;
  if (frame_texture_ != nullptr && ensure_scaled_texture(picture)) {
    if (scaled_stale_) {
      SDL_SetRenderTarget(renderer_, scaled_texture_);
      SDL_RenderCopy(renderer_, frame_texture_, nullptr, nullptr);
      SDL_SetRenderTarget(renderer_, nullptr);
      scaled_stale_ = false;
    }
    source = scaled_texture_;
  }
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  if (source != nullptr) SDL_RenderCopy(renderer_, source, nullptr, &picture);
  SDL_RenderPresent(renderer_);
}

void SdlPresenter::note_cpu_change() {
  const int width = frame_.width, height = frame_.height;
  if (width != shown_width_ || height != shown_height_) {
    shown_ = frame_.pixels;
    shown_width_ = width, shown_height_ = height;
    unscaled_ = PixelBox{0, 0, width, height};
    return;
  }
  const auto changed = ChangedBox(shown_.data(), frame_.pixels.data(), width, height);
  if (!changed) return;
  for (int y = changed->y; y < changed->y + changed->height; ++y) {
    const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
    const auto from = frame_.pixels.begin() + static_cast<std::ptrdiff_t>(row + changed->x);
    std::copy(from, from + changed->width,
              shown_.begin() + static_cast<std::ptrdiff_t>(row + changed->x));
  }
  unscaled_ = unscaled_ ? Union(*unscaled_, *changed) : *changed;
}

SDL_Texture* SdlPresenter::scale_on_cpu(const SDL_Rect& picture, std::optional<SDL_Rect>& drawn) {
  if (frame_.width <= 0 || picture.w <= 0 || picture.h <= 0) return nullptr;
  if (scaled_texture_ == nullptr || scaled_width_ != picture.w || scaled_height_ != picture.h) {
    if (scaled_texture_ != nullptr) SDL_DestroyTexture(scaled_texture_);
    scaled_texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888,
                                        SDL_TEXTUREACCESS_STREAMING, picture.w, picture.h);
    scaled_width_ = scaled_height_ = 0;
    if (scaled_texture_ == nullptr) return nullptr;
    scaled_width_ = picture.w;
    scaled_height_ = picture.h;
    scaled_pixels_.assign(static_cast<std::size_t>(picture.w) * static_cast<std::size_t>(picture.h),
                          0);
    unscaled_ = PixelBox{0, 0, shown_width_, shown_height_};
    whole_ = true;
  }
  if (unscaled_) {
    // Whole when the sizes changed: the scaler knows.
    const PixelBox written =
        scaler_.scale(frame_.pixels.data(), frame_.width, frame_.height, scaled_pixels_.data(),
                      picture.w, picture.h, picture.w, unscaled_);
    unscaled_.reset();
    if (written.width > 0 && written.height > 0) {
      const SDL_Rect box{written.x, written.y, written.width, written.height};
      const std::size_t first = static_cast<std::size_t>(box.y) * picture.w + box.x;
      SDL_UpdateTexture(scaled_texture_, &box, &scaled_pixels_[first],
                        picture.w * static_cast<int>(sizeof(std::uint32_t)));
      drawn = SDL_Rect{picture.x + box.x, picture.y + box.y, box.w, box.h};
    }
  }
  return scaled_texture_;
}

void SdlPresenter::present_on_cpu(const SDL_Rect& picture, WindowSize output) {
  std::optional<SDL_Rect> drawn;
  SDL_Texture* source = scale_on_cpu(picture, drawn);
  if (whole_ || output != drawn_output_ || source == nullptr) {
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    if (source != nullptr) SDL_RenderCopy(renderer_, source, nullptr, &picture);
    SDL_RenderPresent(renderer_);
    whole_ = source == nullptr;
    drawn_output_ = output;
    return;
  }
  if (!drawn) return;  // the window already shows this picture
  // The software renderer draws into the window's surface, which keeps the rest of the last
  // picture: only the changed box is drawn and sent to the display.
  SDL_RenderSetClipRect(renderer_, &*drawn);
  SDL_RenderCopy(renderer_, source, nullptr, &picture);
  SDL_RenderSetClipRect(renderer_, nullptr);
  SDL_RenderFlush(renderer_);
  SDL_UpdateWindowSurfaceRects(window_, &*drawn, 1);
}

void SdlPresenter::toggle_fullscreen() {
  if (window_ == nullptr) return;
  const bool fullscreen = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
  SDL_SetWindowFullscreen(window_, fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  SDL_ShowCursor(fullscreen ? SDL_ENABLE : SDL_DISABLE);
}

}  // namespace pc
