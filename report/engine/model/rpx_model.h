// The report engine's model, the one header the other rooms of the engine (dialogs,
// window) and the run include: the per-window ReportInstance, the model records of
// the object heap, and the operations on them. The model calls the output devices
// (devices/rpx_devices.h) and the run's value callbacks, never a dialog or the window.
//
// Every model record is a fixed, zero-initialised block of the window's object
// heap; its id is its offset there, so ids are 16-bit, never 0 and stable while the
// object lives. Records hold ids and far values (handle, segment), never native
// pointers into moveable memory, so nothing goes stale when blocks move. The
// instance itself is a fixed block of the instance heap, whose segment never moves.
#pragma once

#include <cstddef>
#include <cstring>
#include <vector>

#include "report/engine/model/rpx_sub_heap.h"
#include "platform/exprlib/exprlib.h"
#include "platform/win/win.h"
#include "report/engine/rpteng.h"

// ---- Model records ----
#pragma pack(push, 1)
// The first eight bytes of every record of the object heap.
struct RpxHeader {
  WORD id;
  WORD kind;
  DWORD clientLong;
};

// Sub-objects of a block (lines, graphic items, pictures) and field bodies begin
// with their owner's id and the next sibling's id.
struct RpxChainHeader {
  WORD id;
  WORD kind;
  DWORD clientLong;
  WORD owner;
  WORD next;
};

// Inputs, variables, totals and crosstabs: singly linked lists in the object heap.
// The leading fields of each; "next" far values are (id, object heap).
struct RpxInputPrefix {
  WORD id;
  WORD kind;
  DWORD clientLong;
  WORD type;
  WORD next;
  DWORD nextRecord;
  WORD position;
  WORD value;
  char name[65];
  WORD ownExpr;
  BYTE usedMarks;  // RPXUSED_* bits, set by the used-item analysis
  BYTE reserved;
};
#define RPXUSED_USED 0x01
#define RPXUSED_COPY 0x02
#define RPXUSED_MAX 0x04
#define RPXUSED_MIN 0x08
#define RPXUSED_SUM 0x10
struct RpxVariablePrefix {
  WORD id;
  WORD kind;
  DWORD zero;
  WORD type;
  DWORD next;
  char name[65];
  WORD ownExpr;
  DbNumber dateValue;  // values exist while a run is active
  DbNumber numberValue;
  HGLOBAL textBlock;
  char* text;  // locked while held
  WORD textSize;
  WORD textLength;
  DWORD object;  // an object of the object manager, owned by the variable
};
struct RpxTotalPrefix {
  WORD id;
  WORD kind;
  DWORD zero;
  DWORD next;
  char name[65];
  WORD ownExpr;
  WORD valueExpr;
  WORD function;
  SHORT resetLevel;  // 0 never, -1 every page, n at the break of group n
  WORD resetLevelId;
  // Kept by the run.
  DbNumber rowValue;
  DbNumber current;  // what the total's item answers
  DbNumber previous;
  DbNumber saved;
  DbNumber sum;
  DWORD nullCount;
  DWORD count;
  void* distinct;
  HGLOBAL groupTable;  // entries of (u32 last row of the group, 13-byte result)
  DWORD groupCapacity;
  DWORD groupEntries;
  BYTE* groupLocked;
  BYTE flags;  // RPXTOTALF_*
  BYTE zero2;
};
#define RPXTOTALF_PERGROUP 0x01
#define RPXTOTALF_USED 0x02
// Totals and crosstabs.
struct RpxNamedPrefix {
  WORD id;
  WORD kind;
  DWORD zero;
  DWORD next;
  char name[65];
};
struct RpxCrosstabPrefix {
  WORD id;
  WORD kind;
  DWORD zero;
  DWORD next;
  char name[65];
  WORD select[13];  // per statistic, nonzero = computed
  WORD order[13];   // the statistic shown at each position
  char pictures[13][65];
  char headings[13][65];
  WORD standardHeadings;  // the statistics' headings are their display names
  WORD ownExpr;
  WORD cellExpr;
  WORD rowExprs[8];  // filled from the first, 0 = empty
  WORD colExprs[8];
  WORD resetLevel;
  WORD resetLevelId;
  WORD summary;
  char rowTitle[65];
  char colTitle[65];
  WORD rowHeads[8];
  WORD colHeads[8];
  char rowTexts[8][65];
  char colTexts[8][65];
  BYTE runState[42];
  BYTE flags;  // bit 0 used
  BYTE zero2;
};
// lParam of the crosstab statistic picture and heading messages.
struct RpxXtabStatText {
  WORD statistic;
  char text[65];
};

struct ReportRecord {
  WORD id;
  WORD kind;
  DWORD zero;
};

#define RPXLEVELF_SHOWN 0x02
struct GroupLevel {
  WORD id;
  WORD kind;
  DWORD clientLong;
  WORD number;
  WORD keyInput;
  WORD keyIndex;
  WORD breakMode;
  BYTE flags;
};

