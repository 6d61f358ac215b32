// The music disk reaches the PC only through the platform's facades, and the PC reaches no host:
// a file's folder says which side of the host line it is on.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/file_text.h"

namespace {

const std::filesystem::path source_dir(TESSALOOP_SOURCE_DIR);

using test_support::FileText;

// Every source file under `folder`.
std::vector<std::filesystem::path> Sources(const std::string& folder) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(source_dir / folder)) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  return files;
}

// The project's own headers that `text` includes, by their path from the source tree's top.
std::set<std::string> ProjectIncludes(const std::string& text) {
  static const std::regex include(R"re(#\s*include\s*"([^"]+)")re");
  std::set<std::string> found;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), include);
       it != std::sregex_iterator(); ++it) {
    found.insert((*it)[1]);
  }
  return found;
}

TEST(Layout, MusicDiskIncludesNoHostLibrary) {
  const std::regex forbidden(
      R"(#\s*include\s*[<"](SDL|libopenmpt|cstdio|stdio\.h|fstream|filesystem)[^>"]*[>"])");
  for (const auto& path : Sources("disk")) {
    EXPECT_FALSE(std::regex_search(FileText(path), forbidden)) << path;
  }
}

TEST(Layout, MusicDiskIncludesOnlyThePlatformsFacades) {
  const std::set<std::string> facades = {"pc/pc.h", "pc/kit.h"};
  for (const auto& path : Sources("disk")) {
    for (const std::string& header : ProjectIncludes(FileText(path))) {
      EXPECT_TRUE(header.starts_with("disk/") || facades.contains(header))
          << path << " includes " << header;
    }
  }
}

TEST(Layout, ThePcIncludesNoHost) {
  const std::regex host_library(
      R"(#\s*include\s*[<"](SDL|png\.h|zlib\.h|X11|lib(av|sw)|emscripten)[^>"]*[>"])");
  for (const auto& path : Sources("pc")) {
    const std::string text = FileText(path);
    EXPECT_FALSE(std::regex_search(text, host_library)) << path;
    for (const std::string& header : ProjectIncludes(text)) {
      EXPECT_TRUE(header.starts_with("pc/")) << path << " includes " << header;
    }
  }
}

// Each host is a library of its own that builds on the PC, what the hosts share and the hosts it
// names here, and no other: the recorder and the page's virtual run are headless runs, the
// window's live captures are recordings, and the page plays the music disk itself.
TEST(Layout, EachHostIncludesOnlyWhatItBuildsOn) {
  const struct {
    const char* folder;
    std::vector<std::string> may_include;
  } hosts[] = {
      {"hosts/common", {"pc/", "hosts/common/"}},
      {"hosts/headless", {"pc/", "hosts/common/", "hosts/headless/"}},
      {"hosts/recording", {"pc/", "hosts/common/", "hosts/headless/", "hosts/recording/"}},
      {"hosts/sdl", {"pc/", "hosts/common/", "hosts/recording/", "hosts/sdl/"}},
      {"hosts/mpris", {"pc/", "hosts/common/", "hosts/mpris/"}},
      {"hosts/web",
       {"pc/", "hosts/common/", "hosts/headless/", "hosts/web/", "disk/flow/music_disk.h"}},
  };
  for (const auto& host : hosts) {
    for (const auto& path : Sources(host.folder)) {
      for (const std::string& header : ProjectIncludes(FileText(path))) {
        const bool allowed =
            std::any_of(host.may_include.begin(), host.may_include.end(),
                        [&](const std::string& prefix) { return header.starts_with(prefix); });
        EXPECT_TRUE(allowed) << path << " includes " << header;
      }
    }
  }
}

// Hosts use the PC through Machine's public face and its observers alone: the headers a host may
// include are that face's, and a host reaches none of the parts that Machine keeps for the
// disk's facades and the tests (the sound kit, the keyboard, the clock, the DOS files, ...), nor
// scans a frame out with a scan-out of its own, nor passes the machine's time itself.
TEST(Layout, HostsUseThePcThroughItsPublicFace) {
  const std::set<std::string> face = {"pc/machine.h",
                                      "pc/clock.h",
                                      "pc/machine/run_result.h",
                                      "pc/machine/machine_status.h",
                                      "pc/keyboard/key_event.h",
                                      "pc/sound/audio_output.h",
                                      "pc/vga/frame.h",
                                      "pc/vga/retrace_timing.h",
                                      "pc/vga/vga_scanout.h",
                                      "pc/vga/colour_use.h",
                                      "pc/vga/rom_font.h",
                                      "pc/dos/dos_names.h"};
  const std::regex side_door(
      R"re((\.|->)(sound|keyboard|clock|files|heap|console|video_bios|memory|run_time)\(\)|\badvance_to\(|\bScanout\s+\w+\s*[;{(]|\bDosFiles\b)re");
  const std::regex comment(R"re(//[^\n]*)re");
  for (const char* folder : {"hosts", "program"}) {
    for (const auto& path : Sources(folder)) {
      const std::string extension = path.extension().string();
      if (extension != ".cpp" && extension != ".h") continue;
      const std::string text = FileText(path);
      for (const std::string& header : ProjectIncludes(text)) {
        if (header.starts_with("pc/")) {
          EXPECT_TRUE(face.contains(header)) << path << " includes " << header;
        }
      }
      std::smatch door;
      const std::string code = std::regex_replace(text, comment, "");
      EXPECT_FALSE(std::regex_search(code, door, side_door)) << path << ": " << door.str();
    }
  }
}

