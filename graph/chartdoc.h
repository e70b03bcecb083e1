// The graph module's data and the four records of a graph window, each in its own
// zeroed block of the module's local heap, their handles in the window words:
//   word 2 GraphInstance   run-time state (link, flashing, placement, flags)
//   word 4 GraphOpenBlock  how the window was made and its file name
//   word 6 GraphSettings   everything the graph file keeps
//   word 8 GraphColumnList the columns of the linked data and their values (0 until the
//                          first data arrived or a file was read)
//
// Lifecycle of a window (KRNCREATEDOC -> WM_CREATE -> ... -> KDM_CLOSE -> WM_DESTROY):
//   created   the chart library's session open (the module's first window opens it), the
//             records allocated, the screen port open; new: untitled, defaults; opened:
//             the settings read from its file, then GDM_RELINK;
//   showing   data arrives over the link (GDM_DATAREADY), the column list is rebuilt and
//             the rows pulled, the chart drawn (GDM_REDRAW);
//   closing   KDM_CLOSE waits for the DDE clients to end (closing flag set) and comes back
//             from the last one; then the frame is told and the window destroyed;
//   destroyed the port closed, the column list with its value arrays and the records freed.
// Invariants: the port number is negative exactly when no port is open; a graph has at most
// one current and one pending DDE client; the untitled flag is 1 until the graph has a file.
#pragma once

#include "platform/appkrn/appkrn_protocol.h"
#include "platform/win/win.h"

#define GRF_DOCTYPE 59
#define GRF_CAPABILITIES 0x0001L
#define GRF_WNDEXTRA 10
#define GRF_WW_INSTANCE 2
#define GRF_WW_OPENBLOCK 4
#define GRF_WW_SETTINGS 6
#define GRF_WW_COLUMNS 8

// The module's own messages to a graph window.
#define GDM_DATAREADY (WM_USER + 0x301)
#define GDM_REDRAW (WM_USER + 0x302)
#define GDM_RELINK (WM_USER + 0x304)

// Chart types.
#define GRF_PIE 1
#define GRF_PIE3D 2
#define GRF_BAR 3
#define GRF_BAR3D 4
#define GRF_LINE 6
#define GRF_LOGLINE 7
#define GRF_AREA 8
#define GRF_HIGHLOW 11

// Option bits the graph itself reads (the chart dialogs set the others).
#define GRF_OPT_NOLABELS 0x0001
#define GRF_OPT_LEGENDCOLOR 0x0002
#define GRF_OPT_MONO 0x0020
#define GRF_OPT_NOLEGEND 0x0040
#define GRF_OPT_3D 0x0080
#define GRF_OPT_HORIZONTALFORM 0x0200
#define GRF_OPT_BARSHORIZONTAL 0x0800
#define GRF_OPT_THICK 0x1000
#define GRF_OPT_LINES3D 0x2000
#define GRF_OPT_STANDARDBARS 0x4000

#define GRF_DEFAULT_BACKGROUND 7
#define GRF_DEFAULT_TYPE GRF_BAR3D
#define GRF_DEFAULT_OPTIONS 0x40C0
// The largest rows × series a chart takes.
#define GRF_MAXVALUES 3800L
#define GRF_DESCRIPTIONMAX 254

#define GRF_COLUMN_SELECTED 0x0001
#define GRF_COLUMN_RESETALIAS 0x0080
#define GRF_KIND_OTHER 1
#define GRF_KIND_NUMERIC 2

struct GraphOpenBlock {
  WORD mode;  // 0 new graph, 1 open a file
  char fileName[128];
};

struct GraphDataLink {
  char application[128];
  char topic[128];
  char item[128];
};

struct GraphInstance {
  char database[65];
  ATOM applicationAtom, topicAtom, itemAtom;
  WORD initiating, acknowledged;
  HWND currentClient, pendingClient;
  LPARAM closeParameter;
  WORD flashTimer;
  HWND flashed;
  WORD closing;
  HGLOBAL clientMap;  // column map for the next client
  HGLOBAL dataBlock;  // the transfer block last received
  WORD untitled;
  WORD columnsKept;
  char pictureFile[128];
  DWORD pictureFormat;
  RECT normalRect;
  WORD sizeType;
  DWORD clientSize;
  WORD redrawPending;
  WORD printAndClose;
  WORD sourceOpened;
};

struct GraphSettings {
  WORD changed;
  WORD version;
  GraphDataLink link;
  SHORT rect[4];
  WORD showState;
  SHORT port;  // negative: none open
  HWND portWindow;
  WORD rows;
  WORD series;
  WORD background;
  WORD chartType;
  WORD options;
  WORD statistics;
  char title[80];
  char xTitle[80];
  char yTitle[80];
  SHORT labelColumn;
  SHORT legendColumn;
  HGLOBAL description;
};

