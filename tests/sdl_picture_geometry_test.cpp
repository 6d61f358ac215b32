// The window's geometry: its first size, the 4:3 picture in it and the whole-multiple enlargement.
#include <gtest/gtest.h>

#include "platform/hosts/sdl/sdl_picture_geometry.h"

namespace {

using pc::WindowSize;

TEST(SdlPictureGeometry, DefaultSizeIsTheLargestMultipleOf320x240ThatFits) {
  struct Case {
    WindowSize usable;
    WindowSize expected;
  };
  const Case cases[] = {
      {{3840, 2160}, {1280, 960}}, {{1920, 1050}, {1280, 960}}, {{1366, 740}, {960, 720}},
      {{1280, 959}, {960, 720}},   {{800, 600}, {640, 480}},    {{640, 480}, {640, 480}},
      {{400, 300}, {320, 240}},    {{100, 100}, {320, 240}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pc::DefaultWindowSize(c.usable), c.expected)
        << c.usable.width << "x" << c.usable.height;
  }
}

TEST(SdlPictureGeometry, PictureIsFourByThreeAndCentred) {
  struct Case {
    WindowSize output;
    SDL_Rect picture;
  };
  const Case cases[] = {
      {{1280, 960}, {0, 0, 1280, 960}},    {{1920, 1080}, {240, 0, 1440, 1080}},
      {{640, 800}, {0, 160, 640, 480}},    {{641, 480}, {0, 0, 640, 480}},
      {{1000, 1000}, {0, 125, 1000, 750}},
  };
  for (const Case& c : cases) {
    const SDL_Rect r = pc::PictureRect(c.output);
    EXPECT_EQ(r.x, c.picture.x) << c.output.width << "x" << c.output.height;
    EXPECT_EQ(r.y, c.picture.y) << c.output.width << "x" << c.output.height;
    EXPECT_EQ(r.w, c.picture.w) << c.output.width << "x" << c.output.height;
    EXPECT_EQ(r.h, c.picture.h) << c.output.width << "x" << c.output.height;
  }
}

TEST(SdlPictureGeometry, PrescaleReachesAtLeastThePictureSize) {
  // 320 x 200 in 1280 x 960: 4 x 5 exactly covers it; 720 x 400 needs 2 x 3, then shrinks a bit.
  EXPECT_EQ(pc::PrescaleFactor(320, 1280), 4);
  EXPECT_EQ(pc::PrescaleFactor(200, 960), 5);
  EXPECT_EQ(pc::PrescaleFactor(720, 1280), 2);
  EXPECT_EQ(pc::PrescaleFactor(400, 960), 3);
  EXPECT_EQ(pc::PrescaleFactor(720, 640), 1);
  EXPECT_EQ(pc::PrescaleFactor(320, 320), 1);
}

}  // namespace
