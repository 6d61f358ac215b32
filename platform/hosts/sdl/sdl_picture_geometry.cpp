#include "platform/hosts/sdl/sdl_picture_geometry.h"

#include <algorithm>

namespace pc {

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

}  // namespace pc
