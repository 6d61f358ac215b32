// The keyboard as the program sees it: the controller's data port 60h, holding the last make or
// break code (scan code set 1), and the BIOS keyboard buffer of up to 15 keys, each a character
// code and a scan code. Hosts post key events in machine-time order; the keyboard applies them
// when machine time reaches them, adds the typematic repeats of a held key (AT default: 500 ms,
// then about 10.9 a second), and drops keys when the buffer is full.
#pragma once

#include <cstdint>
#include <deque>

#include "platform/clock.h"

namespace pc {

struct KeyEvent {
  MachineTime time{};
  std::uint8_t scan_code = 0;  // set-1 make code, without the E0 prefix
  bool extended = false;       // an E0-prefixed key: grey arrows, PgDn, right Ctrl, ...
  bool pressed = true;         // make (true) or break (false)
  char character = 0;          // what the host's layout types for this key, 0 if nothing
};

struct BiosKey {
  std::uint8_t character = 0;
  std::uint8_t scan_code = 0;
};

class Keyboard {
 public:
  static constexpr int buffer_capacity = 15;

  void post(const KeyEvent& event);
  // The time of the next queued event or typematic repeat; MachineTime::max() when none.
  MachineTime next_event_time() const;
  // Applies every event and repeat due at or before t.
  void run_until(MachineTime t);

  std::uint8_t port60() const { return port60_; }
  bool has_key() const { return !buffer_.empty(); }
  BiosKey pop_key();
  // True once after Ctrl-Break was pressed.
  bool take_break();
  bool has_queued_events() const { return !queue_.empty(); }
  std::size_t buffered() const { return buffer_.size(); }

 private:
  void apply(const KeyEvent& event);
  void push(BiosKey key);

  std::deque<KeyEvent> queue_;
  std::deque<BiosKey> buffer_;
  std::uint8_t port60_ = 0;
  bool break_pending_ = false;
  // Modifier and lock state, and the key that repeats while held.
  bool left_shift_ = false, right_shift_ = false, ctrl_ = false, alt_ = false;
  bool num_lock_ = true;
  bool repeating_ = false;
  KeyEvent held_{};
  MachineTime next_repeat_{};
};

}  // namespace pc
