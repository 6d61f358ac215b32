#include "flow/stages.h"

#include "platform/pc.h"

void ExitScreen() { pc::Halt(0); }
