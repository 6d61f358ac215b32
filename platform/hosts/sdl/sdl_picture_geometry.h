// Where the picture goes in a window: both modes at 4:3, as a CRT showed them (320 x 200 with
// pixels 1.2 times as tall as wide, 720 x 400 with 1.35), centred with black bars in whatever
// size the window has.
#pragma once

#include <SDL.h>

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

}  // namespace pc
