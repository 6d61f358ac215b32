#include "vga/plasma.h"

std::array<std::uint8_t, 320> PlasmaCos{};
std::array<std::uint8_t, 320> PlasmaSin{};
