// The music disk reaches the PC only through the platform's facade.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

namespace {

TEST(Layout, MusicDiskIncludesNoHostLibrary) {
  const std::regex forbidden(
      R"(#\s*include\s*[<"](SDL|libopenmpt|cstdio|stdio\.h|fstream|filesystem)[^>"]*[>"])");
  for (const char* folder : {"flow", "vga", "pictures", "sound", "data"}) {
    const std::filesystem::path root = std::filesystem::path(TESSALOOP_SOURCE_DIR) / folder;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
      if (!entry.is_regular_file()) continue;
      std::ifstream file(entry.path());
      std::stringstream text;
      text << file.rdbuf();
      EXPECT_FALSE(std::regex_search(text.str(), forbidden)) << entry.path();
    }
  }
}

}  // namespace
