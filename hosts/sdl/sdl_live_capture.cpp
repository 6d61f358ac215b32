#include "hosts/sdl/sdl_live_capture.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>

#include "hosts/common/png_file.h"
#include "hosts/recording/wav_stream.h"
#include "hosts/sdl/sdl_capture_file.h"
#include "hosts/sdl/sdl_screenshot.h"

namespace pc {

namespace {

// Long enough to read a path in.
constexpr auto title_shown = std::chrono::seconds(6);
// About two seconds of frames; more waiting means the disk writes slower than the machine runs.
constexpr std::size_t max_handed = 128;
constexpr std::size_t retraces_logged = 70 * 600;

}  // namespace

LiveCapture::LiveCapture(std::filesystem::path directory)
    : directory_(std::filesystem::absolute(directory.empty() ? "capture" : std::move(directory))) {
  if (const char* log = std::getenv("TESSALOOP_RETRACE_LOG"); log != nullptr && *log != '\0') {
    retrace_log_ = log;
    retrace_times_.reserve(retraces_logged);
  }
}

LiveCapture::~LiveCapture() {
  {
    std::lock_guard lock(mutex_);
    quit_ = true;
    stop_video_ = video_ != nullptr;
    stop_sound_ = wav_ != nullptr;
    video_on_ = false;
  }
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
}

AudioOutputMaker LiveCapture::tapped(AudioOutputMaker device) {
  if (!device) return {};
  return [this, device = std::move(device)] { return MakeTappedOutput(device(), tap_); };
}

void LiveCapture::attach(Machine& machine, std::function<void(const std::string&)> title) {
  title_ = std::move(title);
  machine.add_observer(this);
  worker_ = std::thread([this] { work(); });
}

void LiveCapture::detach(Machine& machine) {
  machine.remove_observer(this);
  if (!retrace_log_.empty()) write_retrace_log();
  {
    std::lock_guard lock(mutex_);
    ask_worker_to_finish();
  }
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
  // The window is closing: standard error alone.
  if (!failure_.empty()) std::cerr << "tessaloop: " << failure_ << "\n";
}

std::optional<std::filesystem::path> LiveCapture::directory() {
  std::error_code error;
  std::filesystem::create_directories(directory_, error);
  if (error) {
    confirm("no capture: " + directory_.string() + ": " + error.message());
    return std::nullopt;
  }
  return directory_;
}

const VideoModule& LiveCapture::video_module() {
  if (!video_module_) video_module_.emplace(VideoModulePath());
  return *video_module_;
}

void LiveCapture::confirm(const std::string& line) {
  std::cerr << "tessaloop: " << line << "\n";
  if (!title_) return;
  title_(line);
  title_until_ = std::chrono::steady_clock::now() + title_shown;
  title_changed_ = true;
}

void LiveCapture::tick() {
  std::string failure;
  {
    std::lock_guard lock(mutex_);
    failure.swap(failure_);
  }
  if (!failure.empty()) confirm(failure);
  if (!title_changed_ || std::chrono::steady_clock::now() < title_until_) return;
  title_changed_ = false;
  bool capturing = false;
  {
    std::lock_guard lock(mutex_);
    capturing = (video_ != nullptr && !stop_video_) || (wav_ != nullptr && !stop_sound_);
  }
  if (title_) title_(capturing ? "capturing" : "");
}

void LiveCapture::toggle_sound() {
  std::unique_lock lock(mutex_);
  if (wav_ != nullptr) {
    if (stop_sound_) return;  // still closing
    stop_sound_ = true;
    lock.unlock();
    wake_.notify_all();
    confirm("sound capture stopped: " + sound_path_.string());
    return;
  }
  lock.unlock();
  const auto where = directory();
  if (!where) return;
  std::filesystem::path path;
  try {
    OutputFile file = NewCaptureFile(*where, ".wav");
    path = file.path();
    auto wav = std::make_unique<WavStream>(std::move(file),
                                           tap_.has_format() ? tap_.format() : AudioFormat{});
    lock.lock();
    wav_ = std::move(wav);
    tap_.listen(true);
  } catch (const std::exception& e) {
    // A full folder: not even the header fitted, and nothing of it is left.
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove(path, ignored);
    confirm(std::string("no sound capture: ") + e.what());
    return;
  }
  lock.unlock();
  wake_.notify_all();
  sound_path_ = path;
  confirm("capturing the sound to " + path.string());
}

void LiveCapture::toggle_video() {
  std::unique_lock lock(mutex_);
  if (video_ != nullptr) {
    if (stop_video_) return;
    stop_video_ = true;
    video_on_ = false;
    lock.unlock();
    wake_.notify_all();
    confirm("video capture stopped: " + video_path_.string());
    return;
  }
  lock.unlock();
  const auto where = directory();
  if (!where) return;
  std::filesystem::path path;
  try {
    const VideoModule& module = video_module();  // first: without it no file is made
    OutputFile file = NewCaptureFile(*where, ".avi");
    path = file.path();
    // The room to close it is kept from the start: a disk that fills ends it properly.
    if (!file.keep_room()) {
      std::error_code ignored;
      std::filesystem::remove(path, ignored);
      throw std::runtime_error(path.string() + ": the disk has no room to close it");
    }
    // One encoder, so that the file is written as the frames come (at most a moment held).
    ModuleWriter video = module.make_writer(
        std::move(file), VideoSettings{.form = VideoForm::avi, .chunks_at_once = 1});
    video->set_audio_format(tap_.has_format() ? tap_.format() : AudioFormat{});
    lock.lock();
    video_ = std::move(video);
    first_retrace_.reset();
    last_pixels_.reset();
    tap_.listen(true);
    video_on_ = true;
  } catch (const std::exception& e) {
    confirm(std::string("no video capture: ") + e.what());
    return;
  }
  lock.unlock();
  wake_.notify_all();
  video_path_ = path;
  confirm("capturing the screen and sound to " + path.string());
}

void LiveCapture::screenshot(const PalettedFrame& frame) {
  const auto where = directory();
  if (!where) return;
  std::string error;
  const auto path = SaveScreenshot(RgbFrame(frame), *where, error);
  if (!path) {
    confirm("no screenshot: " + error);
    return;
  }
  std::filesystem::path wide = *path;
  wide.replace_filename(path->stem().string() + "-4x3.png");
  std::string line = "screenshot " + path->string();
  try {
    const std::vector<std::uint8_t> bytes = EncodePng(video_module().wide_picture(frame));
    if (!WriteNewPng(wide, bytes, error)) throw std::runtime_error(error);
    line += " and " + wide.filename().string();
  } catch (const std::exception& e) {
    line += std::string(" (no 4:3 screenshot: ") + e.what() + ")";
  }
  confirm(line);
}

void LiveCapture::on_retrace(std::uint64_t, const VgaCard&) {
  if (!retrace_log_.empty() && retrace_times_.size() < retraces_logged) {
    retrace_times_.push_back(
        {std::chrono::steady_clock::now(), video_on_.load(std::memory_order_relaxed)});
  }
}

void LiveCapture::write_retrace_log() const {
  std::ofstream log(retrace_log_, std::ios::trunc);
  for (const RetraceTime& each : retrace_times_) {
    const auto since = each.at.time_since_epoch();
    log << std::chrono::duration_cast<std::chrono::microseconds>(since).count() << ' '
        << (each.capturing ? 1 : 0) << '\n';
  }
}

void LiveCapture::on_scanout(const Scanout& scanout) {
  if (!video_on_.load(std::memory_order_acquire)) return;
  const PalettedFrame& frame = scanout.paletted();
  Handed handed;
  handed.retrace = frame.retrace;
  handed.width = frame.width;
  handed.height = frame.height;
  if (!last_pixels_ || last_pixels_serial_ != frame.pixels_serial) {
    last_pixels_ = std::make_shared<const std::vector<std::uint8_t>>(frame.pixels);
    last_pixels_serial_ = frame.pixels_serial;
  }
  handed.pixels = last_pixels_;
  handed.palette = frame.palette;
  {
    std::lock_guard lock(mutex_);
    last_retrace_ = frame.retrace;
    if (handed_.size() < max_handed) handed_.push_back(std::move(handed));
  }
  wake_.notify_one();
}

void LiveCapture::write_video(std::deque<Handed>& frames) {
  for (const Handed& handed : frames) {
    if (!first_retrace_) first_retrace_ = handed.retrace;
    if (handed.pixels != frame_pixels_ || frame_.palette != handed.palette) {
      frame_pixels_ = handed.pixels;
      frame_.width = handed.width;
      frame_.height = handed.height;
      frame_.pixels = *handed.pixels;
      frame_.palette = handed.palette;
      ++frame_.serial;
    }
    video_->add_frame(frame_, handed.retrace - *first_retrace_);
  }
}

void LiveCapture::finish_video(std::uint64_t last_retrace) {
  const std::uint64_t end = first_retrace_ ? last_retrace + 1 - *first_retrace_ : 0;
  video_->finish(RetraceStart(end));
}

void LiveCapture::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    // While something is captured, its frames and sound are written every 20 ms; otherwise the
    // thread sleeps until a capture starts or the host leaves.
    if (video_ != nullptr || wav_ != nullptr) {
      wake_.wait_for(lock, std::chrono::milliseconds(20));
    } else {
      wake_.wait(lock, [this] { return quit_ || video_ != nullptr || wav_ != nullptr; });
    }
    std::deque<Handed> frames;
    frames.swap(handed_);
    const bool video = video_ != nullptr;
    const bool sound = wav_ != nullptr;
    const bool stop_video = stop_video_ && handed_.empty();
    const std::uint64_t last_retrace = last_retrace_;
    const bool stop_sound = stop_sound_;
    lock.unlock();
    sound_.clear();
    tap_.take(sound_);
    try {
      if (video) {
        write_video(frames);
        video_->add_audio(sound_);
        // A full disk ends the capture with what it holds (its closing has its room).
        if (stop_video || video_->full()) finish_video(last_retrace);
        if (!stop_video && video_->full()) throw std::runtime_error("the disk is full");
      }
      if (sound) {
        if (tap_.format().frame_bytes() == wav_->format().frame_bytes()) wav_->write(sound_);
        if (stop_sound) wav_->close();
      }
    } catch (const std::exception& e) {
      lock.lock();
      failure_ = std::string("the capture stopped: ") + e.what();
      if (video_) video_->close_after_failure();
      video_.reset();
      wav_.reset();
      video_on_ = false;
      stop_video_ = stop_sound_ = false;
      continue;
    }
    lock.lock();
    if (video && stop_video) {
      video_.reset();
      stop_video_ = false;
    }
    if (sound && stop_sound) {
      wav_.reset();
      stop_sound_ = false;
    }
    if (video_ == nullptr && wav_ == nullptr) {
      tap_.listen(false);
      if (quit_) {
        closed_ = true;
        closed_wake_.notify_all();
        return;
      }
    }
  }
}

void LiveCapture::ask_worker_to_finish() {
  if (video_ != nullptr && !stop_video_) {
    stop_video_ = true;
    video_on_ = false;
  }
  if (wav_ != nullptr) stop_sound_ = true;
  quit_ = true;
}

void LiveCapture::close_files() noexcept {
  std::unique_lock lock(mutex_);
  if (!worker_.joinable()) return;
  ask_worker_to_finish();
  wake_.notify_all();
  // A disk that hangs must not keep the process: a few seconds, then it ends as it is.
  closed_wake_.wait_for(lock, std::chrono::seconds(5), [this] { return closed_; });
  if (!failure_.empty()) std::cerr << "tessaloop: " << failure_ << "\n";
}

}  // namespace pc