#define RPXBLOCKF_SHOWN 0x01
#define RPXBLOCKF_EXPANDED 0x02
#define RPXBLOCKF_SUPPRESSED 0x04
struct ReportBlock {
  WORD id;
  WORD kind;
  DWORD clientLong;
  WORD blockKind;
  WORD width;
  WORD linesHeight;
  WORD widthPixels;
  WORD heightPixels;
  WORD firstLine;
  DWORD runLines;  // run-time line chain, set by the run
  WORD lineCount;
  WORD firstGraphic;
  WORD graphicCount;
  WORD firstPicture;
  WORD pictureCount;
  WORD levelId;
  WORD levelNumber;
  WORD condition;
  WORD breakMode;
  WORD minHeight;
  BYTE flags;
};

#define RPXLINEF_SUPPRESSEMPTY 0x0001
#define RPXLINEF_ATEND 0x0002
#define RPXLINEF_SUPPRESSED 0x0004
#define RPXLINEF_OPTION8 0x0008
struct BlockLine {
  WORD id;
  WORD kind;
  DWORD clientLong;
  WORD block;
  WORD next;
  WORD firstField;
  DWORD runFields;  // run-time field chain, set by the run
  WORD borders[4];  // left, top, right, bottom: 0 none, 1 single, 2 double
  DWORD frameColor;
  HPEN framePen;
  HPEN frameThickPen;
  DWORD backColor;  // negative: none
  HBRUSH backBrush;
  WORD height;
  WORD heightPixels;
  WORD top;
  WORD leading;
  WORD baseline;
  WORD descent;
  WORD minHeight;
  WORD fieldCount;
  WORD condition;
  WORD breakMode;
  WORD flags;
};

// A field is a header in the object heap and a body in the field heap.
struct ReportField {
  WORD id;
  WORD kind;
  WORD bodyHandle;
  DWORD body;  // far value (handle, field heap)
};
struct FieldBodyHeader {
  WORD id;
  WORD kind;
  DWORD clientLong;
  WORD line;
  WORD next;
};

#define RPXFIELDF_BACKGROUNDTEXT 0x0001  // a background text: one line, as wide as its text
#define RPXFIELDF_SIMPLEINPUT 0x0002  // the expression is one input reference of sub-class 2
#define RPXFIELDF_SIMPLE 0x0004
#define RPXFIELDF_FLAG10 0x0010
#define RPXFIELDF_FLAG20 0x0020
#define RPXFIELDF_FLAG40 0x0040
#define RPXFIELDF_OPTIONA 0x0080
#define RPXFIELDF_OPTIONB 0x0100
#define RPXFIELDF_SUPPRESSED 0x2000
// The field body. The layout writes position, rectangle and font metrics; x -1
// chains the field to the one before it, width -1 is automatic.
struct FieldBody {
  WORD id;
  WORD kind;
  DWORD clientLong;
  WORD line;
  WORD next;
  DWORD runNext;  // kept by the run
  DWORD runData;
  WORD position;
  WORD borders[4];
  DWORD frameColor;
  HPEN framePen;
  HPEN frameThickPen;
  DWORD backColor;  // negative: none (transparent)
  HBRUSH backBrush;
  DWORD textColor;
  SHORT left;
  SHORT top;
  SHORT right;
  SHORT bottom;
  WORD expr;
  WORD condition;
  SHORT x;
  SHORT width;
  SHORT wrap;
  WORD align;
  char format[64];
  WORD fontId;
  WORD measureFont;
  WORD outputFont;
  WORD measureHeight;
  HFONT outputFontHandle;
  HFONT measureFontHandle;
  WORD textHeight;
  WORD descent;
  WORD ascent;
  WORD leading;
  WORD tabBlock;
  WORD tabSetting;
  WORD flags;
};

// One queued notification of a batch.
struct NotifyQueueEntry {
  WORD id;  // 0 = free entry
  WORD event;
  WORD kind;
  DWORD d;
  DWORD e;
};

#pragma pack(pop)
static_assert(sizeof(NotifyQueueEntry) == 14);

struct RpxBandSlot {
  WORD header;
  WORD detail;
  WORD footer;
  WORD level;
};

// Data-source registration: six fetch slots and the active field mode.
struct FetchRegistration {
  RpxFieldFetchProc field0;
  RpxRecordFetchProc record1;
  RpxFieldFetchProc field2;
  RpxFieldFetchProc field3;
  RpxFieldFetchProc field4;
  RpxRecordFetchProc record5;
  WORD fieldMode;
};

// Flag word bits.
#define RPXF_USEDMARKSVALID 0x0001
#define RPXF_PAGECACHE 0x0400
#define RPXF_DRAFTQUALITY 0x0800  // print in draft quality (the page set-up's option)
// Option byte bits.
#define RPXO_PAGEHEADERFIRST 0x01  // page 1 has its page header, above the report header
#define RPXO_CSVSOURCE 0x02  // the report reads its rows from its CSV file
#define RPXO_REPORTLONG 0x04

#define RPX_MAXCLIENTS 4

