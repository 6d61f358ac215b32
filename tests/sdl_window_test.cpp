// The real program in a real window, on an X server of the test's own (Xvfb), driven as a user
// would: keys sent with xdotool, the window's close button, a screenshot with Ctrl+F5.
//
// Without a window manager X sends keys to the window under the pointer, so the pointer is moved
// over the window first, and keys are held for a few frames, as fingers do.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "content/lib/demo_pictures.h"
#include "disk/data/player_palette.h"
#include "hosts/common/disk_choice.h"
#include "hosts/common/png_file.h"
#include "tests/child_process.h"
#include "tests/file_text.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using Child = test_support::ChildProcess;
using test_support::FileText;
using test_support::OnPath;

bool Answers(const std::string& display);

// An X server of this test's own; Xvfb picks a free display number and tells it. A server that
// does not answer a client once it has told its number is replaced (seen now and then when
// several start at once).
class Xvfb {
 public:
  Xvfb() {
    for (int attempt = 0; attempt < 3 && display_.empty(); ++attempt) {
      start();
      if (!display_.empty() && !Answers(display_)) {
        server_.terminate(5s);
        display_.clear();
      }
    }
  }
  // Killed, a server would leave its lock file behind, and two servers starting at once could
  // then both take over that display number.
  ~Xvfb() { server_.terminate(5s); }
  const std::string& display() const { return display_; }
  // The server goes away under its clients, as when the session ends or the server crashes.
  void end() { server_.terminate(5s); }

