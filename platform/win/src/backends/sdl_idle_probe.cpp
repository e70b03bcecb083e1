// X11 stays in this file: its macros (None, Bool, Status, ...) would reach the layer.
#ifdef ORVEK_HAVE_SDL2

#include "platform/win/src/backends/sdl_idle_probe.h"

#include <SDL_syswm.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(SDL_VIDEO_DRIVER_X11) && defined(ORVEK_HAVE_X11)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#define ORVEK_IDLE_PROBE_X11 1
#endif

namespace win::detail {

void SdlIdleProbe::Start(SDL_Window* window) {
  const char* wanted = std::getenv("ORVEK_IDLE_ANSWER");
  // Exactly "1" turns the probe on; otherwise listening_ stays false and Take refuses every
  // message.
  if (!wanted || std::strcmp(wanted, "1") != 0) return;
#ifdef ORVEK_IDLE_PROBE_X11
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
    display_ = info.info.x11.display;
    window_ = info.info.x11.window;
    atom_ = XInternAtom(static_cast<Display*>(display_), "ORVEK_IDLE", False);
    // SDL leaves these raw window-system events off by default; without this the client message
    // would never reach the event queue.
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    listening_ = true;
    return;
  }
#endif
  std::fprintf(stderr, "orvek: ORVEK_IDLE_ANSWER needs the window on an X display; nothing will answer\n");
}

bool SdlIdleProbe::Take(const SDL_SysWMmsg* msg) {
  if (!listening_ || !msg) return false;
#ifdef ORVEK_IDLE_PROBE_X11
  if (msg->subsystem != SDL_SYSWM_X11) return false;
  const XEvent& e = msg->msg.x11.event;
  // Format 32 is what makes data.l the valid view of the message's data.
  if (e.type != ClientMessage || e.xclient.message_type != atom_ || e.xclient.format != 32) return false;
  // A second request before the answer overwrites the first token, so just the latest is answered.
  token_ = e.xclient.data.l[0];
  asked_ = true;
  return true;
#else
  return false;
#endif
}

void SdlIdleProbe::AnswerIfAsked() {
  if (!asked_) return;
  asked_ = false;
#ifdef ORVEK_IDLE_PROBE_X11
  auto* d = static_cast<Display*>(display_);
  // Xlib reads format 32 data as an array of long, even where long has 64 bits.
  long value = token_;
  XChangeProperty(d, window_, atom_, XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&value), 1);
  // The program is about to wait, so the change could otherwise sit in Xlib's output buffer.
  XFlush(d);
#endif
}

}  // namespace win::detail

#endif  // ORVEK_HAVE_SDL2
