#include "flow/stages.h"

void PlaySong(std::string_view) {}
