// The graph's column list and the row pull: each transfer block that arrives over the
// link gives a new list (the columns that can be charted or label a chart), the user's
// choices are carried over from the previous list by column name, and every row of the
// source is pulled into per-column arrays of value texts. The arrays grow by doubling
// while the rows arrive and are trimmed to the rows afterwards, so the pull stays linear.
#include <cstring>

#include "graph/chartdoc.h"
#include "graph/grf_dde.h"
#include "graph/grf_resource.h"
#include "platform/appkrn/appkrn_db.h"
#include "platform/appkrn/appkrn_transfer.h"

namespace {

// Decides which columns enter the list at all: GrfBuildColumnList drops a column when the answer
// is 0, so a type without a case here can neither be charted nor label a chart.
WORD KindOfType(BYTE type) {
  switch (type) {
    case DBTYPE_INTEGER:
    case DBTYPE_SMALLINT:
    case DBTYPE_FLOAT:
    case DBTYPE_DECIMAL:
      return GRF_KIND_NUMERIC;
    case DBTYPE_VARCHAR:
    case DBTYPE_CHAR:
    case DBTYPE_DATE:
    case DBTYPE_TIME:
    case DBTYPE_DATETIME:
      return GRF_KIND_OTHER;
    default:
      return 0;  // long values and undetermined columns are left out
  }
}

}  // namespace

// Carries aliases, selections and value arrays from the old list to the new one, then recounts the
// selected series. The caller still owns both lists afterwards, but the old one has given up the
// arrays that were handed over. columnsKept drops to 0 when a choice could not be carried over.
void GrfMergeColumnList(HWND window, GraphColumnList* old, GraphColumnList* list) {
  GraphInstance* g = GrfInstanceOf(window);
  GraphSettings* s = GrfSettingsOf(window);
  g->columnsKept = 1;
  if (old->count != list->count || old->numericCount != list->numericCount) s->changed = 1;
  s->series = 0;
  SHORT label = s->labelColumn, legend = s->legendColumn;
  // New positions are collected apart because the loop compares against old indexes. If label 1
  // moves to position 2, writing 2 straight into label would make the pass for old column 2 match
  // it and move it a second time.
  SHORT newLabel = label, newLegend = legend;
  for (WORD i = 0; i < old->count; ++i) {
    GraphColumn& o = old->entries[i];
    int found = -1;
    for (WORD j = 0; j < list->count && found < 0; ++j)
      if (std::strcmp(list->entries[j].name, o.name) == 0) found = j;
    if (found >= 0) {
      GraphColumn& n = list->entries[found];
      if (found != i) s->changed = 1;
      lstrcpyn(n.alias, o.alias, sizeof n.alias);
      // Only the selected bit is carried, and only while the column is still numeric. A selected
      // column whose type has turned non-numeric is dropped from the series and counts as a choice
      // not kept.
      n.flags = 0;
      if (o.flags & GRF_COLUMN_SELECTED) {
        if (n.kind == GRF_KIND_NUMERIC) {
          n.flags = GRF_COLUMN_SELECTED;
          ++s->series;
        } else {
          g->columnsKept = 0;
        }
      }
      if (label == i) newLabel = static_cast<SHORT>(found);
      if (legend == i) newLegend = static_cast<SHORT>(found);
      // The array changes owner and becomes the starting storage for the next pull, which
      // overwrites its slots. Clearing the old pointer keeps GrfFreeColumnList from freeing the
      // array along with the old list.
      if (n.values) GlobalFree(n.values);
      n.values = o.values;
      o.values = nullptr;
    } else {
      s->changed = 1;
      // A vanished column that carried no flags marks the settings changed without counting as a
      // lost choice.
      if (o.flags) g->columnsKept = 0;
      if (label == i) {
        newLabel = -1;
        s->options |= GRF_OPT_NOLABELS;
      }
      if (legend == i) {
        newLegend = -1;
        s->options |= GRF_OPT_NOLEGEND;
      }
    }
  }
  // Indexes the old list had and the new one has not point at nothing.
  if (newLabel >= static_cast<SHORT>(list->count)) newLabel = -1;
  if (newLegend >= static_cast<SHORT>(list->count)) newLegend = -1;
  s->labelColumn = newLabel;
  s->legendColumn = newLegend;
}

