// The sound kit: the machine's sound card and the engine that plays song modules on it. A
// driver file names the card's output; the kit opens that output (the host's audio device or
// the capture), mixes the loaded module with libopenmpt and plays it in the background from
// StartSong to StopSong. Driven by machine time in virtual runs (the capture renders exactly
// the frames up to the current machine time), by the device's own thread in real time.
// Results and their numbers: docs/driver-files.md.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pc/clock.h"
#include "pc/dos/dos_files.h"
#include "pc/kit.h"
#include "pc/sound/audio_output.h"
#include "pc/sound/driver_file.h"
#include "pc/sound/song_renderer.h"
#include "pc/timed_device.h"

namespace pc {

namespace kit_result {
inline constexpr std::uint16_t ok = dos_error::none;
inline constexpr std::uint16_t not_enough_memory = dos_error::not_enough_memory;
inline constexpr std::uint16_t not_a_driver = 10;
inline constexpr std::uint16_t not_a_module = 11;
inline constexpr std::uint16_t output_failed = 200;  // the card's output could not be started
inline constexpr std::uint16_t no_driver = 201;
}  // namespace kit_result

// The output a card gives for the program's rate (kHz; 0 for the card's best) and buffer
// setting (its high byte counts 256-byte pages).
AudioFormat CardOutputFormat(const CardFormat& card, std::uint8_t rate_khz,
                             std::uint16_t buffer_setting);

class SoundKit final : public TimedDevice {
 public:
  // The card plays into what `output_maker` makes; into the capture when it is empty.
  SoundKit(AudioOutputMaker output_maker, DosFiles& files, const Clock& clock);
  ~SoundKit() override;
  SoundKit(const SoundKit&) = delete;
  SoundKit& operator=(const SoundKit&) = delete;

  std::uint16_t load_sound_driver(std::string_view file_name, std::uint32_t position,
                                  std::uint8_t rate_khz, std::uint16_t buffer_setting,
                                  std::uint16_t& base_port, std::uint8_t& irq, std::uint8_t& dma);
  std::uint16_t load_song_module(std::uint16_t handle, std::uint32_t position,
                                 std::uint16_t& ems_flag, std::uint8_t* header);
  std::uint16_t open_output(std::uint16_t channels, std::uint8_t mode);
  std::uint8_t engine_control(std::uint8_t code);
  void start_song();
  void stop_song();
  void close_output();
  void free_song_module();
  void free_sound_driver();

  void run_until(MachineTime t) override;

  // For the machine's status and for tests.
  bool driver_loaded() const { return card_.has_value(); }
  const std::optional<CardFormat>& card() const { return card_; }
  const AudioFormat& output_format() const { return renderer_.format(); }
  bool playing() const { return renderer_.playing(); }
  // The name of the song playing, as its module gives it; empty while none plays.
  std::string_view song_title() const { return playing() ? song_title_ : std::string_view{}; }
  bool song_played_through() const { return renderer_.played_through(); }
  // The song playing was started to play once (after EngineControl 5), not to loop.
  bool plays_once() const { return renderer_.plays_once(); }
  // How much of the song playing (or last played) the card has played, and one pass through it
  // (to its end, or to where it loops), as the player gives it.
  MachineTime song_elapsed() const { return time_of_frames(renderer_.played_frames()); }
  MachineTime song_length() const { return time_of_frames(renderer_.length_frames()); }
  const CaptureOutput* capture() const;
  // The module player's messages from the last load (never printed unasked).
  const std::string& module_log() const { return module_log_; }
  // The bytes the last module load read from its file.
  std::size_t module_bytes_read() const { return module_bytes_read_; }
  // The sample bytes of the module loaded last that the card took into memory of its own: a card
  // that interpolates (the Ultrasound) mixes in its own hardware, from its own memory; the mixing
  // cards play from the machine's, and take none.
  std::uint64_t module_bytes_uploaded() const { return module_bytes_uploaded_; }
  const std::string& output_error() const;

 private:
  class Locked;
  std::uint16_t read_driver(std::string_view file_name, std::uint32_t position,
                            std::optional<CardFormat>& card);
  std::uint16_t read_module(std::uint16_t handle, std::uint32_t position,
                            std::vector<std::uint8_t>& bytes);
  std::unique_ptr<AudioOutput> make_output() const;
  MachineTime time_of_frames(std::uint64_t frames) const;

  AudioOutputMaker output_maker_;
  DosFiles& files_;
  const Clock& clock_;
  std::unique_ptr<AudioOutput> output_;
  bool output_open_ = false;
  std::optional<CardFormat> card_;
  SongRenderer renderer_;
  bool play_once_next_ = false;
  std::string module_log_;
  std::string song_title_;  // of the loaded module
  std::size_t module_bytes_read_ = 0;
  std::uint64_t module_bytes_uploaded_ = 0;
};

}  // namespace pc
