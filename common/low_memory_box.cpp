// The allocators' failure box (see low_memory_box.h).
#include "common/low_memory_box.h"

#include "common/outside_calls.h"
#include "platform/win/win.h"

void RpxLowMemoryBox(const char* caption) {
  RpxMessageBoxOr(IDOK, nullptr, "Low Memory", caption, MB_OK | MB_SYSTEMMODAL | MB_ICONSTOP);
}
