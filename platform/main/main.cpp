// tessaloop: the Tessaloop Music Disk on its own emulated PC.
#include <cstring>
#include <exception>
#include <iostream>

#include <unistd.h>

#include "flow/music_disk.h"
#include "platform/machine.h"
#include "platform/text_dump.h"

namespace {

void PrintUsage() {
  std::cout << "Usage: tessaloop [--help] [--version]\n"
               "Plays the Tessaloop Music Disk from the data files in the current directory.\n";
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0) {
      PrintUsage();
      return 0;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::cout << "tessaloop " << TESSALOOP_VERSION << "\n";
      return 0;
    }
    std::cerr << "tessaloop: unknown option " << argv[i] << "\n";
    PrintUsage();
    return 64;
  }
  try {
    pc::MachineConfig config;
    config.clock = pc::ClockMode::real_time;
    pc::Machine machine(config);
    const pc::RunResult result = pc::RunProgram(machine, MusicDisk);
    pc::WriteLastTextScreen(machine, result, std::cout, isatty(STDOUT_FILENO) != 0);
    return result.exit_code;
  } catch (const std::exception& e) {  // the machine could not start (e.g. no text font)
    std::cerr << "tessaloop: " << e.what() << "\n";
    return 1;
  }
}
