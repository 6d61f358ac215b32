// The desktop's player controls: the real program (no window: SDL's dummy drivers) on a session
// bus of the test's own, asked as a desktop asks through MPRIS: what plays, next, pause (machine
// time stands still), the volume, quit; and without a bus, one line and the disk plays on.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/child_process.h"
#include "tests/disk_fixture.h"
#include "tests/file_text.h"

namespace {

using namespace std::chrono_literals;

constexpr const char* player_path = "/org/mpris/MediaPlayer2";
constexpr const char* player = "org.mpris.MediaPlayer2.Player";
constexpr const char* name = "org.mpris.MediaPlayer2.tessaloop";

using test_support::FileText;
using test_support::OnPath;

// What the player's Metadata says.
struct Track {
  std::string id, title, album;
  std::vector<std::string> artists;
  std::int64_t length = 0;
  std::int32_t number = 0;
};

class Mpris : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!OnPath("dbus-daemon")) GTEST_SKIP() << "dbus-daemon is needed";
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // The bus's socket in the test's own folder: the daemon is killed at the end, and a socket
    // it leaves in /tmp would stay there.
    bus_daemon_.emplace(
        test_support::Spawn({"dbus-daemon", "--session", "--nofork", "--nopidfile",
                             "--address=unix:dir=" + dir_.path().string(), "--print-address=3"},
                            {}, dir_.path() / "bus.txt", fds[1]));
    close(fds[1]);
    pollfd wait{fds[0], POLLIN, 0};
    char c = 0;
    while (poll(&wait, 1, 20000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n') address_ += c;
    close(fds[0]);
    ASSERT_FALSE(address_.empty()) << FileText(dir_.path() / "bus.txt");
    ASSERT_GE(sd_bus_new(&client_), 0);
    sd_bus_set_address(client_, address_.c_str());
    sd_bus_set_bus_client(client_, 1);
    ASSERT_GE(sd_bus_start(client_), 0);
  }
  void TearDown() override {
    program_.reset();
    if (client_ != nullptr) sd_bus_flush_close_unref(client_);
  }

  void Start(const std::vector<std::string>& arguments, const std::string& bus) {
    std::vector<std::string> argv{TESSALOOP_EXECUTABLE};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    argv.emplace_back(TESSALOOP_DISK_DIR);
    program_.emplace(test_support::Spawn(
        argv,
        {{"SDL_VIDEODRIVER", "dummy"},
         {"SDL_AUDIODRIVER", "dummy"},
         {"DBUS_SESSION_BUS_ADDRESS", bus},
         {"XDG_CONFIG_HOME", dir_.path().string()},
         {"LSAN_OPTIONS", "suppressions=" TESSALOOP_SOURCE_DIR "/tests/sdl_lsan.supp"}},
        dir_.path() / "program.txt"));
  }

  std::optional<std::string> String(const char* property) {
    char* value = nullptr;
    sd_bus_error error{};
    const int r =
        sd_bus_get_property_string(client_, name, player_path, player, property, &error, &value);
    sd_bus_error_free(&error);
    if (r < 0) return std::nullopt;
    std::string text = value;
    free(value);
    return text;
  }
  template <typename T>
  std::optional<T> Trivial(const char* property, char type) {
    T value{};
    sd_bus_error error{};
    const int r = sd_bus_get_property_trivial(client_, name, player_path, player, property, &error,
                                              type, &value);
    sd_bus_error_free(&error);
    if (r < 0) return std::nullopt;
    return value;
  }
  std::optional<Track> Metadata();
  bool Call(const char* method) {
    sd_bus_error error{};
    const int r =
        sd_bus_call_method(client_, name, player_path, player, method, &error, nullptr, "");
    sd_bus_error_free(&error);
    return r >= 0;
  }
  // Waits up to `limit` for `test`.
  bool Await(const std::function<bool()>& test, std::chrono::seconds limit = 30s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      if (test()) return true;
      if (program_ && !program_->running()) return false;
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }

  fixture::TempDisk dir_;
  std::optional<test_support::ChildProcess> bus_daemon_;
  std::string address_;
  sd_bus* client_ = nullptr;
  std::optional<test_support::ChildProcess> program_;
};

