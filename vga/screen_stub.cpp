#include "vga/screen.h"

void SetVideoMode(std::uint8_t) {}
