// The form file (.JFM): a 439-byte header with the document's settings, then one record
// {u16 type, u32 length, data} per object of the tree (the root first, then the form and
// its descendants in broadcast order), the picture, expression-context and update-key
// records, and the end record (454, length 0).
//
// Reading checks every length against what is left of the file before anything is
// allocated, skips records it does not use by their length, and builds the tree aside:
// the document and the caller see the tree only when the whole file was read, otherwise
// the partial tree is destroyed and the document is as it was. Writing goes through a
// temporary file renamed over the target, so a failed write leaves the old file whole.
#pragma once

#include "form/core/form_document.h"
#include "platform/win/win.h"

#pragma pack(push, 1)
struct FormFileHeader {
  char signature[4];  // "FMZC" written; "FMZB" the same layout; "FMZA" converted from 62 bytes
  char database[65];
  char user[65];
  BYTE flags1, flags2;
  WORD showState;  // 0 normal, 1 minimised, 2 maximised
  LONG rect[4];    // device-independent units, relative to the MDI client
  BYTE designPassword[FORM_PASSWORDFIELD];
  char description[276];
};
#pragma pack(pop)
static_assert(sizeof(FormFileHeader) == 439);

#define FORMFILE_HEADERSIZE 439
#define FORMFILE_OLDHEADERSIZE 62
#define FORMFILE_MAXDESCRIPTION 275

// Record types besides the object types.
#define FORMREC_OLDTABLE 2
#define FORMREC_END 454
#define FORMREC_PICTURE 455
#define FORMREC_CONTEXT 456
#define FORMREC_UPDATEKEYS 457

// The header's flag bytes and the document flags they carry.
struct FormHeaderFlag {
  BYTE byte;  // 0: flags1, 1: flags2
  BYTE bit;
  WORD flagsA, flagsB;
};
extern const FormHeaderFlag kFormHeaderFlags[10];

// Opens a form file for reading and reads its header (converted when old): the file
// positioned at its first record, or HFILE_ERROR (closed again) when it is no form file.
HFILE FormOpenFile(HWND window, LPCSTR fileName, FormFileHeader* header);
// 1 for "FMZB" and "FMZC"; "FMZA" is read again as its 62-byte header and converted (0
// when that fails); 0 for any other signature.
BOOL FormConvertOldHeader(HFILE file, FormFileHeader* header);
// Reads the file into the document: its tree, settings, description and context. The
// header's show state, or -1 after "Fehler beim Einlesen der Form!" naming file and
// reason, the document unchanged.
int FormReadFile(HWND window, FormDocument* document, LPCSTR fileName);
// Database and user of the file's header into the document (warning about an old file);
// FALSE with the read error shown.
BOOL FormReadFileInfo(HWND window, LPCSTR fileName, FormDocument* document);
// The header's description, cut to size - 1 characters; the buffer is left alone when the
// file is no form file. Answers 0 (the kernel reads the buffer).
BOOL FormGetFileDescription(HWND window, LPCSTR fileName, LPSTR buffer, WORD size);
// Writes the document's tree and settings to the file: TRUE when the file holds them; on
// failure "Fehler beim Speichern der Form!" is shown and the target is untouched.
BOOL FormWriteFile(HWND window, FormDocument* document, LPCSTR fileName);