struct ReportInstance {
  HWND engineWindow;
  HWND ownerWindow;
  WORD instanceHeap;
  WORD objectHeap;
  WORD fieldHeap;
  WORD tabHeap;
  HINSTANCE clientModule;
  HINSTANCE engineModule;
  DWORD reportLong;
  WORD suppressNotify;
  RpxClientCallback clients[RPX_MAXCLIENTS];
  WORD clientWords[RPX_MAXCLIENTS];
  WORD batching;
  WORD queueCapacity;
  DWORD queueBlock;         // far value in the instance heap
  NotifyQueueEntry* queue;  // locked while batching; the segment never moves
  WORD closing;
  WORD modified;
  WORD lineHeight;
  WORD reportId;
  WORD pageWidth;
  WORD pageHeight;
  WORD pageFromPaper;
  WORD left;
  WORD top;
  WORD right;
  WORD bottom;
  WORD columns;
  WORD columnGap;
  SHORT columnWidth;
  WORD fieldCount;
  WORD pictureCount;
  WORD graphicCount;
  WORD inputCount;
  WORD sortedInputs;
  WORD firstInputId;
  WORD firstInput;  // heads of the lists, by id
  WORD firstVariable;
  WORD firstTotal;
  WORD firstCrosstab;
  RpxBandSlot bands[RPX_LEVELSLOTS];
  DWORD runBands[RPX_LEVELSLOTS][4];  // run-time copies, installed by the run
  WORD breakGroups;
  WORD defaultAlign;
  HDC infoDC;
  HDC outputDC;
  WORD outputIsDisplay;
  WORD deviceId;
  WORD useDefaultPrinter;
  WORD landscape;
  char device[33];
  char driver[9];
  char port[128];
  HGLOBAL devMode;
  WORD hasPaperSource;  // the report keeps its own paper source (set by the report file)
  SHORT paperSource;
  WORD runActive;
  WORD zoomNum;
  WORD zoomDen;
  WORD zoomOn;
  HDC trackedDC[3];
  HGDIOBJ trackedSaved[3];
  HGDIOBJ trackedCurrent[3];
  DWORD pageNumber;  // as wide as a run's pages can go
  WORD pageColumnHeight;  // height of a column of the page being formatted
  WORD xWidth;
  WORD xHeight;
  FetchRegistration fetch;
  WORD clientDataTag;
  WORD clientDataLength;
  HGLOBAL clientData;
  HGLOBAL reportText;
  LOGFONT currentFont;  // height in hundredths of a point
  DWORD appTitle;
  DWORD docTitle;
  DWORD jobText1;
  DWORD jobText2;
  WORD exprContext;
  DWORD objClient;
  DWORD objHandled;
  BYTE link[146];
  WORD paletteOn;
  WORD paletteRect[4];
  WORD autoSelect;
  WORD windowRect[4];
  WORD showState;
  WORD openMode;
  HGLOBAL clipPages;
  WORD clipFormat;
  WORD clipRendered[2];
  WORD expandedHeaders;
  WORD gridOn;
  WORD gridSpacing;
  WORD metric;
  char helpPath[146];
  WORD flags;
  BYTE options;
  char fileName[146];
  WORD dateOption;
  WORD dateFormatSet;
  WORD startOption;
  char datePicture[64];
  WORD checkPrinterReason;
  struct RpxRun* run;  // the state of the active run, null while none is active
};

// ---- Engine memory (records by id) ----
// A zero-initialised fixed record of the object heap; its id, 0 on failure.
WORD RpxAllocObject(ReportInstance* inst, UINT bytes, WORD kind);
void RpxFreeObject(ReportInstance* inst, WORD id);
// The record at an id, without checking its kind; null for a bad id.
void* RpxObjectAt(ReportInstance* inst, WORD id);
template <class T>
T* RpxRecord(ReportInstance* inst, WORD id, WORD kind) {
  auto* h = static_cast<RpxHeader*>(RpxObjectAt(inst, id));
  return (h && h->id == id && h->kind == kind) ? reinterpret_cast<T*>(h) : nullptr;
}
// Instance-heap texts (titles, job texts): far value of a new copy, 0 for none.
DWORD RpxStoreText(ReportInstance* inst, DWORD old, const char* text);
const char* RpxTextOf(ReportInstance* inst, DWORD value);
void RpxOutOfMemoryBox(ReportInstance* inst);

