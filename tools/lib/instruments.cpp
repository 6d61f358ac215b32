#include "tools/lib/instruments.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <stdexcept>
#include <vector>

namespace tools::instruments {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kC4Hz = 261.6255653;
constexpr double kTonalRateHz = kSamplesPerPeriod * kC4Hz;
constexpr int kHighestHarmonic = kSamplesPerPeriod / 2 - 1;
constexpr double kPeak = 0.97;

[[noreturn]] void Fail(const InstrumentSpec& recipe, const std::string& why) {
  throw std::invalid_argument("instrument " + recipe.name + ": " + why);
}

// The recipe's settings, read once each; whatever is left unread at the end was misspelt.
class Settings {
 public:
  explicit Settings(const InstrumentSpec& recipe) : spec_(recipe) {}
  double number(const std::string& key, double fallback, double low, double high) {
    read_.insert(key);
    const auto found = spec_.settings.find(key);
    if (found == spec_.settings.end()) return fallback;
    std::size_t used = 0;
    double value = 0;
    try {
      value = std::stod(found->second, &used);
    } catch (const std::exception&) {
      used = 0;
    }
    if (used != found->second.size()) Fail(spec_, key + " is not a number: " + found->second);
    if (value < low || value > high)
      Fail(spec_, key + " outside " + std::to_string(low) + " to " + std::to_string(high));
    return value;
  }
  std::string word(const std::string& key, const std::string& fallback) {
    read_.insert(key);
    const auto found = spec_.settings.find(key);
    return found == spec_.settings.end() ? fallback : found->second;
  }
  void check_all_read() const {
    for (const auto& [key, value] : spec_.settings)
      if (!read_.contains(key)) Fail(spec_, "unknown setting " + key);
  }

 private:
  const InstrumentSpec& spec_;
  std::set<std::string> read_;
};

class Noise {
 public:
  double next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return static_cast<double>(state_) / 2147483648.0 - 1.0;
  }

 private:
  std::uint32_t state_ = 0x9E3779B9u;
};

// A fall of about 43 dB over `decay_s`.
double Decay(double t, double decay_s) {
  return std::exp(-5.0 * t / decay_s);
}

// Fades the first and last few milliseconds so a one-shot starts and ends at silence.
void FadeEdges(std::vector<double>& wave, double rate_hz, double in_ms, double out_ms) {
  const auto in = static_cast<std::size_t>(rate_hz * in_ms / 1000);
  const auto out = static_cast<std::size_t>(rate_hz * out_ms / 1000);
  for (std::size_t i = 0; i < in && i < wave.size(); ++i) wave[i] *= static_cast<double>(i) / in;
  for (std::size_t i = 0; i < out && i < wave.size(); ++i)
    wave[wave.size() - 1 - i] *= 0.5 - 0.5 * std::cos(kPi * static_cast<double>(i) / out);
}

// Removes the slow drift a pitch sweep or filtered noise leaves (a pole near 17 Hz).
void BlockDc(std::vector<double>& wave) {
  double previous_in = 0, previous_out = 0;
  for (double& value : wave) {
    const double out = value - previous_in + 0.995 * previous_out;
    previous_in = value;
    previous_out = out;
    value = out;
  }
}

std::vector<std::uint8_t> ToPcm(const std::vector<double>& wave) {
  double peak = 1e-9;
  for (double value : wave) peak = std::max(peak, std::abs(value));
  std::vector<std::uint8_t> pcm;
  pcm.reserve(wave.size());
  for (double value : wave) {
    const long level = std::lround(value / peak * kPeak * 127.0);
    pcm.push_back(static_cast<std::uint8_t>(std::clamp(level, -127L, 127L) + 128));
  }
  return pcm;
}

std::vector<double> Kick(Settings& settings, double rate) {
  const double start_hz = settings.number("pitch", 150, 40, 400);
  const double end_hz = settings.number("end", 45, 20, 200);
  const double decay_s = settings.number("decay", 300, 50, 2000) / 1000;
  const double click = settings.number("click", 0.3, 0, 1);
  Noise noise;
  std::vector<double> wave(static_cast<std::size_t>(decay_s * rate));
  double phase = 0;
  for (std::size_t i = 0; i < wave.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    phase += 2 * kPi * (end_hz + (start_hz - end_hz) * std::exp(-t / 0.035)) / rate;
    wave[i] = std::sin(phase) * Decay(t, decay_s) + click * noise.next() * std::exp(-t / 0.003);
  }
  return wave;
}

