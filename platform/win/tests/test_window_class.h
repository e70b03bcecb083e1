// Window classes of the window layer's tests. A fixture asks for its classes in every
// SetUp; the first ask registers a class, later ones find it there.
#pragma once

#include "platform/win/win.h"

// False when the class is neither there nor can be registered.
inline bool RegisterTestClass(const WNDCLASS& wc) {
  WNDCLASS there{};
  return GetClassInfo(wc.hInstance, wc.lpszClassName, &there) || RegisterClass(&wc) != 0;
}
