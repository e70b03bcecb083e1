// X11 stays in this file: its macros (None, Bool, Status, ...) would reach the layer.
#ifdef ORVEK_HAVE_SDL2

#include "platform/win/src/backends/x11_image_clipboard.h"

#include <SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11) && defined(ORVEK_HAVE_X11)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#define ORVEK_IMAGE_CLIPBOARD_X11 1
#endif

namespace win::detail {

#ifdef ORVEK_IMAGE_CLIPBOARD_X11
namespace {
// A requestor's window may be gone by the time it is answered: errors on the clipboard's
// own connection are expected, the others go to the handler that was there before.
Display* g_clipboardDisplay = nullptr;
XErrorHandler g_previousHandler = nullptr;
int IgnoreClipboardErrors(Display* display, XErrorEvent* error) {
  if (display == g_clipboardDisplay) return 0;
  return g_previousHandler ? g_previousHandler(display, error) : 0;
}
}  // namespace

bool X11ImageClipboard::Start(SDL_Window* window) {
  // A second Start while the thread runs changes nothing and reports success.
  if (thread_.joinable()) return true;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  // A connection of its own to the same server: once the thread starts, Run and Serve alone make
  // calls on it, so they don't compete with SDL for events.
  Display* d = XOpenDisplay(DisplayString(info.info.x11.display));
  if (!d) return false;
  // The pipe wakes the thread out of poll. Non-blocking ends lets the drain loop in Run stop when
  // the pipe is empty, and keep Offer from blocking when it is full.
  if (pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) {
    XCloseDisplay(d);
    return false;
  }
  display_ = d;
  quit_ = owned_ = false;
  offered_ = taken_ = 0;
  // Never mapped, so never seen: it exists to own the selection and receive its events.
  window_ = XCreateSimpleWindow(d, DefaultRootWindow(d), -10, -10, 1, 1, 0, 0, 0);
  clipboard_ = XInternAtom(d, "CLIPBOARD", False);
  targets_ = XInternAtom(d, "TARGETS", False);
  png_ = XInternAtom(d, "image/png", False);
  XFlush(d);
  g_clipboardDisplay = d;
  g_previousHandler = XSetErrorHandler(IgnoreClipboardErrors);
  thread_ = std::thread(&X11ImageClipboard::Run, this);
  return true;
}

// Hands the picture to the thread and blocks until the thread has tried to own the clipboard. True
// means that this very offer was taken and ownership held; false also covers a stopped thread.
bool X11ImageClipboard::Offer(std::string png) {
  if (!thread_.joinable()) return false;
  std::unique_lock<std::mutex> lock(mutex_);
  pending_ = std::move(png);
  unsigned long mine = ++offered_;
  [[maybe_unused]] ssize_t n = write(wake_[1], "o", 1);
  // The thread takes the newest offer only. If offers 4 and 5 are both waiting, it sets taken_ to
  // 5: both callers wake, and the one holding 4 gets false.
  answered_.wait(lock, [&] { return taken_ >= mine || quit_; });
  return taken_ == mine && owned_;
}

void X11ImageClipboard::Stop() {
  if (!thread_.joinable()) return;
  // Xlib ends the program from the thread when the display is lost: it cannot join itself.
  if (thread_.get_id() == std::this_thread::get_id()) {
    thread_.detach();
    return;
  }
  {
    // Set under the lock, so an Offer between testing its condition and going to sleep cannot miss
    // the notification.
    std::lock_guard<std::mutex> lock(mutex_);
    quit_ = true;
  }
  answered_.notify_all();
  [[maybe_unused]] ssize_t n = write(wake_[1], "q", 1);
  thread_.join();
  // The handler stays (others may have chained to it); it now passes every error on.
  g_clipboardDisplay = nullptr;
  close(wake_[0]);
  close(wake_[1]);
  wake_[0] = wake_[1] = -1;
}

// The thread's loop: first the queued X events, then a stop or a new offer, then sleep until the X
// socket or the pipe has something. picture_ needs no lock because it is used on this thread
// alone, here and in Serve; the fields shared with Offer and Stop are touched under mutex_.
void X11ImageClipboard::Run() {
  auto* d = static_cast<Display*>(display_);
  for (;;) {
    while (XPending(d)) {
      XEvent e;
      XNextEvent(d, &e);
      if (e.type == SelectionRequest) {
        Serve(&e.xselectionrequest);
      } else if (e.type == SelectionClear && e.xselectionclear.selection == clipboard_) {
        // Another client has taken the clipboard, so the picture can no longer be asked for from
        // here.
        picture_.clear();
        std::lock_guard<std::mutex> lock(mutex_);
        owned_ = false;
      }
    }
    unsigned long offer = 0;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Stopping comes before a waiting offer, which is then dropped; its caller wakes through
      // quit_ and gets false.
      if (quit_) break;
      if (offered_ != taken_) {
        offer = offered_;
        picture_ = std::move(pending_);
        pending_.clear();
      }
    }
    if (offer) {
      XSetSelectionOwner(d, clipboard_, window_, CurrentTime);
      // Setting the owner brings no reply, so the server is asked who holds the selection now.
      bool owned = XGetSelectionOwner(d, clipboard_) == window_;
      if (!owned) picture_.clear();
      {
        std::lock_guard<std::mutex> lock(mutex_);
        owned_ = owned;
        taken_ = offer;
      }
      answered_.notify_all();
      // Back to XPending rather than on to poll: the round trip above may have moved events from
      // the socket into Xlib's queue, where poll would not see them.
      continue;
    }
    pollfd fds[2] = {{ConnectionNumber(d), POLLIN, 0}, {wake_[0], POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) continue;
    char drained[64];
    // Several wake bytes may have piled up; all are drained at once, since the counters and quit_
    // tell what to do, not the bytes.
    if (fds[1].revents & POLLIN)
      while (read(wake_[0], drained, sizeof drained) > 0) {
      }
  }
  picture_.clear();
  XDestroyWindow(d, window_);
  XCloseDisplay(d);
  display_ = nullptr;
}

// Answers one paste request: writes the list of formats or the PNG bytes into the requestor's
// property, then notifies it.
void X11ImageClipboard::Serve(const void* request) {
  auto* d = static_cast<Display*>(display_);
  const auto& r = *static_cast<const XSelectionRequestEvent*>(request);
  XEvent answer{};
  XSelectionEvent& n = answer.xselection;
  n.type = SelectionNotify;
  n.display = d;
  n.requestor = r.requestor;
  n.selection = r.selection;
  n.target = r.target;
  n.time = r.time;
  // None tells the requestor it was refused. It stays so for an unknown target, an empty picture
  // or one over the limit.
  n.property = None;
  // Obsolete requestors name no property: the target is the property.
  Atom property = r.property != None ? r.property : r.target;
  // Larger pictures would need the incremental transfer: they are refused.
  long maxRequest = XExtendedMaxRequestSize(d) ? XExtendedMaxRequestSize(d) : XMaxRequestSize(d);
  // The server counts request length in units of 4 bytes; 256 bytes are kept back for the
  // request's own header. A maximum of 65535 units gives 261884 bytes.
  size_t limit = static_cast<size_t>(maxRequest) * 4 - 256;
  if (r.selection == clipboard_ && !picture_.empty()) {
    if (r.target == targets_) {
      Atom offered[] = {targets_, png_};
      XChangeProperty(d, r.requestor, property, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<unsigned char*>(offered), 2);
      n.property = property;
    } else if (r.target == png_ && picture_.size() <= limit) {
      XChangeProperty(d, r.requestor, property, png_, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(picture_.data()), static_cast<int>(picture_.size()));
      n.property = property;
    }
  }
  // Sent on refusal too, because the requestor is waiting for a notification either way.
  XSendEvent(d, r.requestor, False, NoEventMask, &answer);
  XFlush(d);
}

#else

// Without X11 support Start and Offer report false, so callers need no conditional code of their
// own.
bool X11ImageClipboard::Start(SDL_Window*) { return false; }
bool X11ImageClipboard::Offer(std::string) { return false; }
void X11ImageClipboard::Stop() {}
void X11ImageClipboard::Run() {}
void X11ImageClipboard::Serve(const void*) {}

#endif

}  // namespace win::detail

#endif  // ORVEK_HAVE_SDL2
