// The form document record, as far as the object model reaches it: the windows through
// which its objects' posted messages, selections and menus go, and the lists its default
// procedure consults. A document window keeps the record's local handle in word 2.
#pragma once

#include "platform/exprlib/exprlib.h"
#include "platform/win/win.h"

struct FormCatalog;

struct FormDocument {
  HWND documentWindow;  // owner of the object message queue's notifications
  HWND formWindow;
  HWND editWindow;  // the current edit window (its parent keeps the undo entries)
  HWND designRibbon;
  HWND labelPageWindow;  // the label page window of a label document, else 0
  FormCatalog* catalog;
  HEXPRCTX expressionContext;
  HANDLE subHeapSegment;  // instance handle of the object windows (their edit data)
  BOOL runMode;
};

// Word 2 of a document window: the local handle of its FormDocument.
#define FORMDOC_WINDOWWORD 2
