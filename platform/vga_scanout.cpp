// Scan-out: what the monitor shows at a retrace.
#include "platform/vga_card.h"

namespace pc {

void VgaCard::scan_out(std::uint64_t retrace, Frame& frame) const {
  frame.retrace = retrace;
  frame.width = 320;
  frame.height = 200;
  frame.pixels.resize(320 * 200);
  for (std::size_t i = 0; i < 320 * 200; ++i) {
    const std::uint8_t* c = &dac_[graphics_[i] * 3];
    frame.pixels[i] = static_cast<std::uint32_t>(Expand6To8(c[0])) << 16 |
                      static_cast<std::uint32_t>(Expand6To8(c[1])) << 8 | Expand6To8(c[2]);
  }
}

}  // namespace pc
