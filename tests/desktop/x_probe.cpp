// What a window manager and a screen grabber do to a desktop window, for the desktop
// tests under Xvfb (which has neither): `x_probe close WINDOW` sends the window the
// close request of the window manager's close button (WM_PROTOCOLS/WM_DELETE_WINDOW);
// `x_probe shot WINDOW FILE.png` writes what the window shows on the X screen;
// `x_probe settle WINDOW` returns once the window's pixels stayed the same for 0.3 s
// (at most 15 s), so that a play goes on when the program has shown its answer.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: x_probe close WINDOW | shot WINDOW FILE.png | settle WINDOW\n");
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
  } else if (std::strcmp(argv[1], "settle") == 0) {
    std::vector<char> last;
    int same = 0;
    for (int tick = 0; tick < 150 && same < 3; ++tick) {
      usleep(100 * 1000);
      XWindowAttributes a;
      if (!XGetWindowAttributes(d, w, &a)) return 1;
      XImage* img = XGetImage(d, w, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
      if (!img) return 1;
      std::vector<char> now(img->data, img->data + static_cast<size_t>(img->bytes_per_line) * img->height);
      XDestroyImage(img);
      same = now == last ? same + 1 : 0;
      last.swap(now);
    }
    code = same >= 3 ? 0 : 1;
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
