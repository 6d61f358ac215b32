#include "platform/hosts/sdl_screenshot.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace pc {

namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

bool WritePng(const std::filesystem::path& path, const Frame& frame, std::string& error) {
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wbx"));
  if (!file) {
    error = path.string() + ": " + std::strerror(errno);
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  std::vector<png_byte> row(static_cast<std::size_t>(frame.width) * 3);
  bool ok = info != nullptr;
  if (ok && setjmp(png_jmpbuf(png)) != 0) ok = false;
  if (ok) {
    png_init_io(png, file.get());
    png_set_IHDR(png, info, static_cast<png_uint_32>(frame.width),
                 static_cast<png_uint_32>(frame.height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < frame.height; ++y) {
      for (int x = 0; x < frame.width; ++x) {
        const std::uint32_t pixel = frame.pixels[static_cast<std::size_t>(y * frame.width + x)];
        row[x * 3 + 0] = static_cast<png_byte>(pixel >> 16);
        row[x * 3 + 1] = static_cast<png_byte>(pixel >> 8);
        row[x * 3 + 2] = static_cast<png_byte>(pixel);
      }
      png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
  }
  png_destroy_write_struct(&png, &info);
  if (ok && std::fflush(file.get()) != 0) ok = false;
  if (std::fclose(file.release()) != 0) ok = false;
  if (!ok) {
    error = path.string() + ": the picture could not be written";
    std::error_code ignored;
    std::filesystem::remove(path, ignored);  // no half-written picture left behind
  }
  return ok;
}

}  // namespace

std::filesystem::path NextScreenshotPath(const std::filesystem::path& directory) {
  for (int number = 1;; ++number) {
    char name[32];
    std::snprintf(name, sizeof name, "tessaloop_%04d.png", number);
    std::filesystem::path path = directory / name;
    std::error_code status;
    if (!std::filesystem::exists(path, status) && !status) return path;
    if (number >= 9999) return path;  // the writer then reports that it exists
  }
}

std::optional<std::filesystem::path> SaveScreenshot(const Frame& frame,
                                                    const std::filesystem::path& directory,
                                                    std::string& error) {
  if (frame.width <= 0 || frame.height <= 0) {
    error = "nothing is on display yet";
    return std::nullopt;
  }
  const std::filesystem::path path = NextScreenshotPath(directory);
  if (!WritePng(path, frame, error)) return std::nullopt;
  return path;
}

}  // namespace pc
