// Scan-out cost per retrace: what a waiting text screen, a blinking cursor, a full text redraw
// and mode 13h's palette cycling cost, and the share of one core that a real-time host spends
// scanning out a waiting text screen at 70 retraces a second.
#include <chrono>
#include <cstdio>

#include "platform/hosts/text_font.h"
#include "platform/vga/vga_card.h"
#include "platform/vga/vga_scanout.h"
#include "platform/vga/video_bios.h"

namespace {

template <typename Step>
double MicrosecondsPer(int count, Step step) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < count; ++i) step(i);
  const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
  return took.count() / count;
}

}  // namespace

int main() {
  pc::VgaCard card;
  pc::VideoBios bios(card, pc::StandardTextFont());
  bios.set_mode(0x03);
  for (std::size_t i = 0; i < 4000; i += 2)
    card.text()[i] = static_cast<std::uint8_t>('A' + i % 26);
  pc::Scanout scanout;
  scanout.update(card, 0);

  const double waiting = MicrosecondsPer(20000, [&](int) { scanout.update(card, 1); });
  // Retraces 0 and 8 differ in the cursor's phase only.
  const double cursor = MicrosecondsPer(2000, [&](int i) { scanout.update(card, (i % 2) * 8u); });
  const double full = MicrosecondsPer(500, [&](int i) {
    card.dac()[0] = static_cast<std::uint8_t>(i % 64);  // the background colour changes
    scanout.update(card, 0);
  });

  bios.set_mode(0x13);
  for (std::size_t i = 0; i < 64000; ++i) card.graphics()[i] = static_cast<std::uint8_t>(i);
  scanout.update(card, 0);
  const double graphics_still = MicrosecondsPer(5000, [&](int) { scanout.update(card, 1); });
  const double cycling = MicrosecondsPer(500, [&](int i) {
    card.dac()[3 + i % 700] ^= 1;
    scanout.update(card, 1);
  });

  std::printf("text, nothing changed:   %8.2f us/retrace (%.3f%% of a core at 70 Hz)\n", waiting,
              waiting * 70.086 / 1e4);
  std::printf("text, cursor blink:      %8.2f us/retrace\n", cursor);
  std::printf("text, all cells redrawn: %8.2f us/retrace\n", full);
  std::printf("13h, nothing changed:    %8.2f us/retrace\n", graphics_still);
  std::printf("13h, DAC changed:        %8.2f us/retrace\n", cycling);
}
