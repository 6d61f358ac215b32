#include "platform/hosts/sdl/sdl_display_loss.h"

#include <X11/Xlib.h>
#include <unistd.h>

#include <string_view>

namespace pc {

namespace {

// Runs inside Xlib on any thread: only what is safe there.
int DisplayLost(Display*) {
  constexpr std::string_view message = "tessaloop: the display went away\n";
  [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, message.data(), message.size());
  ::_exit(display_lost_exit_code);
}

}  // namespace

void EndTheProgramWhenTheDisplayGoes(const char* video_driver) {
  if (video_driver != nullptr && std::string_view(video_driver) == "x11") {
    XSetIOErrorHandler(DisplayLost);
  }
}

}  // namespace pc
