// Resources: what tools/rc compiled into a module, found through the module's
// instance handle.
//
// Every module (a deliverable's shared library or the program) that was built with
// orvek_resources() carries its resources in one embedded blob that registers
// itself when the module is loaded and unregisters when it is unloaded, so the
// loaders find the resources of exactly the module whose HINSTANCE they get.
//
// What a resource's bytes are (tools/rc/README.md has the byte layouts):
//   RT_DIALOG       a Windows 3.x DLGTEMPLATE, ready for DialogBoxIndirect & co.
//   RT_MENU         a Windows 3.x menu template, ready for LoadMenuIndirect
//   RT_ACCELERATOR  5-byte entries (flags BYTE, key WORD, command WORD), 0x80 on the last
//   RT_STRING       block n + 1 holds ids 16n..16n+15, each a WORD count and its characters
//   RT_BITMAP       a .bmp file without its 14-byte file header (BITMAPINFOHEADER first)
//   RT_ICON, RT_CURSOR  the whole .ico or .cur file
//   RT_RCDATA and custom types  the bytes as written or as in the file
// The raw template of a dialog or menu is FindResource + LoadResource + LockResource.
// Texts are Windows-1252.
#pragma once

#include <string>

#include <cstddef>

#include "platform/win/win_types.h"

#define RT_CURSOR MAKEINTRESOURCE(1)
#define RT_BITMAP MAKEINTRESOURCE(2)
#define RT_ICON MAKEINTRESOURCE(3)
#define RT_MENU MAKEINTRESOURCE(4)
#define RT_DIALOG MAKEINTRESOURCE(5)
#define RT_STRING MAKEINTRESOURCE(6)
#define RT_FONTDIR MAKEINTRESOURCE(7)
#define RT_FONT MAKEINTRESOURCE(8)
#define RT_ACCELERATOR MAKEINTRESOURCE(9)
#define RT_RCDATA MAKEINTRESOURCE(10)

// Accelerator entry flags.
#define FVIRTKEY 0x01
#define FNOINVERT 0x02
#define FSHIFT 0x04
#define FCONTROL 0x08
#define FALT 0x10

extern "C" {

// A module's resource by name or MAKEINTRESOURCE id ("#123" also names id 123);
// names and named types are found without regard to case. NULL when the module has
// no such resource. The handle stays the same while the module is loaded.
HRSRC FindResource(HINSTANCE instance, LPCSTR name, LPCSTR type);
// The resource in a moveable global block of its own; loading it again gives the
// same block with its use count raised. NULL for a handle of another module.
HGLOBAL LoadResource(HINSTANCE instance, HRSRC resource);
LPVOID LockResource(HGLOBAL resource);
BOOL UnlockResource(HGLOBAL resource);
// Lowers the use count and frees the block at zero; FALSE on success, as in Windows 3.x.
BOOL FreeResource(HGLOBAL resource);
DWORD SizeofResource(HINSTANCE instance, HRSRC resource);

// Copies string `id` into buffer, at most size - 1 characters and a NUL, and answers
// the number copied. A missing id leaves an empty text and answers 0.
int LoadString(HINSTANCE instance, UINT id, LPSTR buffer, int size);

// An accelerator table of a module; the same handle for the same table. Tables stay
// until the process ends (Windows 3.x has no call to destroy one).
HACCEL LoadAccelerators(HINSTANCE instance, LPCSTR name);
// Turns a key message that matches an entry into WM_COMMAND(command, MAKELONG(0, 1))
// sent to hwnd; TRUE when an entry matched (the message is then consumed).
int TranslateAccelerator(HWND hwnd, HACCEL accel, LPMSG msg);

}  // extern "C"

namespace win {

// How TranslateAccelerator learns about the window's menu: the menu code installs a
// query that sends WM_INITMENU/WM_INITMENUPOPUP as Windows does, highlights the
// item's top-level entry when `highlight` (no NOINVERT), and answers whether the
// command is an item of the window's menu and whether that item is enabled. No
// command is sent for a disabled item, nor for a menu item of an iconic window.
enum class AccelMenuState { NotInMenu, Enabled, Disabled };
using AcceleratorMenuQuery = AccelMenuState (*)(HWND hwnd, UINT command, bool highlight);
void SetAcceleratorMenuQuery(AcceleratorMenuQuery query);

// Called by the source that orvek-rc generates, from a static constructor and
// destructor of the module that holds the blob.
void RegisterModuleResources(const unsigned char* blob, std::size_t size);
void UnregisterModuleResources(const unsigned char* blob);

// A string table text of a module that stays loaded (the window layer, the kernel), for
// the texts a module shows the user: valid while the program runs, empty (and asserted
// in debug builds) when the id is missing. ModuleTextf fills %s/%u/%ld in as snprintf
// does; its format is always the module's own text, outside values only its arguments.
const char* ModuleText(HINSTANCE module, UINT id);
std::string ModuleTextf(HINSTANCE module, UINT id, ...);

}  // namespace win
