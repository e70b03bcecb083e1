/*
 * Makes a document window reachable from other programs, through a DDE server child window and
 * through a client record given to the object manager. Both functions fill a zeroed record on the
 * stack, cut each text to its field, and hand the record over in one call. Nothing is kept here,
 * so the caller must hold on to the answered window or client.
 */
#include "common/document_links.h"

#include "platform/appkrn/appkrn_dde.h"
#include "platform/appkrn/appkrn_protocol.h"
#include "platform/objlib/objlib.h"

HWND DocCreateDdeServer(HWND window, HINSTANCE kernel, LPCSTR topic, FARPROC canRender, FARPROC render,
                        const DocDdeItem* items, std::size_t count) {
  DdeServerCreateInfo create = {};
  lstrcpyn(create.topic, topic ? topic : "", sizeof create.topic);
  // A null answer leaves the field as the zero fill made it, an empty text.
  if (LPCSTR item = LINKGETDDETEXT(LINKTEXT_ITEM)) lstrcpyn(create.item, item, sizeof create.item);
  if (LPCSTR service = LINKGETDDETEXT(LINKTEXT_SERVICE)) lstrcpyn(create.service, service, sizeof create.service);
  create.serverBlockResult = LINKGETDDESERVERBLOCK(create.serverBlock);
  HWND server = CreateWindow("Orvek:DDEServer", "", WS_CHILD, 0, 0, 0, 0, window, nullptr, kernel, &create);
  if (!server) return nullptr;
  // The render procedures and execute items go to the server window itself, so they can follow
  // only once it exists.
  SendMessage(server, DDSM_SETRENDERPROC, DDSM_RENDERPROC_CANRENDER, reinterpret_cast<LPARAM>(canRender));
  SendMessage(server, DDSM_SETRENDERPROC, DDSM_RENDERPROC_RENDER, reinterpret_cast<LPARAM>(render));
  for (std::size_t i = 0; i < count; ++i) DDEADDEXECITEM(server, items[i].pattern, items[i].command);
  return server;
}

DWORD DocRegisterObjectClient(HWND window, LPCSTR title, LPCSTR classPrefix, LPCSTR errorCaption,
                              WORD firstVerbCommand, WORD editMenuPosition, WORD shared) {
  OBXMCLIENTRECORD record = {};
  lstrcpyn(record.title, title ? title : "", sizeof record.title);
  if (LPCSTR service = LINKGETDDETEXT(LINKTEXT_SERVICE)) lstrcpyn(record.appName, service, sizeof record.appName);
  lstrcpyn(record.classPrefix, classPrefix ? classPrefix : "", sizeof record.classPrefix);
  lstrcpyn(record.errorCaption, errorCaption ? errorCaption : "", sizeof record.errorCaption);
  record.window = HandleToWord(window);
  record.firstVerbCommand = firstVerbCommand;
  record.editMenuPosition = editMenuPosition;
  // With firstVerbCommand 2000 the verbs take commands 2000 to 2009, so the window's other
  // commands must stay out of that range.
  record.verbCount = 10;
  record.word306 = shared;
  return OBXMREGISTERCLIENT(&record);
}
