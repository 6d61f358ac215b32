// Each of the disk's sixteen files damaged in each of the ways users manage, under a whole run:
// pick a card, wait for the menu, play a song, Esc, Q. The table in docs/bad-files.md says what
// the program does for each; here every row must end as the table says, and in no other way (no
// hang, no crash, nothing left open or taken).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "flow/music_disk.h"
#include "platform/sound/driver_file.h"
#include "tests/stage_run.h"

namespace {

using fixture::KeyScript;
using fixture::TempDisk;
namespace scan = fixture::scan;

enum class Kind { driver, picture, song };
enum class Damage {
  missing,
  empty,
  one_byte,
  cut_early,
  cut_half,
  cut_last,
  random,
  directory,
  large
};
enum class Sound { plays, silent, either };

struct DiskFile {
  const char* name;
  Kind kind;
  int key;  // the card's key for a driver, the song's for a song; 0 for a picture
};

constexpr DiskFile disk_files[] = {
    {"gus.mse", Kind::driver, 1},      {"sb1x.mse", Kind::driver, 2},
    {"sb2x.mse", Kind::driver, 3},     {"sbpro.mse", Kind::driver, 4},
    {"sb16.mse", Kind::driver, 5},     {"pas.mse", Kind::driver, 6},
    {"qv.dat", Kind::picture, 0},      {"pres.dat", Kind::picture, 0},
    {"tessa01.dat", Kind::picture, 0}, {"main.dat", Kind::picture, 0},
    {"edge.gdm", Kind::song, 1},       {"x.gdm", Kind::song, 2},
    {"d3song.gdm", Kind::song, 3},     {"dontforg.gdm", Kind::song, 4},
    {"espectra.gdm", Kind::song, 5},   {"why.gdm", Kind::song, 6},
};

// Test names show the file's name.
void PrintTo(const DiskFile& file, std::ostream* out) {
  *out << file.name;
}

constexpr std::uintmax_t large_bytes = 100u << 20;

// What a run gives: its exit code, its standard output, the setup screen's top line when the
// driver failed, and how the song sounded.
struct Outcome {
  int exit_code = 0;
  std::string out;
  std::string sound_error;
  Sound sound = Sound::plays;
};

Outcome Expected(Kind kind, Damage damage) {
  switch (kind) {
    case Kind::driver:
      if (damage == Damage::missing) return {0, "", "Error de sonido 2", Sound::silent};
      if (damage == Damage::directory) return {0, "", "Error de sonido 5", Sound::silent};
      return {0, "", "Error de sonido 10", Sound::silent};
    case Kind::picture:
      return {};  // skipped, or shown with the palette before it; the run goes on
    case Kind::song:
      if (damage == Damage::missing)
        return {2, "Runtime error 2 at PlaySong.\n", "", Sound::silent};
      if (damage == Damage::directory) {
        return {5, "Runtime error 5 at PlaySong.\n", "", Sound::silent};
      }
      // A module short of its last byte still plays; one cut in half is the player's call (ours
      // refuses the test songs then).
      if (damage == Damage::cut_last) return {};
      if (damage == Damage::cut_half) return {0, "", "", Sound::either};
      return {0, "", "", Sound::silent};
  }
  return {};
}

std::vector<std::uint8_t> ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Spoil(const TempDisk& disk, const DiskFile& file, Damage damage) {
  const std::filesystem::path path = disk.path() / file.name;
  const std::vector<std::uint8_t> good = ReadFile(path);
  auto keep = [&](std::size_t bytes) { disk.write(file.name, std::span(good).first(bytes)); };
  // Inside the header: the driver's magic, the picture's 128 bytes, the module's 157.
  const std::size_t early = file.kind == Kind::driver ? 4 : file.kind == Kind::picture ? 128 : 157;
  switch (damage) {
    case Damage::missing:
      std::filesystem::remove(path);
      break;
    case Damage::empty:
      keep(0);
      break;
    case Damage::one_byte:
      keep(1);
      break;
    case Damage::cut_early:
      keep(early);
      break;
    case Damage::cut_half:
      keep(good.size() / 2);
      break;
    case Damage::cut_last:
      keep(good.size() - 1);
      break;
    case Damage::random: {
      std::mt19937 random(static_cast<unsigned>(std::hash<std::string>()(file.name)));
      std::vector<std::uint8_t> noise(good.size());
      for (std::uint8_t& b : noise) b = static_cast<std::uint8_t>(random());
      disk.write(file.name, noise);
      break;
    }
    case Damage::directory:
      std::filesystem::remove(path);
      std::filesystem::create_directory(path);
      break;
    case Damage::large:
      std::filesystem::resize_file(path, large_bytes);
      break;  // sparse
  }
}

const char* Name(Damage damage) {
  constexpr const char* names[] = {"missing",     "empty",      "one byte", "cut in the header",
                                   "cut in half", "cut by one", "random",   "a directory",
                                   "100 MB"};
  return names[static_cast<int>(damage)];
}

// Card, song, then Esc while the song plays and Q when the menu is back. Keys typed during the
// intro wait for the menu, so only Esc needs its time: the intro, the menu's fade-in and the
// fade to white are over by then.
KeyScript Keys(const DiskFile& file) {
  const int card = file.kind == Kind::driver ? file.key : 5;
  const int song = file.kind == Kind::song ? file.key : 1;
  constexpr double song_playing = 28.0;
  return KeyScript()
      .press(0.5, static_cast<std::uint8_t>(scan::digit_1 + card - 1),
             static_cast<char>('0' + card))
      .press(1.0, static_cast<std::uint8_t>(scan::digit_1 + song - 1),
             static_cast<char>('0' + song))
      .press(song_playing, scan::esc, 0x1B)
      .press(song_playing + 4.0, scan::q, 'q');
}

bool Silent(const pc::Machine& machine) {
  const pc::CaptureOutput* capture = const_cast<pc::Machine&>(machine).sound().capture();
  if (capture == nullptr) return true;
  for (std::size_t frame = 0; frame < capture->frame_count(); ++frame) {
    for (int channel = 0; channel < capture->format().channels; ++channel) {
      if (capture->sample(frame, channel) != 0) return false;
    }
  }
  return true;
}

class BadFiles : public testing::TestWithParam<DiskFile> {};

TEST_P(BadFiles, EndAsTheTableSays) {
  const DiskFile& file = GetParam();
  for (const Damage damage :
       {Damage::missing, Damage::empty, Damage::one_byte, Damage::cut_early, Damage::cut_half,
        Damage::cut_last, Damage::random, Damage::directory, Damage::large}) {
    SCOPED_TRACE(std::string(file.name) + " " + Name(damage));
    TempDisk disk;
    disk.write_everything();
    Spoil(disk, file, damage);
    const Outcome expected = Expected(file.kind, damage);
    const auto run = fixture::RunStage(
        disk, MusicDisk, Keys(file), nullptr, [damage](pc::MachineConfig& config) {
          config.stop_at = std::chrono::seconds(120);  // a hang ends here, as a host stop
          // A 100 MB picture takes a minute to read from the period disk; a machine a hundred
          // times as fast keeps the keys' times.
          if (damage == Damage::large) config.period.speed = 100;
        });
    pc::Machine& machine = *run->machine;
    EXPECT_FALSE(run->result.by_host) << run->result.reason;
    EXPECT_EQ(run->result.exit_code, expected.exit_code);
    EXPECT_EQ(run->out.str(), expected.out);
    const std::string top = fixture::TextRow(machine.vga(), 0);
    if (!expected.sound_error.empty()) {
      EXPECT_EQ(top.substr(0, top.find_last_not_of(' ') + 1), expected.sound_error);
    } else if (expected.exit_code == 0) {
      EXPECT_NE(fixture::TextRow(machine.vga(), 2).find("Public Release"), std::string::npos)
          << "the run ends on the credits";
    }
    if (expected.sound != Sound::either) {
      EXPECT_EQ(Silent(machine), expected.sound == Sound::silent);
    }
    EXPECT_EQ(machine.files().open_count(), 0u);
    EXPECT_EQ(machine.heap().used(), 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(DiskFiles, BadFiles, testing::ValuesIn(disk_files),
                         [](const testing::TestParamInfo<DiskFile>& param) {
                           std::string name = param.param.name;
                           std::replace(name.begin(), name.end(), '.', '_');
                           return name;
                         });

}  // namespace
