#include "platform/hosts/recording/recorder.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <exception>
#include <fstream>
#include <iomanip>
#include <mutex>
#include <ostream>
#include <stdexcept>
#include <thread>

#include "platform/hosts/headless/headless_host.h"
#include "platform/hosts/key_script.h"
#include "platform/hosts/recording/indexed_png.h"
#include "platform/hosts/text_dump.h"
#include "platform/vga/vga_scanout.h"

namespace pc {

namespace {

// A file of the recording could not be written: the run stops, its exit code says so.
struct WriteError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Writes PNG files on worker threads: encoding is most of a recording's time, and frames are
// independent. write() blocks while the queue is full, so memory stays bounded.
class PngWriterPool {
 public:
  explicit PngWriterPool(unsigned threads) : capacity_(2 * std::size_t{threads}) {
    for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
  }
  ~PngWriterPool() {
    {
      std::lock_guard lock(mutex_);
      closing_ = true;
    }
    have_job_.notify_all();
    for (std::thread& thread : threads_) thread.join();
  }
  PngWriterPool(const PngWriterPool&) = delete;
  PngWriterPool& operator=(const PngWriterPool&) = delete;

  void write(std::filesystem::path path, IndexedFrame frame) {
    Job job{std::move(path), std::move(frame)};
    std::unique_lock lock(mutex_);
    have_room_.wait(lock, [this] { return jobs_.size() < capacity_ || error_; });
    if (error_) std::rethrow_exception(error_);
    jobs_.push_back(std::move(job));
    have_job_.notify_one();
  }

  // Waits until every file is written; rethrows the first failure.
  void finish() {
    std::unique_lock lock(mutex_);
    have_room_.wait(lock, [this] { return (jobs_.empty() && busy_ == 0) || error_; });
    if (error_) std::rethrow_exception(error_);
  }

 private:
  struct Job {
    std::filesystem::path path;
    IndexedFrame frame;
  };

