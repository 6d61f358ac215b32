// Writes GDM modules (format 1.0, played by Scream Tracker rules) from a plain description.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tools::gdm {

inline constexpr int kRowsPerPattern = 64;
inline constexpr int kMaxChannels = 32;
// Two effect slots: the two that every loader of the format reads with their parameters.
inline constexpr int kMaxEffectsPerCell = 2;
inline constexpr std::uint8_t kSurround = 16;

// Effect numbers of the format (ProTracker / Scream Tracker set).
enum class Command : std::uint8_t {
  kPortaUp = 0x01,
  kPortaDown = 0x02,
  kTonePorta = 0x03,
  kVibrato = 0x04,
  kTonePortaVolumeSlide = 0x05,
  kVibratoVolumeSlide = 0x06,
  kTremolo = 0x07,
  kTremor = 0x08,
  kSampleOffset = 0x09,
  kVolumeSlide = 0x0A,
  kPositionJump = 0x0B,
  kSetVolume = 0x0C,
  kPatternBreak = 0x0D,
  kExtended = 0x0E,
  kSetSpeed = 0x0F,
  kArpeggio = 0x10,
  kRetrigger = 0x12,
  kGlobalVolume = 0x13,
  kFineVibrato = 0x14,
  kSetTempo = 0x1F,
};

struct Effect {
  Command command = Command::kSetVolume;
  std::uint8_t parameter = 0;
};

// A note as octave and semitone (0 = C). Octave 4, semitone 0 plays a sample at its C-4 rate.
struct Note {
  std::uint8_t octave = 4;
  std::uint8_t semitone = 0;
};

// What one channel does on one row.
struct Cell {
  std::uint8_t channel = 0;
  std::optional<Note> note = {};
  std::uint8_t sample = 0;  // 1-based; 0 keeps the channel's sample
  std::vector<Effect> effects = {};
};

struct Pattern {
  std::array<std::vector<Cell>, kRowsPerPattern> rows = {};
};

struct Loop {
  std::uint32_t begin = 0;  // first looped sample
  std::uint32_t end = 0;    // one past the last looped sample
};

// 8-bit unsigned PCM, 0x80 = silence.
struct Sample {
  std::string name = {};
  std::string file_name = {};
  std::vector<std::uint8_t> data = {};
  std::optional<Loop> loop = {};
  std::uint16_t c4_rate_hz = 8363;
  std::uint8_t volume = 64;              // 0 to 64
  std::optional<std::uint8_t> pan = {};  // 0 (left) to 15 (right)
};

struct Module {
  std::string title = {};
  std::string musician = {};
  std::vector<std::uint8_t> channel_pans = {};  // one per channel used: 0 to 15, or kSurround
  std::uint8_t master_volume = 64;              // 0 to 64
  std::uint8_t speed = 6;                       // ticks per row
  std::uint8_t tempo_bpm = 125;
  std::vector<std::uint8_t> orders = {};  // pattern numbers, 1 to 256 of them
  std::vector<Pattern> patterns = {};     // 1 to 256
  std::vector<Sample> samples = {};       // 1 to 256
};

// The module as a GDM file. Throws std::invalid_argument for a module the format cannot hold
// (counts out of range, a cell on a channel or sample that does not exist, a loop outside
// its sample, too many effects in a cell).
std::vector<std::uint8_t> WriteGdm(const Module& module);

}  // namespace tools::gdm