// Noise through a simple band: a one-pole low-pass minus a slower one.
class NoiseBand {
 public:
  NoiseBand(double low, double high) : low_(low), high_(high) {}
  double next() {
    const double x = noise_.next();
    fast_ += high_ * (x - fast_);
    slow_ += low_ * (x - slow_);
    return fast_ - slow_;
  }

 private:
  Noise noise_;
  double low_, high_;
  double fast_ = 0, slow_ = 0;
};

std::vector<double> Snare(Settings& settings, double rate) {
  const double tone_hz = settings.number("tone", 185, 80, 600);
  const double decay_s = settings.number("decay", 200, 40, 1500) / 1000;
  const double mix = settings.number("noise", 0.7, 0, 1);
  NoiseBand band(0.05, 0.7);
  std::vector<double> wave(static_cast<std::size_t>(decay_s * rate));
  for (std::size_t i = 0; i < wave.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    const double body = std::sin(2 * kPi * tone_hz * t) * std::exp(-t / 0.05);
    wave[i] = (1 - mix) * body + mix * 2.5 * band.next() * Decay(t, decay_s);
  }
  return wave;
}

std::vector<double> Hat(Settings& settings, double rate) {
  const double decay_s = settings.number("decay", 50, 10, 2000) / 1000;
  NoiseBand band(0.45, 1.0);
  std::vector<double> wave(static_cast<std::size_t>(decay_s * rate));
  for (std::size_t i = 0; i < wave.size(); ++i)
    wave[i] = band.next() * Decay(static_cast<double>(i) / rate, decay_s);
  return wave;
}

std::vector<double> Clap(Settings& settings, double rate) {
  const double decay_s = settings.number("decay", 220, 60, 1500) / 1000;
  NoiseBand band(0.08, 0.5);
  std::vector<double> wave(static_cast<std::size_t>((decay_s + 0.03) * rate));
  for (std::size_t i = 0; i < wave.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    // Three quick hand hits, then the room.
    const double burst = t < 0.03 ? std::exp(-std::fmod(t, 0.01) / 0.003) : 0;
    const double tail = t >= 0.02 ? Decay(t - 0.02, decay_s) : 0;
    wave[i] = band.next() * std::max(burst, tail);
  }
  return wave;
}

// The harmonic amplitudes of one period of a waveform, 1-based (entry 0 unused).
struct Spectrum {
  std::vector<double> sine = std::vector<double>(kHighestHarmonic + 1, 0.0);
  std::vector<double> cosine = std::vector<double>(kHighestHarmonic + 1, 0.0);
};

Spectrum WaveSpectrum(const InstrumentSpec& recipe, const std::string& wave, double width) {
  Spectrum s;
  for (int k = 1; k <= kHighestHarmonic; ++k) {
    if (wave == "saw") {
      s.sine[k] = 1.0 / k;
    } else if (wave == "square") {
      s.sine[k] = k % 2 ? 1.0 / k : 0.0;
    } else if (wave == "pulse") {
      s.sine[k] = std::sin(2 * kPi * k * width) / k;
      s.cosine[k] = (1 - std::cos(2 * kPi * k * width)) / k;
    } else if (wave == "triangle") {
      s.sine[k] = k % 2 ? ((k / 2) % 2 ? -1.0 : 1.0) / (k * k) : 0.0;
    } else if (wave == "sine") {
      s.sine[k] = k == 1 ? 1.0 : 0.0;
    } else if (wave == "organ") {
      static constexpr double kDrawbars[] = {0, 1, 0.7, 0.35, 0.45, 0, 0.25, 0, 0.2};
      s.sine[k] = k < 9 ? kDrawbars[k] : 0.0;
    } else {
      Fail(recipe, "unknown wave " + wave);
    }
  }
  return s;
}

// The tonal instrument's envelope: a rise over the attack, then a fall to the sustain level
// over the decay (or, without sustain, a fall toward silence).
struct Envelope {
  double attack_s, decay_s, sustain;
  double level(double t) const {
    if (t < attack_s) return t / attack_s;
    const double after = t - attack_s;
    if (sustain <= 0) return Decay(after, decay_s);
    const double d = std::min(1.0, after / decay_s);
    return sustain + (1 - sustain) * (1 - d) * (1 - d);
  }
  // 0 at the start of the decay, 1 once it is over: drives the filter and FM sweeps.
  double settled(double t) const {
    const double d = std::clamp((t - attack_s) / decay_s, 0.0, 1.0);
    return 1 - (1 - d) * (1 - d);
  }
};

