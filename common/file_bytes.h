// Files read whole (files are replaced whole with win::ReplaceFileContents). Paths are
// found as the kernel's file calls find them (an existing name in any case).
#pragma once

#include <vector>

#include "platform/win/win_types.h"

// Reads a file whole (false when it cannot be opened or read).
bool LoadFileBytes(const char* path, std::vector<BYTE>* out);
