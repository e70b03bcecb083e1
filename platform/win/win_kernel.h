// KERNEL: memory, handles, atoms, strings, files, INI files, modules, resources.
#pragma once
#include "platform/win/win_types.h"

extern "C" {
// The Windows version this layer answers as: 3.10 (low byte major, high byte minor).
DWORD GetVersion();
}