// ---- Model core ----
BOOL RpxLookupObject(ReportInstance* inst, WORD id, WORD** slot, WORD* kind, WORD* sub, void** record);
RpxHeader* RpxFindListItem(ReportInstance* inst, WORD id, WORD kind);
typedef BOOL (*RpxWalkProc)(ReportInstance* inst, void* record, LPARAM user);
BOOL RpxForEachLine(ReportInstance* inst, ReportBlock* block, RpxWalkProc proc, LPARAM user);
BOOL RpxForEachLineField(ReportInstance* inst, BlockLine* line, RpxWalkProc proc, LPARAM user);
BOOL RpxForEachGraphic(ReportInstance* inst, ReportBlock* block, RpxWalkProc proc, LPARAM user);
BOOL RpxForEachPicture(ReportInstance* inst, ReportBlock* block, RpxWalkProc proc, LPARAM user);
// Takes record `id` (followed by `next`) out of the chain of `kind` records that begins
// at *first (a block's graphics or pictures); a chain without it stays as it is.
void RpxUnchain(ReportInstance* inst, WORD* first, WORD id, WORD next, WORD kind);
BOOL RpxForEachField(ReportInstance* inst, RpxWalkProc proc, LPARAM user);
// The pictures of every block of the report in band order; `proc` gets each picture's
// record (its RpxPicturePrefix) and ends the walk by answering FALSE.
BOOL RpxForEachReportPicture(ReportInstance* inst, RpxWalkProc proc, LPARAM user);
BOOL RpxForEachLevel(ReportInstance* inst, WORD reportId, RpxWalkProc proc, LPARAM user);
FieldBodyHeader* RpxFieldBody(ReportInstance* inst, WORD fieldId);
LRESULT RpxDeleteObject(ReportInstance* inst, WORD id);
BOOL RpxNameInUse(ReportInstance* inst, const char* name);
void RpxInvalidateUsedMarks(ReportInstance* inst);

// ---- Notifications ----
void RpxNotifyClients(ReportInstance* inst, WORD id, WORD event, WORD kind, DWORD d, DWORD e);
LRESULT RpxRegisterClient(ReportInstance* inst, WPARAM word, LPARAM callback);
LRESULT RpxUnregisterClient(ReportInstance* inst, WPARAM word);
LRESULT RpxBatchNotify(ReportInstance* inst, BOOL begin);

// ---- The engine's own messages ----
// Sent to the instance's own engine window.
LRESULT RpxSendSelf(ReportInstance* inst, UINT message, WPARAM wParam, LPARAM lParam);
ReportInstance* RpxInstanceOf(HWND hwnd);
// Handler families; each answers whether it handled the message through *handled.
LRESULT RpxModelMessage(ReportInstance* inst, UINT message, WPARAM wParam, LPARAM lParam, bool* handled);
LRESULT RpxReportMessage(ReportInstance* inst, UINT message, WPARAM wParam, LPARAM lParam, bool* handled);
LRESULT RpxSettingsMessage(ReportInstance* inst, UINT message, WPARAM wParam, LPARAM lParam, bool* handled);
LRESULT RpxLevelMessage(ReportInstance* inst, UINT message, WPARAM wParam, LPARAM lParam, bool* handled);
LRESULT RpxBlockMessage(ReportInstance* inst, UINT message, WPARAM wParam, LPARAM lParam, bool* handled);
LRESULT RpxOutputMessage(ReportInstance* inst, UINT message, WPARAM wParam, LPARAM lParam, bool* handled);
LRESULT RpxXtabStatMessage(ReportInstance* inst, UINT message, WPARAM wParam, LPARAM lParam, bool* handled);
LRESULT RpxDeleteTotal(ReportInstance* inst, WORD id);
LRESULT RpxDeleteCrosstab(ReportInstance* inst, WORD id);

// ---- Report level ----
WORD RpxSetModified(ReportInstance* inst, WORD flag);
void RpxReleaseClipboardPages(ReportInstance* inst, BOOL ask);
void RpxCloseReport(ReportInstance* inst);
LONG RpxColumnWidth(LONG pageWidth, LONG right, LONG left, LONG columns, LONG gap);
LONG RpxSnapToGrid(ReportInstance* inst, LONG value);
void RpxScaleByPercent(LONG xPercent, LONG yPercent, SHORT* pair);
void RpxScaleByZoom(ReportInstance* inst, SHORT* pair);
BOOL RpxFitsInPage(ReportInstance* inst, LONG needed, LONG top, LONG bottom, LONG currentColumn);
BOOL RpxFitsInColumn(ReportInstance* inst, LONG needed, LONG top, LONG bottom);
// Zero-terminated ids of the pictures bound to an input, in a fixed block of the
// library's local heap that the caller frees (LocalFree(LocalHandle(p))); null when
// the report has no pictures or the block cannot be had.
WORD* RpxGetPicturesOfInput(ReportInstance* inst, WORD inputId);

// ---- Levels and blocks ----
LRESULT RpxDeleteLevel(ReportInstance* inst, WORD levelId);
LRESULT RpxDeleteBlock(ReportInstance* inst, WORD blockId);
WORD RpxLevelOfGroup(ReportInstance* inst, WORD group);
void RpxGetGroupInputs(ReportInstance* inst, WORD* eight);
void RpxClearOuterBreakModes(ReportInstance* inst, WORD levelId);
void RpxSetBlockWidth(ReportInstance* inst, ReportBlock* block);
void RpxClearBlockLineBreaks(ReportInstance* inst, ReportBlock* block);
WORD RpxLastLine(ReportInstance* inst, WORD blockId);
BOOL RpxUpdateBlockWidths(ReportInstance* inst);

