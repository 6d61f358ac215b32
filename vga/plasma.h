// The song player's still plasma and the wave tables behind it.
#pragma once

#include <array>
#include <cstdint>

extern std::array<std::uint8_t, 320> PlasmaCos;
extern std::array<std::uint8_t, 320> PlasmaSin;

void BuildPlasmaTables();
void DrawPlasma();
