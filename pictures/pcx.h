// The picture-file unit: 256-colour PCX pictures decoded straight into the VGA's memory.
#pragma once

#include <string_view>

#include "vga/screen.h"

// The palette of the last picture whose palette block was read, in 6-bit values.
extern Palette PcxPalette;

// The unit's start-up: decoded pixels go to the VideoPage.
void InitPcxUnit();
void LoadPcx(std::string_view file_name);
void DecodePcxBlock();
void SetPaletteBios(const Palette& palette);