// ---- Lines, line layout, fields and field fonts ----
FieldBody* RpxField(ReportInstance* inst, WORD fieldId);
LRESULT RpxDeleteLine(ReportInstance* inst, WORD lineId);
LRESULT RpxDeleteField(ReportInstance* inst, WORD fieldId);
WORD RpxLinePrev(ReportInstance* inst, WORD blockId, WORD lineId);
WORD RpxLineNumber(ReportInstance* inst, WORD blockId, WORD lineId);
// d of line events: (block id, number of lines of the block, less one when asked).
DWORD RpxLineEventData(ReportInstance* inst, WORD lineId, BOOL minusOne);
// Width of a border code: 0 none, 1 the single border unit, 2 three of them.
LONG RpxBorderWidth(WORD code);
// Places the fields of a line, derives its height, restacks its block.
void RpxLayoutLine(ReportInstance* inst, WORD lineId);
void RpxLayoutBlockLines(ReportInstance* inst, ReportBlock* block);
void RpxStackLines(ReportInstance* inst, ReportBlock* block);
void RpxBlockHeight(ReportInstance* inst, ReportBlock* block);
LONG RpxRoomRight(ReportInstance* inst, WORD fieldId);
// RPXN_CHANGED with mask e for every field of a line and of the lines below it.
void RpxNotifyFieldsFrom(ReportInstance* inst, WORD lineId, DWORD e);
// A line's height changed: the block once, then the fields from that line on (e 68).
void RpxNotifyLineHeight(ReportInstance* inst, WORD lineId);
DWORD RpxBlockEventData(const ReportBlock* block);
void RpxSetLineColorObjects(BlockLine* line);
void RpxReleaseColorObjects(DWORD backColor, DWORD frameColor);
BOOL RpxSetFieldFont(ReportInstance* inst, WORD fieldId, LOGFONT* lf, BOOL notify);
void RpxRemeasureFieldFonts(ReportInstance* inst);
void RpxRealizeFieldFonts(ReportInstance* inst);
void RpxReleaseFieldFonts(ReportInstance* inst);
void RpxReleaseFieldMeasureFonts(ReportInstance* inst);
void RpxRestoreDCObjects(ReportInstance* inst, HDC dc);
BOOL RpxDeleteDC(ReportInstance* inst, HDC dc);
HMETAFILE RpxCloseMetaFile(ReportInstance* inst, HDC dc);
LRESULT RpxLineMessage(ReportInstance* inst, UINT message, WPARAM wParam, LPARAM lParam, bool* handled);
LRESULT RpxFieldMessage(ReportInstance* inst, UINT message, WPARAM wParam, LPARAM lParam, bool* handled);
LRESULT RpxFontMessage(ReportInstance* inst, UINT message, WPARAM wParam, LPARAM lParam, bool* handled);
// Hundredths of a millimetre to thousandths of an inch, in place (left, top, right, bottom).
void RpxRectMetricToInches(SHORT* four);

// ---- The report's expression context ----
HEXPRCTX RpxExprContext(ReportInstance* inst);
inline HEXPR RpxExpr(WORD expr) { return WordToHandle<HEXPR>(expr); }
BOOL RpxCreateEvalContext(ReportInstance* inst);
BOOL RpxDestroyEvalContext(ReportInstance* inst);
// True for 0 and for an expression of the report's context.
BOOL RpxIsReportExpression(ReportInstance* inst, WORD expr);
// The text that a field shows for its expression in the design view ("" for none).
int RpxExpressionDisplayText(ReportInstance* inst, FieldBody* field, char* out, int size);
BOOL RpxIsExpressionUsed(ReportInstance* inst, WORD expr, WORD excludedObject);
// The own expression of an input, variable, total or crosstab (never destroyed while it lives).
BOOL RpxIsOwnExpression(ReportInstance* inst, WORD expr);
// Whether an input, variable, total or crosstab other than the excluded one refers to it.
BOOL RpxItemsUseExpression(ReportInstance* inst, WORD expr, WORD excludedObject);
void RpxClearFieldExpressions(ReportInstance* inst, WORD expr);
LRESULT RpxSetFieldExpression(ReportInstance* inst, WORD fieldId, WORD expr, BOOL release);
LRESULT RpxSetFieldFormat(ReportInstance* inst, WORD fieldId, const char* text);
// Field creation with a given font; the default layouts and the report reader use it.
WORD RpxCreateFieldWithFont(ReportInstance* inst, const RpxFieldCreate* c, LOGFONT* lf, BOOL notify);
LRESULT RpxLayoutMessage(ReportInstance* inst, UINT message, WPARAM wParam, LPARAM lParam, bool* handled);
// Marks the key inputs of break groups 1 to 8 as used.
void RpxMarkGroupInputs(ReportInstance* inst);
BOOL RpxDestroyExpressionIfUnused(ReportInstance* inst, WORD expr);
// Item classes of the report's named items.
#define RPXITEM_INPUT 1
#define RPXITEM_CROSSTAB 2
#define RPXITEM_VARIABLE 3
#define RPXITEM_TOTAL 4
// The first expression whose text is exactly `text`, 0 when none.
WORD RpxFindExpressionByText(ReportInstance* inst, const char* text);
// An existing expression of that text, or a new one; 0 when it does not parse.
WORD RpxParseExpression(ReportInstance* inst, const char* text);
// Registers a named item (owner type 1 date, 3 number, 4 text) and answers its own expression.
WORD RpxAddReportItem(ReportInstance* inst, const char* name, WORD ownerType, WORD itemClass);
void RpxDeleteExpressionItem(ReportInstance* inst, const char* name);
std::vector<WORD> RpxFieldsWithExpression(ReportInstance* inst, WORD expr);
void RpxRefreshItemUsers(ReportInstance* inst, const char* newName);
void RpxUnbindPicturesOf(ReportInstance* inst, WORD item);
RpxInputPrefix* RpxFindInput(ReportInstance* inst, const char* name);
LRESULT RpxDeleteInput(ReportInstance* inst, WORD id);
LRESULT RpxDeleteVariable(ReportInstance* inst, WORD id);
LRESULT RpxInputMessage(ReportInstance* inst, UINT message, WPARAM wParam, LPARAM lParam, bool* handled);
LRESULT RpxVariableMessage(ReportInstance* inst, UINT message, WPARAM wParam, LPARAM lParam, bool* handled);
LRESULT RpxTotalMessage(ReportInstance* inst, UINT message, WPARAM wParam, LPARAM lParam, bool* handled);
// The value of a total computed ahead for the group that holds the current row; 0 and NULL when none.
BOOL RpxTotalGroupValue(ReportInstance* inst, RpxTotalPrefix* total, DbNumber* out);
void RpxResetVariables(ReportInstance* inst);
void RpxFreeVariableValues(ReportInstance* inst);
// The built-in report functions (and EXPRLIB's standard ones) in the report's context.
BOOL RpxDefineReportFunctions(ReportInstance* inst);
LRESULT RpxExprMessage(ReportInstance* inst, UINT message, WPARAM wParam, LPARAM lParam, bool* handled);

