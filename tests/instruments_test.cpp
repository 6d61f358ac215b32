// The instrument synthesiser: clean edges, clean loops, whole periods, and its mistakes.
#include "tools/lib/instruments.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace {

using tools::instruments::InstrumentSpec;
using tools::instruments::kSamplesPerPeriod;
using tools::instruments::SynthesizeInstrument;

int Level(std::uint8_t value) {
  return static_cast<int>(value) - 128;
}

const std::vector<InstrumentSpec> kInstruments = {
    {"kick", "kick", {}},
    {"snare", "snare", {{"decay", "150"}}},
    {"hat", "hat", {}},
    {"clap", "clap", {}},
    {"pluck", "tone", {{"wave", "saw"}, {"sustain", "0"}, {"cutoff", "5"}, {"sweep", "20"}}},
    {"pad", "tone", {{"wave", "saw"}, {"detune", "1"}, {"attack", "300"}}},
    {"lead", "tone", {{"wave", "pulse"}, {"width", "0.3"}, {"sustain", "0.6"}}},
    {"organ", "tone", {{"wave", "organ"}}},
    {"bell", "tone", {{"wave", "fm"}, {"ratio", "3"}, {"bright", "4"}, {"sustain", "0.2"}}},
};

TEST(Instruments, StartFromSilenceAndEndInSilenceOrAClickFreeLoop) {
  for (const InstrumentSpec& recipe : kInstruments) {
    const auto sample = SynthesizeInstrument(recipe);
    const auto& data = sample.data;
    ASSERT_GT(data.size(), 1000u) << recipe.name;
    EXPECT_LE(std::abs(Level(data.front())), 2) << recipe.name;
    const auto [low, high] = std::minmax_element(data.begin(), data.end());
    EXPECT_GE(*high - *low, 200) << recipe.name << " uses the 8-bit range";
    if (!sample.loop) {
      EXPECT_LE(std::abs(Level(data.back())), 2) << recipe.name;
      continue;
    }
    const auto [begin, end] = *sample.loop;
    EXPECT_EQ(begin % kSamplesPerPeriod, 0u) << recipe.name;
    EXPECT_EQ(end % kSamplesPerPeriod, 0u) << recipe.name;
    ASSERT_LT(begin, end);
    ASSERT_LE(end, data.size());
    // The step from the loop's end back to its start is no bigger than the steps inside it.
    int largest_step = 0;
    for (std::uint32_t i = begin + 1; i < end; ++i)
      largest_step = std::max(largest_step, std::abs(data[i] - data[i - 1]));
    EXPECT_LE(std::abs(data[begin] - data[end - 1]), largest_step + 1) << recipe.name;
  }
}

// A tone without its detuned second voice repeats every period, so a note sounds at the pitch
// its sample rate promises.
TEST(Instruments, TonesRepeatEveryPeriod) {
  const auto sample = SynthesizeInstrument({"lead", "tone", {{"wave", "square"}}});
  ASSERT_TRUE(sample.loop);
  EXPECT_EQ(sample.c4_rate_hz, 16744);  // 64 samples a period at middle C, 261.63 Hz
  for (std::uint32_t i = sample.loop->begin; i + kSamplesPerPeriod < sample.loop->end; ++i)
    ASSERT_LE(std::abs(sample.data[i] - sample.data[i + kSamplesPerPeriod]), 1) << i;
}

TEST(Instruments, RejectsUnknownKindsAndSettings) {
  const std::vector<InstrumentSpec> mistakes = {
      {"a", "flute", {}},
      {"b", "tone", {{"wave", "wobble"}}},
      {"c", "tone", {{"decya", "100"}}},
      {"d", "kick", {{"decay", "loud"}}},
      {"e", "hat", {{"decay", "1"}}},
      {"f", "tone", {{"wave", "fm"}, {"ratio", "2.5"}}},
      {"g", "tone", {{"volume", "65"}}},
  };
  for (const InstrumentSpec& recipe : mistakes)
    EXPECT_THROW(SynthesizeInstrument(recipe), std::invalid_argument) << recipe.name;
}

}  // namespace
