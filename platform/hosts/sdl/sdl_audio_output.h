// The SDL audio device as the sound card's output: the SDL host hands MakeSdlAudioOutput to the
// machine as its audio output maker.
#pragma once

#include <memory>

#include "platform/sound/audio_output.h"

namespace pc {

std::unique_ptr<AudioOutput> MakeSdlAudioOutput();
// Sets what SDL reads only once, when its audio subsystem starts: the best resampler, for a
// device whose hardware runs at another rate than the card. A host that starts SDL audio itself
// calls this first; the SDL output calls it before starting audio on its own.
void PrepareSdlAudio();

}  // namespace pc