// The starting choice for a window without an earlier list: the numeric columns become the series,
// and -1 says that no column is used for labels or legend.
void GrfSelectNumeric(HWND window, GraphColumnList* list) {
  GraphInstance* g = GrfInstanceOf(window);
  GraphSettings* s = GrfSettingsOf(window);
  g->columnsKept = 1;
  s->changed = 1;
  s->series = 0;
  for (WORD i = 0; i < list->count; ++i)
    if (list->entries[i].kind == GRF_KIND_NUMERIC) {
      list->entries[i].flags = GRF_COLUMN_SELECTED;
      ++s->series;
    }
  s->labelColumn = -1;
  s->legendColumn = -1;
}

namespace {

// The client's row buffer, at least `width` bytes: 0 when it cannot be had.
HGLOBAL RowBuffer(HWND client, WORD width) {
  if (!width) return nullptr;
  HGLOBAL buffer = WordToHandle<HGLOBAL>(GetWindowWord(client, GRF_CW_ROWBUFFER));
  if (buffer && GlobalSize(buffer) >= width) return buffer;
  // The window word is rewritten only on success, so after a failed GlobalReAlloc the client still
  // owns its old, valid buffer, which OnDestroy frees.
  HGLOBAL grown = buffer ? GlobalReAlloc(buffer, width, GMEM_MOVEABLE | GMEM_ZEROINIT)
                         : GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, width);
  if (!grown) return nullptr;
  SetWindowWord(client, GRF_CW_ROWBUFFER, HandleToWord(grown));
  return grown;
}

// Asks the source's server window for one row. The message carries the block in wParam and the
// client and buffer handles in the two halves of lParam; a nonzero answer means the buffer holds a
// row. FALSE ends the loop in GrfFetchRows.
BOOL FetchRow(HWND window, UINT message, HGLOBAL* buffer) {
  GraphInstance* g = GrfInstanceOf(window);
  HWND client = g ? g->currentClient : nullptr;
  HGLOBAL block = client ? WordToHandle<HGLOBAL>(GetWindowWord(client, GRF_CW_DATA)) : nullptr;
  auto* head = block ? static_cast<ZttBlock*>(GlobalLock(block)) : nullptr;
  if (!head) return FALSE;
  // Server and width are copied out so that the lock is not held while another window handles the
  // message.
  HWND server = head->server;
  WORD width = head->rowWidth;
  GlobalUnlock(block);
  if (!server) return FALSE;
  *buffer = RowBuffer(client, width);
  if (!*buffer) return FALSE;
  return SendMessage(server, message, reinterpret_cast<WPARAM>(block),
                     MAKELONG(HandleToWord(client), HandleToWord(*buffer))) != 0;
}

