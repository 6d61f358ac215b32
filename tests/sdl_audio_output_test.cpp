// The sound kit through a real SDL audio device: SDL's disk driver writes what the device
// plays to a file, in the format the kit opened the device with (the card's); and the rate
// converter SDL puts between the card and hardware that runs at another rate.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/hosts/sdl/sdl_audio_output.h"
#include "platform/machine.h"
#include "platform/pc.h"
#include "platform/sound/audio_output.h"
#include "sound/sound_engine.h"
#include "tests/square_tune.h"
#include "tools/lib/demo_disk.h"

namespace {

TEST(SdlAudioOutput, TheDiskDriverRecordsTheSongInTheCardsFormat) {
  const std::filesystem::path dir =
      std::filesystem::path(TESSALOOP_BINARY_DIR) / "sdl_audio_output_test";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  tools::WriteDriverFiles(dir);
  {
    const std::vector<std::uint8_t> tune = SquareTune();
    std::ofstream(dir / "tune.gdm", std::ios::binary)
        .write(reinterpret_cast<const char*>(tune.data()),
               static_cast<std::streamsize>(tune.size()));
  }
  ::setenv("SDL_AUDIODRIVER", "disk", 1);
  for (const char* card : {"sb1x.mse", "sb16.mse"}) {
    const std::filesystem::path recording = dir / (std::string(card) + ".raw");
    ::setenv("SDL_DISKAUDIOFILE", recording.c_str(), 1);
    pc::MachineConfig config;
    config.directory = dir;
    config.clock = pc::ClockMode::real_time;
    config.audio_output = pc::MakeSdlAudioOutput;
    pc::Machine machine(config);
    pc::MachineScope scope(machine);
    std::uint16_t port = 0xFFFF;
    std::uint8_t irq = 0xFF, dma = 0xFF;
    ASSERT_EQ(LoadSoundDriver(card, 0, 45, 4096, port, irq, dma), 0)
        << machine.sound().output_error();
    const pc::AudioFormat format = machine.sound().output_format();
    std::uint16_t handle = 0, ems = 0;
    std::array<std::uint8_t, 157> header{};
    ASSERT_EQ(pc::DosOpen("tune.gdm", pc::open_read_write, handle), 0);
    ASSERT_EQ(LoadSongModule(handle, 0, ems, header.data()), 0);
    pc::DosClose(handle);
    OpenOutput(2, 0);
    StartSong();
    machine.spend(std::chrono::milliseconds(700));
    StopSong();
    CloseOutput();
    FreeSongModule();
    FreeSoundDriver();

    std::ifstream file(recording, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), {});
    ASSERT_GE(bytes.size(), format.buffer_frames * format.frame_bytes()) << card;
    EXPECT_EQ(bytes.size() % format.frame_bytes(), 0u) << card;
    // 8-bit cards: unsigned bytes around 80h; 16-bit: signed words around 0.
    std::size_t loud = 0;
    for (std::size_t i = 0; i + format.bits / 8 <= bytes.size(); i += format.bits / 8) {
      const int value = format.bits == 8
                            ? bytes[i] - 128
                            : static_cast<std::int16_t>(bytes[i] | bytes[i + 1] << 8) / 256;
      loud += std::abs(value) > 8;
    }
    EXPECT_GT(loud, bytes.size() / format.frame_bytes() / 20) << card;
  }
  ::unsetenv("SDL_AUDIODRIVER");
  ::unsetenv("SDL_DISKAUDIOFILE");
}

// A device whose hardware runs at another rate hears the card through SDL's converter: with the
// kit's setting that is libsamplerate's best, which leaves a tone clean (SDL's own resampler
// leaves its residue at about -60 dB).
TEST(SdlAudioOutput, RateConversionAddsNoAudibleResidue) {
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  pc::PrepareSdlAudio();
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
  constexpr int card_hz = 22000, device_hz = 48000;
  constexpr double tone_hz = 5000;
  std::vector<float> card(card_hz);
  for (int i = 0; i < card_hz; ++i) card[i] = 0.5f * std::sin(2 * M_PI * tone_hz * i / card_hz);
  SDL_AudioStream* stream = SDL_NewAudioStream(AUDIO_F32, 1, card_hz, AUDIO_F32, 1, device_hz);
  ASSERT_NE(stream, nullptr);
  SDL_AudioStreamPut(stream, card.data(), static_cast<int>(card.size() * sizeof(float)));
  SDL_AudioStreamFlush(stream);
  std::vector<float> device(device_hz * 2);
  const int got =
      SDL_AudioStreamGet(stream, device.data(), static_cast<int>(device.size() * sizeof(float))) /
      static_cast<int>(sizeof(float));
  SDL_FreeAudioStream(stream);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  ::unsetenv("SDL_AUDIODRIVER");
  // Fit the tone over the middle half and compare what is left with it.
  const int first = got / 4, last = 3 * got / 4;
  double sine = 0, cosine = 0;
  for (int i = first; i < last; ++i) {
    sine += device[i] * std::sin(2 * M_PI * tone_hz * i / device_hz);
    cosine += device[i] * std::cos(2 * M_PI * tone_hz * i / device_hz);
  }
  const double n = last - first;
  double residue = 0, signal = 0;
  for (int i = first; i < last; ++i) {
    const double t = 2 * M_PI * tone_hz * i / device_hz;
    const double fit = 2 * sine / n * std::sin(t) + 2 * cosine / n * std::cos(t);
    residue += (device[i] - fit) * (device[i] - fit);
    signal += fit * fit;
  }
  EXPECT_GT(signal, 0.1 * n);
  EXPECT_LT(10 * std::log10(residue / signal), -80.0);
}

}  // namespace