 private:
  void start() {
    int fds[2];
    if (pipe(fds) != 0) return;
    const pid_t pid = fork();
    if (pid == 0) {
      close(fds[0]);
      const std::string fd = std::to_string(fds[1]);
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      dup2(null, 2);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten",
             "tcp", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    server_ = Child(pid);
    std::string number;
    pollfd wait{fds[0], POLLIN, 0};
    char c = 0;
    while (poll(&wait, 1, 20000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (!number.empty()) display_ = ":" + number;
  }

  Child server_;
  std::string display_;
};

std::string Output(const std::string& command) {
  std::string text;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) text += buffer;
    pclose(pipe);
  }
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

// A client can talk to the X server at `display` within a few seconds.
bool Answers(const std::string& display) {
  for (int attempt = 0; attempt < 50; ++attempt) {
    const std::string command =
        "DISPLAY=" + display + " timeout 5 xdotool getdisplaygeometry >/dev/null 2>&1";
    if (std::system(command.c_str()) == 0) return true;
    std::this_thread::sleep_for(100ms);
  }
  return false;
}

// The window's close button, as a window manager reports it: WM_DELETE_WINDOW.
bool SendCloseRequest(const std::string& display_name, unsigned long window) {
  Display* display = XOpenDisplay(display_name.c_str());
  if (display == nullptr) return false;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  const bool sent = XSendEvent(display, window, False, NoEventMask, &event) != 0;
  XCloseDisplay(display);
  return sent;
}

// Another client destroys the window, as xkill's cousins or a broken window manager may.
bool DestroyWindow(const std::string& display_name, unsigned long window) {
  Display* display = XOpenDisplay(display_name.c_str());
  if (display == nullptr) return false;
  XDestroyWindow(display, window);
  XSync(display, False);
  XCloseDisplay(display);
  return true;
}

std::optional<pc::Frame> ReadPng(const fs::path& path) {
  try {
    return pc::ReadPng(path);
  } catch (const std::exception&) {
    return std::nullopt;  // not there, or not complete yet
  }
}

bool IsTextColour(std::uint32_t pixel) {
  // The 16 colours of the text mode's default palette.
  static const std::set<std::uint32_t> colours = {
      0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
      0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
  return colours.contains(pixel);
}

// One run of the program beside a copy of the demo disk, as `make run` starts it: from the
// directory above with the disk named, or else from inside the disk's directory. Its home is the
// test's own, so that captures that go to the pictures folder stay in the test's directory.
class SdlWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!OnPath("Xvfb") || !OnPath("xdotool")) GTEST_SKIP() << "Xvfb and xdotool are needed";
    ASSERT_FALSE(x_.display().empty()) << "Xvfb did not start";
    dir_ = fs::temp_directory_path() /
           ("tessaloop_window_" + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    disk_ = dir_ / "disk";
    home_ = dir_ / "home";
    fs::create_directories(disk_);
    fs::create_directories(home_);
    // By name: whatever else the build's disk directory may hold stays out.
    for (const std::string_view name : pc::disk_file_names) {
      fs::copy(fs::path(TESSALOOP_DISK_DIR) / name, disk_ / name);
    }
  }
  void TearDown() override {
    program_ = Child();
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  // `renderer`: SDL's software renderer (the CPU scales), a renderer by name, or "" for the
  // program's choice, which under Xvfb finds OpenGL drawn by Mesa on the CPU and so scales on the
  // CPU too. Mesa's own leaks at exit are not the program's: not checked but with "software".
  // `in_disk`: started inside the disk's directory, which then holds no captures.
  void Start(const std::string& renderer = "software", std::vector<std::string> options = {},
             bool in_disk = false) {
    if (!in_disk) options.push_back(disk_.string());
    captures_ = in_disk ? home_ / "Pictures" / "Tessaloop" : dir_ / "capture";
    std::vector<char*> argv{const_cast<char*>(TESSALOOP_EXECUTABLE)};
    for (std::string& option : options) argv.push_back(option.data());
    argv.push_back(nullptr);
    const std::string out = (dir_ / "stdout.txt").string();
    const std::string err = (dir_ / "stderr.txt").string();
    const pid_t pid = fork();
    if (pid == 0) {
      if (chdir((in_disk ? disk_ : dir_).c_str()) != 0) _exit(126);
      setenv("HOME", home_.c_str(), 1);
      unsetenv("XDG_PICTURES_DIR");
      unsetenv("XDG_CONFIG_HOME");
      setenv("DISPLAY", x_.display().c_str(), 1);
      // No configuration file but the test's own (none unless it writes one).
      setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
      // A test may ask for another driver (the disk driver writes what it plays to a file).
      setenv("SDL_AUDIODRIVER", "dummy", 0);
      // Under the sanitizers: X, D-Bus and the GL driver that SDL loads keep memory to the end,
      // which LeakSanitizer would report as the program's own: those libraries are suppressed,
      // and with Mesa's GL (which leaves no names to suppress by) leaks are not checked.
      setenv("LSAN_OPTIONS", "suppressions=" TESSALOOP_SOURCE_DIR "/tests/sdl_lsan.supp", 1);
      if (renderer != "software") {
        const char* asan = getenv("ASAN_OPTIONS");
        setenv("ASAN_OPTIONS", (std::string(asan ? asan : "") + ":detect_leaks=0").c_str(), 1);
      }
      if (!renderer.empty()) setenv("SDL_RENDER_DRIVER", renderer.c_str(), 1);
      freopen(out.c_str(), "w", stdout);
      freopen(err.c_str(), "w", stderr);
      execv(TESSALOOP_EXECUTABLE, argv.data());
      _exit(127);
    }
    program_ = Child(pid);
  }

  std::string X(const std::string& command) {
    // A time limit on each: ImageMagick's import, for one, waits for a click when the window has
    // gone.
    return Output("DISPLAY=" + x_.display() + " timeout 20 " + command + " 2>/dev/null </dev/null");
  }

  // The program's window, once it is there; 0 if the program ended first.
  unsigned long FindWindow() {
    const auto end = std::chrono::steady_clock::now() + 30s;
    while (program_.running() && std::chrono::steady_clock::now() < end) {
      const std::string id = X("xdotool search --name '^Tessaloop Music Disk'");
      if (!id.empty()) {
        const unsigned long window = std::stoul(id.substr(0, id.find('\n')));
        X("xdotool mousemove --window " + std::to_string(window) + " 20 20");
        return window;
      }
      std::this_thread::sleep_for(50ms);
    }
    return 0;
  }

  void Press(const std::string& key) {
    X("xdotool keydown " + key);
    std::this_thread::sleep_for(150ms);
    X("xdotool keyup " + key);
    std::this_thread::sleep_for(50ms);
  }

  // The path of a file the program writes, once it is there and complete.
  std::optional<fs::path> WaitForFile(const fs::path& path, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      if (ReadPng(path)) return path;
      std::this_thread::sleep_for(50ms);
    }
    return std::nullopt;
  }

  // The window's title, once it holds `words` (within `limit`); what it was otherwise.
  std::string WaitForTitle(unsigned long window, const std::string& words,
                           std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    std::string title;
    do {
      title = X("xdotool getwindowname " + std::to_string(window));
      if (title.find(words) != std::string::npos) break;
      std::this_thread::sleep_for(50ms);
    } while (std::chrono::steady_clock::now() < end);
    return title;
  }

  Xvfb x_;
  fs::path dir_;
  fs::path disk_;
  fs::path home_;
  fs::path captures_;  // where the run's captures go
  Child program_;

  void ShowsTheTextScreenAndClosesOnTheCloseButton();
};

void SdlWindow::ShowsTheTextScreenAndClosesOnTheCloseButton() {
  const unsigned long window = FindWindow();
  if (window == 0) {
    // Nothing waited for a key: the program ran through and ended by itself.
    EXPECT_EQ(program_.wait(30s), 0) << FileText(dir_ / "stderr.txt");
    return;
  }
  // The largest multiple of 320 x 240 that fits the 1024 x 768 screen.
  EXPECT_NE(X("xdotool getwindowgeometry " + std::to_string(window)).find("960x720"),
            std::string::npos);

  // A program that still runs after a second waits for a key on its setup screen.
  std::this_thread::sleep_for(1s);
  if (!program_.running()) {
    EXPECT_EQ(program_.wait(0s), 0) << FileText(dir_ / "stderr.txt");
    return;
  }
  // Ctrl+F5: the frame on display at the mode's own size, in the capture folder. Until the first
  // frame is shown there is nothing to write, so it is asked again.
  std::optional<fs::path> shot;
  for (int attempt = 0; attempt < 20 && !shot && program_.running(); ++attempt) {
    X("xdotool key ctrl+F5");
    shot = WaitForFile(captures_ / "tessaloop_0001.png", 1s);
  }
  if (!shot && !program_.running()) {
    EXPECT_EQ(program_.wait(0s), 0) << FileText(dir_ / "stderr.txt");
    return;
  }
  ASSERT_TRUE(shot) << FileText(dir_ / "stderr.txt");
  // Named whole in the title, where a user who started from the desktop's menu sees it.
  const std::string confirmed = "screenshot " + shot->string();
  EXPECT_NE(WaitForTitle(window, confirmed, 3s).find(confirmed), std::string::npos);
  // Nothing new in the disk's directory, wherever the program was started.
  EXPECT_EQ(std::distance(fs::directory_iterator(disk_), {}), 16);
  const auto frame = ReadPng(*shot);
  ASSERT_TRUE(frame);
  if (frame->width == 720) {
    EXPECT_EQ(frame->height, 400);
    std::set<std::uint32_t> seen;
    for (std::uint32_t pixel : frame->pixels) {
      EXPECT_TRUE(IsTextColour(pixel)) << std::hex << pixel;
      seen.insert(pixel);
      if (!IsTextColour(pixel)) break;
    }
    // The setup screen: its frame and lines, the title and the six cards in their colours.
    EXPECT_GE(seen.size(), 4u);

    // The window shows the same screen, enlarged to fill it (its own pixels, not the frame's).
    X("import -window " + std::to_string(window) + " " + (dir_ / "window.png").string());
    const auto shown = ReadPng(dir_ / "window.png");
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->width, 960);
    EXPECT_EQ(shown->height, 720);
    std::size_t text_coloured = 0;
    std::set<std::uint32_t> shown_colours;
    for (std::uint32_t pixel : shown->pixels) {
      if (seen.contains(pixel)) {
        ++text_coloured;
        shown_colours.insert(pixel);
      }
    }
    // Crisp pixels: only the edges between dots may blend.
    EXPECT_GT(text_coloured, shown->pixels.size() * 3 / 4);
    // The same colours, the blinking cursor's perhaps not.
    EXPECT_GE(shown_colours.size() + 1, seen.size());
  } else {
    EXPECT_EQ(frame->width, 320);
    EXPECT_EQ(frame->height, 200);
  }

