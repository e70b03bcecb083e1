// Transfer blocks, their text rendering and the filter front end (see appkrn_transfer.h
// for the message protocol between readers, serving windows and filter windows).
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/appkrn/appkrn_services.h"
#include "platform/appkrn/appkrn_transfer.h"
#include "platform/appkrn/docs/kernel_internal.h"
#include "platform/appkrn/host/kernel_texts.h"
#include "platform/win/exports.h"

namespace appkrn {

namespace {

// The text width a column's values need, with the NUL.
WORD TextWidthOf(BYTE type, BYTE length) {
  // Fixed types get their longest text plus the NUL: "-2147483648" is 11 characters, hence 12, and
  // "-32768" gives 7. Decimals and the default case go by the column's length, with a fallback
  // when it is 0: a decimal then takes 18 + 3 = 21 bytes and a character column 254 + 1 = 255.
  switch (type) {
    case DBTYPE_INTEGER: return 12;
    case DBTYPE_SMALLINT: return 7;
    case DBTYPE_FLOAT: return 25;
    case DBTYPE_DECIMAL: return static_cast<WORD>((length ? length : 18) + 3);
    case DBTYPE_DATE: return 11;
    case DBTYPE_TIME: return 13;
    case DBTYPE_DATETIME: return 27;
    case DBTYPE_LONGVARCHAR: return 255;  // the start; the whole value through DFFM_FETCHLONG
    default: return static_cast<WORD>((length ? length : 254) + 1);
  }
}

// The type pointer reaches into the kernel's filter list and is not owned here, so an entry is
// good only while that list stays unchanged.
struct FilterType {
  HINSTANCE module;
  const FilterFileType* type;
};

// The file types of the loaded filters, in load order: the export and import type numbers.
std::vector<FilterType> FilterTypes() {
  std::vector<FilterType> out;
  // Both loops must go by reference: the addresses taken here would dangle if either variable were
  // a copy.
  for (const auto& f : K().filters)
    for (const FilterFileType& t : f.types) out.push_back({f.module, &t});
  return out;
}

// A block that cannot be locked counts as failed, so callers need no separate check.
WORD BlockStatus(HGLOBAL block) {
  auto* h = static_cast<ZttBlock*>(GlobalLock(block));
  WORD status = h ? h->status : ZTT_STATUS_FAILED;
  if (h) GlobalUnlock(block);
  return status;
}

// Fetches the rows of a block from its serving document; `row` gets each row's texts (long values
// fetched too when `longs`) and the filled row buffer, and answers false to stop.
// Answers false when the server failed.
template <class F>
bool ForEachRow(HWND requester, HGLOBAL block, bool longs, F&& row) {
  // What the loop needs is copied out of the header and the block unlocked again, because the
  // server is handed this same block with every fetch and reports through its status.
  auto* head = static_cast<ZttBlock*>(GlobalLock(block));
  if (!head) return false;
  bool intact = ZttBlockIntact(head, GlobalSize(block));
  HWND server = head->server;
  WORD width = head->rowWidth;
  GlobalUnlock(block);
  if (!intact || !server || !IsWindow(server) || !width) return false;
  // One buffer of the row width serves all rows; each fetch overwrites it, so a callback must use
  // or copy what it needs before it returns.
  HGLOBAL buffer = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DDESHARE, width);
  if (!buffer) return false;
  bool ok = true;
  for (UINT msg = DFFM_FETCHFIRSTROW;; msg = DFFM_FETCHNEXTROW) {
    auto* h = static_cast<ZttBlock*>(GlobalLock(block));
    // The status is cleared before each fetch. Otherwise a status left by the previous row, such
    // as a refused long value, would be taken for the outcome of this one.
    h->status = ZTT_STATUS_OK;
    GlobalUnlock(block);
    // The two handles travel as 16-bit words in one LPARAM, the requester in the low word and the
    // buffer in the high word.
    LRESULT got = SendMessage(server, msg, reinterpret_cast<WPARAM>(block),
                              MAKELONG(HandleToWord(requester), HandleToWord(buffer)));
    h = static_cast<ZttBlock*>(GlobalLock(block));
    ZttFetch outcome = ZttFetchOutcome(got, h->status, false);
    GlobalUnlock(block);
    if (outcome != ZttFetch::Row) {
      // Running out of rows is the normal end and counts as success; any other outcome than a row
      // is a failure.
      ok = outcome == ZttFetch::End;
      break;
    }
    const char* data = static_cast<const char*>(GlobalLock(buffer));
    h = static_cast<ZttBlock*>(GlobalLock(block));
    std::vector<std::string> texts;
    std::vector<WORD> longColumns;
    for (WORD c = 0; c < h->columnCount; ++c) {
      const ZttColumn& col = h->columns[c];
      if (col.type == DBTYPE_LONGVARCHAR) longColumns.push_back(c);
      // Long values, columns without text and columns reaching past the row still get an empty
      // entry, so that texts[c] stays the text of column c. With a row width of 23, offset 12 and
      // width 11 just fit; a width of 12 would not.
      if (col.type == DBTYPE_LONGVARCHAR || !col.textWidth || col.textOffset + col.textWidth > width) {
        texts.emplace_back();
        continue;
      }
      // The length is bounded by the column's width, so a value that fills its field without a NUL
      // does not run into the next column.
      texts.emplace_back(data + col.textOffset, strnlen(data + col.textOffset, col.textWidth));
    }
    // Both locks are dropped before the long values are fetched and the callback runs, since those
    // pass the same handles on to other windows.
    GlobalUnlock(block);
    GlobalUnlock(buffer);
    // A server that does not hand out long values leaves their texts empty.
    if (longs)
      for (WORD c : longColumns)
        if (!FetchLongValue(server, block, c, &texts[c]) && BlockStatus(block) != ZTT_STATUS_REFUSED) {
          ok = false;
          break;
        }
    // A callback that stops the loop leaves the result true. A caller that stops because of an
    // error has to remember that itself, as the export does with its own flag.
    if (!ok || !row(texts, buffer, msg == DFFM_FETCHFIRSTROW)) break;
  }
  GlobalFree(buffer);
  return ok;
}

// Marks the columns a sort list names (a StrBlock of name, "ASC"/"DESC" pairs) with
// their direction and their place in the list.
void MarkSortColumns(ZttBlock* head, HGLOBAL sortPairs) {
  // Without a sort list the columns keep the zeroes the block was allocated with, meaning no sort
  // place.
  if (!sortPairs) return;
  DWORD size = GlobalSize(sortPairs);
  const char* p = static_cast<const char*>(GlobalLock(sortPairs));
  std::vector<std::string> texts;
  // The walk ends at the empty string or at the end of the memory, whichever comes first, so a
  // block lacking its end marker is not read past its size.
  for (const char* q = p; q && q < p + size && *q; q += texts.back().size() + 1)
    texts.emplace_back(q, strnlen(q, static_cast<size_t>(p + size - q)));
  if (p) GlobalUnlock(sortPairs);
  BYTE position = 0;
  // A last name without a direction is ignored, and the count stops at 255 because the place is
  // kept in a byte.
  for (size_t i = 0; i + 1 < texts.size() && position < 255; i += 2) {
    // The place advances even when no column matches, so it is the place in the sort list: if the
    // first of two names is not in the block, the second still gets 2.
    ++position;
    for (WORD c = 0; c < head->columnCount; ++c) {
      ZttColumn& z = head->columns[c];
      // A column that already has a place is passed over, so a name listed twice cannot overwrite
      // its first entry; the repeat goes to the next column of the same name, if there is one.
      if (z.sortPosition || lstrcmpi(z.name, texts[i].c_str()) != 0) continue;
      z.sortDirection = lstrcmpi(texts[i + 1].c_str(), "DESC") == 0 ? ZTT_SORT_DESCENDING : ZTT_SORT_ASCENDING;
      z.sortPosition = position;
      break;
    }
  }
}

}  // namespace

