// The run-time facade over the machine bound to the calling thread.
#include "platform/pc.h"

#include <cstring>
#include <ostream>
#include <string>

#include "platform/machine.h"

namespace pc {

namespace {

Machine& M() {
  return CurrentMachine();
}

// Any action but a status read ends a polling run of 3DAh reads.
Machine& Active() {
  Machine& machine = M();
  machine.note_activity();
  return machine;
}

}  // namespace

std::uint8_t PortIn(std::uint16_t port) {
  if (port == 0x3DA) return M().read_input_status();
  Machine& machine = Active();
  switch (port) {
    case 0x3C9:
      return machine.vga().read_dac_data();
    case 0x60:
      machine.advance_to(machine.now());
      machine.note_key_poll();
      return machine.keyboard().port60();
    default:
      return 0xFF;
  }
}

void PortOut(std::uint16_t port, std::uint8_t value) {
  VgaCard& vga = Active().vga();
  switch (port) {
    case 0x3C7:
      vga.write_dac_read_index(value);
      break;
    case 0x3C8:
      vga.write_dac_write_index(value);
      break;
    case 0x3C9:
      vga.write_dac_data(value);
      break;
    default:
      break;
  }
}

std::uint8_t* VideoSegment() {
  return M().vga().graphics().data();
}
std::uint8_t* TextSegment() {
  return M().vga().text().data();
}

void Move(const void* source, void* destination, std::size_t count) {
  Machine& machine = Active();
  count = machine.memory().room_in_segment(destination,
                                           machine.memory().room_in_segment(source, count));
  std::memmove(destination, source, count);
  machine.charge_video_bytes(machine.memory().video_bytes_in(source, count) +
                             machine.memory().video_bytes_in(destination, count));
}

void FillChar(void* destination, std::size_t count, std::uint8_t value) {
  Machine& machine = Active();
  count = machine.memory().room_in_segment(destination, count);
  std::memset(destination, value, count);
  machine.charge_video_bytes(machine.memory().video_bytes_in(destination, count));
}

std::uint8_t* GetMem(std::uint32_t size) {
  std::uint8_t* block = Active().heap().take(size);
  if (block == nullptr) RunError(203, "GetMem");
  return block;
}

void FreeMem(void* block, std::uint32_t size) {
  if (!Active().heap().give_back(block, size)) RunError(204, "FreeMem");
}

void VideoInterrupt(Registers& r) {
  Active().video_bios().interrupt(r);
}

bool KeyPressed() {
  Machine& machine = Active();
  machine.advance_to(machine.now());
  const bool pressed = machine.run_time().has_pending_scan_code || machine.keyboard().has_key();
  if (!pressed) machine.note_key_poll();
  return pressed;
}

char ReadKey() {
  Machine& machine = Active();
  if (machine.run_time().has_pending_scan_code) {
    machine.run_time().has_pending_scan_code = false;
    return static_cast<char>(machine.run_time().pending_scan_code);
  }
  machine.wait_for_key();
  const BiosKey key = machine.keyboard().pop_key();
  if (machine.keyboard().take_break()) Halt(255);
  if (key.character == 0) {
    machine.run_time().pending_scan_code = key.scan_code;
    machine.run_time().has_pending_scan_code = true;
  }
  return static_cast<char>(key.character);
}

char UpCase(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

void ClrScr() {
  Active().console().clear();
}
void GotoXY(int column, int row) {
  Active().console().go_to(column, row);
}
void TextColor(std::uint8_t colour) {
  Active().console().set_foreground(colour);
}
void TextBackground(std::uint8_t colour) {
  Active().console().set_background(colour);
}
void Write(std::string_view text) {
  Active().console().write(text);
}
void WriteLn(std::string_view text) {
  Active().console().write_line(text);
}

void Delay(std::uint16_t milliseconds) {
  Active().spend(std::chrono::milliseconds(milliseconds));
}

void Randomize() {
  Machine& machine = Active();
  machine.run_time().random_seed = machine.clock_seed();
}

std::uint16_t Random(std::uint16_t range) {
  // The run-time's linear congruential generator; the draw scales the seed to the range.
  std::uint32_t& seed = Active().run_time().random_seed;
  seed = seed * 134775813u + 1u;
  return static_cast<std::uint16_t>((static_cast<std::uint64_t>(seed) * range) >> 32);
}

bool CoprocessorPresent() {
  return M().config().coprocessor;
}

void StdOutLine(std::string_view text) {
  std::ostream& out = Active().out();
  out << text << '\n';
  out.flush();
}

void Halt(std::uint8_t exit_code) {
  throw RunResult{exit_code, false, {}};
}

void RunError(std::uint16_t error, std::string_view place) {
  StdOutLine("Runtime error " + std::to_string(error) + " at " + std::string(place) + ".");
  throw RunResult{error, false, {}, true};
}

std::uint16_t DosOpen(std::string_view name, std::uint8_t mode, std::uint16_t& handle) {
  return Active().files().open(name, mode, handle);
}
std::uint16_t DosRead(std::uint16_t handle, void* buffer, std::uint16_t count,
                      std::uint16_t& bytes_read) {
  Machine& machine = Active();
  count = static_cast<std::uint16_t>(machine.memory().room_in_segment(buffer, count));
  return machine.files().read(handle, buffer, count, bytes_read);
}
std::uint16_t DosSeek(std::uint16_t handle, std::uint32_t offset) {
  return Active().files().seek(handle, offset);
}
std::uint16_t DosFileSize(std::uint16_t handle, std::uint32_t& size) {
  return Active().files().size(handle, size);
}
std::uint16_t DosEof(std::uint16_t handle, bool& at_end) {
  return Active().files().eof(handle, at_end);
}
std::uint16_t DosClose(std::uint16_t handle) {
  return Active().files().close(handle);
}

void ReadVectorSegment(std::uint8_t vector, std::uint16_t offset, void* out, std::uint16_t count) {
  // The EMS driver's device header: its name at offset 10 of the segment of vector 67h.
  static constexpr char ems_name[] = "EMMXXXX0";
  auto* bytes = static_cast<std::uint8_t*>(out);
  count = static_cast<std::uint16_t>(Active().memory().room_in_segment(out, count));
  for (std::uint16_t i = 0; i < count; ++i) {
    const int at = offset + i - 10;
    bytes[i] = (vector == 0x67 && at >= 0 && at < 8) ? static_cast<std::uint8_t>(ems_name[at]) : 0;
  }
}

}  // namespace pc