  ASSERT_TRUE(SendCloseRequest(x_.display(), window));
  const auto code = program_.wait(10s);
  ASSERT_TRUE(code) << "the close button did not end the run";
  EXPECT_EQ(*code, 255);
}

// Started inside the disk's directory: the screenshot goes to the pictures folder.
TEST_F(SdlWindow, ShowsTheTextScreenAt4To3AndTheCloseButtonEndsTheRun) {
  Start("software", {}, true);
  ShowsTheTextScreenAndClosesOnTheCloseButton();
}

TEST_F(SdlWindow, ShowsTheTextScreenWithTheRendererItChooses) {
  Start("");
  ShowsTheTextScreenAndClosesOnTheCloseButton();
}

TEST_F(SdlWindow, ShowsTheTextScreenWithOpenGl) {
  Start("opengl");
  ShowsTheTextScreenAndClosesOnTheCloseButton();
}

// The show as a user plays it: a card, the intro, song 1, Esc, Q. Screenshots of the window show
// the setup screen's colours, the group's picture and the plasma cycling.
TEST_F(SdlWindow, KeysReachTheDiskWhichEndsNormally) {
  Start();
  const unsigned long window = FindWindow();
  ASSERT_NE(window, 0u) << "the program ended on its setup screen: "
                        << FileText(dir_ / "stderr.txt");
  const auto shot = [&](const std::string& name) {
    X("import -window " + std::to_string(window) + " " + (dir_ / name).string());
    const auto picture = ReadPng(dir_ / name);
    EXPECT_TRUE(picture) << name;
    return picture.value_or(pc::Frame{});
  };
  // How much of a screenshot shows the given colours, black aside (every palette has it, and a
  // text screen is mostly black): the window enlarges the frame with crisp pixels, so only the
  // edges between them may blend. Nothing when black covers more than half of it.
  const auto share = [](const pc::Frame& picture, const std::set<std::uint32_t>& colours) {
    std::size_t in = 0, black = 0;
    for (std::uint32_t pixel : picture.pixels) {
      black += pixel == 0;
      in += pixel != 0 && colours.contains(pixel);
    }
    const std::size_t lit = picture.pixels.size() - black;
    return lit < picture.pixels.size() / 2 ? 0.0 : static_cast<double>(in) / lit;
  };
  const auto shown = [](const std::uint8_t* dac, int entries) {
    std::set<std::uint32_t> colours;
    for (int i = 0; i < entries; ++i, dac += 3) {
      colours.insert(std::uint32_t{pc::Expand6To8(dac[0])} << 16 |
                     std::uint32_t{pc::Expand6To8(dac[1])} << 8 | pc::Expand6To8(dac[2]));
    }
    return colours;
  };

  std::this_thread::sleep_for(1s);
  const pc::Frame setup = shot("setup.png");
  const std::set<std::uint32_t> setup_colours(setup.pixels.begin(), setup.pixels.end());
  for (std::uint32_t colour : {0x5555FFu, 0x55FF55u, 0x0000AAu, 0xAA0000u}) {
    EXPECT_TRUE(setup_colours.contains(colour)) << std::hex << colour;
  }

  // Each state is waited for, screenshot by screenshot: a loaded machine may take its time.
  const auto await_colours = [&](const std::string& name, const std::set<std::uint32_t>& colours) {
    const auto end = std::chrono::steady_clock::now() + 40s;
    pc::Frame picture;
    while (std::chrono::steady_clock::now() < end && program_.running()) {
      picture = shot(name);
      if (share(picture, colours) > 0.75) return picture;
      std::this_thread::sleep_for(100ms);
    }
    ADD_FAILURE() << name << " never showed";
    return picture;
  };
  const tools::IndexedPicture logo = tools::DrawGroupLogo();
  const tools::IndexedPicture menu = tools::DrawMenu();
  const std::set<std::uint32_t> player = shown(PlayerPalette.data(), 256);

  Press("1");
  // The setup screen fades out, the group's picture fades in and stands for two seconds.
  await_colours("picture.png", shown(logo.palette.data(), 256));

  // After the intro, the menu; 1 plays the first song.
  await_colours("menu.png", shown(menu.palette.data(), 256));
  Press("1");
  const pc::Frame plasma = await_colours("plasma.png", player);
  std::this_thread::sleep_for(300ms);
  const pc::Frame later = shot("plasma_later.png");
  EXPECT_GT(share(later, player), 0.75);
  EXPECT_NE(plasma.pixels, later.pixels) << "the plasma's colours cycle";

  Press("Escape");
  await_colours("menu_again.png", shown(menu.palette.data(), 256));
  Press("q");
  // The credits go to standard output as the program ends, and stay in the window until a key.
  const auto credits_end = std::chrono::steady_clock::now() + 60s;
  while (std::chrono::steady_clock::now() < credits_end && program_.running() &&
         FileText(dir_ / "stdout.txt").find("Public Release 1.0") == std::string::npos) {
    std::this_thread::sleep_for(100ms);
  }
  EXPECT_NE(FileText(dir_ / "stdout.txt").find("Tessaloop Music Disk - Public Release 1.0"),
            std::string::npos);
  std::this_thread::sleep_for(1s);
  EXPECT_TRUE(program_.running()) << "the last screen stays until a key";
  Press("space");
  const auto code = program_.wait(60s);
  ASSERT_TRUE(code) << "the run did not end; stderr: " << FileText(dir_ / "stderr.txt");
  EXPECT_EQ(*code, 0) << FileText(dir_ / "stderr.txt");
  EXPECT_TRUE(X("xdotool search --name '^Tessaloop Music Disk'").empty()) << "the window closed";
}