// Gets one long value into `out`, which stays empty on failure. The reason for a failure is left
// in the block's status, where ForEachRow looks for a refusal. The column is numbered as in the
// block; the request also carries its number in the source.
bool FetchLongValue(HWND server, HGLOBAL block, WORD column, std::string* out) {
  out->clear();
  auto* h = static_cast<ZttBlock*>(GlobalLock(block));
  if (!h) return false;
  WORD source = ZttSourceColumnOf(h, column);
  h->status = ZTT_STATUS_OK;
  GlobalUnlock(block);
  HGLOBAL request = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DDESHARE, sizeof(ZttLongValue));
  if (!request) return false;
  auto* v = static_cast<ZttLongValue*>(GlobalLock(request));
  v->sourceColumn = source;
  v->row = 0xFFFF;
  v->limit = 32767;
  GlobalUnlock(request);
  LRESULT got = SendMessage(server, DFFM_FETCHLONG, reinterpret_cast<WPARAM>(block),
                            MAKELONG(column, HandleToWord(request)));
  h = static_cast<ZttBlock*>(GlobalLock(block));
  // The server has to answer nonzero and leave the status OK; either one alone is not enough.
  bool ok = got != 0 && h && h->status == ZTT_STATUS_OK;
  if (h) GlobalUnlock(block);
  v = static_cast<ZttLongValue*>(GlobalLock(request));
  // The value's memory passes to this side, so it is freed even when the fetch is judged failed.
  // The text is copied by its length and needs no closing NUL.
  if (v->hasData && v->value) {
    if (ok) out->assign(static_cast<const char*>(v->value), v->length);
    JMEMFREE(v->value);
  }
  GlobalUnlock(request);
  GlobalFree(request);
  return ok;
}

