// Capture while the disk plays in the window, with the keys emulators' users know:
//   Ctrl+F6      starts and stops a WAV of what the sound card plays;
//   Ctrl+Shift+F5 starts and stops an AVI of the screen and the sound (ZMBV and PCM, one frame
//                per retrace, as a recording's .avi); Ctrl+Alt+F5 too, where the desktop passes
//                it on (X servers keep Ctrl+Alt+F-keys for switching consoles);
//   Ctrl+F5      the screenshot at the mode's own size, and beside it one at 4:3 (1440 x 1080,
//                whole multiples, then smooth).
// Files go to the capture directory (sdl_capture_folder.h), made when first needed, as
// tessaloop_NNNN.* with the first number free (sdl_capture_file.h). The machine's thread only
// hands frames over (a copy of the pixels when they changed, the palette): encoding and writing
// happen on a thread of the capture's own, and a frame that finds the hand-over full is left out
// (the file repeats the one before) rather than keep the machine waiting.
//
// With TESSALOOP_RETRACE_LOG naming a file, the real time at which the machine's thread tells
// each retrace, and whether a video capture ran then, is kept (up to ten minutes of retraces) and
// written there as the run ends, a line a retrace: "MICROSECONDS 0|1", on the system's monotonic
// clock (steady_clock's). Tests read it to see that capturing leaves the machine's pace alone.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "hosts/recording/video_module.h"
#include "hosts/sdl/sdl_sound_tap.h"
#include "pc/machine.h"

namespace pc {

class WavStream;

class LiveCapture final : public RetraceObserver {
 public:
  explicit LiveCapture(std::filesystem::path directory);
  ~LiveCapture() override;
  LiveCapture(const LiveCapture&) = delete;
  LiveCapture& operator=(const LiveCapture&) = delete;

  // The card's output on the host's device (`device` makes it) with the tap behind it, for the
  // machine's configuration; empty when `device` is.
  AudioOutputMaker tapped(AudioOutputMaker device);
  // Before the program starts: the frames. `title` puts a word in the window's title (empty:
  // none), on the main thread.
  void attach(Machine& machine, std::function<void(const std::string&)> title);
  // After it ended: stops what still runs and closes its files.
  void detach(Machine& machine);
  // Stops what runs and closes its files, from any thread, without the machine (whose thread
  // may still run): for a process about to end at once. Waits a few seconds at most.
  void close_files() noexcept;

  // Main thread. Each says what it did on standard error and in the window's title.
  void toggle_sound();
  void toggle_video();
  void screenshot(const PalettedFrame& frame);
  // Main thread, now and then: the title's word goes after a few seconds.
  void tick();

  void on_retrace(std::uint64_t retrace, const VgaCard& card) override;
  void on_scanout(const Scanout& scanout) override;

 private:
  struct Handed {
    std::uint64_t retrace = 0;
    int width = 0;
    int height = 0;
    std::shared_ptr<const std::vector<std::uint8_t>> pixels;
    std::array<std::uint32_t, 256> palette{};
  };

  // The capture directory, made if need be; empty after saying why it can't be.
  std::optional<std::filesystem::path> directory();
  // The video module, loaded at the first video capture or screenshot (main thread); throws
  // VideoModuleError when it cannot be, and tries again next time.
  const VideoModule& video_module();
  // What was done, or what could not be and why: on standard error and, for a few seconds, in
  // the window's title (where a user who started from the desktop's menu sees it).
  void confirm(const std::string& line);
  // With the mutex held: every open capture to be closed, then the worker to end.
  void ask_worker_to_finish();
  void work();
  void write_video(std::deque<Handed>& frames);
  void finish_video(std::uint64_t last_retrace);

  struct RetraceTime {
    std::chrono::steady_clock::time_point at;
    bool capturing;
  };
  void write_retrace_log() const;

  std::filesystem::path directory_;   // absolute
  std::filesystem::path sound_path_;  // the capture running or last run (main thread)
  std::filesystem::path video_path_;
  std::filesystem::path retrace_log_;
  std::vector<RetraceTime> retrace_times_;  // the machine's thread only, until detach()
  std::function<void(const std::string&)> title_;
  std::chrono::steady_clock::time_point title_until_{};
  bool title_changed_ = false;
  SoundTap tap_;
  std::optional<VideoModule> video_module_;

  // Shared with the machine's and the capture's threads.
  std::mutex mutex_;
  std::condition_variable wake_;
  std::atomic<bool> video_on_{false};
  std::deque<Handed> handed_;
  std::shared_ptr<const std::vector<std::uint8_t>> last_pixels_;
  std::uint64_t last_pixels_serial_ = 0;
  std::uint64_t last_retrace_ = 0;  // the last frame handed over
  bool quit_ = false;
  bool closed_ = false;  // the capture's thread has ended
  std::condition_variable closed_wake_;
  bool stop_video_ = false;
  bool stop_sound_ = false;
  std::string failure_;  // why the capture's thread stopped a capture, for the main thread to say
  ModuleWriter video_;
  std::unique_ptr<WavStream> wav_;

  // The capture's thread only.
  std::optional<std::uint64_t> first_retrace_;
  PalettedFrame frame_;
  std::shared_ptr<const std::vector<std::uint8_t>> frame_pixels_;
  std::vector<std::uint8_t> sound_;
  std::thread worker_;
};

}  // namespace pc
