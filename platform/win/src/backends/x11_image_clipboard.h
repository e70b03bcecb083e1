// A picture copied in the program, offered to other desktop programs as image/png on the
// X11 clipboard (SDL 2 passes text only). The SDL window names the display; a thread of
// its own, on its own connection and with its own unmapped window, owns CLIPBOARD and
// answers requests for TARGETS and image/png, so a paste works while the program is busy.
// States: off (no X11 display) -> idle (the thread waits) -> owning (a picture offered;
// another owner taking CLIPBOARD, text among them, drops it) -> idle; Stop ends the thread
// from any state and joins it. Offer returns once CLIPBOARD is owned (or could not be).
#pragma once

#include <SDL.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace win::detail {

class X11ImageClipboard {
 public:
  ~X11ImageClipboard() { Stop(); }
  // True when the window is on an X11 display and the thread runs.
  bool Start(SDL_Window* window);
  // Offers the PNG; true once this program owns CLIPBOARD with it.
  bool Offer(std::string png);
  void Stop();

 private:
  void Run();
  void Serve(const void* request);

  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable answered_;
  int wake_[2] = {-1, -1};
  void* display_ = nullptr;
  unsigned long window_ = 0, clipboard_ = 0, targets_ = 0, png_ = 0;
  // Guarded by mutex_: the offer waiting for the thread, and its answer.
  std::string pending_;
  unsigned long offered_ = 0, taken_ = 0;
  bool owned_ = false, quit_ = false;
  std::string picture_;  // the thread's: what it serves while owning
};

}  // namespace win::detail
