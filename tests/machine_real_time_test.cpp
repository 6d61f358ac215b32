// The real-time machine as the SDL host runs it: retrace waits end though the host's sleeps
// overrun the short retrace (2 lines, 64 microseconds) by far, as they do on a busy machine.
#include <gtest/gtest.h>

#include "platform/machine.h"
#include "platform/pc.h"

namespace {

TEST(MachineRealTime, RetraceWaitsEndEvenWhenSleepsOverrunTheRetrace) {
  pc::MachineConfig config;
  config.clock = pc::ClockMode::real_time;
  pc::Machine machine(config);
  pc::MachineScope scope(machine);
  const std::uint64_t start = pc::VgaCard::retrace_at(machine.now());
  constexpr int frames = 10;
  for (int frame = 0; frame < frames; ++frame) {
    while ((pc::PortIn(0x3DA) & 8) == 0) {
    }
    while ((pc::PortIn(0x3DA) & 8) != 0) {
    }
  }
  EXPECT_GE(pc::VgaCard::retrace_at(machine.now()) - start, static_cast<std::uint64_t>(frames));
}

}  // namespace
