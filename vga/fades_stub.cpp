#include "vga/fades.h"

void FadeToBlack() {}
