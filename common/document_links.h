// The links a document window offers other programs, made alike by every document: its
// DDE server child (the kernel's service and item names, the module's render procedures
// and the execute items it answers) and its client record with the object manager.
#pragma once

#include <cstddef>

#include "platform/win/win.h"

// An execute string of the server ("[SelectRows(%d,%d)]") and the command it sends.
struct DocDdeItem {
  const char* pattern;
  WORD command;
};

// The window's DDE server on `topic` (cut to the server's 127 characters); null when it
// cannot be made: the window works without one.
HWND DocCreateDdeServer(HWND window, HINSTANCE kernel, LPCSTR topic, FARPROC canRender, FARPROC render,
                        const DocDdeItem* items, std::size_t count);
template <std::size_t N>
HWND DocCreateDdeServer(HWND window, HINSTANCE kernel, LPCSTR topic, FARPROC canRender, FARPROC render,
                        const DocDdeItem (&items)[N]) {
  return DocCreateDdeServer(window, kernel, topic, canRender, render, items, N);
}

// The window registered with the object manager under the document's `title`: its ten
// verb commands from `firstVerbCommand` in the Edit pop-up at `editMenuPosition`; `shared`
// 0 only for the first window of a document that has several. Answers the client.
DWORD DocRegisterObjectClient(HWND window, LPCSTR title, LPCSTR classPrefix, LPCSTR errorCaption,
                              WORD firstVerbCommand, WORD editMenuPosition, WORD shared);