std::vector<double> Tone(const InstrumentSpec& recipe, Settings& settings,
                         std::optional<gdm::Loop>& loop) {
  const std::string wave_name = settings.word("wave", "saw");
  const double width = settings.number("width", 0.25, 0.05, 0.5);
  const double cutoff = settings.number("cutoff", kHighestHarmonic, 1, kHighestHarmonic);
  const double sweep = settings.number("sweep", cutoff, 1, kHighestHarmonic);
  const bool detune = settings.number("detune", 0, 0, 1) > 0;
  const double ratio = settings.number("ratio", 2, 1, 8);
  const double index = settings.number("index", 1, 0, 10);
  const double index_start = settings.number("bright", index, 0, 10);
  const Envelope envelope{settings.number("attack", 5, 1, 3000) / 1000,
                          settings.number("decay", 200, 5, 5000) / 1000,
                          settings.number("sustain", 0.7, 0, 1)};
  const double rate = kTonalRateHz;
  const bool fm = wave_name == "fm";
  if (fm && std::floor(ratio) != ratio) Fail(recipe, "FM ratio must be whole for a clean loop");
  const Spectrum spectrum = fm ? Spectrum{} : WaveSpectrum(recipe, wave_name, width);

  // Looped sounds: the attack and decay, then a loop of whole periods at the sustain level,
  // over which a detuned second voice gains exactly one cycle.
  const int loop_periods = detune ? 128 : 16;
  std::size_t length = 0;
  if (envelope.sustain > 0) {
    const auto lead_periods = static_cast<std::size_t>(
        std::ceil((envelope.attack_s + envelope.decay_s) * rate / kSamplesPerPeriod));
    loop = gdm::Loop{static_cast<std::uint32_t>(lead_periods * kSamplesPerPeriod),
                     static_cast<std::uint32_t>((lead_periods + loop_periods) * kSamplesPerPeriod)};
    length = loop->end;
  } else {
    const double length_s =
        settings.number("length", (envelope.attack_s + envelope.decay_s) * 1000, 10, 10000) / 1000;
    length = static_cast<std::size_t>(length_s * rate);
  }
  std::vector<double> wave(length);
  const double second_voice = 1.0 + 1.0 / loop_periods;
  for (std::size_t i = 0; i < length; ++i) {
    const double t = static_cast<double>(i) / rate;
    const double settled = envelope.settled(t);
    const double x = 2 * kPi * static_cast<double>(i) / kSamplesPerPeriod;
    double value = 0;
    if (fm) {
      const double depth = index_start + (index - index_start) * settled;
      value = std::sin(x + depth * std::sin(ratio * x));
      if (detune)
        value =
            0.5 * (value + std::sin(second_voice * x + depth * std::sin(ratio * second_voice * x)));
    } else {
      const double harmonic_cutoff = sweep + (cutoff - sweep) * settled;
      for (int k = 1; k <= kHighestHarmonic; ++k) {
        if (spectrum.sine[k] == 0 && spectrum.cosine[k] == 0) continue;
        const double ratio_k = k / harmonic_cutoff;
        const double gain = 1 / std::sqrt(1 + ratio_k * ratio_k * ratio_k * ratio_k);
        double partial = spectrum.sine[k] * std::sin(k * x) + spectrum.cosine[k] * std::cos(k * x);
        if (detune)
          partial = 0.5 * (partial + spectrum.sine[k] * std::sin(k * second_voice * x) +
                           spectrum.cosine[k] * std::cos(k * second_voice * x));
        value += gain * partial;
      }
    }
    wave[i] = value * envelope.level(t);
  }
  if (!loop) FadeEdges(wave, rate, 0, 8);
  return wave;
}

}  // namespace

gdm::Sample SynthesizeInstrument(const InstrumentSpec& recipe) {
  Settings settings(recipe);
  gdm::Sample sample;
  sample.name = recipe.name;
  sample.volume = static_cast<std::uint8_t>(settings.number("volume", 48, 0, 64));
  std::vector<double> wave;
  if (recipe.kind == "tone") {
    wave = Tone(recipe, settings, sample.loop);
    sample.c4_rate_hz = static_cast<std::uint16_t>(std::lround(kTonalRateHz));
  } else {
    const double rate = kDrumRateHz;
    if (recipe.kind == "kick") {
      wave = Kick(settings, rate);
    } else if (recipe.kind == "snare") {
      wave = Snare(settings, rate);
    } else if (recipe.kind == "hat") {
      wave = Hat(settings, rate);
    } else if (recipe.kind == "clap") {
      wave = Clap(settings, rate);
    } else {
      Fail(recipe, "unknown kind " + recipe.kind);
    }
    BlockDc(wave);
    FadeEdges(wave, rate, 1, 5);
    sample.c4_rate_hz = kDrumRateHz;
  }
  settings.check_all_read();
  sample.data = ToPcm(wave);
  return sample;
}

}  // namespace tools::instruments
