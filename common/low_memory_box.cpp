// The allocators' failure box (see low_memory_box.h).
#include "common/low_memory_box.h"

#include "platform/win/win.h"

void RpxLowMemoryBox(const char* caption) {
  MessageBox(nullptr, "Low Memory", caption, MB_OK | MB_SYSTEMMODAL | MB_ICONSTOP);
}
