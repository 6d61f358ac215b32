#include "pictures/pcx.h"

Palette PcxPalette{};
void InitPcxUnit() {}