extern "C" {
FARPROC CALLBACK RPXXEVLINKFUNC(LPCSTR name);
BOOL CALLBACK RPXXEVDELPERMISSIONPROC(HEXPRCTX context, HEXPR expression, HWND owner);
BOOL CALLBACK RPXXEVPAGENUMBER(HEXPRCTX, WORD, WORD, LPVOID, LPCSTR, const XEVARG*);
BOOL CALLBACK RPXXEVCURRENTDATE(HEXPRCTX, WORD, WORD, LPVOID, LPCSTR, const XEVARG*);
BOOL CALLBACK RPXXEVCURRENTTIME(HEXPRCTX, WORD, WORD, LPVOID, LPCSTR, const XEVARG*);
BOOL CALLBACK RPXXEVCOUNT(HEXPRCTX, WORD, WORD, LPVOID, LPCSTR, const XEVARG*);
BOOL CALLBACK RPXXEVNUMBERSTATS(HEXPRCTX, WORD, WORD, LPVOID, LPCSTR, const XEVARG*);
BOOL CALLBACK RPXXEVREPORTSTR(HEXPRCTX, WORD, WORD, LPVOID, LPCSTR, const XEVARG*);
BOOL CALLBACK RPXXEVXTABNUMBER(HEXPRCTX, WORD, WORD, LPVOID, LPCSTR, const XEVARG*);
BOOL CALLBACK RPXXEVXTABSTRING(HEXPRCTX, WORD, WORD, LPVOID, LPCSTR, const XEVARG*);
BOOL CALLBACK RPXXEVSTRTAB1(HEXPRCTX, WORD, WORD, LPVOID, LPCSTR, const XEVARG*);
BOOL CALLBACK RPXXEVDELFUNC(HEXPRCTX context, HEXPR expression, WORD kind, WORD reserved);
BOOL CALLBACK RPXXEVEVALVAR(HEXPRCTX context, WORD item, WORD size, LPVOID result, LPCSTR name);
BOOL CALLBACK RPXXEVEVALVARIABLE(HEXPRCTX context, WORD item, WORD size, LPVOID result, LPCSTR name);
BOOL CALLBACK RPXXEVEVALTOTAL(HEXPRCTX context, WORD item, WORD size, LPVOID result, LPCSTR name);
BOOL CALLBACK RPXXEVEVALXTAB(HEXPRCTX context, WORD item, WORD size, LPVOID result, LPCSTR name);
}

// Marks the inputs, totals and crosstabs the report's expressions use; 0 when the
// report has none of them.
BOOL RpxMarkUsedItems(ReportInstance* inst);

