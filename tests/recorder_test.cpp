// The recorder's own side of a recording: how it ends a run, its key script's errors, and files
// that line up with machine time.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <numeric>
#include <sstream>

#include "flow/music_disk.h"
#include "platform/hosts/recording/recorder.h"
#include "tests/recording_files.h"

namespace {

using recording::Recording;
using recording::TempDir;

using Result = recording::Recorded;

Result Record(const TempDir& dir, const std::string& keys,
              std::optional<pc::MachineTime> until = std::nullopt) {
  return recording::Record(dir, keys, TESSALOOP_DISK_DIR, until);
}

TEST(Recorder, EndsTheRunWhenTheProgramWaitsForAKeyThatNeverComes) {
  TempDir dir;
  const Result result = Record(dir, "# no keys at all\n");
  EXPECT_EQ(result.exit_code, pc::exit_code::cut_short);
  EXPECT_EQ(result.log,
            "tessaloop: recording ended at 0.000 s: the program waits for a key and no key is "
            "left\n");
  // Nothing of the waiting setup screen goes to standard output: the run did not end.
  EXPECT_EQ(result.out, "");
  const Recording rec(dir.path() / "rec");
  ASSERT_EQ(rec.retraces().size(), 2u);  // power-on, then the setup screen
  EXPECT_EQ(rec.retraces()[0], 0u);
}

TEST(Recorder, TimeLimitEndsPicturesAndSoundTogether) {
  TempDir dir;
  const Result result = Record(dir, "1 1\n", std::chrono::seconds(5));
  EXPECT_EQ(result.exit_code, pc::exit_code::cut_short);
  EXPECT_EQ(result.log, "tessaloop: recording ended at 5.000 s: the time limit was reached\n");
  const Recording rec(dir.path() / "rec");
  // Each frame lasts until the next one's retrace; together they last exactly the run.
  ASSERT_GT(rec.retraces().size(), 100u);
  const double total = std::accumulate(rec.durations().begin(), rec.durations().end(), 0.0);
  EXPECT_NEAR(total, 5.0, 1e-6);
  double elapsed = 0;
  for (std::size_t i = 0; i + 1 < rec.retraces().size(); ++i) {
    elapsed += rec.durations()[i];
    ASSERT_NEAR(elapsed, recording::TimeOf(rec.retraces()[i + 1]), 1e-6) << i;
  }
  const recording::Wav wav = rec.audio();
  EXPECT_EQ(wav.frames(), 5u * wav.rate);
}

TEST(Recorder, ReplacesAnEarlierRecordingInTheSameDirectory) {
  TempDir dir;
  std::filesystem::create_directories(dir.path() / "rec");
  std::ofstream(dir.path() / "rec" / "frame-999999.png") << "old";
  std::ofstream(dir.path() / "rec" / "notes.txt") << "mine";
  Record(dir, "");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "rec" / "frame-999999.png"));
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "rec" / "notes.txt"));
}

TEST(Recorder, AFrameThatCannotBeWrittenStopsTheRun) {
  TempDir dir;
  std::filesystem::create_directories(dir.path() / "rec" / "frame-000001.png");
  const Result result = Record(dir, "1 1\n23 q\n");
  EXPECT_EQ(result.exit_code, pc::exit_code::cant_write);
  EXPECT_NE(result.log.find("tessaloop: cannot write the recording: "), std::string::npos)
      << result.log;
}

TEST(Recorder, RefusesABadKeyScriptBeforeTheRunStarts) {
  struct Case {
    const char* keys;
    const char* message;
  };
  for (const Case& c : {Case{"1 1\n\n2.5 banana\n", "keys.txt: line 3: "},
                        Case{"3 1\n2 q\n", "keys.txt: line 2: "}}) {
    TempDir dir;
    const Result result = Record(dir, c.keys);
    EXPECT_EQ(result.exit_code, pc::exit_code::usage) << c.keys;
    EXPECT_NE(result.log.find(c.message), std::string::npos) << result.log;
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "rec")) << c.keys;
  }
  TempDir dir;
  pc::RecordOptions options;
  options.directory = dir.path() / "rec";
  options.key_script = dir.path() / "missing.txt";
  std::ostringstream out, log;
  EXPECT_EQ(pc::RunRecording(options, MusicDisk, out, false, log), pc::exit_code::no_input);
  EXPECT_NE(log.str().find("missing.txt"), std::string::npos);
}

}  // namespace

// The same through the program's command line, in a directory that holds the disk.
TEST(Recorder, FromTheCommandLine) {
  TempDir dir;
  std::filesystem::create_directories(dir.path() / "disk");
  recording::CopyDiskWithout(dir.path() / "disk", {});
  auto run = [&](const std::string& keys, const std::string& more) {
    std::ofstream(dir.path() / "keys.txt") << keys;
    const std::string command = "cd '" + (dir.path() / "disk").string() + "' && '" +
                                TESSALOOP_EXECUTABLE + "' --record ../rec --keys ../keys.txt " +
                                more + " >../out.txt 2>../err.txt";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  auto read = [&](const char* name) {
    std::ifstream in(dir.path() / name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  };
  EXPECT_EQ(run("1 3\n22 q\n", ""), 0);
  EXPECT_NE(read("out.txt").find("Tessaloop Music Disk - Public Release 1.0"), std::string::npos);
  EXPECT_EQ(read("err.txt"), "");
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "rec" / "audio.wav"));

  EXPECT_EQ(run("1 3\n", "--until 2.5"), pc::exit_code::cut_short);
  EXPECT_EQ(read("err.txt"), "tessaloop: recording ended at 2.500 s: the time limit was reached\n");
  EXPECT_EQ(read("out.txt"), "");

  EXPECT_EQ(run("1 3\nlater q\n", ""), pc::exit_code::usage);
  EXPECT_NE(read("err.txt").find("keys.txt: line 2: "), std::string::npos) << read("err.txt");
}
