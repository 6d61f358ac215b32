// The whole show recorded (setup, intro, menu, each song for 20 s, exit) against openmpt123
// rendering the same six songs for the same 20 s each, timed in one run.
//   recording_bench [disk directory]   (default: the demo disk)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include <unistd.h>

#include "flow/music_disk.h"
#include "platform/hosts/recording/recorder.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr const char* kSongs[] = {"edge.gdm",     "x.gdm",        "d3song.gdm",
                                  "dontforg.gdm", "espectra.gdm", "why.gdm"};
constexpr double kSongSeconds = 20;

// Card 1 at 1 s; after the intro each song in turn for 20 s of plasma; then Q. A key pressed
// during a fade waits in the keyboard buffer, so the times need no precision.
std::string ShowKeys() {
  std::ostringstream keys;
  keys << "1 1\n";
  double t = 23;
  for (int song = 1; song <= 6; ++song) {
    keys << t << ' ' << song << '\n';
    t += 1 + kSongSeconds;  // the fade to white, then the song
    keys << t << " esc\n";
    t += 2.5;  // the fade to black and the menu's fade-in
  }
  keys << t << " q\n";
  return keys.str();
}

// The sound lasts exactly as long as the show.
double WavSeconds(const fs::path& path) {
  std::ifstream wav(path, std::ios::binary);
  unsigned char header[44] = {};
  wav.read(reinterpret_cast<char*>(header), sizeof header);
  auto u32 = [&](int at) {
    return header[at] | header[at + 1] << 8 | header[at + 2] << 16 |
           static_cast<std::uint32_t>(header[at + 3]) << 24;
  };
  const std::uint32_t frame_bytes = header[32] | header[33] << 8;
  return frame_bytes == 0 ? 0 : static_cast<double>(u32(40)) / frame_bytes / u32(24);
}

double Since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path disk = argc > 1 ? fs::path(argv[1]) : fs::path(TESSALOOP_DISK_DIR);
  const fs::path work = fs::temp_directory_path() / ("tessaloop_bench_" + std::to_string(getpid()));
  fs::create_directories(work);
  std::ofstream(work / "keys.txt") << ShowKeys();

  pc::RecordOptions options;
  options.directory = work / "recording";
  options.key_script = work / "keys.txt";
  options.data_directory = disk;
  std::ostringstream out;
  const auto start = Clock::now();
  const int code = pc::RunRecording(options, MusicDisk, out, false, std::cerr);
  const double recorded = Since(start);
  std::size_t frames = 0;
  for (const auto& entry : fs::directory_iterator(options.directory)) {
    frames += entry.path().filename().string().starts_with("frame-");
  }
  const double show = WavSeconds(options.directory / "audio.wav");

  // The same music through openmpt123, at the same rate, from copies in a folder of their own.
  for (const char* song : kSongs) fs::copy_file(disk / song, work / song);
  std::string command = "openmpt123 --quiet --render --force --samplerate 41000 --end-time " +
                        std::to_string(static_cast<int>(kSongSeconds));
  for (const char* song : kSongs) command += " " + (work / song).string();
  command += " >/dev/null 2>&1";
  const auto render_start = Clock::now();
  const int render_code = std::system(command.c_str());
  const double rendered = Since(render_start);
  fs::remove_all(work);

  std::printf(
      "recorded show: exit %d, %.1f s of machine time, %zu frames, in %.3f s: %.0fx real "
      "time\n",
      code, show, frames, recorded, show / recorded);
  std::printf(
      "openmpt123 --render of the six songs for %.0f s each: exit %d, in %.3f s: %.0fx "
      "real time\n",
      kSongSeconds, render_code, rendered, 6 * kSongSeconds / rendered);
  std::printf("recording / rendering time: %.2f\n", recorded / rendered);
  return 0;
}
