#include "tools/lib/demo_disk.h"

void tools::WriteDriverFiles(const std::filesystem::path&) {}
