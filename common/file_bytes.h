// Files read whole and replaced in one step: a replacement goes to a temporary file
// beside the target, which is renamed over it once complete, so a reader finds the old
// file or the new one and never a half-written one; a failed write leaves the target
// untouched. Paths are found as the kernel's file calls find them (an existing name in
// any case).
#pragma once

#include <vector>

#include "platform/win/win_types.h"

// Reads a file whole (false when it cannot be opened or read).
bool LoadFileBytes(const char* path, std::vector<BYTE>* out);
bool ReplaceFileWith(const char* path, const std::vector<BYTE>& bytes);
