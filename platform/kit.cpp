// The sound kit's entry points on the machine bound to the calling thread.
#include "platform/kit.h"

#include "platform/machine.h"

namespace pc::kit {

namespace {

SoundKit& Kit() {
  Machine& machine = CurrentMachine();
  machine.note_activity();
  return machine.sound();
}

}  // namespace

std::uint16_t LoadDriver(std::string_view file_name, std::uint32_t position, std::uint8_t rate_khz,
                         std::uint16_t buffer_setting, std::uint16_t& base_port, std::uint8_t& irq,
                         std::uint8_t& dma) {
  return Kit().load_driver(file_name, position, rate_khz, buffer_setting, base_port, irq, dma);
}

std::uint16_t LoadModule(std::uint16_t handle, std::uint32_t position, std::uint16_t& ems_flag,
                         std::uint8_t* header) {
  return Kit().load_module(handle, position, ems_flag, header);
}

std::uint16_t OpenOutput(std::uint16_t channels, std::uint8_t mode) {
  return Kit().open_output(channels, mode);
}

std::uint8_t Control(std::uint8_t code) {
  return Kit().control(code);
}
void StartMusic() {
  Kit().start_music();
}
void StopMusic() {
  Kit().stop_music();
}
void CloseOutput() {
  Kit().close_output();
}
void FreeModule() {
  Kit().free_module();
}
void FreeDriver() {
  Kit().free_driver();
}

}  // namespace pc::kit
