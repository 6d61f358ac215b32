#include "platform/dos/dos_files.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <system_error>

namespace pc {

namespace {

bool SameNameIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// DOS names are case-blind; host file systems usually are not. Each part of the name is matched
// exactly first, then with the first directory entry that matches it ignoring case.
std::filesystem::path Resolve(const std::filesystem::path& directory, std::string_view name) {
  std::string relative(name);
  std::replace(relative.begin(), relative.end(), '\\', '/');
  std::filesystem::path path = directory;
  for (const std::filesystem::path& part : std::filesystem::path(relative).relative_path()) {
    std::filesystem::path next = path / part;
    std::error_code error;
    if (!std::filesystem::exists(next, error) && part != "." && part != "..") {
      for (const auto& entry : std::filesystem::directory_iterator(path, error)) {
        if (SameNameIgnoringCase(entry.path().filename().string(), part.string())) {
          next = entry.path();
          break;
        }
      }
    }
    path = std::move(next);
  }
  return path;
}

}  // namespace

DosFiles::DosFiles(std::filesystem::path directory) : directory_(std::move(directory)) {}

std::uint16_t DosFiles::open(std::string_view name, std::uint8_t mode, std::uint16_t& handle) {
  if ((mode & 0x07) > 2) return dos_error::invalid_access_code;
  if (name.empty()) return dos_error::file_not_found;
  const std::filesystem::path path = Resolve(directory_, name);
  std::error_code error;
  const auto status = std::filesystem::status(path, error);
  if (!std::filesystem::exists(status)) {
    return std::filesystem::is_directory(path.parent_path(), error) ? dos_error::file_not_found
                                                                    : dos_error::path_not_found;
  }
  if (!std::filesystem::is_regular_file(status)) return dos_error::access_denied;
  if (files_.size() >= max_open) return dos_error::too_many_open_files;
  OpenFile file;
  file.stream.open(path, std::ios::binary);
  if (!file.stream) return dos_error::access_denied;
  const auto bytes = std::filesystem::file_size(path, error);
  if (error) return dos_error::access_denied;
  file.size = static_cast<std::uint32_t>(std::min<std::uintmax_t>(bytes, 0xFFFFFFFFu));
  std::uint16_t next = 5;  // after the standard handles
  while (files_.count(next) != 0) ++next;
  files_.emplace(next, std::move(file));
  opened_names_.emplace_back(name);
  handle = next;
  return dos_error::none;
}

std::uint16_t DosFiles::read(std::uint16_t handle, void* buffer, std::uint16_t count,
                             std::uint16_t& bytes_read) {
  bytes_read = 0;
  const auto it = files_.find(handle);
  if (it == files_.end()) return dos_error::invalid_handle;
  OpenFile& file = it->second;
  if (file.position >= file.size || count == 0) return dos_error::none;
  const std::uint32_t wanted = std::min<std::uint32_t>(count, file.size - file.position);
  file.stream.clear();
  file.stream.seekg(file.position);
  file.stream.read(static_cast<char*>(buffer), wanted);
  const auto got = static_cast<std::uint32_t>(std::max<std::streamsize>(file.stream.gcount(), 0));
  if (got == 0 && wanted > 0) return dos_error::read_fault;
  file.position += got;
  bytes_read = static_cast<std::uint16_t>(got);
  return dos_error::none;
}

std::uint16_t DosFiles::seek(std::uint16_t handle, std::uint32_t offset) {
  const auto it = files_.find(handle);
  if (it == files_.end()) return dos_error::invalid_handle;
  it->second.position = offset;
  return dos_error::none;
}

std::uint16_t DosFiles::size(std::uint16_t handle, std::uint32_t& bytes) {
  const auto it = files_.find(handle);
  if (it == files_.end()) return dos_error::invalid_handle;
  bytes = it->second.size;
  return dos_error::none;
}

std::uint16_t DosFiles::eof(std::uint16_t handle, bool& at_end) {
  const auto it = files_.find(handle);
  if (it == files_.end()) return dos_error::invalid_handle;
  at_end = it->second.position >= it->second.size;
  return dos_error::none;
}

std::uint16_t DosFiles::close(std::uint16_t handle) {
  return files_.erase(handle) == 1 ? dos_error::none : dos_error::invalid_handle;
}

}  // namespace pc
