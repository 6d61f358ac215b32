// The machine's one time base. Virtual mode advances only when the program waits, so a whole run
// takes milliseconds and is exactly repeatable; real-time mode follows the steady clock and
// really sleeps. Hosts may wake a real-time sleeper early (a key arrived, the window closed).
//
// In real time a wait shorter than short_wait does not sleep: the machine's time steps ahead of
// the wall clock instead, by at most that much, and the next longer sleep gives it back. A
// program polling the retrace bit would otherwise sleep twice a frame, once for the 64 us that
// the bit stays set; a host thread's sleep and wake-up costs more than such a wait is worth.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace pc {

using MachineTime = std::chrono::nanoseconds;  // since power-on

enum class ClockMode { virtual_time, real_time };

class Clock {
 public:
  static constexpr MachineTime short_wait{std::chrono::microseconds(250)};

  explicit Clock(ClockMode mode);

  ClockMode mode() const { return mode_; }
  // Thread-safe in real time.
  MachineTime now() const;
  // Returns at `t` (virtual: at once), or earlier in real time when woken.
  void sleep_until(MachineTime t);
  // Real time: ends a sleep in progress. Thread-safe.
  void wake();

 private:
  ClockMode mode_;
  MachineTime wall_now() const;

  MachineTime virtual_now_{0};
  std::atomic<MachineTime::rep> lead_{0};  // real time: the machine's time is at least this
  std::chrono::steady_clock::time_point epoch_;
  std::mutex mutex_;
  std::condition_variable woken_;
  bool wake_pending_ = false;
};

}  // namespace pc
