// What --record makes of the name it is given: the form by the extension (any case), the sound
// alone as .wav or .flac, a folder only when asked for, nothing overwritten without --force, no
// folder made on the way, and a last line that says what was written. And the sound files: the
// card's sound exactly, the FLAC with its tags.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "disk/flow/music_disk.h"
#include "hosts/common/exit_codes.h"
#include "hosts/recording/recorder.h"
#include "hosts/recording/sound_file.h"
#include "tests/file_text.h"
#include "tests/recording_files.h"

namespace {

namespace fs = std::filesystem;
using recording::Output;
using recording::Quoted;
using recording::TempDir;

using test_support::FileText;

// The streams' codecs, "zmbv,pcm_s16le", as ffprobe reads them.
std::string Codecs(const fs::path& file) {
  std::string codecs =
      Output("ffprobe -v error -show_entries stream=codec_name -of csv=p=0 " + Quoted(file));
  for (char& c : codecs) c = c == '\n' ? ',' : c;
  if (!codecs.empty()) codecs.pop_back();
  return codecs;
}

TEST(RecordForms, TheNameSaysTheFormAndNothingIsOverwritten) {
  if (!recording::HaveFfmpeg()) GTEST_SKIP() << "ffprobe and ffmpeg are needed";
  struct Case {
    const char* name;  // given to --record, in the test's folder
    const char* more;  // further options
    int exit_code;
    const char* codecs;  // of the file made, or "dir" for a folder of frames, "" for nothing
    const char* says;    // on standard error
  };
  const std::string forms =
      "FILE.avi, FILE.mkv or FILE.mp4 (picture and sound), FILE.wav or "
      "FILE.flac (the sound alone), or DIR/ (a folder of frames)";
  const Case cases[] = {
      {"show.AVI", "", 75, "zmbv,pcm_s16le", "wrote "},
      {"show.Mkv", "", 75, "ffv1,flac", "wrote "},
      {"show.mp4", "", 75, "h264,aac", "wrote "},
      {"song.wav", "", 75, "pcm_s16le", "wrote "},
      {"song.FLAC", "", 75, "flac", "wrote "},
      {"frames/", "", 75, "dir", " frames, audio.wav and video.ffconcat in "},
      {"there", "", 75, "dir", " frames, audio.wav and video.ffconcat in "},  // a folder there
      {"show.webm", "", 64, "", forms.c_str()},
      {"show", "", 64, "", forms.c_str()},
      {"missing/show.avi", "", 73, "", "the folder "},
      {"kept.wav", "", 73, "", "kept.wav: it exists (--force replaces it)"},
      // Names are files, never a protocol of FFmpeg's.
      {"12:30.avi", "", 75, "zmbv,pcm_s16le", "wrote "},
      {"pipe:1.mkv", "", 75, "ffv1,flac", "wrote "},
      {"replaced.wav", "--force", 75, "pcm_s16le", "wrote "},
  };
  TempDir dir;
  std::ofstream(dir.path() / "keys.txt") << "1 1\n";
  fs::create_directory(dir.path() / "there");
  std::ofstream(dir.path() / "kept.wav") << "mine";
  std::ofstream(dir.path() / "replaced.wav") << "mine";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path target = dir.path() / c.name;
    const std::string command =
        "cd '" TESSALOOP_DISK_DIR "' && exec '" TESSALOOP_EXECUTABLE "' --record " +
        Quoted(target) + " --keys " + Quoted(dir.path() / "keys.txt") + " --until 3 " + c.more +
        " >/dev/null 2>" + Quoted(dir.path() / "err.txt");
    EXPECT_EQ(recording::ExitCode(command), c.exit_code);
    const std::string err = FileText(dir.path() / "err.txt");
    EXPECT_NE(err.find(c.says), std::string::npos) << err;
    const std::string codecs = c.codecs;
    if (codecs == "dir") {
      EXPECT_TRUE(fs::exists(target / "frame-000000.png"));
    } else if (!codecs.empty()) {
      EXPECT_EQ(Codecs(target), codecs);
    }
    if (c.exit_code == 75) {
      // Its last line: what, how long, how big, how fast.
      const std::string last = err.substr(err.rfind("tessaloop: wrote "));
      double seconds = 0, size = 0, speed = 0;
      char unit[3] = {};
      const std::string where = fs::absolute(target).string();
      EXPECT_NE(last.find(where), std::string::npos) << last;
      const std::string numbers = last.substr(last.rfind(": ") + 2);
      EXPECT_EQ(std::sscanf(numbers.c_str(), "%lf s, %lf %2s, %lfx real time", &seconds, &size,
                            unit, &speed),
                4)
          << last;
      EXPECT_EQ(seconds, 3.0);
      EXPECT_GT(size, 0.0);
      EXPECT_TRUE(unit == std::string("MB") || unit == std::string("kB")) << unit;
      EXPECT_GE(speed, 0.0);  // a loaded machine may make it 0.0
    }
  }
  EXPECT_EQ(FileText(dir.path() / "kept.wav"), "mine");
  EXPECT_FALSE(fs::exists(dir.path() / "missing")) << "no folder is made";
  EXPECT_FALSE(fs::exists(dir.path() / "show.webm"));
  EXPECT_FALSE(fs::exists(dir.path() / "show"));
}