std::optional<Track> Mpris::Metadata() {
  sd_bus_message* reply = nullptr;
  sd_bus_error error{};
  int r =
      sd_bus_get_property(client_, name, player_path, player, "Metadata", &error, &reply, "a{sv}");
  sd_bus_error_free(&error);
  if (r < 0) return std::nullopt;
  Track track;
  r = sd_bus_message_enter_container(reply, 'a', "{sv}");
  while (r >= 0 && sd_bus_message_enter_container(reply, 'e', "sv") > 0) {
    const char* key = nullptr;
    const char* text = nullptr;
    sd_bus_message_read(reply, "s", &key);
    const std::string_view k = key;
    if (k == "mpris:trackid" || k == "xesam:title" || k == "xesam:album") {
      sd_bus_message_read(reply, "v", k == "mpris:trackid" ? "o" : "s", &text);
      (k == "mpris:trackid" ? track.id : k == "xesam:title" ? track.title : track.album) = text;
    } else if (k == "mpris:length") {
      sd_bus_message_read(reply, "v", "x", &track.length);
    } else if (k == "xesam:trackNumber") {
      sd_bus_message_read(reply, "v", "i", &track.number);
    } else if (k == "xesam:artist") {
      sd_bus_message_enter_container(reply, 'v', "as");
      sd_bus_message_enter_container(reply, 'a', "s");
      while (sd_bus_message_read(reply, "s", &text) > 0) track.artists.emplace_back(text);
      sd_bus_message_exit_container(reply);
      sd_bus_message_exit_container(reply);
    } else {
      sd_bus_message_skip(reply, "v");
    }
    sd_bus_message_exit_container(reply);
  }
  sd_bus_message_unref(reply);
  return track;
}

TEST_F(Mpris, TheDesktopsPlayerSeesAndControlsTheSong) {
  Start({"--card", "1", "--song", "1"}, address_);
  ASSERT_TRUE(Await([&] {
    const auto track = Metadata();
    return track && track->number == 1;
  })) << FileText(dir_.path() / "program.txt");
  const Track first = *Metadata();
  EXPECT_EQ(first.id, "/org/tessaloop/song/1");
  EXPECT_FALSE(first.title.empty());
  EXPECT_EQ(first.album, "Tessaloop Music Disk");
  EXPECT_EQ(first.artists, std::vector<std::string>{"Quorvane"});
  EXPECT_GT(first.length, 10'000'000);  // microseconds
  EXPECT_EQ(String("PlaybackStatus"), "Playing");
  EXPECT_EQ(Trivial<int>("CanGoNext", 'b'), 1);
  EXPECT_EQ(Trivial<int>("CanGoPrevious", 'b'), 0);

  // Next: Esc and the next song, through the menu.
  ASSERT_TRUE(Call("Next"));
  ASSERT_TRUE(Await([&] {
    const auto track = Metadata();
    return track && track->number == 2 && String("PlaybackStatus") == "Playing";
  })) << FileText(dir_.path() / "program.txt");
  EXPECT_NE(Metadata()->title, first.title);
  EXPECT_EQ(Trivial<int>("CanGoPrevious", 'b'), 1);

  // PlayPause: the machine's time stands still, and the song's position with it.
  ASSERT_TRUE(Await([&] { return Trivial<std::int64_t>("Position", 'x').value_or(0) > 0; }));
  ASSERT_TRUE(Call("PlayPause"));
  ASSERT_TRUE(Await([&] { return String("PlaybackStatus") == "Paused"; }));
  std::this_thread::sleep_for(200ms);
  const auto held = Trivial<std::int64_t>("Position", 'x');
  std::this_thread::sleep_for(700ms);
  EXPECT_EQ(Trivial<std::int64_t>("Position", 'x'), held);
  ASSERT_TRUE(Call("PlayPause"));
  ASSERT_TRUE(Await([&] {
    return String("PlaybackStatus") == "Playing" &&
           Trivial<std::int64_t>("Position", 'x').value_or(0) > held.value_or(0) + 200'000;
  }));

  // The volume, as the desktop sets it.
  sd_bus_error error{};
  ASSERT_GE(sd_bus_set_property(client_, name, player_path, player, "Volume", &error, "d", 0.25), 0)
      << error.message;
  sd_bus_error_free(&error);
  EXPECT_EQ(Trivial<double>("Volume", 'd'), 0.25);

  // Quit, as the window's close button.
  error = {};
  sd_bus_call_method(client_, name, player_path, "org.mpris.MediaPlayer2", "Quit", &error, nullptr,
                     "");
  sd_bus_error_free(&error);
  EXPECT_EQ(program_->wait(20s), 255) << FileText(dir_.path() / "program.txt");
}

TEST_F(Mpris, WithoutASessionBusOneLineAndTheDiskPlaysOn) {
  Start({"--card", "1", "--song", "1"}, "unix:path=" + (dir_.path() / "no-bus").string());
  std::this_thread::sleep_for(3s);
  EXPECT_TRUE(program_->running()) << FileText(dir_.path() / "program.txt");
  program_->signal(SIGTERM);
  EXPECT_EQ(program_->wait(20s), 255);
  const std::string said = FileText(dir_.path() / "program.txt");
  // The program's own lines (a sanitizer's report aside).
  std::size_t lines = 0;
  for (std::size_t at = said.find("tessaloop: "); at != std::string::npos;
       at = said.find("tessaloop: ", at + 1)) {
    ++lines;
  }
  EXPECT_EQ(lines, 1u) << said;
  EXPECT_NE(said.find("tessaloop: no desktop media controls"), std::string::npos) << said;
}

}  // namespace