// The type is a position in the load order over all filters, not only those that fit `need`. It is
// enough that one of the wanted flags is set. The caller owns the window and destroys it; null
// stands for a bad number, a type without the flag, or a filter that gave no window.
HWND CreateFilterWindow(int type, WORD need, HWND owner) {
  auto types = FilterTypes();
  if (type < 0 || type >= static_cast<int>(types.size())) return nullptr;
  const FilterType& t = types[type];
  if (!(t.type->flags & need)) return nullptr;
  auto initialize = win::ProcAs<DFFINITIALIZEPROC>(GetProcAddress(t.module, "DFFINITIALIZE"));
  HWND window = initialize ? initialize(KernelInstance(), t.type->format.c_str()) : nullptr;
  // The owner of the filter's prompts (a password); filters without prompts ignore it.
  if (window) SendMessage(window, DFFM_SETOWNER, reinterpret_cast<WPARAM>(owner), 0);
  return window;
}

// Keeps the order of FilterTypes, unfiltered, so that an index into this list can be handed to
// CreateFilterWindow as the type.
std::vector<FilterChoiceInfo> FilterChoices() {
  std::vector<FilterChoiceInfo> out;
  for (const auto& t : FilterTypes()) out.push_back({t.type->name, t.type->pattern, t.type->flags});
  return out;
}

}  // namespace appkrn

using namespace appkrn;

