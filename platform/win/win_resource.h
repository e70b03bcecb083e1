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

namespace win {

// Called by the source that orvek-rc generates, from a static constructor and
// destructor of the module that holds the blob.
void RegisterModuleResources(const unsigned char* blob, std::size_t size);
void UnregisterModuleResources(const unsigned char* blob);

}  // namespace win