// A key other than 1 to 6 on the setup screen ends the disk at once ("Error de sonido 2"): its
// last screen stays until a key, or the window closes at once with --exit. The exit code is the
// program's either way.
TEST_F(SdlWindow, TheLastScreenStaysUntilAKeyUnlessToldToExit) {
  for (const bool exit_at_end : {false, true}) {
    Start("software",
          exit_at_end ? std::vector<std::string>{"--exit"} : std::vector<std::string>{});
    const unsigned long window = FindWindow();
    ASSERT_NE(window, 0u) << FileText(dir_ / "stderr.txt");
    // The window carries the program's icon, drawn from the group's logo, and the class that
    // ties it to the desktop entry.
    EXPECT_NE(X("xprop -id " + std::to_string(window) + " _NET_WM_ICON").find("64 x 64"),
              std::string::npos);
    const std::string entry = FileText(TESSALOOP_SOURCE_DIR "/packaging/tessaloop.desktop.in");
    const std::size_t key = entry.find("\nStartupWMClass=");
    ASSERT_NE(key, std::string::npos);
    const std::string wm_class = entry.substr(key + 16, entry.find('\n', key + 1) - key - 16);
    EXPECT_EQ(X("xprop -id " + std::to_string(window) + " WM_CLASS"),
              "WM_CLASS(STRING) = \"" + wm_class + "\", \"" + wm_class + "\"");
    // Until the first key, the title says which keys the setup screen takes.
    const std::string hint = "press 1 to 6 to choose a sound card";
    EXPECT_NE(WaitForTitle(window, hint, 3s).find(hint), std::string::npos);
    // A window that is not ready yet misses a key: it is pressed again until the disk ends.
    const auto said = [&] {
      return FileText(dir_ / "stdout.txt").find("Error de sonido 2") != std::string::npos;
    };
    const auto end = std::chrono::steady_clock::now() + 20s;
    while (!said() && program_.running() && std::chrono::steady_clock::now() < end) {
      Press("x");
      for (int wait = 0; wait < 10 && !said() && program_.running(); ++wait) {
        std::this_thread::sleep_for(100ms);
      }
    }
    ASSERT_TRUE(said()) << FileText(dir_ / "stderr.txt");
    if (!exit_at_end) {
      const std::string closing = "press a key to close";
      const std::string title = WaitForTitle(window, closing, 3s);
      EXPECT_NE(title.find(closing), std::string::npos);
      EXPECT_EQ(title.find(hint), std::string::npos);
      std::this_thread::sleep_for(1500ms);
      EXPECT_TRUE(program_.running()) << "the last screen went";
      Press("space");
    }
    const auto code = program_.wait(exit_at_end ? 5s : 10s);
    ASSERT_TRUE(code) << "exit_at_end " << exit_at_end;
    EXPECT_EQ(*code, 0) << FileText(dir_ / "stderr.txt");
    EXPECT_NE(FileText(dir_ / "stdout.txt").find("Error de sonido 2"), std::string::npos);
  }
}