extern "C" {

// Builds the block that describes the rows; the rows themselves are fetched later from `window`.
// Each column's text follows the previous one in the row: an integer and a date lie at offsets 0
// and 12 and make a row of 23 bytes. The caller frees the block.
HGLOBAL ZTTBUILDTABLE(HWND window, HWND, HTBLCOLARRAY columns, HGLOBAL sortPairs, WORD, WORD, WORD) {
  int n = columns ? TBLCOLARRAYSIZE(columns) : 0;
  if (n <= 0 || n > 0x7FFF) return nullptr;
  WORD count = static_cast<WORD>(n);
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DDESHARE, ZttBlockSize(count, count));
  if (!block) return nullptr;
  auto* head = static_cast<ZttBlock*>(GlobalLock(block));
  head->mapCount = count;
  head->columnCount = count;
  // Only the handle is stored. The column array must outlive the block, because ZTTDBTLCOLFROMZTT
  // goes back to it.
  head->source = columns;
  head->server = window;
  WORD* map = ZttColumnMap(head);
  // Summed in 32 bits so that a row too wide for the WORD fields can be noticed after the loop;
  // the offsets cut short by then go away with the block.
  DWORD offset = 0;
  for (WORD i = 0; i < count; ++i) {
    const TblColumn* c = TBLCOLARRAYDREF(columns, i);
    ZttColumn& z = head->columns[i];
    bool number = c->type == DBTYPE_DECIMAL || c->type == DBTYPE_FLOAT;
    z.sourceWidth = c->length;
    z.type = c->type <= DBTYPE_DATETIME ? c->type : ZTT_TYPE_UNDETERMINED;
    z.precision = c->length;
    // A scale of 255 is treated as none, and types other than decimal and float get 0 as well.
    z.scale = number && c->scale != 255 ? c->scale : 0;
    z.textOffset = static_cast<WORD>(offset);
    z.textWidth = TextWidthOf(c->type, c->length);
    size_t len = strnlen(c->name, sizeof z.name - 1);
    memcpy(z.name, c->name, len);
    z.name[len] = 0;
    z.displayWidth = 1;
    // The map starts out as the identity, block column i being source column i.
    map[i] = i;
    offset += z.textWidth;
  }
  // 257 columns of 255 bytes make exactly 65535 and still fit; one more and there is no block.
  if (offset > 0xFFFF) {
    GlobalUnlock(block);
    GlobalFree(block);
    return nullptr;
  }
  head->rowWidth = static_cast<WORD>(offset);
  MarkSortColumns(head, sortPairs);
  GlobalUnlock(block);
  return block;
}

// Gives the position in the source's column array, or -1 if there is none. The source number is
// checked against the array's present size, not the size it had when the block was built.
int ZTTDBTLCOLFROMZTT(HGLOBAL block, WORD column) {
  auto* h = static_cast<const ZttBlock*>(GlobalLock(block));
  if (!h) return -1;
  int index = -1;
  if (ZttBlockIntact(h, GlobalSize(block)) && h->source && column < h->columnCount) {
    WORD source = ZttSourceColumnOf(h, column);
    HTBLCOLARRAY columns = h->source;
    if (source != ZTT_NOCOLUMN && source < TBLCOLARRAYSIZE(columns)) index = source;
  }
  GlobalUnlock(block);
  return index;
}

// TRUE means that the title, perhaps cut to maxLength, was free already. When it is taken, a
// numbered name is written over it and the answer is FALSE. The caller's buffer must hold
// maxLength characters and the NUL, as the new name may be longer than the old one.
BOOL ZTTMAKEUNIQUECOLUMNNAME(HGLOBAL names, LPSTR title, BOOL, int maxLength) {
  if (!title || maxLength <= 0) return FALSE;
  if (static_cast<int>(strlen(title)) > maxLength) title[maxLength] = 0;
  std::vector<std::string> have;
  if (names) {
    DWORD size = GlobalSize(names);
    const char* p = static_cast<const char*>(GlobalLock(names));
    for (const char* q = p; q && q < p + size && *q; q += strlen(q) + 1) have.emplace_back(q);
    GlobalUnlock(names);
  }
  // Case is ignored, so "amount" in the list blocks "AMOUNT".
  auto taken = [&](const std::string& s) {
    for (const auto& h : have)
      if (lstrcmpi(h.c_str(), s.c_str()) == 0) return true;
    return false;
  };
  if (!taken(title)) return TRUE;
  for (int i = 2; i < 10000; ++i) {
    std::string suffix = "_" + std::to_string(i);
    std::string base(title);
    // The base gives way to the suffix: with maxLength 7 a taken "AMOUNT" becomes "AMOUN_2".
    if (static_cast<int>(base.size() + suffix.size()) > maxLength) base.resize(maxLength - suffix.size());
    if (!taken(base + suffix)) {
      strcpy(title, (base + suffix).c_str());
      return FALSE;
    }
  }
  return FALSE;
}

// Registering a name again returns the number it already has, so nothing is stored here and every
// caller gets the same format. An unknown kind gives 0.
UINT CBSGETFORMATNUMBER(WORD kind) {
  switch (kind) {
    case CBS_FORMAT_QUERYDEF: return RegisterClipboardFormat("Orvek:QueryDef");
    case CBS_FORMAT_COLUMNSETTINGS: return RegisterClipboardFormat("Orvek:ColumnSettings");
    case CBS_FORMAT_TRANSFER: return RegisterClipboardFormat("Orvek:Transfer");
  }
  return 0;
}

