// However a recording's run ends, what it wrote plays: killed outright, ended by SIGTERM or by
// two Ctrl-C, its disk filled by another program, its file size limit reached. Each form is read
// back by FFmpeg from start to end, the sound and the pictures together. (A live capture whose
// display goes away is sdl_window_test.cpp's.)
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>

#include "hosts/common/exit_codes.h"
#include "tests/file_text.h"
#include "tests/recording_files.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using recording::Quoted;
using recording::TempDir;

// The card, then song 2 until a key that comes only after the run would end: the run goes on
// until something ends it.
constexpr const char* keys = "1 1\n1.5 2\n590 esc\n";

constexpr const char* forms[] = {"show.avi", "show.mkv",  "show.mp4",
                                 "song.wav", "song.flac", "frames/"};

using test_support::FileText;

// The program recording into `target` (below `dir`). A folder of frames grows fastest: it is
// given less machine time.
std::string Command(const fs::path& dir, const fs::path& target) {
  const char* until = target.string().ends_with("/") ? "30" : "120";
  return "cd '" TESSALOOP_DISK_DIR "' && exec '" TESSALOOP_EXECUTABLE "' --record " +
         Quoted(target) + " --keys " + Quoted(dir / "keys.txt") + " --until " + until +
         " >/dev/null 2>" + Quoted(dir / "err.txt");
}

