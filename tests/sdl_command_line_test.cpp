#include <gtest/gtest.h>

#include <vector>

#include "platform/hosts/sdl_command_line.h"

namespace {

pc::ParsedCommandLine Parse(std::vector<const char*> arguments) {
  return pc::ParseCommandLine(arguments);
}

TEST(SdlCommandLine, Options) {
  ASSERT_TRUE(Parse({}).options);
  EXPECT_FALSE(Parse({}).options->fullscreen);
  const auto all = Parse({"--fullscreen", "--capture-dir", "shots", "--version", "--help"});
  ASSERT_TRUE(all.options);
  EXPECT_TRUE(all.options->fullscreen);
  EXPECT_TRUE(all.options->version);
  EXPECT_TRUE(all.options->help);
  EXPECT_EQ(all.options->capture_dir, "shots");
  EXPECT_EQ(Parse({"--capture-dir=/tmp/a b"}).options->capture_dir, "/tmp/a b");
}

TEST(SdlCommandLine, MistakesAreNamed) {
  struct Case {
    std::vector<const char*> arguments;
    const char* error;
  };
  const Case cases[] = {
      {{"--fulscreen"}, "unknown option --fulscreen"},
      {{"disk"}, "unknown option disk"},
      {{"--capture-dir"}, "--capture-dir needs a value"},
      {{"--capture-dir="}, "--capture-dir needs a directory"},
      {{"--fullscreen=yes"}, "unknown option --fullscreen=yes"},
  };
  for (const Case& c : cases) {
    const auto parsed = Parse(c.arguments);
    EXPECT_FALSE(parsed.options) << c.error;
    EXPECT_EQ(parsed.error, c.error);
  }
}

}  // namespace
