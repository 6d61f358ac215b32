// The stages of a run, in the order the entry runs them.
#pragma once

#include <cstdint>
#include <string_view>

// Set by the menu just before the third song; read and cleared by the player.
extern std::uint8_t SongThreeFlag;

void SoundSetup();
void IntroSequence();
[[noreturn]] void SongMenu();
void PlaySong(std::string_view file_name);
[[noreturn]] void ExitScreen();