// A host's own libraries are its alone, so that the others build without them: SDL and X11 are
// the window's, FFmpeg the recorder's (its video module's), emscripten the page's, sd-bus the
// desktop player's; libpng and zlib are what the hosts share, the recorder's and the content
// pipeline's.
TEST(Layout, HostLibrariesStayWithTheirHost) {
  const struct {
    const char* library;
    std::vector<std::string> folders;
  } libraries[] = {
      {"SDL|X11/", {"hosts/sdl"}},
      {"libav|libsw", {"hosts/recording"}},
      {"emscripten", {"hosts/web/browser"}},
      {"systemd/", {"hosts/mpris"}},
      {"png\\.h|zlib\\.h", {"hosts/common", "hosts/recording", "content"}},
  };
  for (const auto& library : libraries) {
    const std::regex include("#\\s*include\\s*[<\"](" + std::string(library.library) + ")");
    for (const char* folder : {"disk", "pc", "hosts", "program", "content"}) {
      for (const auto& path : Sources(folder)) {
        const std::string relative = std::filesystem::relative(path, source_dir).string();
        const bool its_own =
            std::any_of(library.folders.begin(), library.folders.end(),
                        [&](const std::string& own) { return relative.starts_with(own + "/"); });
        if (its_own) continue;
        EXPECT_FALSE(std::regex_search(FileText(path), include)) << relative;
      }
    }
  }
}

// The program's own folder holds its entry and its command line, over the hosts; the content
// pipeline makes the demo disk's files from the PC's formats, with no host.
TEST(Layout, TheProgramAndTheContentPipelineKeepTheirSides) {
  for (const auto& path : Sources("program")) {
    for (const std::string& header : ProjectIncludes(FileText(path))) {
      EXPECT_FALSE(header.starts_with("content/")) << path << " includes " << header;
    }
  }
  for (const auto& path : Sources("content")) {
    for (const std::string& header : ProjectIncludes(FileText(path))) {
      EXPECT_TRUE(header.starts_with("content/") || header.starts_with("pc/"))
          << path << " includes " << header;
    }
  }
}

// The PC's folder's own files are the facades and what the whole PC shares; every part of the
// PC has its folder.
TEST(Layout, PlatformKeepsItsPartsInFolders) {
  const std::set<std::string> whole_pc = {"pc.h",
                                          "pc.cpp",
                                          "kit.h",
                                          "kit.cpp",
                                          "machine.h",
                                          "machine.cpp",
                                          "clock.h",
                                          "clock.cpp",
                                          "timed_device.h",
                                          "period_machine.h",
                                          "period_machine.cpp"};
  for (const auto& entry : std::filesystem::directory_iterator(source_dir / "pc")) {
    if (entry.is_regular_file()) {
      EXPECT_TRUE(whole_pc.contains(entry.path().filename().string())) << entry.path();
    }
  }
}

// One rule for every constant in the tree, the disk's, the PC's, the hosts', the tools' and the
// tests': snake_case, as the disk's own names are (kCamelCase is not used).
TEST(Layout, ConstantsAreNamedInSnakeCase) {
  const std::regex camel_constant(
      R"re(\b(constexpr|const)\b[^;(){}]*\bk[A-Z][A-Za-z0-9]*\s*(=|\{|\[))re");
  const std::regex camel_enumerator(R"re(\benum\b[^;{]*\{[^}]*\bk[A-Z][A-Za-z0-9]*\b)re");
  const std::regex comment(R"re(//[^\n]*)re");
  for (const char* folder :
       {"disk", "pc", "hosts", "program", "content", "tests", "bench", "fuzz"}) {
    for (const auto& path : Sources(folder)) {
      const std::string extension = path.extension().string();
      if (extension != ".cpp" && extension != ".h") continue;
      // Comments may name units such as kHz.
      const std::string text = std::regex_replace(FileText(path), comment, "");
      EXPECT_FALSE(std::regex_search(text, camel_constant)) << path;
      EXPECT_FALSE(std::regex_search(text, camel_enumerator)) << path;
    }
  }
}

}  // namespace
