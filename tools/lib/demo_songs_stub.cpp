#include "tools/lib/demo_disk.h"

void tools::WriteDemoSongs(const std::filesystem::path&, const std::filesystem::path&) {}