// Rendering asks this too and then produces only tabbed text, so a further format needs its own
// branch there as well.
BOOL CBSCANRENDERTABLEINFORMAT(UINT format) { return format == CF_TEXT; }

HGLOBAL CBSRENDERTABLEINFORMAT(HWND window, WORD flags, UINT format, HGLOBAL block, LPWORD cache, LPWORD rows) {
  // A cached rendering is copied out whatever the flags, format and block are, and `rows` is left
  // untouched. The caller has to drop the cache when one of these changes.
  if (cache && *cache) return MEMCOPYSEGMENTNF(window, WordToHandle<HGLOBAL>(*cache), GMEM_MOVEABLE | GMEM_DDESHARE);
  if (!CBSCANRENDERTABLEINFORMAT(format) || !block) return nullptr;
  std::string text;
  if (flags & CBS_RENDER_HEADER) {
    auto* h = static_cast<ZttBlock*>(GlobalLock(block));
    if (!ZttBlockIntact(h, GlobalSize(block))) {
      if (h) GlobalUnlock(block);
      return nullptr;
    }
    for (WORD c = 0; c < h->columnCount; ++c) {
      if (c) text += '\t';
      text += std::string(h->columns[c].name, strnlen(h->columns[c].name, sizeof h->columns[c].name));
    }
    GlobalUnlock(block);
    text += "\r\n";
  }
  WORD count = 0;
  // Rows are rendered unless the header alone was asked for: no flags give rows only, the header
  // flag alone gives just the names, and both give the names followed by the rows.
  if (!(flags & CBS_RENDER_HEADER) || (flags & CBS_RENDER_ROWS)) {
    bool ok = ForEachRow(window, block, true, [&](const std::vector<std::string>& texts, HGLOBAL, bool) {
      for (size_t i = 0; i < texts.size(); ++i) {
        if (i) text += '\t';
        text += texts[i];
      }
      text += "\r\n";
      // Stops at 65535 rows so that the WORD count cannot wrap to 0. This is not a failure, and
      // the text so far is returned.
      return ++count < 0xFFFF;
    });
    if (!ok) return nullptr;
  }
  HGLOBAL out = MEMGLOBALALLOC(window, GMEM_MOVEABLE | GMEM_DDESHARE, static_cast<DWORD>(text.size() + 1));
  if (!out) return nullptr;
  memcpy(GlobalLock(out), text.c_str(), text.size() + 1);
  GlobalUnlock(out);
  if (rows) *rows = count;
  if (cache) {
    // The cache gets a second copy because `out` goes to the caller, who may free it or hand it to
    // the clipboard.
    HGLOBAL kept = MEMCOPYSEGMENT(window, out);
    *cache = HandleToWord(kept);
  }
  return out;
}

// The word comes by value, so the caller must clear its own copy, or the next rendering would copy
// from a freed handle. Zero means nothing is cached.
void CBSFREERENDERCACHE(WORD cache) {
  if (cache) GlobalFree(WordToHandle<HGLOBAL>(cache));
}

// The value must come from the far heap, as JMEMSIZE asks for its size. The size is checked first
// so that a shorter value is not read past its end.
BOOL DFFISLONGANOBJECT(LPVOID value) {
  // The object manager's serialised objects begin with their signature.
  return value && JMEMSIZE(value) >= 4 && memcmp(value, "OBX1", 4) == 0;
}

// The count is no upper bound for type numbers unless `kind` is DFF_ALL: if the first of three
// types only imports, two can export, yet they have the numbers 1 and 2.
int DFFCOUNTFILTERS(int kind) {
  int n = 0;
  for (const auto& t : FilterTypes())
    if (kind == DFF_ALL || (t.type->flags & kind)) ++n;
  return n;
}

