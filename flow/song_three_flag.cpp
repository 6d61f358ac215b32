#include "flow/stages.h"

std::uint8_t SongThreeFlag = 0;
