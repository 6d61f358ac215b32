// The SDL2 host: the music disk in a real window, with real keys and the host's audio device.
//
// SDL's main thread owns the window, the renderer and the events; the program runs on a thread
// of its own on a real-time machine, so a present that waits for the display's vsync never
// stretches the machine's retraces. Frames come over from the machine's scan-out through a
// mailbox that holds the newest one (sdl_frame_mailbox.h); keys go the other way through
// Machine::post_key. The main thread sleeps in SDL's event wait until an event, the next frame
// (when it is due while frames come every retrace, or when a frame comes after a still picture)
// or the program's end wakes it: nothing polls.
//
// Closing the window, SIGINT and SIGTERM stop the machine at once (exit code 255, a user break),
// even inside a delay or a fade; the program's own end closes the window.
#pragma once

#include <SDL.h>

#include <filesystem>
#include <vector>

#include "platform/hosts/sdl/sdl_key_input.h"
#include "platform/hosts/sdl/sdl_picture_geometry.h"
#include "platform/hosts/sdl/sdl_presenter.h"
#include "platform/machine.h"

namespace pc {

struct SdlHostOptions {
  bool fullscreen = false;
  std::filesystem::path capture_dir;  // screenshots; empty: the current directory
  PictureStyle picture;
};

class SdlHost {
 public:
  explicit SdlHost(SdlHostOptions options);
  ~SdlHost();
  SdlHost(const SdlHost&) = delete;
  SdlHost& operator=(const SdlHost&) = delete;

  // Starts SDL and opens the window. False after one line on standard error saying why. A host
  // without audio still opens (the sound kit then fails to open its output and says so).
  bool open();
  // Runs `entry` on its own thread until it ends or the user stops it; closes the window.
  RunResult run(Machine& machine, void (*entry)());

 private:
  // True when SDL shows its pictures on a real display. A display that is named (DISPLAY,
  // WAYLAND_DISPLAY) but refused SDL's first try is tried again; false after a line saying why.
  bool ensure_display();
  void handle(const SDL_Event& event, Machine& machine);
  void screenshot();

  SdlHostOptions options_;
  bool video_ = false;
  bool audio_ = false;
  Uint32 frame_event_ = 0;  // a new frame waits in the mailbox
  Uint32 ended_event_ = 0;  // the program's thread has finished
  SdlPresenter presenter_;
  SdlKeyInput keys_;
  std::vector<KeyEvent> key_events_;
  bool redraw_ = false;
  bool stopping_ = false;
};

}  // namespace pc
