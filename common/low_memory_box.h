// The "Low Memory" box of the engine's allocators: system-modal, stop icon, no
// owner, captioned with the allocator's name.
#pragma once

void RpxLowMemoryBox(const char* caption);
