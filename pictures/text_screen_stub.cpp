#include "pictures/text_screen.h"

const std::uint8_t* GlyphSource = nullptr;