// Takes a field out of its line and puts it at the head of another line's chain.
void RpxMoveFieldToLine(ReportInstance* inst, WORD fieldId, WORD targetLine);
LRESULT RpxDeleteGraphic(ReportInstance* inst, WORD id);
WORD RpxCreateGraphic(ReportInstance* inst, const RpxGraphicRecord* record, BOOL notify);
LRESULT RpxGraphicMessage(ReportInstance* inst, UINT message, WPARAM wParam, LPARAM lParam, bool* handled);
// Pictures.
WORD RpxCreatePicture(ReportInstance* inst, const RpxPictureRecord* record, BOOL notify);
LRESULT RpxDeletePicture(ReportInstance* inst, WORD id);
void RpxMovePicture(ReportInstance* inst, WORD id, SHORT dy, SHORT dx);
LRESULT RpxSetPictureHorizontal(ReportInstance* inst, UINT message, WORD id, SHORT x, SHORT width);
LRESULT RpxSetPictureVertical(ReportInstance* inst, UINT message, WORD id, SHORT y, SHORT height);
LONG RpxPictureRoomRight(ReportInstance* inst, WORD id);
LRESULT RpxSetPictureObject(ReportInstance* inst, WORD id, DWORD object);
LRESULT RpxLinkPictureInput(ReportInstance* inst, WORD id, WORD item);
WORD RpxFindPictureOfObject(ReportInstance* inst, DWORD object, WORD* blockId);
LRESULT RpxPictureMessage(ReportInstance* inst, UINT message, WPARAM wParam, LPARAM lParam, bool* handled);
extern "C" LONG CALLBACK RPXOBXMNOTIFY(DWORD value, DWORD object, WORD code, LPVOID instance);
// Loads a picture file into an 8-byte slot; a file that is no usable picture is
// reported (KW_NOTBMP) with the owner given and leaves the slot empty.
BOOL RpxLoadPictureSlot(BYTE* slot, const char* fileName, HWND owner);
void RpxFreePictureSlot(BYTE* slot);
// Tab stops of fields.
LRESULT RpxTabMessage(ReportInstance* inst, UINT message, WPARAM wParam, LPARAM lParam, bool* handled);
void RpxFreeFieldTabs(ReportInstance* inst, FieldBody* field);
// A copy of the field's tab stops in a new moveable global block, null without.
HGLOBAL RpxCopyFieldTabs(ReportInstance* inst, WORD fieldId);
// Stores a checked copy of a block as the field's tab stops; count 0 or null removes them.
BOOL RpxStoreFieldTabs(ReportInstance* inst, FieldBody* field, const RpxTabBlock* block);
BOOL RpxIsValidTabBlock(const RpxTabBlock* block);
LONG RpxGetTabsExtent(ReportInstance* inst, WORD tabHandle);
BOOL RpxGetTabColumn(const RpxTabBlock* block, int column, SHORT* position, SHORT* width, WORD* align);
int RpxFindTabColumn(ReportInstance* inst, WORD tabHandle, LONG x);
void RpxMeasureTabText(const char* text, int* maxTabs, int* lines, BOOL* leadingText);
// Default layouts.
LRESULT RpxLayoutBuildMessage(ReportInstance* inst, UINT message, WPARAM wParam, LPARAM lParam, bool* handled);
// The item clipboard.
LRESULT RpxClipboardMessage(ReportInstance* inst, UINT message, WPARAM wParam, LPARAM lParam, bool* handled);
// The report file.
LRESULT RpxFileMessage(ReportInstance* inst, UINT message, WPARAM wParam, LPARAM lParam, bool* handled);
extern "C" {
BOOL RPXGETREPORTFILEDESC(LPCSTR fileName, LPSTR buffer, WORD size);
int CALLBACK RPXSETECERRORPROC(WORD reserved, LPCSTR text, const EXPRERROR* error);
}
LRESULT RpxGeometryMessage(ReportInstance* inst, UINT message, WPARAM wParam, LPARAM lParam, bool* handled);
// Sets the suppression marks of a block, its lines and their fields for the current row.
void RpxEvalConditions(ReportInstance* inst, ReportBlock* block);
LRESULT RpxConditionMessage(ReportInstance* inst, UINT message, WPARAM wParam, LPARAM lParam, bool* handled);

// ---- Value formats ----
// Texts are written into 256-byte outputs; a NULL value gives an empty text.
BOOL RpxNumberToText(const DbNumber* value, const char* picture, char* out);
// A number as the report's expressions write it in text (ToText, ||): as a field without
// a picture shows it, in the program's number format.
extern "C" BOOL CALLBACK RPXXEVNUMBERTEXT(const DbNumber* value, LPSTR out, WORD size);
// The picture, else the report's default date picture, else the international form.
BOOL RpxDateToText(ReportInstance* inst, const DbNumber* value, const char* picture, char* out);
BOOL RpxDateToTextDefault(ReportInstance* inst, const DbNumber* value, char* out);
void RpxPreparePicture(char* picture);
// Valid number pictures; the normalised form may be written back into the picture.
BOOL RpxCheckNumberPicture(char* picture);
// A database number picture (Z 9 $ -) in the library's syntax; answers the output's end.
char* RpxRewriteDbPicture(char* out, const char* source);
// A database date picture (DD MON YY HH MI SS) in place, within size bytes.
void RpxRewriteDbDatePicture(char* picture, size_t size);
void RpxDefaultDatePicture(char* out, int size);

