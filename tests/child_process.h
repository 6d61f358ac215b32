// Processes a test starts (the program, an X server, a session bus), ended if the test leaves
// them running, so that a failed assertion leaves nothing behind.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace test_support {

// Whether a tool of that name is on the PATH.
bool OnPath(const char* tool);

// A child process, killed (SIGKILL) and reaped if it is still running when this goes.
class ChildProcess {
 public:
  ChildProcess() = default;
  explicit ChildProcess(pid_t pid) : pid_(pid) {}
  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&& other) noexcept;
  ~ChildProcess() { end(); }

  pid_t pid() const { return pid_; }
  bool running();
  // The exit code once the child has ended within `limit`; nothing otherwise (or if killed).
  std::optional<int> wait(std::chrono::milliseconds limit);
  void signal(int number);
  // Asks the child to end (SIGTERM) and waits up to `limit` for it.
  void terminate(std::chrono::milliseconds limit);

 private:
  void end();

  pid_t pid_ = -1;
  std::optional<int> status_;
};

using Environment = std::vector<std::pair<std::string, std::string>>;

// Runs `argv` (looked up on the PATH) with `environment` added, its standard output and error
// into `output`; `report_fd`, when given, becomes the child's descriptor 3.
ChildProcess Spawn(std::vector<std::string> argv, const Environment& environment,
                   const std::filesystem::path& output, int report_fd = -1);

}  // namespace test_support