// Drawn on the CPU straight into the window: after a resize the picture is redrawn whole, 4:3
// and centred, with black bars beside it.
TEST_F(SdlWindow, AResizedWindowShowsThePictureAt4To3BetweenBars) {
  Start("software");
  const unsigned long window = FindWindow();
  if (window == 0) GTEST_SKIP() << "the program ended before its window could be seen";
  std::this_thread::sleep_for(1s);  // the setup screen waits for a key
  X("xdotool windowsize " + std::to_string(window) + " 900 600");
  std::this_thread::sleep_for(1s);
  if (!program_.running()) GTEST_SKIP() << "the program ended by itself";
  X("import -window " + std::to_string(window) + " " + (dir_ / "resized.png").string());
  const auto shown = ReadPng(dir_ / "resized.png");
  ASSERT_TRUE(shown);
  ASSERT_EQ(shown->width, 900);
  ASSERT_EQ(shown->height, 600);
  // 800 x 600 in the middle.
  std::size_t text_coloured = 0, lit = 0;
  int left = 900, right = 0;
  for (int y = 0; y < 600; ++y) {
    for (int x = 0; x < 900; ++x) {
      const std::uint32_t pixel = shown->at(x, y);
      if (x < 50 || x >= 850) {
        ASSERT_EQ(pixel, 0u) << "bar at " << x << "," << y;
        continue;
      }
      text_coloured += IsTextColour(pixel) ? 1 : 0;
      if (pixel == 0) continue;
      ++lit;
      left = std::min(left, x);
      right = std::max(right, x);
    }
  }
  EXPECT_GT(text_coloured, 800u * 600u * 3 / 4);
  // The setup screen, redrawn in the new size: its text and frame lines span most of the width.
  EXPECT_GT(lit, 800u * 600u / 100);
  EXPECT_LT(left, 200) << right;
  EXPECT_GT(right, 700) << left;
  ASSERT_TRUE(SendCloseRequest(x_.display(), window));
  EXPECT_EQ(program_.wait(10s), 255);
}

