#include "platform/clock.h"

#include <algorithm>

namespace pc {

Clock::Clock(ClockMode mode) : mode_(mode), epoch_(std::chrono::steady_clock::now()) {}

MachineTime Clock::wall_now() const {
  return std::chrono::duration_cast<MachineTime>(std::chrono::steady_clock::now() - epoch_);
}

MachineTime Clock::now() const {
  if (mode_ == ClockMode::virtual_time) return virtual_now_;
  return std::max(wall_now(), MachineTime(lead_.load(std::memory_order_relaxed)));
}

void Clock::sleep_until(MachineTime t) {
  if (mode_ == ClockMode::virtual_time) {
    virtual_now_ = std::max(virtual_now_, t);
    return;
  }
  if (t <= now()) return;
  if (t - wall_now() <= short_wait) {
    lead_.store(t.count(), std::memory_order_relaxed);
    return;
  }
  std::unique_lock lock(mutex_);
  woken_.wait_until(lock, epoch_ + t, [this] { return wake_pending_; });
  wake_pending_ = false;
}

void Clock::wake() {
  if (mode_ == ClockMode::virtual_time) return;
  {
    std::lock_guard lock(mutex_);
    wake_pending_ = true;
  }
  woken_.notify_all();
}

}  // namespace pc
