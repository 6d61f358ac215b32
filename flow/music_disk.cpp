#include "flow/music_disk.h"

#include "flow/stages.h"
#include "pictures/pcx.h"
#include "pictures/text_screen.h"
#include "platform/pc.h"
#include "vga/fades.h"
#include "vga/plasma.h"
#include "vga/screen.h"

namespace {

// Every program-wide variable starts at zero, and the stages rely on it.
void ZeroProgramState() {
  SongThreeFlag = 0;
  GlyphSource = nullptr;
  PcxPalette.fill(0);
  PlasmaCos.fill(0);
  PlasmaSin.fill(0);
}

}  // namespace

void MusicDisk() {
  ZeroProgramState();
  if (!pc::CoprocessorPresent()) {
    pc::StdOutLine("Numeric co-processor required");
    pc::Halt(255);
  }
  InitPcxUnit();
  SoundSetup();
  FadeToBlack();
  SetVideoMode(0x13);
  IntroSequence();
  SongMenu();
}
