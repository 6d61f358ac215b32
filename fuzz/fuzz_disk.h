// A directory of the fuzzing process's own, where an input becomes a file on the machine's disk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

namespace fuzz {

// Created on first use, removed when the process ends.
const std::filesystem::path& DiskDirectory();
void WriteDiskFile(std::string_view name, std::span<const std::uint8_t> bytes);

// Ends the run as a finding: libFuzzer keeps the input that got here.
[[noreturn]] void Finding(const char* what);

}  // namespace fuzz
