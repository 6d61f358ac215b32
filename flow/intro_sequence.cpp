#include "flow/stages.h"

void IntroSequence() {}
