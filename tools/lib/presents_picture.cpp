// pres.dat: "presenta" in molten gold, with a streak of light through it.
#include <cmath>

#include "tools/lib/bitmap_font.h"
#include "tools/lib/colour_ramp.h"
#include "tools/lib/demo_pictures.h"
#include "tools/lib/lit_layers.h"
#include "tools/lib/mask_shapes.h"

namespace tools {
namespace {

constexpr int kScale = 6;
constexpr int kTop = 62;  // the cap line; the x-height starts two font rows lower
constexpr float kStreakY = 92;

void PaintPalette(DacPalette& palette) {
  PaintRamp(palette, 0, 255,
            {{0.0f, 0, 0, 0},
             {0.14f, 9, 0, 3},
             {0.34f, 30, 4, 2},
             {0.55f, 52, 20, 0},
             {0.75f, 62, 42, 6},
             {0.9f, 63, 58, 30},
             {1.0f, 63, 63, 63}});
}

// A warm haze and a horizontal streak of light, both dark enough to leave the lettering in front.
void PaintBackground(IndexedPicture& picture) {
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      const float dx = (static_cast<float>(x) - 160.0f) / 160.0f;
      const float dy = (static_cast<float>(y) - kStreakY) / 100.0f;
      const float haze = 0.16f * std::exp(-2.5f * (dx * dx + dy * dy));
      const float sy = (static_cast<float>(y) - kStreakY) / 2.5f;
      const float streak = 0.55f * std::exp(-sy * sy) * std::exp(-3.0f * dx * dx);
      picture.at(x, y) = RampIndex(haze + streak, x, y, 0, 255);
    }
  }
}

// Two fine rules above and below the word, fading out towards their ends.
void PaintRules(IndexedPicture& picture) {
  for (int y : {50, 132}) {
    for (int x = 30; x <= 290; ++x) {
      const float dx = (static_cast<float>(x) - 160.0f) / 130.0f;
      picture.at(x, y) = RampIndex(0.75f * (1 - dx * dx), x, y, 0, 255);
    }
  }
}

void PaintWord(IndexedPicture& picture) {
  Plane blocky(picture.width, picture.height);
  DrawTextCentred(blocky, "presenta", 160, kTop, kScale);
  const Plane word = Rounded(blocky, 2, 0.32f);
  PaintShadow(picture, word, 5, 5, 0);
  PaintOutline(picture, word, 2.0f, 0);
  PaintLit(picture, {.mask = &word,
                     .style = {.bevel_px = 5.0f},
                     .ramp = {1, 255},
                     .top = kTop + 2 * kScale,
                     .bottom = kTop + kFontCapRows * kScale,
                     .gradient = GlowGradient});
}

}  // namespace

IndexedPicture DrawPresents() {
  IndexedPicture picture;
  PaintPalette(picture.palette);
  PaintBackground(picture);
  PaintRules(picture);
  PaintWord(picture);
  return picture;
}

}  // namespace tools
