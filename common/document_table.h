// How the documents make their result table (the kernel's table control): the creation
// block's head, each column's entry filled by the document with the table's font measured
// for it, the window made from the block, and the document's callbacks handed to the
// control; what they do alike with it after: the render cache of a copy kept, the current
// row's header drawn again. What each column shows and which callbacks a document has
// stay its own.
//
// Invariant: the creation block is the routine's from the call on; it is locked only while
// the columns are filled and the window is made, and it is unlocked and freed before the
// routine returns, whether or not the window was made.
#pragma once

#include <initializer_list>
#include <type_traits>

#include "platform/appkrn/appkrn_protocol.h"
#include "platform/win/win.h"

// The head of a creation block as a document chooses it.
struct DocTableHead {
  WORD rowLimit;
  WORD initialView;  // TCB_VIEW_TABLE or TCB_VIEW_FORM
  BYTE style[4];
  HFONT font;  // the table's font; the columns are measured in it
};

// The table's font as the columns are measured: `dc` has it selected.
struct DocTableMeasure {
  HDC dc;
  int average;    // average character width, at least 1
  int zeroWidth;  // the width of "0", for values that are digits (dates and times)

  int TextWidth(const char* text) const;
  // The width most columns get: the data's characters (digits for dates and times), at
  // most 23 average characters, and never narrower than the title with a margin of 10.
  WORD ColumnWidth(int dataWidth, BYTE type, const char* title) const;
};

// Numbers are right-aligned in the table (TCB_COLFLAG_NUMERIC).
bool DocIsNumberType(BYTE type);

using DocColumnFill = void (*)(void* context, WORD index, TableCreateColumn& entry, const DocTableMeasure& measure);

// The result table, a child of `window` of the kernel's class registered by `kernel`, made
// from `block` (a moveable block of at least TableCreateBlockSize(columns) bytes, zeroed,
// taken over) with the head `head` and each column's entry filled by `fill`. Null when the
// block is missing or cannot be locked, and when the window cannot be made (the kernel's
// fatal error message is shown then).
HWND DocCreateTableControl(HWND window, HINSTANCE kernel, HGLOBAL block, WORD columns, const DocTableHead& head,
                           DocColumnFill fill, void* context);

template <class Fill>
HWND DocCreateTableControl(HWND window, HINSTANCE kernel, HGLOBAL block, WORD columns, const DocTableHead& head,
                           Fill&& fill) {
  return DocCreateTableControl(
      window, kernel, block, columns, head,
      [](void* context, WORD index, TableCreateColumn& entry, const DocTableMeasure& measure) {
        (*static_cast<std::remove_reference_t<Fill>*>(context))(index, entry, measure);
      },
      &fill);
}

// One of the control's callback slots (TBLPROC_...) and the procedure instance for it.
struct DocTableProc {
  int slot;
  FARPROC proc;
};
// Each slot with a procedure gets it, in the order given; a slot whose procedure the
// module could not make keeps the control's own.
void DocSetTableProcs(HWND table, std::initializer_list<DocTableProc> procs);

// The render cache of a copy (TBLDOCOPY, TBLDOCOPYALL, ...) kept by the document in place
// of `held`, which is freed unless it is the same: answers what the document now holds.
// A null `cache` (the copy failed) keeps `held`.
HGLOBAL DocKeepRenderCache(HGLOBAL held, HGLOBAL cache);

// TBLN_REPAINTPOS: the header of the table's current row is drawn again.
void DocRedrawCurrentRowHeader(HWND table);