  static void encode(const Job& job) {
    const std::vector<std::uint8_t> bytes = EncodeIndexedPng(job.frame);
    std::ofstream file(job.path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    file.close();
    if (!file) throw std::runtime_error("cannot write " + job.path.string());
  }

  void work() {
    std::unique_lock lock(mutex_);
    for (;;) {
      have_job_.wait(lock, [this] { return !jobs_.empty() || closing_; });
      if (jobs_.empty()) return;
      Job job = std::move(jobs_.front());
      jobs_.pop_front();
      ++busy_;
      lock.unlock();
      std::exception_ptr failure;
      try {
        encode(job);
      } catch (const std::exception& e) {
        failure = std::make_exception_ptr(WriteError(e.what()));
      }
      lock.lock();
      --busy_;
      if (failure && !error_) error_ = failure;
      have_room_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable have_job_;
  std::condition_variable have_room_;
  std::deque<Job> jobs_;
  std::size_t busy_ = 0;
  std::size_t capacity_;
  bool closing_ = false;
  std::exception_ptr error_;
  std::vector<std::thread> threads_;
};

// How long a recording goes on showing the display that the run left behind.
constexpr MachineTime final_hold = std::chrono::seconds(1);

unsigned EncoderThreads() {
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  return std::clamp(cores - 1, 1u, 8u);
}

// Every frame that differs from the one before, as a PNG. The machine's scan-out gives a frame a
// new serial exactly when its picture changes, so an unchanged frame costs one comparison.
class FrameRecorder final : public RetraceObserver {
 public:
  explicit FrameRecorder(std::filesystem::path directory)
      : directory_(std::move(directory)), pool_(EncoderThreads()) {}

  // The display at power-on, retrace 0, which the machine itself never scans out.
  void record_power_on(const VgaCard& card) { record_scan(card, 0); }
  // What the display shows after the run, when that is newer than its last scan-out: the
  // program may draw its last screen and end within one frame. True when it was recorded.
  bool record_final(const VgaCard& card, std::uint64_t retrace) {
    return record_scan(card, retrace);
  }

  // Colour numbers and palette as the card scanned them out: the PNG's own form.
  void on_scanout(const Scanout& scanout) override {
    const PalettedFrame& frame = scanout.paletted();
    if (last_serial_ == frame.serial) return;
    last_serial_ = frame.serial;
    // Mode 13h frames are told apart by their numbers and DAC, so that a redraw in colours that
    // look alike (say, during a fade to black) is kept; text frames by their looks.
    const Likeness likeness = frame.width == 320 ? Likeness::numbers : Likeness::looks;
    write(frame.retrace, indexer_.index(frame), likeness);
  }

  void finish() { pool_.finish(); }
  const std::vector<std::uint64_t>& retraces() const { return retraces_; }

 private:
  bool record_scan(const VgaCard& card, std::uint64_t retrace) {
    Scanout scanout;
    scanout.update(card, retrace);
    return write(retrace, indexer_.index(scanout.paletted()), Likeness::looks);
  }

  // How a frame is found to repeat the one written last; frames compared in different ways
  // never match.
  enum class Likeness { numbers, looks };

  // False when the frame repeats the one written last. A scan-out of our own has serials of its
  // own, so only the pictures can tell.
  bool write(std::uint64_t retrace, IndexedFrame frame, Likeness likeness) {
    if (last_ && likeness == last_likeness_) {
      const bool same = likeness == Likeness::numbers
                            ? frame.image == last_->image && frame.palette == last_->palette
                            : frame.looks_like(*last_);
      if (same) return false;
    }
    last_ = frame;
    last_likeness_ = likeness;
    retraces_.push_back(retrace);
    pool_.write(directory_ / FrameFileName(retrace), std::move(frame));
    return true;
  }

  std::filesystem::path directory_;
  PngWriterPool pool_;
  FrameIndexer indexer_;
  std::vector<std::uint64_t> retraces_;
  std::optional<std::uint64_t> last_serial_;
  std::optional<IndexedFrame> last_;
  Likeness last_likeness_ = Likeness::looks;
};

// Files of an earlier recording in the same directory would mix with this one's.
void RemoveEarlierRecording(const std::filesystem::path& directory) {
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    const std::string name = entry.path().filename().string();
    const bool frame = name.starts_with("frame-") && name.ends_with(".png");
    if (entry.is_regular_file() && (frame || name == "audio.wav" || name == "video.ffconcat")) {
      std::filesystem::remove(entry.path());
    }
  }
}

std::vector<KeyEvent> ReadKeyScript(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read the key script " + path.string());
  return ParseKeyScript(in);
}

void WriteAudio(const std::filesystem::path& path, const SoundKit& sound, MachineTime end) {
  static const std::vector<std::uint8_t> nothing;
  // Without a card the recording is silence, at the format a card would have by default.
  const CaptureOutput* capture = sound.capture();
  WriteWav(path, capture != nullptr ? capture->format() : AudioFormat{},
           capture != nullptr ? capture->bytes() : nothing, end);
}

void Put16(std::ostream& out, std::uint32_t v) {
  const char bytes[2] = {static_cast<char>(v), static_cast<char>(v >> 8)};
  out.write(bytes, 2);
}
void Put32(std::ostream& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

double Seconds(MachineTime t) {
  return static_cast<double>(t.count()) / 1e9;
}

}  // namespace

std::string FrameFileName(std::uint64_t retrace) {
  char name[32];
  std::snprintf(name, sizeof name, "frame-%06llu.png", static_cast<unsigned long long>(retrace));
  return name;
}

void WriteConcatList(const std::filesystem::path& path, const std::vector<std::uint64_t>& retraces,
                     MachineTime end) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << "ffconcat version 1.0\n";
  // Durations in whole microseconds between rounded start times, so that rounding never adds
  // up: frame k still starts at its retrace to within half a microsecond.
  auto micros = [](MachineTime t) { return (t.count() + 500) / 1000; };
  for (std::size_t i = 0; i < retraces.size(); ++i) {
    const MachineTime start = VgaCard::retrace_start(retraces[i]);
    const MachineTime stop =
        i + 1 < retraces.size() ? VgaCard::retrace_start(retraces[i + 1]) : std::max(end, start);
    const std::int64_t us = micros(stop) - micros(start);
    out << "file " << FrameFileName(retraces[i]) << "\nduration " << us / 1'000'000 << '.'
        << std::setw(6) << std::setfill('0') << us % 1'000'000 << std::setfill(' ') << '\n';
  }
  // The demuxer takes the last entry's duration only when another entry follows it.
  if (!retraces.empty()) out << "file " << FrameFileName(retraces.back()) << '\n';
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

void WriteWav(const std::filesystem::path& path, const AudioFormat& format,
              const std::vector<std::uint8_t>& bytes, MachineTime end) {
  const std::size_t frame_bytes = format.frame_bytes();
  const std::int64_t whole = end.count() / 1'000'000'000;
  const std::int64_t rest = end.count() % 1'000'000'000;
  const auto frames =
      static_cast<std::size_t>(whole * format.rate_hz + rest * format.rate_hz / 1'000'000'000);
  const std::size_t data_bytes = std::max(frames * frame_bytes, bytes.size());
  if (data_bytes > 0xFFFF'FFFFull - 36) throw std::runtime_error("the sound is too long for WAV");
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write("RIFF", 4);
  Put32(out, static_cast<std::uint32_t>(36 + data_bytes));
  out.write("WAVEfmt ", 8);
  Put32(out, 16);
  Put16(out, 1);  // PCM
  Put16(out, format.channels);
  Put32(out, format.rate_hz);
  Put32(out, static_cast<std::uint32_t>(format.rate_hz * frame_bytes));
  Put16(out, static_cast<std::uint32_t>(frame_bytes));
  Put16(out, format.bits);
  out.write("data", 4);
  Put32(out, static_cast<std::uint32_t>(data_bytes));
  // 16-bit samples are in the host's byte order, little-endian on every host we build for.
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  const std::vector<char> silence(data_bytes - bytes.size(), format.bits == 8 ? '\x80' : '\0');
  out.write(silence.data(), static_cast<std::streamsize>(silence.size()));
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

int RunRecording(const RecordOptions& options, void (*entry)(), std::ostream& out, bool terminal,
                 std::ostream& log) {
  std::vector<KeyEvent> keys;
  try {
    keys = ReadKeyScript(options.key_script);
  } catch (const KeyScriptError& e) {
    log << "tessaloop: " << options.key_script.string() << ": " << e.what() << "\n";
    return exit_code::usage;
  } catch (const std::exception& e) {
    log << "tessaloop: " << e.what() << "\n";
    return exit_code::no_input;
  }
  try {
    std::filesystem::create_directories(options.directory);
    RemoveEarlierRecording(options.directory);
  } catch (const std::exception& e) {
    log << "tessaloop: cannot record into " << options.directory.string() << ": " << e.what()
        << "\n";
    return exit_code::cant_write;
  }

  FrameRecorder frames(options.directory);
  HeadlessOptions run_options;
  run_options.config.directory = options.data_directory;
  run_options.config.stop_at = options.until;
  run_options.config.stop_when_out_of_keys = true;
  run_options.keys = std::move(keys);
  run_options.prepare = [&frames](Machine& machine) {
    frames.record_power_on(machine.vga());
    machine.add_observer(&frames);
  };
  HeadlessRun run;
  try {
    run = RunHeadless(entry, std::move(run_options));
    MachineTime end = run.end_time;
    const std::uint64_t next = VgaCard::retrace_at(end) + 1;
    // A run cut at the time limit ends there. A program that ended, or waits for a key that
    // will not come, leaves its display as it stands: that shows from the next retrace on.
    const bool at_limit = options.until && end >= *options.until;
    if (!at_limit && frames.record_final(run.machine->vga(), next)) {
      end = VgaCard::retrace_start(next) + final_hold;
    }
    frames.finish();
    try {
      WriteConcatList(options.directory / "video.ffconcat", frames.retraces(), end);
      WriteAudio(options.directory / "audio.wav", run.machine->sound(), end);
    } catch (const std::exception& e) {
      throw WriteError(e.what());
    }
  } catch (const WriteError& e) {  // anything else (a machine that cannot start) is the caller's
    out << run.standard_output << std::flush;
    log << "tessaloop: cannot write the recording: " << e.what() << "\n";
    return exit_code::cant_write;
  }
  const RunResult& result = run.result;
  out << run.standard_output;
  WriteLastTextScreen(*run.machine, result, out, terminal);
  out.flush();
  if (result.by_host) {
    log << "tessaloop: recording ended at " << std::fixed << std::setprecision(3)
        << Seconds(run.end_time) << " s: " << result.reason << "\n";
    return exit_code::cut_short;
  }
  return result.exit_code;
}

}  // namespace pc