// Row `row` of the locked block's columns into the list's arrays, each grown to twice its
// rows when it is full.
BOOL StoreRow(GraphColumnList* list, WORD row, const ZttBlock* head, HGLOBAL buffer) {
  const char* values = static_cast<const char*>(GlobalLock(buffer));
  if (!values) return FALSE;
  DWORD width = GlobalSize(buffer);
  for (WORD i = 0; i < list->count; ++i) {
    GraphColumn& c = list->entries[i];
    DWORD slot = c.slotWidth;
    // Computed as DWORD because slot width times rows can pass 65535.
    DWORD needed = slot * (static_cast<DWORD>(row) + 1);
    DWORD size = c.values ? GlobalSize(c.values) : 0;
    if (size < needed) {
      // With a slot of 11 bytes the first row needs 11, less than 704, so 704 bytes are taken,
      // room for 64 rows. Row index 64 then needs 715 and gets 1430, room for 130.
      DWORD grow = needed < 64 * slot ? 64 * slot : 2 * needed;
      HGLOBAL grown = c.values ? GlobalReAlloc(c.values, grow, GMEM_MOVEABLE | GMEM_ZEROINIT)
                               : GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, grow);
      if (!grown) {
        GlobalUnlock(buffer);
        return FALSE;
      }
      c.values = grown;
    }
    char* to = static_cast<char*>(GlobalLock(c.values)) + slot * row;
    // blockColumn leads back to the column's place in the block; the list skips columns, so its
    // own index can be smaller.
    const ZttColumn& z = head->columns[c.blockColumn];
    std::memset(to, 0, slot);
    // An offset at or past the buffer's end leaves the slot empty. Otherwise the length is cut to
    // the slot less its terminator and to what the buffer still holds: slot 11, offset 40 and a
    // buffer of 45 bytes copy 5.
    if (z.textOffset < width) {
      size_t n = slot - 1;
      if (n > width - z.textOffset) n = width - z.textOffset;
      std::memcpy(to, values + z.textOffset, n);
    }
    to[slot - 1] = '\0';
    // Trailing blanks are cut from the end, so a value of nothing but blanks becomes the empty
    // string.
    for (size_t n = std::strlen(to); n && to[n - 1] == ' '; --n) to[n - 1] = '\0';
    GlobalUnlock(c.values);
  }
  GlobalUnlock(buffer);
  return TRUE;
}

BOOL UpdateColumnList(HWND window) {
  GraphInstance* g = GrfInstanceOf(window);
  GraphColumnList* list = g ? GrfBuildColumnList(g->dataBlock) : nullptr;
  if (!list) return FALSE;
  if (GraphColumnList* old = GrfColumnListOf(window)) {
    GrfMergeColumnList(window, old, list);
    GrfFreeColumnList(old);
  } else {
    GrfSelectNumeric(window, list);
  }
  GrfSetColumnList(window, list);
  return TRUE;
}

}  // namespace

// LPTR memory is fixed and zeroed, so entries start without flags or values and numericCount at 0;
// building, merging and freeing rely on that.
GraphColumnList* GrfAllocColumnList(WORD count) {
  HLOCAL h = LocalAlloc(LPTR, GraphColumnListSize(count));
  auto* list = h ? static_cast<GraphColumnList*>(LocalLock(h)) : nullptr;
  if (list) list->count = count;
  return list;
}

void GrfFreeColumnList(GraphColumnList* list) {
  if (!list) return;
  for (WORD i = 0; i < list->count; ++i)
    if (list->entries[i].values) GlobalFree(list->entries[i].values);
  // LocalHandle finds the handle from the pointer, so only a list from GrfAllocColumnList may be
  // passed in.
  LocalFree(LocalHandle(list));
}

// Space is taken for every column of the block and count is lowered to the entries made. Of five
// columns whose third is a long value, four stay, with blockColumn 0, 1, 3 and 4.
GraphColumnList* GrfBuildColumnList(HGLOBAL block) {
  auto* head = block ? static_cast<ZttBlock*>(GlobalLock(block)) : nullptr;
  if (!head) return nullptr;
  GraphColumnList* list = GrfAllocColumnList(head->columnCount);
  if (!list) {
    GlobalUnlock(block);
    return nullptr;
  }
  WORD made = 0;
  for (WORD i = 0; i < head->columnCount; ++i) {
    const ZttColumn& z = head->columns[i];
    WORD kind = KindOfType(z.type);
    if (!kind || !z.textWidth) continue;
    GraphColumn& c = list->entries[made++];
    char name[64];
    std::memcpy(name, z.name, sizeof name);
    name[sizeof name - 1] = '\0';
    lstrcpyn(c.name, name, sizeof c.name);
    lstrcpyn(c.alias, name, sizeof c.alias);
    c.blockColumn = i;
    c.kind = kind;
    // The extra byte is for the terminator that StoreRow writes at the end of each slot.
    c.slotWidth = static_cast<WORD>(z.textWidth + 1);
    if (kind == GRF_KIND_NUMERIC) ++list->numericCount;
  }
  list->count = made;
  GlobalUnlock(block);
  return list;
}

