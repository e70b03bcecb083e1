// Files read whole (files are replaced whole with win::ReplaceFileContents). Paths are
// found as the kernel's file calls find them (an existing name in any case).
#pragma once

#include <vector>

#include "platform/win/win_types.h"

// Reads a file whole (false when it cannot be opened or read; `error` then gets the DOS
// error code left in OFSTRUCT, or ERROR_READ_FAULT when a read failed).
bool LoadFileBytes(const char* path, std::vector<BYTE>* out, WORD* error = nullptr);
