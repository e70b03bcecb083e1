// What a window manager and a screen grabber do to a desktop window, and the wait for
// its program, for the tests under Xvfb (which has neither): `x_probe close WINDOW`
// sends the window the close request of the window manager's close button
// (WM_PROTOCOLS/WM_DELETE_WINDOW);
// `x_probe shot WINDOW FILE.png` writes what the window shows on the X screen;
// `x_probe sync WINDOW` returns once the program behind the window has handled all the
// input sent before and waits for more (the window's idle answer, given when the
// program runs with ORVEK_IDLE_ANSWER=1); it fails, saying why, when the window goes
// away or gives no answer within 60 s.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo.h>

#include <sys/select.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool g_windowGone = false;

int NoteError(Display*, XErrorEvent* e) {
  if (e->error_code == BadWindow) g_windowGone = true;
  return 0;
}

double Seconds() {
  timeval t;
  gettimeofday(&t, nullptr);
  return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6;
}

// Asks the window for its idle answer and waits for it; 0 once it came.
int Sync(Display* d, Window w) {
  XSetErrorHandler(NoteError);
  Atom idle = XInternAtom(d, "ORVEK_IDLE", False);
  XSelectInput(d, w, PropertyChangeMask | StructureNotifyMask);
  // A token no earlier ask used: the answer is to this one.
  timeval now;
  gettimeofday(&now, nullptr);
  long token = ((static_cast<long>(getpid()) << 20) ^ (now.tv_sec << 10) ^ now.tv_usec) & 0x7FFFFFFF;
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = idle;
  e.xclient.format = 32;
  e.xclient.data.l[0] = token;
  XSendEvent(d, w, False, NoEventMask, &e);
  XSync(d, False);
  const double limit = 60, until = Seconds() + limit;
  while (!g_windowGone) {
    while (XPending(d)) {
      XEvent got;
      XNextEvent(d, &got);
      if (got.type == DestroyNotify && got.xdestroywindow.window == w) g_windowGone = true;
      if (got.type != PropertyNotify || got.xproperty.atom != idle || got.xproperty.state != PropertyNewValue) continue;
      Atom type;
      int format;
      unsigned long count, after;
      unsigned char* data = nullptr;
      bool answered = XGetWindowProperty(d, w, idle, 0, 1, False, AnyPropertyType, &type, &format, &count, &after,
                                         &data) == Success &&
                      data && format == 32 && count == 1 && *reinterpret_cast<long*>(data) == token;
      if (data) XFree(data);
      if (answered) return 0;
    }
    double left = until - Seconds();
    if (left <= 0) {
      std::fprintf(stderr,
                   "x_probe: window 0x%lx gave no idle answer within %.0f s (busy, hung, or started without "
                   "ORVEK_IDLE_ANSWER=1)\n",
                   w, limit);
      return 1;
    }
    fd_set fds;
    FD_ZERO(&fds);
    FD_SET(ConnectionNumber(d), &fds);
    timeval wait{0, 200 * 1000};
    select(ConnectionNumber(d) + 1, &fds, nullptr, nullptr, &wait);
    // A window that went away without telling (its program ended) shows as an error.
    XWindowAttributes a;
    XGetWindowAttributes(d, w, &a);
  }
  std::fprintf(stderr, "x_probe: window 0x%lx went away before its idle answer\n", w);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: x_probe close WINDOW | shot WINDOW FILE.png | sync WINDOW\n");
    return 2;
  }
  Display* d = XOpenDisplay(nullptr);
  if (!d) return 1;
  Window w = std::strtoul(argv[2], nullptr, 0);
  int code = 0;
  if (std::strcmp(argv[1], "close") == 0) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, w, False, NoEventMask, &e);
  } else if (std::strcmp(argv[1], "sync") == 0) {
    code = Sync(d, w);
  } else if (std::strcmp(argv[1], "shot") == 0 && argc == 4) {
    XWindowAttributes a;
    XGetWindowAttributes(d, w, &a);
    XImage* img = XGetImage(d, w, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
    if (!img) return 1;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, a.width, a.height);
    auto* out = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < a.height; ++y)
      for (int x = 0; x < a.width; ++x)
        reinterpret_cast<uint32_t*>(out + y * stride)[x] = static_cast<uint32_t>(XGetPixel(img, x, y)) & 0xFFFFFF;
    cairo_surface_mark_dirty(s);
    code = cairo_surface_write_to_png(s, argv[3]) == CAIRO_STATUS_SUCCESS ? 0 : 1;
    cairo_surface_destroy(s);
    XDestroyImage(img);
  } else {
    code = 2;
  }
  XFlush(d);
  XCloseDisplay(d);
  return code;
}