// A second recording into a file or a folder that one is writing is refused at once, --force or
// not: the first one's lock says so.
TEST(RecordForms, ASecondRecordingIntoTheSameTargetIsRefused) {
  TempDir dir;
  std::ofstream(dir.path() / "keys.txt") << "1 1\n1.5 2\n590 esc\n";
  for (const char* name : {"song.wav", "frames/"}) {
    SCOPED_TRACE(name);
    const fs::path target = dir.path() / name;
    auto command = [&](const char* until, const std::string& err) {
      return "cd '" TESSALOOP_DISK_DIR "' && exec '" TESSALOOP_EXECUTABLE "' --record " +
             Quoted(target) + " --force --keys " + Quoted(dir.path() / "keys.txt") + " --until " +
             until + " >/dev/null 2>" + Quoted(dir.path() / err);
    };
    // The first for a long while, in the background; the second once the first has its file.
    const std::string first = command("3000", "first.txt");
    FILE* running = popen(("sh -c " + Quoted(first + " & echo $!")).c_str(), "r");
    ASSERT_NE(running, nullptr);
    long pid = 0;
    ASSERT_EQ(std::fscanf(running, "%ld", &pid), 1);
    pclose(running);
    const fs::path made = std::string(name).ends_with("/") ? target / "audio.wav" : target;
    for (int i = 0; i < 2000 && !fs::exists(made); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(recording::ExitCode(command("1", "second.txt")), 73);
    EXPECT_NE(FileText(dir.path() / "second.txt").find("another writer has it open"),
              std::string::npos)
        << FileText(dir.path() / "second.txt");
    kill(static_cast<pid_t>(pid), SIGKILL);
    for (int i = 0; i < 2000 && kill(static_cast<pid_t>(pid), 0) == 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
}

// The .flac and the .wav of the same run hold the same samples: what the card played, at its rate
// and its channels (the Sound Blaster 1.x: mono at 21 kHz).
TEST(SoundFile, FlacAndWavHoldTheCardsSoundExactly) {
  if (!recording::HaveFfmpeg()) GTEST_SKIP() << "ffprobe and ffmpeg are needed";
  TempDir dir;
  std::ofstream(dir.path() / "keys.txt") << "1 2\n1.5 2\n";
  std::vector<std::int16_t> decoded[2];
  recording::Wav wav;
  for (const char* name : {"song.wav", "song.flac"}) {
    pc::RecordOptions options;
    options.path = dir.path() / name;
    std::string error;
    options.form = *pc::RecordFormFor(options.path, error);
    options.key_script = dir.path() / "keys.txt";
    options.data_directory = TESSALOOP_DISK_DIR;
    options.until = std::chrono::seconds(26);
    std::ostringstream out, log;
    ASSERT_EQ(pc::RunRecording(options, MusicDisk, out, false, log), pc::exit_code::cut_short)
        << log.str();
  }
  wav = recording::ReadWav(dir.path() / "song.wav");
  EXPECT_EQ(wav.channels, 1);
  EXPECT_EQ(wav.rate, 21000u);
  EXPECT_EQ(wav.frames(), 26u * wav.rate);
  EXPECT_GT(wav.rms(24, 26), 300.0) << "the song plays";
  const std::string rate =
      Output("ffprobe -v error -show_entries stream=sample_rate,channels -of csv=p=0 " +
             Quoted(dir.path() / "song.flac"));
  EXPECT_EQ(rate, std::to_string(wav.rate) + ",1\n");
  const std::string pcm = Output("ffmpeg -v error -i " + Quoted(dir.path() / "song.flac") +
                                 " -f s16le -acodec pcm_s16le -");
  ASSERT_EQ(pcm.size(), wav.samples.size() * 2);
  EXPECT_EQ(std::memcmp(pcm.data(), wav.samples.data(), pcm.size()), 0);
}

// A caller's own FLAC (the songs' export, say) carries the tags it is given.
TEST(SoundFile, FlacCarriesItsTags) {
  if (!recording::HaveFfmpeg()) GTEST_SKIP() << "ffprobe and ffmpeg are needed";
  TempDir dir;
  const fs::path path = dir.path() / "x.flac";
  pc::ModuleSoundWriter flac =
      pc::MakeSoundFile(path, pc::SoundForm::flac, pc::OutputFile::Existing::keep,
                        {.title = "Edge", .artist = "Quorvane", .album = "Tessaloop", .track = 1});
  flac->set_audio_format({.rate_hz = 22050, .channels = 2, .bits = 16});
  flac->add_audio(std::vector<std::uint8_t>(4 * 22050, 0x10));
  flac->finish(std::chrono::seconds(2));  // the second second is silence
  EXPECT_EQ(Output("ffprobe -v error -show_entries format_tags=title,artist,album,track:"
                   "format=duration -of default=nw=1 " +
                   Quoted(path)),
            "duration=2.000000\nTAG:title=Edge\nTAG:artist=Quorvane\nTAG:album=Tessaloop\n"
            "TAG:track=1\n");
}

}  // namespace
