// The graph module outside a single window: library start and end (the window classes,
// the chart library's session), registration with the kernel as the graph activity, the
// command line, and a graph file's description for the kernel's file lists.
#include <cstdio>
#include <cstring>

#include "common/document_module.h"
#include "graph/chartdoc.h"
#include "graph/grf_resource.h"
#include "platform/appkrn/appkrn_docs.h"
#include "platform/appkrn/appkrn_services.h"
#include "platform/chartsrv/chartsrv.h"
#include "platform/toolslib/toolslib.h"
#include "platform/win/exports.h"

// Holds the one record that the module's functions and its graph windows share, and brings the
// module up and down around it. LIBMAIN loads the icon and bitmap, registers both window classes
// and stores the instance; KRNREGISTERDOC then describes the document type from these and adds the
// kernel's instance, the type index and the number separators. KRNPARSECMDLINE needs that type
// index, so it has to come after registration. WEP undoes what LIBMAIN and the first graph window
// set up. The text helpers take their strings from the module's own resources.
GrfModuleData grfModule = {};

extern "C" {
HWND KRNCREATEDOC(HWND mdiClient, WORD mode, DocOpenInfo* open, MDICREATESTRUCT* create);
LRESULT CALLBACK DDECLIENTWNDPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK GALLERYDLGPROC(HWND, UINT, WPARAM, LPARAM);
BOOL CALLBACK CONTEXTDLGPROC(HWND, UINT, WPARAM, LPARAM);
BOOL CALLBACK BGDLGPROC(HWND, UINT, WPARAM, LPARAM);
BOOL CALLBACK PIEDLGPROC(HWND, UINT, WPARAM, LPARAM);
BOOL CALLBACK BARDLGPROC(HWND, UINT, WPARAM, LPARAM);
BOOL CALLBACK LINEDLGPROC(HWND, UINT, WPARAM, LPARAM);
BOOL CALLBACK AREADLGPROC(HWND, UINT, WPARAM, LPARAM);
BOOL CALLBACK HLCDLGPROC(HWND, UINT, WPARAM, LPARAM);
}

namespace {

// Until LIBMAIN has stored the instance, the module is found through the address of a static
// inside it. The anchor must stay static: a local would lie on the stack, outside the module.
HINSTANCE Resources() {
  static const char anchor = 0;
  return grfModule.instance ? grfModule.instance : win::ModuleFromAddress(&anchor);
}

}  // namespace

LPSTR GrfLoadString(UINT id, LPSTR buffer, int size) { return DocLoadString(Resources(), id, buffer, size); }

// Takes the text id before the caption id, while STRGWRITETEXT is given the caption first, so the
// two change places in the call.
int GrfMessage(HWND owner, UINT textId, UINT captionId, UINT style, LPCSTR insert, WORD kind) {
  return STRGWRITETEXT(owner, Resources(), kind, insert, static_cast<WORD>(captionId), static_cast<WORD>(textId),
                       style);
}

void GrfStatus(HWND window, UINT textId, UINT ms, LPCSTR insert) {
  char text[256];
  GrfLoadString(textId, text, sizeof text);
  // The insert is merged in place, within the same 256 bytes; without one the string is shown as
  // loaded.
  if (insert) STRGMERGETEXT(window, text, insert, sizeof text);
  STRGWRITESTATUSANDCLEAR(window, text, ms);
}

// Returns a pointer into the caller's string, not a copy, so it lasts only as long as the path
// does. "C:\DATA\A.JGT" gives "A.JGT"; a path that ends in a separator, and a null path, give "".
LPCSTR GrfFilePart(LPCSTR path) {
  LPCSTR part = path ? path : "";
  for (LPCSTR p = part; *p; ++p)
    if (*p == '\\' || *p == '/' || *p == ':') part = p + 1;
  return part;
}

