// The machine's one time base. Virtual mode advances only when the program waits, so a whole run
// takes milliseconds and is exactly repeatable; real-time mode follows the steady clock and
// really sleeps. Hosts may wake a real-time sleeper early (a key arrived, the window closed).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace pc {

using MachineTime = std::chrono::nanoseconds;  // since power-on

enum class ClockMode { virtual_time, real_time };

class Clock {
 public:
  explicit Clock(ClockMode mode);

  ClockMode mode() const { return mode_; }
  MachineTime now() const;
  // Returns at `t` (virtual: at once), or earlier in real time when woken.
  void sleep_until(MachineTime t);
  // Real time: ends a sleep in progress. Thread-safe.
  void wake();

 private:
  ClockMode mode_;
  MachineTime virtual_now_{0};
  std::chrono::steady_clock::time_point epoch_;
  std::mutex mutex_;
  std::condition_variable woken_;
  bool wake_pending_ = false;
};

}  // namespace pc
