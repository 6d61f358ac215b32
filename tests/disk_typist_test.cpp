// The host typing the disk's keys where the disk reads them: straight to a song, the songs in
// turn, a player's next, previous and stop; and a run typed so is the run that a key script with
// the same keys at the same times gives.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "disk/flow/music_disk.h"
#include "hosts/common/disk_typist.h"
#include "hosts/common/exit_codes.h"
#include "hosts/headless/headless_host.h"
#include "tests/disk_fixture.h"
#include "tests/file_text.h"

namespace {

using namespace std::chrono_literals;

pc::ListenPlan Plan(int card, std::optional<int> song, bool play_all = false,
                    std::optional<pc::MachineTime> song_time = std::nullopt) {
  pc::ListenPlan plan;
  plan.card = card;
  plan.song = song;
  plan.play_all = play_all;
  plan.song_time = song_time;
  return plan;
}

using test_support::FileText;

// The card at the setup screen's wait, the song at the menu's first look: the recording of that
// is, file for file and byte for byte, the recording of a key file typing the same keys then.
TEST(DiskTypist, ARecordingStraightToASongIsThatOfTheSameKeysTypedByHand) {
  pc::DiskTypist typist(Plan(5, 3));
  std::vector<std::pair<pc::DiskStage, int>> stages;
  typist.stage_changed = [&](pc::DiskStage stage) { stages.emplace_back(stage, typist.song()); };
  pc::HeadlessOptions options;
  options.config.directory = TESSALOOP_DISK_DIR;
  options.typist = &typist;
  options.stop_at = 26s;
  const pc::HeadlessRun run = pc::RunHeadless(MusicDisk, options);
  ASSERT_EQ(run.end_time, 26s) << run.result.reason;
  const std::vector<std::pair<pc::DiskStage, int>> expected = {
      {pc::DiskStage::intro, 0}, {pc::DiskStage::menu, 3}, {pc::DiskStage::song, 3}};
  EXPECT_EQ(stages, expected);
  EXPECT_TRUE(typist.done());
  const std::string script = typist.key_script();
  ASSERT_EQ(std::count(script.begin(), script.end(), '\n'), 2) << script;
  EXPECT_NE(script.find(" 5\n"), std::string::npos) << script;
  EXPECT_NE(script.find(" 3\n"), std::string::npos) << script;

  fixture::TempDisk dir;
  std::ofstream(dir.path() / "keys.txt") << script;
  const auto record = [&](const std::string& into, const std::string& keys) {
    const std::string command = std::string("'") + TESSALOOP_EXECUTABLE + "' --record '" +
                                (dir.path() / into).string() + "/' " + keys + " --until 26 '" +
                                TESSALOOP_DISK_DIR + "' >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  ASSERT_EQ(record("typed", "--card 5 --song 3"), pc::exit_code::cut_short);
  ASSERT_EQ(record("by_hand", "--keys '" + (dir.path() / "keys.txt").string() + "'"),
            pc::exit_code::cut_short);
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path() / "typed")) {
    names.insert(entry.path().filename().string());
  }
  ASSERT_GT(names.size(), 300u) << "the plasma's frames";
  std::size_t same = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path() / "by_hand")) {
    const std::string name = entry.path().filename().string();
    ASSERT_TRUE(names.contains(name)) << name;
    ASSERT_EQ(FileText(entry.path()), FileText(dir.path() / "typed" / name)) << name;
    ++same;
  }
  EXPECT_EQ(same, names.size());
}

// The songs that the typist entered, in order, and how long each played (machine time from the
// player's first look at the keyboard to the next menu).
struct Played {
  std::vector<int> songs;
  std::vector<pc::MachineTime> lengths;
  pc::HeadlessRun run;
};