// The real-time gaps between the retraces that the machine's thread told, from the program's
// retrace log: while a video capture ran, and while none did after `from` microseconds.
struct RetraceGaps {
  std::vector<double> capturing;
  std::vector<double> not_capturing;
};

RetraceGaps ReadRetraceGaps(const fs::path& log, double from) {
  RetraceGaps gaps;
  std::ifstream in(log);
  double at = 0, before = -1;
  int capturing = 0, was_capturing = -1;
  while (in >> at >> capturing) {
    // A gap counts where both its ends agree.
    if (before >= from && capturing == was_capturing) {
      (capturing != 0 ? gaps.capturing : gaps.not_capturing).push_back(at - before);
    }
    before = at;
    was_capturing = capturing;
  }
  return gaps;
}

double Mean(const std::vector<double>& values) {
  double sum = 0;
  for (double value : values) sum += value;
  return values.empty() ? 0 : sum / static_cast<double>(values.size());
}

// Ctrl+Shift+F5 (or Ctrl+Alt+F5) twice: an AVI of the screen and the sound while it ran; Ctrl+F6
// twice: a WAV; Ctrl+F5 also writes the 4:3 picture. Each is confirmed on standard error. The
// machine keeps its pace while the video is captured: its retraces come as often as without.
TEST_F(SdlWindow, CapturesVideoAndSoundWhileTheDiskPlays) {
  if (!OnPath("ffmpeg")) GTEST_SKIP() << "ffmpeg is needed to read the capture back";
  setenv("TESSALOOP_RETRACE_LOG", (dir_ / "retraces.txt").c_str(), 1);
  Start();
  unsetenv("TESSALOOP_RETRACE_LOG");
  const unsigned long window = FindWindow();
  ASSERT_NE(window, 0u) << FileText(dir_ / "stderr.txt");
  std::this_thread::sleep_for(1s);
  Press("1");  // the card: the intro plays, its sound goes into both captures
  const auto intro = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(1500ms);
  // Ctrl+Shift+F5, as the X server keeps Ctrl+Alt+F1-F12 for switching consoles.
  X("xdotool key ctrl+shift+F5");
  X("xdotool key ctrl+F6");
  std::this_thread::sleep_for(2300ms);
  // Ctrl+Shift+F5, as the X server keeps Ctrl+Alt+F1-F12 for switching consoles.
  X("xdotool key ctrl+shift+F5");
  X("xdotool key ctrl+F6");
  X("xdotool key ctrl+F5");
  ASSERT_TRUE(WaitForFile(captures_ / "tessaloop_0001-4x3.png", 5s))
      << FileText(dir_ / "stderr.txt");
  ASSERT_TRUE(SendCloseRequest(x_.display(), window));
  ASSERT_TRUE(program_.wait(20s));
  const std::string log = FileText(dir_ / "stderr.txt");
  const std::string avi = (captures_ / "tessaloop_0001.avi").string();
  const auto wav = captures_ / "tessaloop_0001.wav";
  EXPECT_NE(log.find("capturing the screen and sound to " + avi), std::string::npos) << log;
  EXPECT_NE(log.find("video capture stopped: " + avi), std::string::npos) << log;
  EXPECT_NE(log.find("sound capture stopped: " + wav.string()), std::string::npos) << log;
  const auto wide = ReadPng(captures_ / "tessaloop_0001-4x3.png");
  ASSERT_TRUE(wide);
  EXPECT_EQ(wide->width, 1440);
  EXPECT_EQ(wide->height, 1080);

  EXPECT_EQ(Output("ffmpeg -v error -i '" + avi + "' -f null - 2>&1"), "");
  // About two and a half seconds at one frame a retrace.
  const std::string frames = Output(
      "ffprobe -v error -count_packets -select_streams v:0 "
      "-show_entries stream=nb_read_packets -of csv=p=0 '" +
      avi + "'");
  ASSERT_FALSE(frames.empty());
  EXPECT_GT(std::stoi(frames), 140);
  EXPECT_LT(std::stoi(frames), 280);
  ASSERT_TRUE(fs::exists(wav));
  EXPECT_GT(fs::file_size(wav), 44u);

  // Compared within this run, during the intro, with room for a busy machine. The machine
  // tells retraces in bursts while the disk waits (it sleeps through several at once), so the
  // average gap is compared: one a retrace, about 14.3 ms, unless the machine fell behind.
  // The log's times are steady_clock's, which is the system's monotonic clock, as here.
  const double start_up = static_cast<double>(
      std::chrono::duration_cast<std::chrono::microseconds>(intro.time_since_epoch()).count());
  const RetraceGaps gaps = ReadRetraceGaps(dir_ / "retraces.txt", start_up);
  ASSERT_GT(gaps.capturing.size(), 100u);
  ASSERT_GT(gaps.not_capturing.size(), 50u);
  const double usual = Mean(gaps.not_capturing);
  EXPECT_NEAR(Mean(gaps.capturing), usual, usual * 0.15)
      << gaps.capturing.size() << " and " << gaps.not_capturing.size() << " gaps";
}

