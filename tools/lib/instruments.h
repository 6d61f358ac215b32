// The instrument synthesiser: drums and tonal instruments as 8-bit samples for a module.
#pragma once

#include <map>
#include <string>

#include "tools/lib/gdm_writer.h"

namespace tools::instruments {

// One instrument as a score names it: a kind (kick, snare, hat, clap, tone) and its settings.
struct InstrumentSpec {
  std::string name = {};
  std::string kind = {};
  std::map<std::string, std::string> settings = {};
};

// Samples of tonal instruments hold this many samples per period at every pitch, so their
// loops span whole periods; drums are recorded at kDrumRateHz and sound at C-4.
inline constexpr int kSamplesPerPeriod = 64;
inline constexpr int kDrumRateHz = 22050;

// The instrument's sample. Throws std::invalid_argument for an unknown kind or setting, or a
// setting out of its range.
gdm::Sample SynthesizeInstrument(const InstrumentSpec& recipe);

}  // namespace tools::instruments
