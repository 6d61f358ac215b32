#include "tools/lib/demo_disk.h"

void tools::WriteDemoPictures(const std::filesystem::path&) {}