extern "C" {

// A second call finds the instance set and returns success at once. The instance is stored last,
// so when it is set both classes are registered, which WEP relies on.
int LIBMAIN(HINSTANCE instance, WORD dataSegment, WORD heapSize, LPSTR commandLine) {
  if (grfModule.instance) return 1;
  grfModule.icon = LoadIcon(instance, "GraphIcon");
  grfModule.bitmap = LoadBitmap(instance, "GraphBitmap");
  LoadString(instance, IDS_GRF_CLASSNAME, grfModule.className, sizeof grfModule.className);
  if (!DocRegisterWindowClass(instance, grfModule.className, GRPHDOCWNDPROC, GRF_WNDEXTRA, grfModule.icon,
                              LoadCursor(nullptr, IDC_ARROW), -1))
    return 0;
  WNDCLASS client = {};
  // A global class can be used by other modules of the process, not only by this one.
  client.style = CS_GLOBALCLASS;
  client.lpfnWndProc = DDECLIENTWNDPROC;
  client.cbWndExtra = 14;
  client.hInstance = instance;
  client.lpszClassName = "Orvek:DDE:Client";
  // When the second class fails the first is taken back, so a failed start leaves no class
  // registered.
  if (!RegisterClass(&client)) {
    UnregisterClass(grfModule.className, instance);
    return 0;
  }
  grfModule.instance = instance;
  return 1;
}

// The chart session is opened by the first graph window and not by LIBMAIN, so it is closed only
// when the flag says so. The handles are cleared on the way, and with the instance null a later
// LIBMAIN starts from the beginning.
int WEP(int exitCode) {
  if (grfModule.chartSession) ChartCloseSession();
  grfModule.chartSession = FALSE;
  if (grfModule.bitmap) DeleteObject(grfModule.bitmap);
  grfModule.bitmap = nullptr;
  // Windows of the classes cannot outlive the code of their procedures.
  if (grfModule.instance) {
    UnregisterClass(grfModule.className, grfModule.instance);
    UnregisterClass("Orvek:DDE:Client", grfModule.instance);
  }
  grfModule.instance = nullptr;
  return 1;
}

BOOL KRNREGISTERDOC(DocTypeInfo* info, HINSTANCE kernel, WORD typeIndex) {
  DocFillTypeInfo(info, grfModule.instance, GrfLoadString,
                  {.icon = grfModule.icon,
                   .bitmap = grfModule.bitmap,
                   .docType = GRF_DOCTYPE,
                   .accelerators = "GraphAccel",
                   .capabilities = GRF_CAPABILITIES,
                   .className = grfModule.className,
                   .version = IDS_GRF_VERSION,
                   .fileFilter = IDS_GRF_FILEFILTER,
                   .openPrompt = IDS_GRF_ACTIVITY,
                   .shortName = IDS_GRF_SHORTNAME,
                   .newPrompt = IDS_GRF_NEWPROMPT,
                   .fileType = IDS_GRF_FILETYPE});
  grfModule.kernelInstance = kernel;
  grfModule.typeIndex = typeIndex;

  // Typed numbers are read with the separators of the user's settings.
  ToolsIntlInfo intl = {};
  ToolsGetIntlInfo(&intl);
  // Only the first character of each separator string is kept. An empty decimal separator becomes
  // '.', while an empty thousands or currency string leaves a NUL.
  grfModule.thousands = intl.sThousand[0];
  grfModule.decimal = intl.sDecimal[0] ? intl.sDecimal[0] : '.';
  grfModule.currency = intl.sCurrency[0];

  char server[80], description[80], extension[16], open[40], print[40];
  GrfLoadString(IDS_GRF_SERVERNAME, server, sizeof server);
  GrfLoadString(IDS_GRF_SERVERDESC, description, sizeof description);
  GrfLoadString(IDS_GRF_EXTENSION, extension, sizeof extension);
  GrfLoadString(IDS_GRF_OPENCOMMAND, open, sizeof open);
  GrfLoadString(IDS_GRF_PRINTCOMMAND, print, sizeof print);
  // The record points into the local buffers above, so its pointers are good only until this
  // function returns.
  ActivityRegInfo activity = {server, description, 0, nullptr, extension, open, print};
  return REGACTIVITY(&activity) != 0;
}

int KRNGETDOCFILEDESC(HWND window, LPCSTR fileName, LPSTR buffer, int size) {
  return GrfReadDescription(fileName, buffer, size);
}

// Opens the file named on the command line, printing it when a switch comes first. "/p CHART.JGT "
// skips the slash, one letter and the blanks, and with the trailing blank cut leaves "CHART.JGT"
// with print set. The letter itself is not examined.
BOOL KRNPARSECMDLINE(HWND owner, HWND activityWindow, LPCSTR tail) {
  LPCSTR p = tail ? tail : "";
  while (*p == ' ') ++p;
  bool print = false;
  if (*p == '-' || *p == '/' || *p == '\\') {
    print = true;
    ++p;
    // A switch character at the very end has no letter after it; the test keeps p from running
    // past the terminator.
    if (*p) ++p;
    while (*p == ' ') ++p;
  }
  char file[256];
  lstrcpyn(file, p, sizeof file);
  for (size_t n = std::strlen(file); n && file[n - 1] == ' '; --n) file[n - 1] = '\0';
  OFSTRUCT of;
  // OF_EXIST opens the file and closes it again, so the test leaves no handle behind.
  if (!file[0] || OpenFile(file, &of, OF_EXIST) == HFILE_ERROR) {
    char format[160], text[420], caption[80];
    GrfLoadString(IDS_GRF_NOFILE, format, sizeof format);
    GrfLoadString(IDS_GRF_ERRORCAPTION, caption, sizeof caption);
    wsprintf(text, format, file);
    MessageBox(owner, text, caption, MB_ICONSTOP);
    return FALSE;
  }
  HWND window = DLLOPENACTIVITY(activityWindow, grfModule.typeIndex, file);
  if (!window) return FALSE;
  grfModule.commandLine = TRUE;
  // Posted, so the command runs from the message queue after this function has opened the window.
  // Command then prints at once, or waits while a link is still pending.
  if (print) return PostMessage(window, WM_COMMAND, IDM_GRF_PRINTANDCLOSE, 0);
  return TRUE;
}

}  // extern "C"

ORVEK_EXPORTS(
  ORVEK_EXPORT(LIBMAIN)
  ORVEK_EXPORT(WEP)
  ORVEK_EXPORT(KRNREGISTERDOC)
  ORVEK_EXPORT(KRNCREATEDOC)
  ORVEK_EXPORT(KRNGETDOCFILEDESC)
  ORVEK_EXPORT(KRNPARSECMDLINE)
  ORVEK_EXPORT(GRPHDOCWNDPROC)
  ORVEK_EXPORT(DDECLIENTWNDPROC)
  ORVEK_EXPORT(GALLERYDLGPROC)
  ORVEK_EXPORT(CONTEXTDLGPROC)
  ORVEK_EXPORT(BGDLGPROC)
  ORVEK_EXPORT(PIEDLGPROC)
  ORVEK_EXPORT(BARDLGPROC)
  ORVEK_EXPORT(LINEDLGPROC)
  ORVEK_EXPORT(AREADLGPROC)
  ORVEK_EXPORT(HLCDLGPROC))