// The filter window comes first, so a bad type number fails before the document is asked for a
// block. From there on each way out has to destroy the filter and, once there is one, free the
// block.
BOOL DFFDOTBLEXPORT(HWND document, int exportType, LPCSTR fileName) {
  Kernel& k = K();
  if (!document || !fileName) return FALSE;
  HWND requester = k.frame ? k.frame : document;
  HWND filter = CreateFilterWindow(exportType, DFF_EXPORT, requester);
  if (!filter) return FALSE;
  // Documents build the block for the window they are given, so they are given their own.
  HGLOBAL block = reinterpret_cast<HGLOBAL>(SendMessage(document, DFFM_OPENSOURCE, reinterpret_cast<WPARAM>(document), 0));
  // Filters tell of their own failures, except the refusals they answer with a status
  // alone; the user hears of those, and of a document without rows, from here.
  auto tell = [&](UINT text) { MessageBox(document, KrnText(text), KrnText(IDS_TR_CAPTION), MB_OK | MB_ICONSTOP); };
  if (!block) {
    DestroyWindow(filter);
    tell(IDS_TR_NOROWS);
    return FALSE;
  }
  if (auto* h = static_cast<ZttBlock*>(GlobalLock(block))) {
    HWND server = h->server;
    // ForEachRow fetches from the server named in the block and fails without a live one, so the
    // document steps in for a missing window, a dead one or the frame.
    if (!server || !IsWindow(server) || server == k.frame) h->server = document;
    GlobalUnlock(block);
  }
  bool ok = filter && SendMessage(filter, DFFM_OPENEXPORT, reinterpret_cast<WPARAM>(block),
                                  reinterpret_cast<LPARAM>(fileName)) != 0;
  if (!ok)
    if (auto* h = static_cast<ZttBlock*>(GlobalLock(block))) {
      // The status must be read now, while it is still the filter's answer; fetching rows would
      // reset it.
      WORD status = h->status;
      GlobalUnlock(block);
      if (status == ZTT_STATUS_REFUSED) tell(IDS_TR_EXPORTREFUSED);
    }
  // A filter answers a positive value for a row it wrote and -1 for one past what its
  // format holds (not written, no failure).
  LONG rowsWritten = 0;
  if (ok) {
    // Kept outside the callback because ForEachRow also returns true when the callback stops it.
    // It is tested after that call, so a row the filter failed to write makes the export fail.
    bool written = true;
    ok = ForEachRow(requester, block, false, [&](const std::vector<std::string>&, HGLOBAL buffer, bool first) {
      LRESULT answer = SendMessage(filter, first ? DFFM_WRITEFIRSTROW : DFFM_WRITENEXTROW,
                                   reinterpret_cast<WPARAM>(block),
                                   MAKELONG(HandleToWord(requester), HandleToWord(buffer)));
      // The -1 for a row past the format's limit is nonzero, so the loop goes on, but the row is
      // not counted as written.
      written = answer != 0;
      if (answer > 0) ++rowsWritten;
      return written;
    }) && written;
  }
  // The filter may have closed its window itself by now. It is destroyed while the block it was
  // given still exists, and before the closing messages are shown.
  if (filter && IsWindow(filter)) DestroyWindow(filter);
  // The rows of the document's result when it knows them: more than it serves when its
  // rows are capped. Read after the rows, as a server may count them at the cap.
  LONG resultRows = 0;
  if (auto* h = static_cast<ZttBlock*>(GlobalLock(block))) {
    resultRows = h->rowCount;
    GlobalUnlock(block);
  }
  GlobalFree(block);
  // A complete file of fewer rows than the result holds is no silent success.
  if (ok && resultRows > rowsWritten)
    MessageBox(document, KrnTextf(IDS_TR_PARTWRITTEN, long(rowsWritten), long(resultRows), fileName).c_str(), KrnText(IDS_TR_CAPTION),
               MB_OK | MB_ICONEXCLAMATION);
  else if (ok && resultRows == ZTT_ROWS_MOREUNKNOWN)
    MessageBox(document, KrnTextf(IDS_TR_PARTWRITTENUNCOUNTED, long(rowsWritten), fileName).c_str(), KrnText(IDS_TR_CAPTION),
               MB_OK | MB_ICONEXCLAMATION);
  return ok;
}

}  // extern "C"
