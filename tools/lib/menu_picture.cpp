// main.dat: the song menu. A chrome frame holds the dark sky where the menu's stars fly; below
// it the six songs with their keys and the key to leave, beside a chrome ball.
#include <array>
#include <cmath>
#include <string>
#include <string_view>

#include "tools/lib/bitmap_font.h"
#include "tools/lib/colour_ramp.h"
#include "tools/lib/demo_pictures.h"
#include "tools/lib/lit_layers.h"
#include "tools/lib/mask_shapes.h"

namespace tools {
namespace {

constexpr Ramp kNight{1, 63};
constexpr Ramp kSteel{64, 127};
constexpr Ramp kGold{128, 191};
constexpr Ramp kKeys{192, 252};
// The band where the program draws its stars, and the frame around it, clear of the screen's
// edges.
constexpr Rect kSky{18, 7, 301, 55};
constexpr Rect kFrame{14, 3, 305, 59};

struct Entry {
  char key;
  std::string_view title;
};
constexpr std::array<Entry, 7> kEntries = {{{'1', "Edge"},
                                            {'2', "X"},
                                            {'3', "D3 Song"},
                                            {'4', "Don't Forget"},
                                            {'5', "Espectra"},
                                            {'6', "Why"},
                                            {'Q', "Salir"}}};
constexpr int kFirstEntryTop = 66;
constexpr int kEntryPitch = 18;  // the last line ends a dozen rows above the bottom
constexpr int kKeyLeft = 34;
constexpr int kTitleLeft = 60;

void PaintPalette(DacPalette& palette) {
  PaintRamp(palette, kNight.first, kNight.last,
            {{0.0f, 0, 0, 2}, {0.4f, 3, 3, 14}, {0.75f, 9, 7, 26}, {1.0f, 18, 14, 38}});
  PaintRamp(palette, kSteel.first, kSteel.last,
            {{0.0f, 0, 0, 4}, {0.35f, 14, 16, 28}, {0.7f, 38, 42, 54}, {1.0f, 63, 63, 63}});
  PaintRamp(palette, kGold.first, kGold.last,
            {{0.0f, 14, 4, 0}, {0.35f, 46, 20, 0}, {0.7f, 63, 46, 8}, {1.0f, 63, 63, 42}});
  PaintRamp(palette, kKeys.first, kKeys.last,
            {{0.0f, 10, 0, 4}, {0.4f, 42, 4, 20}, {0.75f, 63, 26, 40}, {1.0f, 63, 56, 60}});
  // The stars: dim, mid and bright.
  PaintRamp(palette, 253, 253, {{0.0f, 22, 22, 30}});
  PaintRamp(palette, 254, 254, {{0.0f, 40, 40, 48}});
  PaintRamp(palette, 255, 255, {{0.0f, 63, 63, 63}});
}

// Deep blue below the frame, darker towards the bottom, with faint raster lines.
void PaintGround(IndexedPicture& picture) {
  for (int y = 0; y < picture.height; ++y) {
    const float t = static_cast<float>(y) / static_cast<float>(picture.height);
    const float level = (0.55f - 0.4f * t) * ((y & 3) == 3 ? 0.7f : 1.0f);
    for (int x = 0; x < picture.width; ++x)
      picture.at(x, y) = RampIndex(level, x, y, kNight.first, kNight.last);
  }
}

// Night sky: almost black at the top, a little lighter towards its lower edge, and no stars.
void PaintSky(IndexedPicture& picture) {
  for (int y = kSky.top; y <= kSky.bottom; ++y) {
    const float t = static_cast<float>(y - kSky.top) / static_cast<float>(kSky.bottom - kSky.top);
    for (int x = kSky.left; x <= kSky.right; ++x) {
      picture.at(x, y) = RampIndex(0.04f + 0.3f * t * t, x, y, kNight.first, kNight.last);
    }
  }
}

void PaintFrame(IndexedPicture& picture) {
  Plane outer(picture.width, picture.height);
  FillRect(outer, kFrame.left, kFrame.top, kFrame.right, kFrame.bottom);
  Plane frame = Rounded(outer, 2, 0.5f);
  for (int y = kSky.top; y <= kSky.bottom; ++y) {
    for (int x = kSky.left; x <= kSky.right; ++x) frame.at(x, y) = 0;
  }
  PaintShadow(picture, frame, 3, 3, kNight.first);
  PaintLit(picture, {.mask = &frame,
                     .style = {.bevel_px = 3.0f},
                     .ramp = kSteel,
                     .top = kFrame.top,
                     .bottom = kFrame.bottom});
}

// The keys are raised buttons with engraved letters; the titles are gold, one line each.
void PaintEntries(IndexedPicture& picture) {
  Plane keys(picture.width, picture.height);
  Plane letters(picture.width, picture.height);
  Plane titles(picture.width, picture.height);
  for (std::size_t i = 0; i < kEntries.size(); ++i) {
    const int top = kFirstEntryTop + static_cast<int>(i) * kEntryPitch;
    FillRect(keys, kKeyLeft, top - 1, kKeyLeft + 17, top + 14);
    DrawTextCentred(letters, std::string_view(&kEntries[i].key, 1), kKeyLeft + 9, top, 2);
    DrawText(titles, std::string("- ").append(kEntries[i].title), kTitleLeft, top, 2);
  }
  keys = Rounded(keys, 1, 0.5f);
  PaintShadow(picture, keys, 1, 1, kNight.first);
  PaintLit(picture, {.mask = &keys,
                     .style = {.bevel_px = 2.5f},
                     .ramp = kKeys,
                     .top = kFirstEntryTop - 1,
                     .bottom = kFirstEntryTop + 14,
                     .repeat_rows = kEntryPitch});
  PaintShadow(picture, letters, 1, 1, static_cast<std::uint8_t>(kKeys.last));
  PaintShadow(picture, letters, 0, 0, static_cast<std::uint8_t>(kKeys.first));
  PaintShadow(picture, titles, 2, 2, kNight.first);
  PaintLit(picture, {.mask = &titles,
                     .style = {.bevel_px = 1.0f},
                     .ramp = kGold,
                     .top = kFirstEntryTop,
                     .bottom = kFirstEntryTop + kFontCapRows * 2,
                     .repeat_rows = kEntryPitch,
                     .gradient = GlowGradient,
                     .highlight = 0});
}

// A polished ball mirroring a bright sky above and a dark floor below its horizon. The mode's
// pixels are taller than wide (5:6 on a 4:3 screen), so a round ball is 6 pixels wide for
// every 5 tall.
void PaintBall(IndexedPicture& picture) {
  constexpr float kX = 260;
  constexpr float kY = 126;
  constexpr float kRadius = 38;  // in rows
  constexpr float kRadiusAcross = kRadius * 6 / 5;
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      const float nx = (static_cast<float>(x) + 0.5f - kX) / kRadiusAcross;
      const float ny = (static_cast<float>(y) + 0.5f - kY) / kRadius;
      const float rr = nx * nx + ny * ny;
      if (rr > 1) {
        // A soft shadow on the ground below the ball.
        const float sx = (static_cast<float>(x) - kX - 8) / kRadiusAcross;
        const float sy = (static_cast<float>(y) - kY - 44) / 6.0f;
        if (sx * sx + sy * sy < 1 && y < picture.height) picture.at(x, y) = kNight.first;
        continue;
      }
      const float nz = std::sqrt(1 - rr);
      // The viewer looks along -z; the reflected ray's height picks sky, horizon or floor.
      const float ry = 2 * nz * ny;
      const float sky = ry < 0.15f ? 0.95f - 0.5f * std::max(0.0f, ry + 0.6f) : 0.2f + 0.35f * ry;
      const float lx = -0.5f, ly = -0.6f, lz = 0.62f;
      const float rz = 2 * nz * nz - 1;
      const float rx = 2 * nz * nx;
      const float glint = std::pow(std::max(0.0f, rx * lx + ry * ly + rz * lz), 40.0f);
      const float rim = 0.75f + 0.25f * nz;
      picture.at(x, y) = RampIndex(sky * rim + glint, x, y, kSteel.first, kSteel.last);
    }
  }
}

}  // namespace

IndexedPicture DrawMenu() {
  IndexedPicture picture;
  PaintPalette(picture.palette);
  PaintGround(picture);
  PaintFrame(picture);
  PaintSky(picture);
  PaintBall(picture);
  PaintEntries(picture);
  return picture;
}

}  // namespace tools
