#include <gtest/gtest.h>

#include "platform/machine.h"
#include "platform/pc.h"

namespace {

TEST(Machine, VirtualClockRunsTenSecondsOfRetraceWaitsQuickly) {
  pc::Machine machine;
  pc::MachineScope scope(machine);
  for (int frame = 0; frame < 701; ++frame) {
    while ((pc::PortIn(0x3DA) & 8) != 0) {
    }
    while ((pc::PortIn(0x3DA) & 8) == 0) {
    }
  }
  EXPECT_EQ(pc::VgaCard::retrace_at(machine.now()), 701u);
  EXPECT_NEAR(std::chrono::duration<double>(machine.now()).count(), 10.002, 0.01);
}

}  // namespace
