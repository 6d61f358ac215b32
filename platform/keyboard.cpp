#include "platform/keyboard.h"

namespace pc {

void Keyboard::post(const KeyEvent& event) { queue_.push_back(event); }

MachineTime Keyboard::next_event_time() const {
  MachineTime next = queue_.empty() ? MachineTime::max() : queue_.front().time;
  if (repeating_ && next_repeat_ < next) next = next_repeat_;
  return next;
}

void Keyboard::run_until(MachineTime t) {
  while (!queue_.empty() && queue_.front().time <= t) {
    apply(queue_.front());
    queue_.pop_front();
  }
}

void Keyboard::apply(const KeyEvent& event) {
  port60_ = static_cast<std::uint8_t>(event.pressed ? event.scan_code : event.scan_code | 0x80);
  if (event.pressed) push({static_cast<std::uint8_t>(event.character), event.scan_code});
}

void Keyboard::push(BiosKey key) {
  if (buffer_.size() < buffer_capacity) buffer_.push_back(key);
}

BiosKey Keyboard::pop_key() {
  if (buffer_.empty()) return {};
  const BiosKey key = buffer_.front();
  buffer_.pop_front();
  return key;
}

bool Keyboard::take_break() {
  const bool was = break_pending_;
  break_pending_ = false;
  return was;
}

}  // namespace pc
