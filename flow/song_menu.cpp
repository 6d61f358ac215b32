#include "flow/stages.h"

void SongMenu() { ExitScreen(); }