pid_t Spawn(const std::string& command) {
  const char* argv[] = {"sh", "-c", command.c_str(), nullptr};
  pid_t child = 0;
  if (posix_spawnp(&child, "sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
    return -1;
  }
  return child;
}

// Once the recording is well under way: its file (or its folder's list) has grown.
bool Started(const fs::path& target) {
  std::error_code ignored;
  const bool folder = target.string().ends_with("/");
  const fs::path file = folder ? target / "video.ffconcat" : target;
  return fs::file_size(file, ignored) > (folder ? 2000u : 256u * 1024u) && !ignored;
}

// A loaded machine may take a while for the first chunk of an .mkv.
bool WaitUntilStarted(const fs::path& target, pid_t child) {
  const auto limit = std::chrono::steady_clock::now() + 120s;
  while (!Started(target) && std::chrono::steady_clock::now() < limit) {
    if (waitpid(child, nullptr, WNOHANG) == child) return false;  // ended already
    std::this_thread::sleep_for(2ms);
  }
  return Started(target);
}

// What FFmpeg says of a file that ends in part of an .mkv's cluster, an .mp4's fragment or an
// .avi's chunk (a picture's compressed data cut short, a sound chunk cut inside a sample frame):
// what a process killed in the middle of writing one leaves (each is written at once, so the
// moment is short, but the test's look at the file's size may catch it there).
constexpr std::string_view cut_end_messages[] = {
    "File ended prematurely",
    "partial file",
    "Invalid NAL unit size",
    "missing picture in access unit",
    "Error splitting the input into NAL units",
    "Invalid PCM packet",
    "inflate error",
    "decompressed size",
    "Invalid data found when processing input",
};

bool OnlyACutEnd(const std::string& errors) {
  std::istringstream lines(errors);
  std::string line;
  while (std::getline(lines, line)) {
    const bool cut = std::any_of(std::begin(cut_end_messages), std::end(cut_end_messages),
                                 [&](std::string_view m) { return line.find(m) != line.npos; });
    if (!cut) return false;
  }
  return true;
}

// The form at `target` plays from its start to its end, its sound and pictures together.
void ExpectPlays(const fs::path& target, bool killed = false) {
  SCOPED_TRACE(target.filename().string());
  if (target.string().ends_with("/")) {
    // The list of frames as the concat demuxer reads it, and the WAV with a header that fits.
    const fs::path list = target / "video.ffconcat";
    EXPECT_EQ(recording::DecodeErrors(list, "-vsync vfr"), "");
    const recording::Recording rec(target);
    ASSERT_GT(rec.retraces().size(), 1u);
    const recording::Wav wav = rec.audio();
    const double sound = static_cast<double>(wav.frames()) / wav.rate;
    const double pictures = recording::TimeOf(rec.retraces().back());
    // The list is brought up to date once a second, the sound's header too: the sound may run
    // further than the list, never the other way.
    EXPECT_GT(sound, 0.0);
    EXPECT_LE(pictures, sound + 1.0);
    return;
  }
  const std::string errors = recording::DecodeErrors(target);
  if (!killed || !OnlyACutEnd(errors)) {
    EXPECT_EQ(errors, "");
  }
  const double sound = recording::StreamEnd(target, "a:0");
  EXPECT_GT(sound, 0.5);
  if (target.extension() == ".wav" || target.extension() == ".flac") return;
  const double pictures = recording::StreamEnd(target, "v:0");
  EXPECT_GT(pictures, 0.5);
  // At most a packet of sound apart (FLAC's are a ninth of a second), or a fragment cut short.
  EXPECT_NEAR(sound, pictures, killed ? 2.5 : 0.25);
}

struct End {
  const char* name;
  int exit_code;  // -1: killed
  void (*end)(pid_t);
};

void PrintTo(const End& end, std::ostream* out) {
  *out << end.name;
}

class SignalEnds : public testing::TestWithParam<End> {};

// A signal (or two) once the recording is under way; the run ends as the table says.
TEST_P(SignalEnds, EveryFormPlays) {
  if (!recording::HaveFfmpeg()) GTEST_SKIP() << "ffprobe and ffmpeg are needed";
  const End& end = GetParam();
  for (const char* form : forms) {
    SCOPED_TRACE(form);
    TempDir dir;
    std::ofstream(dir.path() / "keys.txt") << keys;
    const fs::path target = dir.path() / form;
    const pid_t child = Spawn(Command(dir.path(), target));
    ASSERT_GT(child, 0);
    if (!WaitUntilStarted(target, child)) {
      kill(child, SIGKILL);
      waitpid(child, nullptr, 0);
      FAIL() << "the recording did not get under way: " << FileText(dir.path() / "err.txt");
    }
    end.end(child);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    if (end.exit_code < 0) {
      EXPECT_TRUE(WIFSIGNALED(status));
    } else {
      ASSERT_TRUE(WIFEXITED(status)) << FileText(dir.path() / "err.txt");
      EXPECT_EQ(WEXITSTATUS(status), end.exit_code) << FileText(dir.path() / "err.txt");
    }
    ExpectPlays(target, end.exit_code < 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    RecordingEnds, SignalEnds,
    testing::Values(End{"SIGKILL", -1, [](pid_t child) { kill(child, SIGKILL); }},
                    End{"SIGTERM", pc::exit_code::interrupted,
                        [](pid_t child) { kill(child, SIGTERM); }},
                    End{"SecondSigint", pc::exit_code::interrupted,
                        [](pid_t child) {
                          kill(child, SIGINT);
                          std::this_thread::sleep_for(50ms);
                          kill(child, SIGINT);
                        }}),
    [](const testing::TestParamInfo<End>& end) { return std::string(end.param.name); });

class RoomEnds : public testing::TestWithParam<bool> {};

// The disk runs short: another program fills it (a small file system of the test's own, where
// the system lets a user have one), or the process's file size limit is reached. The run ends
// with 73 and says which, and what was recorded plays.
TEST_P(RoomEnds, EveryFormPlays) {
  if (!recording::HaveFfmpeg()) GTEST_SKIP() << "ffprobe and ffmpeg are needed";
  const bool filled = GetParam();
  if (filled &&
      recording::ExitCode("unshare --user --map-root-user --mount true 2>/dev/null") != 0) {
    GTEST_SKIP() << "no file system of the test's own here (unshare)";
  }
  {
    for (const char* form : forms) {
      SCOPED_TRACE(std::string(filled ? "filled by another program, " : "ulimit -f, ") + form);
      TempDir dir;
      std::ofstream(dir.path() / "keys.txt") << keys;
      std::string script;
      if (filled) {
        // A small disk of its own; once the recording is under way, dd takes all its room. The
        // files are copied out to be read back (the disk goes with the namespace).
        const fs::path disk = dir.path() / "disk";
        fs::create_directory(disk);
        const fs::path target = disk / form;
        const bool folder = target.string().ends_with("/");
        const std::string started =
            "[ $(stat -c %s " + Quoted(folder ? target / "video.ffconcat" : target) +
            " 2>/dev/null || echo 0) -gt " + (folder ? "2000" : "262144") + " ]";
        script = "mount -t tmpfs -o size=64m tmpfs " + Quoted(disk) + " && (" +
                 Command(dir.path(), target) + ") & while ! " + started +
                 "; do sleep 0.01; done; dd if=/dev/zero of=" + Quoted(disk / "filler") +
                 " bs=1M 2>/dev/null; wait $!; echo $? >" + Quoted(dir.path() / "code.txt") +
                 "; rm " + Quoted(disk / "filler") + "; cp -r " + Quoted(target) + " " +
                 Quoted(dir.path());
        recording::ExitCode("unshare --user --map-root-user --mount sh -c " + Quoted(script));
      } else {
        script = "ulimit -f 8192 && (" + Command(dir.path(), dir.path() / form) + "); echo $? >" +
                 Quoted(dir.path() / "code.txt");
        recording::ExitCode("bash -c " + Quoted(script));
      }
      const std::string log = FileText(dir.path() / "err.txt");
      EXPECT_EQ(FileText(dir.path() / "code.txt"), "73\n") << log;
      // Found by the recorder's look at the room, or by a write the disk refused.
      const bool says_why =
          log.find(filled ? "the disk is full" : "the file size limit (ulimit -f)") !=
              std::string::npos ||
          (filled && log.find("No space left on device") != std::string::npos);
      EXPECT_TRUE(says_why) << log;
      EXPECT_NE(log.find("; what was recorded is closed and plays\n"), std::string::npos) << log;
      ExpectPlays(dir.path() / form);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(RecordingEnds, RoomEnds, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& filled) {
                           return std::string(filled.param ? "DiskFilledByAnother"
                                                           : "FileSizeLimit");
                         });

}  // namespace