// A capture folder that cannot be made: the reason shows in the window's title, with the path.
TEST_F(SdlWindow, ACaptureThatFailsSaysWhyInTheTitle) {
  std::ofstream(dir_ / "a_file") << "";
  const fs::path folder = dir_ / "a_file" / "shots";
  Start("software", {"--capture-dir", folder.string()});
  const unsigned long window = FindWindow();
  ASSERT_NE(window, 0u) << FileText(dir_ / "stderr.txt");
  const std::string failed = "no capture: " + folder.string() + ": Not a directory";
  std::string title;
  for (int attempt = 0; attempt < 20 && program_.running(); ++attempt) {
    X("xdotool key ctrl+F6");
    title = WaitForTitle(window, failed, 500ms);
    if (title.find(failed) != std::string::npos) break;
  }
  EXPECT_NE(title.find(failed), std::string::npos) << title;
  EXPECT_NE(FileText(dir_ / "stderr.txt").find(failed), std::string::npos);
}

// Whatever ends the run from outside while the setup screen waits, the program ends as for a
// closed window: SIGTERM, SIGHUP (the terminal closed) and the X server going away.
TEST_F(SdlWindow, AnEndFromOutsideEndsTheRunAsAClosedWindowDoes) {
  struct Case {
    const char* what;
    std::function<void()> end;
  };
  const Case cases[] = {
      {"SIGTERM", [this] { kill(program_.pid(), SIGTERM); }},
      {"SIGHUP", [this] { kill(program_.pid(), SIGHUP); }},
      {"the X server going away", [this] { x_.end(); }},  // last: it does not come back
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Start();
    const bool waiting = FindWindow() != 0;
    if (waiting) c.end();
    const auto code = program_.wait(30s);
    ASSERT_TRUE(code) << FileText(dir_ / "stderr.txt");
    EXPECT_EQ(*code, waiting ? 255 : 0) << FileText(dir_ / "stderr.txt");
  }
}

// Straight to a song: the host types the card and the song where the disk reads them, and runs
// the intro unpaced and silent. The plasma and the song's sound come within a few seconds, where
// the intro alone stands for nineteen; the title names the song and its time.
TEST_F(SdlWindow, StraightToASongInAFewSeconds) {
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", (dir_ / "sound.raw").c_str(), 1);
  const auto start = std::chrono::steady_clock::now();
  Start("software", {"--card", "5", "--song", "3"});
  unsetenv("SDL_AUDIODRIVER");
  unsetenv("SDL_DISKAUDIOFILE");
  const unsigned long window = FindWindow();
  ASSERT_NE(window, 0u) << FileText(dir_ / "stderr.txt");
  std::string title;
  while (program_.running() && std::chrono::steady_clock::now() - start < 60s &&
         title.find("D3 Song") == std::string::npos) {
    title = X("xdotool getwindowname " + std::to_string(window));
    std::this_thread::sleep_for(50ms);
  }
  const auto playing = std::chrono::steady_clock::now() - start;
  ASSERT_NE(title.find("D3 Song"), std::string::npos) << title;
  EXPECT_LT(playing, 12s) << "the intro was not skipped";
  // With its time played and its length.
  EXPECT_NE(title.find("D3 Song 0:0"), std::string::npos) << title;
  EXPECT_NE(title.find('/'), std::string::npos) << title;

  // The plasma: the player's colours cover the window.
  std::set<std::uint32_t> player;
  for (std::size_t i = 0; i < PlayerPalette.size(); i += 3) {
    player.insert(std::uint32_t{pc::Expand6To8(PlayerPalette[i])} << 16 |
                  std::uint32_t{pc::Expand6To8(PlayerPalette[i + 1])} << 8 |
                  pc::Expand6To8(PlayerPalette[i + 2]));
  }
  X("import -window " + std::to_string(window) + " " + (dir_ / "plasma.png").string());
  const auto shown = ReadPng(dir_ / "plasma.png");
  ASSERT_TRUE(shown);
  std::size_t in_palette = 0;
  for (std::uint32_t pixel : shown->pixels) in_palette += player.contains(pixel) ? 1 : 0;
  EXPECT_GT(in_palette, shown->pixels.size() * 3 / 4);

  // The song sounds: the card's 16-bit samples leave silence.
  std::this_thread::sleep_for(1s);
  const std::string sound = FileText(dir_ / "sound.raw");
  std::size_t loud = 0;
  for (std::size_t i = 0; i + 1 < sound.size(); i += 2) {
    const auto sample = static_cast<std::int16_t>(static_cast<std::uint8_t>(sound[i]) |
                                                  static_cast<std::uint8_t>(sound[i + 1]) << 8);
    loud += std::abs(sample) > 256 ? 1 : 0;
  }
  EXPECT_GT(loud, 1000u) << sound.size() << " bytes of sound";
  ASSERT_TRUE(SendCloseRequest(x_.display(), window));
  EXPECT_EQ(program_.wait(10s), 255);
}

