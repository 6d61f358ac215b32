#include "flow/stages.h"

void SoundSetup() {}
