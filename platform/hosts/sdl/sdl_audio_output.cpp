// The sound card's output on the host's audio device through SDL2. The device is opened in the
// card's own format (rate, channels, 8 or 16 bits); where the host's hardware runs otherwise, SDL
// converts with its high-quality resampler so that the user hears the card, not the converter.
// SDL's audio thread calls the source with the device locked; the kit takes the same lock to
// change what plays. A device that disappears simply stops pulling: the disk goes on, silent.
#include <SDL.h>

#include <iostream>
#include <string>

#include "platform/hosts/sdl/sdl_audio_output.h"

namespace pc {

namespace {

class SdlAudioOutput final : public AudioOutput {
 public:
  ~SdlAudioOutput() override { close(); }

  bool open(const AudioFormat& format, AudioSource& source, MachineTime) override {
    close();
    PrepareSdlAudio();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      return Fail("SDL audio could not start: ");
    }
    subsystem_ = true;
    format_ = format;
    source_ = &source;
    SDL_AudioSpec wanted{};
    wanted.freq = static_cast<int>(format.rate_hz);
    wanted.format = format.bits == 8 ? AUDIO_U8 : AUDIO_S16SYS;
    wanted.channels = format.channels;
    wanted.samples = static_cast<Uint16>(format.buffer_frames);
    wanted.callback = &SdlAudioOutput::Callback;
    wanted.userdata = this;
    SDL_AudioSpec obtained{};
    device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (device_ == 0) {
      Fail("the audio device could not be opened: ");
      close();
      return false;
    }
    SDL_PauseAudioDevice(device_, 0);
    return true;
  }

  void close() override {
    if (device_ != 0) SDL_CloseAudioDevice(device_);
    device_ = 0;
    source_ = nullptr;
    if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    subsystem_ = false;
  }

  void run_until(MachineTime) override {}
  void lock() override {
    if (device_ != 0) SDL_LockAudioDevice(device_);
  }
  void unlock() override {
    if (device_ != 0) SDL_UnlockAudioDevice(device_);
  }

 private:
  // The program reports its own error number; the host's reason goes to standard error.
  bool Fail(const char* what) {
    error_ = what + std::string(SDL_GetError());
    std::cerr << "tessaloop: " << error_ << "\n";
    return false;
  }

  static void Callback(void* self, Uint8* stream, int length) {
    auto& output = *static_cast<SdlAudioOutput*>(self);
    const std::size_t frames = static_cast<std::size_t>(length) / output.format_.frame_bytes();
    output.source_->render(stream, frames);
  }

  AudioFormat format_;
  AudioSource* source_ = nullptr;
  SDL_AudioDeviceID device_ = 0;
  bool subsystem_ = false;
};

}  // namespace

void PrepareSdlAudio() {
  // libsamplerate's best converter, unless the user's environment says otherwise.
  SDL_SetHint(SDL_HINT_AUDIO_RESAMPLING_MODE, "best");
}

std::unique_ptr<AudioOutput> MakeSdlAudioOutput() {
  return std::make_unique<SdlAudioOutput>();
}

}  // namespace pc