// The display going away (the X server ended) while a video and a sound capture run: both are
// closed before the program ends, and play from start to end with sound and picture together.
TEST_F(SdlWindow, CapturesAreClosedWhenTheDisplayGoes) {
  if (!OnPath("ffmpeg")) GTEST_SKIP() << "ffmpeg is needed to read the capture back";
  Start();
  ASSERT_NE(FindWindow(), 0u) << FileText(dir_ / "stderr.txt");
  Press("1");
  X("xdotool key ctrl+shift+F5");
  X("xdotool key ctrl+F6");
  std::this_thread::sleep_for(2500ms);
  x_.end();
  const auto code = program_.wait(30s);
  ASSERT_TRUE(code) << FileText(dir_ / "stderr.txt");
  EXPECT_EQ(*code, 255) << FileText(dir_ / "stderr.txt");
  const std::string avi = (captures_ / "tessaloop_0001.avi").string();
  EXPECT_EQ(Output("ffmpeg -v error -i '" + avi + "' -f null - 2>&1"), "");
  auto end_of = [&](const std::string& file, const char* stream) {
    const std::string last =
        Output("ffprobe -v error -select_streams " + std::string(stream) +
               " -show_entries packet=pts_time -of csv=p=0 '" + file + "' | tail -1");
    return last.empty() ? 0.0 : std::stod(last);
  };
  const double video = end_of(avi, "v:0");
  EXPECT_GT(video, 1.5);
  EXPECT_NEAR(end_of(avi, "a:0"), video, 0.25);
  const std::string wav = (captures_ / "tessaloop_0001.wav").string();
  EXPECT_EQ(Output("ffmpeg -v error -i '" + wav + "' -f null - 2>&1"), "");
  const std::string seconds =
      Output("ffprobe -v error -show_entries format=duration -of csv=p=0 '" + wav + "'");
  ASSERT_FALSE(seconds.empty());
  EXPECT_NEAR(std::stod(seconds), video, 0.5);
}

// A window destroyed by another client (the display still there) ends the run as a closed window
// does, rather than through Xlib's default of exit code 1.
TEST_F(SdlWindow, AWindowDestroyedFromOutsideEndsTheRunAsAClosedWindowDoes) {
  Start();
  const unsigned long window = FindWindow();
  ASSERT_NE(window, 0u) << FileText(dir_ / "stderr.txt");
  ASSERT_TRUE(DestroyWindow(x_.display(), window));
  const auto code = program_.wait(30s);
  ASSERT_TRUE(code) << FileText(dir_ / "stderr.txt");
  EXPECT_EQ(*code, 255) << FileText(dir_ / "stderr.txt");
  const std::string log = FileText(dir_ / "stderr.txt");
  EXPECT_NE(log.find("tessaloop: the window was destroyed\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("X Error"), std::string::npos) << log;
}

TEST_F(SdlWindow, AMissingDisplayIsReportedWithANonZeroExit) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir_.c_str()) != 0) _exit(126);
    setenv("DISPLAY", ":65000", 1);
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
    setenv("LSAN_OPTIONS", "suppressions=" TESSALOOP_SOURCE_DIR "/tests/sdl_lsan.supp", 1);
    freopen("stderr.txt", "w", stderr);
    execl(TESSALOOP_EXECUTABLE, TESSALOOP_EXECUTABLE, static_cast<char*>(nullptr));
    _exit(127);
  }
  Child program(pid);
  const auto code = program.wait(30s);
  ASSERT_TRUE(code);
  EXPECT_NE(*code, 0);
  const std::string error = FileText(dir_ / "stderr.txt");
  // Named, tried again, then refused with SDL's reason.
  EXPECT_NE(error.find("tessaloop: cannot open the display :65000: "), std::string::npos) << error;
}

}  // namespace
