// What the document modules do alike outside their windows: texts and messages from the
// module's resources, the registration of a window class and of a clipboard format, the
// kernel's record of the document type, the kernel-facing callbacks made procedure
// instances at registration and freed at the library's end, the module's activity
// registered (as an OLE server with its verbs where it has them), and the command line's
// "FILE [ALIAS/REST]" split.
//
// Invariant: a module's callback slot holds either null or a procedure instance this
// module made; DocBindProcs frees what a slot held before it fills it again, DocFreeProcs
// leaves every slot null.
#pragma once

#include <cstddef>

#include "platform/appkrn/appkrn_protocol.h"
#include "platform/win/win.h"

// String `id` of `resources` into buffer ("" when there is none); answers buffer.
LPSTR DocLoadString(HINSTANCE resources, UINT id, LPSTR buffer, int size);
// The kernel's message box of text `textId` (with `insert`) under caption `captionId`.
int DocMessage(HINSTANCE resources, HWND owner, UINT textId, UINT captionId, UINT style, LPCSTR insert);
// Text `textId` (or `text` when given) on the status line.
void DocStatus(HINSTANCE resources, HWND window, UINT textId, LPCSTR text = nullptr);

// A global class of the module: no class bytes, `extra` window bytes, the background of
// system colour `background`. False for an empty name or when the class is refused.
BOOL DocRegisterWindowClass(HINSTANCE instance, LPCSTR name, WNDPROC proc, int extra, HICON icon, HCURSOR cursor,
                            int background);

// The clipboard format named by string `nameId` of `resources`.
UINT DocRegisterClipboardFormat(HINSTANCE resources, UINT nameId);

// Each slot becomes a procedure instance of the module's export of that name (a null name:
// the kernel's own DBSISYIELDING; a missing export: null).
void DocBindProcs(HINSTANCE module, const char* const* names, FARPROC* procs, std::size_t count);
void DocFreeProcs(FARPROC* procs, std::size_t count);

template <std::size_t N>
void DocBindProcs(HINSTANCE module, const char* const (&names)[N], FARPROC (&procs)[N]) {
  DocBindProcs(module, names, procs, N);
}
template <std::size_t N>
void DocFreeProcs(FARPROC (&procs)[N]) {
  DocFreeProcs(procs, N);
}

// KRNREGISTERDOC: the module's callbacks made procedure instances (see DocBindProcs), the
// kernel's instance and the document type's index kept in the module's data.
template <class Module, std::size_t N>
void DocTakeRegistration(Module& module, const char* const (&names)[N], HINSTANCE kernel, WORD typeIndex) {
  DocBindProcs(module.instance, names, module.procs);
  module.kernelInstance = kernel;
  module.typeIndex = typeIndex;
}

// What a module tells the kernel of its document type; the texts are ids of the module's
// strings (0: none), the version line is `version`'s text and the module's version.
struct DocTypeDescription {
  HICON icon;
  HBITMAP bitmap;
  WORD docType;
  LPCSTR accelerators;
  DWORD capabilities;
  LPCSTR className;
  UINT version, fileFilter, openPrompt, shortName, newPrompt, fileType, templateFilter, templateType;
};
// The kernel's record of the type, cleared and filled from `type`, the strings through
// the module's own `load`.
void DocFillTypeInfo(DocTypeInfo* info, HINSTANCE module, LPSTR (*load)(UINT, LPSTR, int),
                     const DocTypeDescription& type);

// The module's verb texts first..last as one block of strings ended by an empty one
// (1000 bytes at most); null when no block can be had.
HGLOBAL DocBuildVerbList(HINSTANCE module, UINT firstVerb, UINT lastVerb);
// What a module registers as its activity: ids of the module's strings (0: none). A module
// with verbs (firstVerb..lastVerb; 0: none) is an OLE server of its document type.
struct DocActivityDescription {
  UINT serverName, description, extension, openCommand;
  UINT firstVerb, lastVerb;
};
// Registers the module's activity, its texts through the module's own `load`, with no
// print command; an OLE server is registered, once the activity is, under its name for
// the document type `typeIndex`.
BOOL DocRegisterActivity(HINSTANCE module, LPSTR (*load)(UINT, LPSTR, int), WORD typeIndex,
                         const DocActivityDescription& activity);

// "FILE [ALIAS[ ]/REST]": the file up to the first blank, the alias up to the first
// slash without trailing blanks, and what follows the slashes; each cut to its buffer.
void DocSplitCommandLine(LPCSTR tail, LPSTR file, int fileSize, LPSTR alias, int aliasSize, LPSTR rest, int restSize);
