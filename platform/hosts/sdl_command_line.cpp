#include "platform/hosts/sdl_command_line.h"

#include <string_view>

namespace pc {

namespace {

// "--name VALUE" or "--name=VALUE": the value, advancing `i` past it; nothing when `argument` is
// not this option. `missing` is set when the option is there without a value.
std::optional<std::string> OptionValue(std::string_view name, std::span<const char* const> args,
                                       std::size_t& i, bool& missing) {
  const std::string_view argument = args[i];
  if (argument == name) {
    if (i + 1 >= args.size()) {
      missing = true;
      return std::nullopt;
    }
    return std::string(args[++i]);
  }
  if (argument.size() > name.size() && argument.starts_with(name) && argument[name.size()] == '=') {
    return std::string(argument.substr(name.size() + 1));
  }
  return std::nullopt;
}

}  // namespace

ParsedCommandLine ParseCommandLine(std::span<const char* const> arguments) {
  CommandLine options;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    bool missing = false;
    if (argument == "--help" || argument == "-h") {
      options.help = true;
    } else if (argument == "--version") {
      options.version = true;
    } else if (argument == "--fullscreen") {
      options.fullscreen = true;
    } else if (auto dir = OptionValue("--capture-dir", arguments, i, missing)) {
      if (dir->empty()) return {std::nullopt, "--capture-dir needs a directory"};
      options.capture_dir = *dir;
    } else if (missing) {
      return {std::nullopt, std::string(argument) + " needs a value"};
    } else {
      return {std::nullopt, "unknown option " + std::string(argument)};
    }
  }
  return {options, {}};
}

std::string UsageText() {
  return "Usage: tessaloop [--fullscreen] [--capture-dir DIR] [--help] [--version]\n"
         "Plays the Tessaloop Music Disk from the data files in the current directory.\n"
         "\n"
         "  --fullscreen       start in full screen (Alt+Enter or F11 switch)\n"
         "  --capture-dir DIR  where Ctrl+F5 writes screenshots (default: the current directory)\n"
         "  --help             show this text\n"
         "  --version          show the version\n";
}

}  // namespace pc
