/*
 * Keeps one 1024 x 768 cairo surface, created on first use and shared.
 */
#include "platform/win/src/gdi_internal.h"
namespace win::gdi {
















Pixels& Screen() {
  static Pixels p = [] { Pixels q; q.width = 1024; q.height = 768; q.surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1024, 768); return q; }();
  return p;
}
}