struct GraphColumn {
  char name[64];
  WORD blockColumn;
  WORD kind;
  WORD slotWidth;
  char alias[64];
  WORD flags;
  char savedAlias[64];
  WORD savedFlags;
  HGLOBAL values;  // rows × slotWidth bytes
};

struct GraphColumnList {
  WORD count;
  WORD numericCount;
  GraphColumn entries[1];
};
inline UINT GraphColumnListSize(WORD count) {
  return static_cast<UINT>(offsetof(GraphColumnList, entries) + sizeof(GraphColumn) * (count ? count : 1));
}

struct GrfModuleData {
  HINSTANCE instance;
  HINSTANCE kernelInstance;
  WORD typeIndex;
  HWND mdiClient;
  char className[21];
  HICON icon;
  HBITMAP bitmap;
  // The separators of typed numbers as WIN.INI [intl] gives them (first characters).
  char thousands, decimal, currency;
  BOOL chartSession;
  WORD newGraphs;    // counter of new graphs, for their default titles
  BOOL commandLine;  // a graph was just opened from a command line: its link does not ask
  GraphOpenBlock* creating;  // read by WM_CREATE
  char printerOutput[40];
};
extern GrfModuleData grfModule;

// ---- Module (grf_module.cpp) ----
LPSTR GrfLoadString(UINT id, LPSTR buffer, int size);
// A message box of string `textId` (with `insert` for its "%%") under caption `captionId`:
// `kind` 1 or 5 as the kernel's STRGWRITETEXT takes them.
int GrfMessage(HWND owner, UINT textId, UINT captionId, UINT style, LPCSTR insert = nullptr, WORD kind = 1);
// String `textId` (its "%%" filled with `insert`) on the status line for `ms` milliseconds.
void GrfStatus(HWND window, UINT textId, UINT ms, LPCSTR insert = nullptr);
// The part of a path after its last '\', '/' or ':'.
LPCSTR GrfFilePart(LPCSTR path);

// ---- Window (grf_window.cpp) ----
GraphInstance* GrfInstanceOf(HWND window);
GraphOpenBlock* GrfOpenBlockOf(HWND window);
GraphSettings* GrfSettingsOf(HWND window);
GraphColumnList* GrfColumnListOf(HWND window);
void GrfSetColumnList(HWND window, GraphColumnList* list);
void GrfSetDefaults(GraphSettings* settings);
void GrfSetCaption(HWND window);
void GrfStartFlash(HWND window, HWND target);
void GrfStopFlash(HWND window);
extern "C" LRESULT CALLBACK GRPHDOCWNDPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// ---- Column list (grf_columns.cpp) ----
GraphColumnList* GrfAllocColumnList(WORD count);
void GrfFreeColumnList(GraphColumnList* list);
// A list of the block's columns that enter a chart (numbers) or label it (texts, dates).
GraphColumnList* GrfBuildColumnList(HGLOBAL block);
// The choices of the window's previous list `old` carried over to `list` by column name.
void GrfMergeColumnList(HWND window, GraphColumnList* old, GraphColumnList* list);
// The choices of a graph's first list: every numeric column a series.
void GrfSelectNumeric(HWND window, GraphColumnList* list);
// Every row of the current data block's server into the list's value arrays.
BOOL GrfFetchRows(HWND window);

// ---- Drawing, printing, pictures (grf_chart.cpp) ----
BOOL GrfOpenPort(HWND window);
void GrfClosePort(HWND window);
BOOL GrfPreparePort(HWND window);
void GrfRedraw(HWND window);
BOOL GrfDrawChart(GraphSettings* settings, GraphColumnList* list, WORD mode);
// TRUE when the data fits the chart type (the values are then handed to the chart); else
// the error text of string `*shown` was drawn (0: nothing to say).
BOOL GrfCheckData(GraphSettings* settings, GraphColumnList* list, UINT* shown = nullptr);
// One value text as a number: thousands and currency characters left out, the decimal
// character read as '.', then the leading decimal number (0.0 when there is none).
double GrfTextToNumber(const char* text, char thousands, char decimal, char currency);
BOOL GrfPrint(HWND window);
BOOL GrfPrintMono(HWND window);
BOOL GrfCopyToClipboard(HWND window);
BOOL GrfSavePicture(HWND window, LPCSTR fileName);
// The format code and flag ChartSaveToFile takes for a picture format of the kernel's dialog.
void GrfPictureCode(DWORD format, WORD* code, WORD* flag);

// ---- Chart dialogs (grf_dialogs.cpp) ----
// Runs the dialog of the command (7937-7940, or 330-333), then each one it leads into.
void GrfRunChartDialogs(HWND window, UINT command);

// ---- File (grf_file.cpp) ----
BOOL GrfWriteFile(HWND window, LPCSTR fileName);
BOOL GrfReadFile(HWND window, LPCSTR fileName);
int GrfReadDescription(LPCSTR fileName, LPSTR buffer, int size);
BOOL GrfIsValidVersion(WORD version);