Played PlayWith(pc::ListenPlan plan,
                const std::function<void(pc::DiskTypist&, int)>& at_song = {}) {
  Played played;
  pc::DiskTypist typist(plan);
  pc::Machine* machine = nullptr;
  pc::MachineTime started{};
  typist.stage_changed = [&](pc::DiskStage stage) {
    if (stage == pc::DiskStage::song) {
      played.songs.push_back(typist.song());
      started = machine->now();
      if (at_song) at_song(typist, static_cast<int>(played.songs.size()));
    } else if (stage == pc::DiskStage::menu && !played.songs.empty()) {
      played.lengths.push_back(machine->now() - started);
    }
  };
  pc::HeadlessOptions options;
  options.config.directory = TESSALOOP_DISK_DIR;
  options.typist = &typist;
  options.stop_when_polled_out_of_keys = true;
  options.stop_at = 30min;
  options.prepare = [&](pc::Machine& m) { machine = &m; };
  played.run = pc::RunHeadless(MusicDisk, options);
  return played;
}

TEST(DiskTypist, PlaysTheSongsInTurnForTheirTimeAndStopsAtTheMenu) {
  const Played played = PlayWith(Plan(1, std::nullopt, true, 4s));
  const std::vector<int> all = {1, 2, 3, 4, 5, 6};
  EXPECT_EQ(played.songs, all);
  ASSERT_EQ(played.lengths.size(), 6u);
  const pc::SoundKit& sound = played.run.machine->sound();
  for (std::size_t i = 0; i < 6; ++i) {
    if (i == 2) continue;  // the song played once, to its end
    // Four seconds of music, then Esc and the fade to black (64 retraces).
    EXPECT_GT(played.lengths[i], 4s) << i;
    EXPECT_LT(played.lengths[i], 6s) << i;
  }
  EXPECT_GT(played.lengths[2], 6s);
  // Back in the menu with nothing left to type: the run ends there.
  EXPECT_TRUE(played.run.result.by_host);
  EXPECT_FALSE(sound.playing());
  EXPECT_NE(played.run.result.reason.find("no key is left"), std::string::npos);
}

TEST(DiskTypist, ALoopingSongPlaysInTurnToWhereItLoops) {
  const Played played = PlayWith(Plan(2, 6, true));
  ASSERT_EQ(played.songs, std::vector<int>{6});
  ASSERT_EQ(played.lengths.size(), 1u);
  const pc::MachineTime loop = played.run.machine->sound().song_length();
  EXPECT_GT(loop, 1s);
  EXPECT_GT(played.lengths[0], loop);
  EXPECT_LT(played.lengths[0], loop + 2s);
}

TEST(DiskTypist, NextPreviousAndStopGoThroughTheMenu) {
  using Request = pc::DiskTypist::Request;
  const Played played = PlayWith(Plan(1, 1), [](pc::DiskTypist& typist, int nth) {
    EXPECT_EQ(typist.can_go_previous(), typist.song() > 1) << nth;
    EXPECT_TRUE(typist.can_go_next());
    typist.request(nth == 1 ? Request::next : nth == 2 ? Request::previous : Request::stop);
  });
  EXPECT_EQ(played.songs, (std::vector<int>{1, 2, 1}));
  EXPECT_EQ(played.lengths.size(), 3u);
  EXPECT_FALSE(played.run.machine->sound().playing());
}

TEST(DiskTypist, CardsAndSongsByNumberOrName) {
  EXPECT_EQ(pc::CardNumberNamed("5"), 5);
  EXPECT_EQ(pc::CardNumberNamed("SB16"), 5);
  EXPECT_EQ(pc::CardNumberNamed("gus"), 1);
  EXPECT_EQ(pc::SongNumberNamed("d3song"), 3);
  EXPECT_EQ(pc::SongNumberNamed("Why"), 6);
  EXPECT_EQ(pc::SongOfModuleFile("DONTFORG.GDM"), 4);
  for (const char* wrong : {"", "0", "7", "12", "sb", "gus.mse"}) {
    EXPECT_EQ(pc::CardNumberNamed(wrong), std::nullopt) << wrong;
    EXPECT_EQ(pc::SongNumberNamed(wrong), std::nullopt) << wrong;
  }
}

}  // namespace