BOOL GrfFetchRows(HWND window) {
  GraphInstance* g = GrfInstanceOf(window);
  GraphSettings* s = GrfSettingsOf(window);
  GraphColumnList* list = GrfColumnListOf(window);
  if (!g || !s || !list || !g->currentClient || !g->dataBlock) return FALSE;
  HGLOBAL block = g->dataBlock;
  HWND capture = SetCapture(window);
  HCURSOR cursor = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  // Each exit after this point must go through done, or the wait cursor and the mouse capture
  // would stay.
  auto done = [&](BOOL result) {
    SetCursor(cursor);
    ReleaseCapture();
    if (capture) SetCapture(capture);
    return result;
  };
  DWORD row = 0;
  HGLOBAL buffer = nullptr;
  // The bound keeps the row index and the final count within a WORD: at most 65535 rows, indexes 0
  // to 65534.
  for (UINT message = DFFM_FETCHFIRSTROW; row < 0xFFFF && FetchRow(window, message, &buffer);
       message = DFFM_FETCHNEXTROW) {
    // The block stays the graph's while its server answers: a later data message waits
    // in the queue.
    auto* head = static_cast<ZttBlock*>(GlobalLock(block));
    BOOL stored = head && StoreRow(list, static_cast<WORD>(row), head, buffer);
    if (head) GlobalUnlock(block);
    if (!stored) return done(FALSE);
    ++row;
  }
  s->rows = static_cast<WORD>(row);
  for (WORD i = 0; i < list->count; ++i) {
    GraphColumn& c = list->entries[i];
    // An array taken over from a longer earlier pull shrinks here as well. Without rows it is
    // freed, and if trimming fails the larger block simply stays in use.
    DWORD size = static_cast<DWORD>(c.slotWidth) * row;
    if (!c.values) continue;
    if (!size) {
      GlobalFree(c.values);
      c.values = nullptr;
    } else if (GlobalSize(c.values) > size) {
      if (HGLOBAL trimmed = GlobalReAlloc(c.values, size, GMEM_MOVEABLE)) c.values = trimmed;
    }
  }
  return done(TRUE);
}

// Takes the parameters OnData posts with GDM_DATAREADY: wParam 0 for a failure, low word of lParam
// 1 for the first data of a link. Each step runs only if the one before succeeded; a failure shows
// a message and posts WM_CLOSE.
void GrfOnDataReady(HWND window, WPARAM wParam, LPARAM lParam) {
  GraphSettings* s = GrfSettingsOf(window);
  GraphInstance* g = GrfInstanceOf(window);
  bool ok = wParam != 0 && s && g;
  if (ok && LOWORD(lParam) == 1) {
    char text[130];
    LINKTEXTFROMDESCRIPTOR(s->link.topic, text, sizeof text);
    GrfStatus(window, IDS_GRF_LINKEDWITH, 5000, text);
  }
  if (ok) {
    GrfStatus(window, IDS_GRF_UPDATINGCOLUMNS, 200);
    ok = UpdateColumnList(window);
  }
  if (ok && !g->columnsKept) GrfStartFlash(window, window);
  if (ok) {
    GrfStatus(window, IDS_GRF_SELECTINGDATA, 200);
    // Must follow UpdateColumnList, since the rows go into the arrays of the list it has just set.
    ok = GrfFetchRows(window);
  }
  if (!ok) {
    GrfMessage(window, IDS_GRF_SERVERERROR, IDS_GRF_ERRORCAPTION, MB_ICONSTOP);
    PostMessage(window, WM_CLOSE, 0, 0);
    return;
  }
  if (IsIconic(window))
    g->redrawPending = 1;
  else
    PostMessage(window, GDM_REDRAW, 0, 0);
}
