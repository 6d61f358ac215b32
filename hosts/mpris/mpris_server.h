// The desktop's media player controls for the disk: an MPRIS server (the org.mpris.MediaPlayer2
// interfaces freedesktop.org defines for media players) on the session bus,
// through sd-bus. Media keys, a desktop's sound menu, playerctl and the like see the song playing
// (its module's title, the group, the disk, its length and position), pause and resume it, go to
// the next or previous song and back to the menu, and set the volume.
//
// Everything of the bus happens on a thread of the server's own: connecting, taking a name,
// answering calls, telling changes. Nothing waits for the bus on the window's or the machine's
// thread, and without a session bus the server says so in one line of `log` and does nothing
// more: the disk plays on.
#pragma once

#include <atomic>
#include <iosfwd>
#include <mutex>
#include <string>
#include <thread>

#include "hosts/common/desktop_player.h"

namespace pc {

class MprisServer final : public DesktopPlayer {
 public:
  explicit MprisServer(std::ostream& log);
  ~MprisServer() override;
  MprisServer(const MprisServer&) = delete;
  MprisServer& operator=(const MprisServer&) = delete;

  void attach(PlayerControls& controls) override;
  void detach() override;
  void changed() override;

  // The bus name taken, once the server is on the bus; empty before (or without a bus).
  std::string bus_name() const;

  class Bus;  // the bus thread's own

 private:
  void serve();
  void wake();

  std::ostream& log_;
  PlayerControls* controls_ = nullptr;
  std::thread thread_;
  int wake_fd_ = -1;
  std::atomic<bool> stopping_{false};
  std::atomic<bool> changed_{false};
  mutable std::mutex name_mutex_;
  std::string bus_name_;
};

}  // namespace pc
