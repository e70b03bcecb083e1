// Seams between the KERNEL's own source files (not for other modules).
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "platform/win/win_kernel.h"

namespace win::detail {

// True when ORVEK_MOVE_BLOCKS=1: moveable blocks move at every chance, freed bytes are
// poisoned.
bool MoveBlocksMode();

// The module whose code or data holds an address (registered on first sight); the
// program when no loaded object holds it.
HINSTANCE ModuleOfAddress(const void* address);
// Called when a module is unloaded: its local blocks go with it.
void ReleaseLocalHeap(HINSTANCE module);
// Called with a library's instance after its exit procedure ran and before its code is
// unmapped, so that the layers above drop what points into it (its window classes).
using ModuleFreedListener = void (*)(HINSTANCE module);
void AddModuleFreedListener(ModuleFreedListener listener);

// Folds a Windows-1252 text to upper case for name comparisons (INI names, atoms, paths).
std::string FoldName(std::string_view text);
bool SameName(std::string_view a, std::string_view b);

// Host path of an INI file name: names without a folder are in the configuration folder.
std::string ProfileHostPath(LPCSTR file);
std::string ProfileNamedPath(LPCSTR file);  // the same without following links

// Writes a diagnostic line to stderr when $ORVEK_DEBUG is set.
void OutputDebugText(std::string_view text);

// The entry of a host folder with a host name, matched without regard to case when the
// exact name does not exist (the name as given when nothing matches); and the full path.
std::string MatchEntry(const std::string& folder, const std::string& wanted);
std::string MatchInFolder(const std::string& folder, const std::string& name);

// Drive roots: the host folder of drive letter 'A'..'Z', empty when not mapped.
std::string DriveRoot(char letter);
std::array<std::string, 26> DriveRoots();

}  // namespace win::detail