// ---- Library values (filled at the library's start) ----
void RpxStartLibraryValues(HINSTANCE module);
void RpxFreeLibraryValues();
HINSTANCE RpxEngineModule();
BOOL RpxIsDoubleByte();
const struct DbNumber* RpxNumberZero();
const struct DbNumber* RpxNumberNull();
const char* RpxLineEnd();
// The default date option of a new window: 1 when the international date style
// is the short date; the picture empty.
void RpxInitDateOption(WORD* option, char* picture);

// ---- Shared by the level and block handlers ----
LRESULT RpxSetLevelBreakMode(ReportInstance* inst, GroupLevel* level, WORD mode);
LRESULT RpxSetLevelShown(ReportInstance* inst, GroupLevel* level, BOOL shown);

#pragma pack(push, 1)
// The placement of graphic items and pictures, after their chain header.
struct RpxPlacedItem {
  WORD id;
  WORD kind;
  DWORD clientLong;
  WORD owner;
  WORD next;
  SHORT x;
  SHORT y;
  SHORT width;
  SHORT height;
};
// A block's graphics and pictures are chains like every other (RpxUnchain).
static_assert(offsetof(RpxPlacedItem, next) == offsetof(RpxChainHeader, next));
// A graphic item: a box, or a picture loaded from a file, placed freely in a block.
struct GraphicItem {
  RpxPlacedItem placed;
  WORD borderStyle;
  WORD frameWord;
  WORD options[4];
  WORD placement;
  WORD hScale;
  WORD vScale;
  WORD type;  // RPXGRAPHIC_*
  char fileName[144];
  BYTE slot[8];  // the loaded picture (its first word the handle), empty unless loaded
};
// The leading fields of a picture: its placement, object and bound item.
struct RpxPicturePrefix {
  RpxPlacedItem placed;
  DWORD object;
  WORD boundItem;
  WORD boundKind;  // 2 input, 128 variable, 0 none
};
// A picture: an embedded object of the object manager, or the value of an object
// input or variable, shown in a rectangle of a block.
struct PictureItem {
  RpxPlacedItem placed;
  DWORD object;  // owned by the item
  WORD boundItem;
  WORD boundKind;  // 2 input, 128 variable, 0 none
  WORD borderStyle;
  WORD frameWord;
  WORD options[4];
  WORD placement;
  WORD hScale;
  WORD vScale;
  WORD type;
  char fileName[144];
  BYTE slot[8];
  WORD busy;  // the object is still open in its server
};
#pragma pack(pop)

// A graphic record's rectangle and look, and its picture file, into a graphic item or a
// picture (both hold them under the same names); the item's block is not touched.
template <class Item>
void RpxCopyPlacedLook(Item* item, const RpxGraphicRecord* r) {
  item->placed.x = r->x;
  item->placed.y = r->y;
  item->placed.width = r->width;
  item->placed.height = r->height;
  item->borderStyle = r->borderStyle;
  item->frameWord = r->frameWord;
  std::memcpy(item->options, r->options, sizeof item->options);
}
template <class Item>
void RpxCopyPictureFile(Item* item, const RpxGraphicRecord* r) {
  std::memcpy(item->fileName, r->fileName, sizeof item->fileName);
  item->fileName[sizeof item->fileName - 1] = 0;
  item->type = r->type;
  item->placement = r->placement;
  item->hScale = r->hScale;
  item->vScale = r->vScale;
}

// ---- The report's output device and fonts ----
// Objects selected into up to three device contexts of a report.
HGDIOBJ RpxSelectObject(ReportInstance* inst, HDC dc, HGDIOBJ object);
// Completes a font's pitch and family and character set and makes it the current font.
void RpxCompleteFont(ReportInstance* inst, LOGFONT* lf);
BOOL RpxSetPrinterNames(ReportInstance* inst, const char* device, const char* driver, const char* port);
BOOL RpxSelectPrinter(ReportInstance* inst, const char* device, const char* driver, const char* port,
                      const void* devMode);
BOOL RpxCheckPrinter(ReportInstance* inst);
void RpxUseDisplayDevice(ReportInstance* inst);
void RpxReleaseOutputDevice(ReportInstance* inst);
LRESULT RpxPrinterSetup(ReportInstance* inst, HWND owner);
void RpxGetPhysPageSize(HDC dc, WORD* width, WORD* height, WORD* landscape);
void RpxSetDevModeOrientation(HGLOBAL devMode, WORD orientation);
// Writes the report's own paper source into printer settings, when it has one.
void RpxApplyPaperSource(ReportInstance* inst, HGLOBAL devMode);
void RpxOnWinIniChange(ReportInstance* inst, const char* section);
void RpxInitDefaultFont(ReportInstance* inst);
void RpxMeasureDefaultFont(ReportInstance* inst);
LONG RpxResMessageBox(UINT caption, DWORD textAndStyle);
// The registered item clipboard format (0 until registered).
WORD RpxItemClipFormat();
// Name of built-in report function 1..24 from the library's table ("" outside).
const char* RpxFunctionName(int slot);
void* RpxScratchBlock();
