// Printers and print jobs: the two built-in printers, their WIN.INI entries, the
// DEVMODE they answer, ExtDeviceMode (its DM_PROMPT dialog is gdi_devmode_dialog.cpp),
// DeviceCapabilities, Escape and the StartDoc/StartPage/EndPage/EndDoc protocol.
//
// "Orvek PDF" (driver "PDF") draws on cairo's PDF surface at 600 device units per
// inch; "Orvek Text" (driver "TEXT") is a character-stream device whose device
// unit is one character cell, 10 per inch across and 6 per inch down, so text
// lands in the cell under its top-left corner and later text overwrites earlier
// text in the same cell; a page is written as lines of characters (UTF-8, trailing
// blanks and blank lines at the page's end dropped) and pages are separated by
// a form feed. Every job writes one file: the name given at StartDoc, or a
// numbered file in $ORVEK_OUTPUT_DIR (default ~/Documents/Orvek). The file is written under a temporary name and
// renamed when the job ends, so an aborted job leaves nothing behind.
//
// Every byte of a job goes through one buffer (PutBytes) into the job's FileReplacement,
// so a write that fails (a full disk) is seen: the job is failed from then on (error,
// an errno), EndPage and EndDoc answer SP_OUTOFDISK, and the temporary file goes, so
// the old file of that name, if any, stays whole. The observer hears of every job that
// kept its file or failed; a job the program aborted itself is not a failure.
//
// Job states, per printer DC:
//   idle --StartDoc/STARTDOC--> document (a page is open implicitly)
//   document --EndPage/NEWFRAME--> document (the page is emitted, the next opens)
//   document --NEXTBAND--> first call answers the whole page as one band, the
//     second an empty band and ends the page, as a banding driver does
//   document --EndDoc/ENDDOC--> idle (a page drawn on since the last EndPage is
//     emitted first; the file is renamed into place)
//   document --AbortDoc/ABORTDOC, or the abort procedure answering FALSE--> idle
//     (the temporary file is removed)
//   document --a write fails--> failed (drawing goes on but writes nothing; EndPage
//     answers SP_OUTOFDISK) --EndDoc or AbortDoc--> idle (the temporary file removed)
// Drawing while idle measures but puts nothing on paper.
//
// On a PDF page, text runs wait in the DC (pendingGlyphs) and go to cairo as one drawing;
// anything else drawn (MarkDrawn), a new font or colour, a clip, and the page's end draw
// them first, so the page holds the drawing in the order it came. No text waits between
// pages.
#include <strings.h>
#include <sys/stat.h>
#include <cairo-pdf.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win/invariant.h"
#include "platform/win/src/gdi/gdi_internal.h"
#include "platform/win/win_cp1252.h"
#include "platform/win/win_kernel.h"

namespace win::gdi {

struct Paper {
  short id;
  short width, length;  // tenths of a millimetre, portrait
  const char* name;
};
static const Paper kPapers[] = {
    {DMPAPER_A4, 2100, 2970, "A4 210 x 297 mm"},
    {DMPAPER_LETTER, 2159, 2794, "Letter 8 1/2 x 11 in"},
    {DMPAPER_LEGAL, 2159, 3556, "Legal 8 1/2 x 14 in"},
    {DMPAPER_A3, 2970, 4200, "A3 297 x 420 mm"},
    {DMPAPER_A5, 1480, 2100, "A5 148 x 210 mm"},
};

struct PrinterInfo {
  std::string device, driver, port;
  bool text = false;
};

// Driver extra bytes of both drivers: a signature and a version.
#pragma pack(push, 1)
struct DriverExtra {
  char signature[4];
  WORD version;
  WORD reserved;
};
#pragma pack(pop)
static_assert(sizeof(DriverExtra) == 8);

static const char* kPdfDevice = "Orvek PDF";
static const char* kTextDevice = "Orvek Text";

static std::string Profile(LPCSTR section, LPCSTR key, LPCSTR def = "") {
  char buf[512];
  GetProfileString(section, key, def, buf, sizeof buf);
  return buf;
}

// The built-in printers are always listed; the PDF printer becomes the default
// when WIN.INI names none.
static void EnsureProfile() {
  for (const char* dev : {kPdfDevice, kTextDevice}) {
    const char* drv = dev == kPdfDevice ? "PDF" : "TEXT";
    if (Profile("devices", dev).empty()) WriteProfileString("devices", dev, (std::string(drv) + ",FILE:").c_str());
    if (Profile("PrinterPorts", dev).empty())
      WriteProfileString("PrinterPorts", dev, (std::string(drv) + ",FILE:,15,45").c_str());
  }
  if (Profile("windows", "device").empty()) WriteProfileString("windows", "device", "Orvek PDF,PDF,FILE:");
}

static std::vector<std::string> SplitCommas(const std::string& s) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : s + ",") {
    if (c == ',') {
      size_t b = cur.find_first_not_of(' '), e = cur.find_last_not_of(' ');
      out.push_back(b == std::string::npos ? "" : cur.substr(b, e - b + 1));
      cur.clear();
    } else {
      cur += c;
    }
  }
  return out;
}

// Finds a printer by device and driver names; empty names mean the default.
static std::shared_ptr<PrinterInfo> FindPrinter(LPCSTR driver, LPCSTR device, LPCSTR port) {
  EnsureProfile();
  std::string dev = device ? device : "", drv = driver ? driver : "", prt = port ? port : "";
  if (dev.empty() && drv.empty()) {
    auto parts = SplitCommas(Profile("windows", "device"));
    if (parts.size() >= 2) dev = parts[0], drv = parts[1], prt = parts.size() > 2 ? parts[2] : "";
  }
  if (drv.empty() && !dev.empty()) {
    auto parts = SplitCommas(Profile("devices", dev.c_str()));
    if (!parts.empty()) drv = parts[0];
    if (prt.empty() && parts.size() > 1) prt = parts[1];
  }
  // Driver names may come with the Windows ".DRV" ending.
  if (drv.size() > 4 && strcasecmp(drv.c_str() + drv.size() - 4, ".DRV") == 0) drv.resize(drv.size() - 4);
  auto p = std::make_shared<PrinterInfo>();
  if (strcasecmp(drv.c_str(), "PDF") == 0) {
    p->text = false;
  } else if (strcasecmp(drv.c_str(), "TEXT") == 0) {
    p->text = true;
  } else {
    return nullptr;
  }
  p->driver = p->text ? "TEXT" : "PDF";
  p->device = dev.empty() ? (p->text ? kTextDevice : kPdfDevice) : dev;
  p->port = prt.empty() ? "FILE:" : prt;
  return p;
}

static const Paper* FindPaper(int id) {
  for (const Paper& p : kPapers)
    if (p.id == id) return &p;
  return nullptr;
}

static std::string SettingsSection(const PrinterInfo& p) { return p.device + "," + p.port; }

static std::vector<uint8_t> DefaultDevMode(const PrinterInfo& p) {
  std::vector<uint8_t> buf(sizeof(DEVMODE) + sizeof(DriverExtra), 0);
  auto* dm = reinterpret_cast<DEVMODE*>(buf.data());
  std::strncpy(dm->dmDeviceName, p.device.c_str(), CCHDEVICENAME - 1);
  dm->dmSpecVersion = DM_SPECVERSION;
  dm->dmDriverVersion = 0x0100;
  dm->dmSize = sizeof(DEVMODE);
  dm->dmDriverExtra = sizeof(DriverExtra);
  dm->dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH | DM_SCALE | DM_COPIES |
                 DM_DEFAULTSOURCE | DM_PRINTQUALITY | DM_COLOR | DM_DUPLEX;
  dm->dmOrientation = DMORIENT_PORTRAIT;
  dm->dmPaperSize = DMPAPER_A4;
  dm->dmPaperLength = 2970;
  dm->dmPaperWidth = 2100;
  dm->dmScale = 100;
  dm->dmCopies = 1;
  dm->dmDefaultSource = DMBIN_ONLYONE;
  dm->dmPrintQuality = p.text ? DMRES_DRAFT : 600;
  dm->dmColor = p.text ? DMCOLOR_MONOCHROME : DMCOLOR_COLOR;
  dm->dmDuplex = DMDUP_SIMPLEX;
  DriverExtra ex{{'O', p.text ? 'T' : 'P', 'R', 'N'}, 1, 0};
  std::memcpy(buf.data() + sizeof(DEVMODE), &ex, sizeof ex);
  // Settings kept by DM_UPDATE.
  std::string sec = SettingsSection(p);
  auto get = [&](const char* key, int def) { return static_cast<SHORT>(GetProfileInt(sec.c_str(), key, def)); };
  dm->dmOrientation = get("Orientation", dm->dmOrientation);
  dm->dmPaperSize = get("PaperSize", dm->dmPaperSize);
  dm->dmPaperLength = get("PaperLength", dm->dmPaperLength);
  dm->dmPaperWidth = get("PaperWidth", dm->dmPaperWidth);
  dm->dmScale = get("Scale", dm->dmScale);
  dm->dmCopies = get("Copies", dm->dmCopies);
  dm->dmDefaultSource = get("DefaultSource", dm->dmDefaultSource);
  return buf;
}

// Takes the fields an incoming DEVMODE names, each only when its value is valid.
static void MergeDevMode(DEVMODE* dst, const DEVMODE* in) {
  if (!in || in->dmSize < offsetof(DEVMODE, dmDuplex) + 2 || in->dmSize > 512) return;
  DWORD f = in->dmFields;
  if ((f & DM_ORIENTATION) && (in->dmOrientation == 1 || in->dmOrientation == 2)) dst->dmOrientation = in->dmOrientation;
  if ((f & DM_PAPERSIZE) && (FindPaper(in->dmPaperSize) || in->dmPaperSize == DMPAPER_USER)) {
    dst->dmPaperSize = in->dmPaperSize;
    if (const Paper* p = FindPaper(in->dmPaperSize)) dst->dmPaperLength = p->length, dst->dmPaperWidth = p->width;
  }
  if ((f & DM_PAPERLENGTH) && in->dmPaperLength >= 100) dst->dmPaperLength = in->dmPaperLength;
  if ((f & DM_PAPERWIDTH) && in->dmPaperWidth >= 100) dst->dmPaperWidth = in->dmPaperWidth;
  if ((f & DM_SCALE) && in->dmScale >= 10 && in->dmScale <= 400) dst->dmScale = in->dmScale;
  if ((f & DM_COPIES) && in->dmCopies >= 1 && in->dmCopies <= 99) dst->dmCopies = in->dmCopies;
  if ((f & DM_DEFAULTSOURCE) && in->dmDefaultSource > 0) dst->dmDefaultSource = in->dmDefaultSource;
  if (f & DM_PRINTQUALITY) dst->dmPrintQuality = in->dmPrintQuality;
  if ((f & DM_COLOR) && (in->dmColor == 1 || in->dmColor == 2)) dst->dmColor = in->dmColor;
  if ((f & DM_DUPLEX) && in->dmDuplex >= 1 && in->dmDuplex <= 3) dst->dmDuplex = in->dmDuplex;
}

struct PrintJob {
  bool active = false;
  bool pageDirty = false;
  int bandCalls = 0;
  int pages = 0;
  std::string docName;
  std::unique_ptr<win::FileReplacement> output;  // the job's file until it ends
  std::string pending;                           // bytes not yet written to it
  int error = 0;                                 // errno of the write that failed the job
  cairo_surface_t* pdf = nullptr;
  std::vector<std::string> grid;  // text printer page
  ABORTPROC abort = nullptr;
  int copies = 1;
};
void PrintJobDeleter::operator()(PrintJob* j) const { delete j; }

constexpr size_t kJobBuffer = 64 * 1024;

// Writes what the buffer holds; false (and the job failed) when the file refuses it.
static bool FlushJob(PrintJob& j) {
  if (j.error) return false;
  if (!j.pending.empty() && !j.output->Write(j.pending)) j.error = j.output->error() ? j.output->error() : EIO;
  j.pending.clear();
  return j.error == 0;
}

static bool PutBytes(PrintJob& j, const char* data, size_t size) {
  if (j.error) return false;
  j.pending.append(data, size);
  return j.pending.size() < kJobBuffer || FlushJob(j);
}

static cairo_status_t WritePdfBytes(void* closure, const unsigned char* data, unsigned int size) {
  auto* j = static_cast<PrintJob*>(closure);
  return PutBytes(*j, reinterpret_cast<const char*>(data), size) ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

// A job whose surface failed on its own (memory, not the disk) fails with EIO.
static bool PdfHealthy(PrintJob& j) {
  if (!j.error && j.pdf && cairo_surface_status(j.pdf) != CAIRO_STATUS_SUCCESS) j.error = EIO;
  return j.error == 0;
}

// Device geometry from the DC's DEVMODE.
static void ApplyGeometry(Dc& dc) {
  auto* dm = reinterpret_cast<DEVMODE*>(dc.devmode.data());
  bool text = dc.kind == DcKind::TextPrinter;
  int w = dm->dmPaperWidth, l = dm->dmPaperLength;
  if (dm->dmOrientation == DMORIENT_LANDSCAPE) std::swap(w, l);
  Device& d = dc.dev;
  d.technology = text ? DT_CHARSTREAM : DT_RASPRINTER;
  d.dpiX = text ? 10 : 600;
  d.dpiY = text ? 6 : 600;
  d.bitsPixel = text ? 1 : 24;
  int scale = text ? 100 : dm->dmScale;
  // Tenths of a millimetre to device units; a scale below 100 shows more page.
  d.physWidth = static_cast<int>(RoundDiv(int64_t(w) * d.dpiX * 100, int64_t(254) * scale));
  d.physHeight = static_cast<int>(RoundDiv(int64_t(l) * d.dpiY * 100, int64_t(254) * scale));
  if (text) d.physWidth = w * d.dpiX / 254, d.physHeight = l * d.dpiY / 254;
  d.width = d.physWidth, d.height = d.physHeight;
  d.offsetX = d.offsetY = 0;
}

bool OpenPrinterDc(Dc& dc, LPCSTR driver, LPCSTR device, LPCSTR port, const DEVMODE* dm) {
  auto p = FindPrinter(driver, device, port);
  if (!p) return false;
  dc.printer = p;
  dc.kind = p->text ? DcKind::TextPrinter : DcKind::Printer;
  dc.devmode = DefaultDevMode(*p);
  MergeDevMode(reinterpret_cast<DEVMODE*>(dc.devmode.data()), dm);
  ApplyGeometry(dc);
  dc.job.reset(new PrintJob);
  return true;
}

static std::string OutputFolder() {
  if (const char* v = std::getenv("ORVEK_OUTPUT_DIR"); v && *v) return v;
  const char* h = std::getenv("HOME");
  return std::string(h && *h ? h : ".") + "/Documents/Orvek";
}

static void MakeFolders(const std::string& path) {
  for (size_t i = 1; i <= path.size(); ++i)
    if (i == path.size() || path[i] == '/') mkdir(path.substr(0, i).c_str(), 0755);
}

// A file name from the document name: letters, digits, blanks, '-' and '_' only.
static std::string SafeStem(const std::string& doc) {
  std::string s;
  for (unsigned char c : doc) {
    if (s.size() >= 40) break;
    s += (std::isalnum(c) || c == ' ' || c == '-' || c == '_') ? static_cast<char>(c) : '_';
  }
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s.empty() ? "Orvek" : s;
}

static std::string NumberedFile(const std::string& doc, const char* ext) {
  std::string dir = OutputFolder();
  MakeFolders(dir);
  std::string stem = dir + "/" + SafeStem(doc);
  for (int n = 1; n < 100000; ++n) {
    char num[16];
    std::snprintf(num, sizeof num, "-%04d", n);
    std::string path = stem + num + ext;
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return path;
  }
  return stem + ext;
}

static void BeginPdfPage(Dc& dc) {
  PrintJob& j = *dc.job;
  ORVEK_INVARIANT(dc.pendingGlyphs.empty(), "a page's text is drawn before the next page begins");
  if (dc.vector) cairo_destroy(dc.vector);
  double pt = 72.0 / dc.dev.dpiX;
  cairo_pdf_surface_set_size(j.pdf, dc.dev.physWidth * pt, dc.dev.physHeight * pt);
  dc.vector = cairo_create(j.pdf);
  dc.vectorFont = 0;
  cairo_scale(dc.vector, pt, pt);
  j.bandCalls = 0;
}

static void EmitPage(Dc& dc) {
  PrintJob& j = *dc.job;
  if (dc.kind == DcKind::TextPrinter) {
    std::string page = j.pages > 0 ? "\f" : "";
    size_t rows = j.grid.size();
    while (rows > 0 && j.grid[rows - 1].find_first_not_of(' ') == std::string::npos) --rows;
    for (size_t r = 0; r < rows; ++r) {
      std::string line = j.grid[r];
      while (!line.empty() && line.back() == ' ') line.pop_back();
      page += win::cp1252::ToUtf8(line);
      page += '\n';
    }
    PutBytes(j, page.data(), page.size());
    j.grid.assign(static_cast<size_t>(dc.dev.height), std::string(static_cast<size_t>(dc.dev.width), ' '));
  } else {
    FlushVectorText(dc);
    // Further copies repeat the page: each copy_page emits it and keeps it.
    for (int c = 1; c < j.copies; ++c) cairo_surface_copy_page(j.pdf);
    cairo_show_page(dc.vector);
    PdfHealthy(j);
  }
  ++j.pages;
  j.pageDirty = false;
  j.bandCalls = 0;
}

static PRINTJOBDONEPROC& JobObserver() {
  static PRINTJOBDONEPROC observer = nullptr;
  return observer;
}

// Ends the job: with `keep` and no failure the file is renamed into place, otherwise the
// temporary file goes. False when the job failed (j.error says why).
static bool EndJob(Dc& dc, bool keep) {
  PrintJob& j = *dc.job;
  if (!j.active) return false;
  // An abandoned job's surface may still write as it goes: what it writes is dropped.
  int failure = j.error;
  if (!keep && !j.error) j.error = ECANCELED;
  dc.pendingGlyphs.clear();  // an emitted page took its text; an abandoned one drops it
  if (dc.vector) {
    cairo_destroy(dc.vector);
    dc.vector = nullptr;
  }
  if (j.pdf) {
    // The trailer is written here: a full disk may show only now.
    cairo_surface_finish(j.pdf);
    if (keep) PdfHealthy(j);
    cairo_surface_destroy(j.pdf);
    j.pdf = nullptr;
  }
  if (keep) {
    FlushJob(j);
    if (!j.error && !j.output->Commit()) j.error = j.output->error() ? j.output->error() : EIO;
    failure = j.error;
  }
  std::string file = j.output->target();
  j.output.reset();
  j.pending.clear();
  j.pending.shrink_to_fit();
  j.error = 0;
  j.active = false;
  bool kept = keep && failure == 0;
  if ((kept || failure) && JobObserver()) JobObserver()(file.c_str(), failure);
  return failure == 0;
}

void MarkDrawn(Dc& dc, bool textJoins) {
  if (!textJoins) FlushVectorText(dc);
  if (dc.job) dc.job->pageDirty = true;
}

void DestroyPrintJob(Dc& dc) {
  if (dc.job) EndJob(dc, false);
}

void TextPrinterPut(Dc& dc, int col, int row, std::string_view text) {
  PrintJob& j = *dc.job;
  if (!j.active || row < 0 || row >= static_cast<int>(j.grid.size())) return;
  std::string& line = j.grid[static_cast<size_t>(row)];
  for (size_t i = 0; i < text.size(); ++i) {
    int c = col + static_cast<int>(i);
    if (c >= 0 && c < static_cast<int>(line.size())) line[static_cast<size_t>(c)] = text[i];
  }
  j.pageDirty = true;
}

static int StartJob(Dc& dc, const char* docName, const char* output) {
  PrintJob& j = *dc.job;
  if (j.active) return SP_ERROR;
  auto* dm = reinterpret_cast<DEVMODE*>(dc.devmode.data());
  bool text = dc.kind == DcKind::TextPrinter;
  j.docName = docName ? docName : "";
  j.output = std::make_unique<win::FileReplacement>(output && *output ? std::string(output)
                                                                         : NumberedFile(j.docName, text ? ".txt" : ".pdf"));
  if (!j.output->ok()) {
    if (JobObserver()) JobObserver()(j.output->target().c_str(), j.output->error() ? j.output->error() : EIO);
    j.output.reset();
    return SP_OUTOFDISK;
  }
  j.copies = std::max<int>(1, dm->dmCopies);
  j.pages = 0;
  j.error = 0;
  j.pending.clear();
  if (text) {
    j.grid.assign(static_cast<size_t>(dc.dev.height), std::string(static_cast<size_t>(dc.dev.width), ' '));
  } else {
    double pt = 72.0 / dc.dev.dpiX;
    j.pdf = cairo_pdf_surface_create_for_stream(WritePdfBytes, &j, dc.dev.physWidth * pt, dc.dev.physHeight * pt);
    if (cairo_surface_status(j.pdf) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(j.pdf);
      j.pdf = nullptr;
      j.output.reset();
      return SP_OUTOFDISK;
    }
    if (!j.docName.empty())
      cairo_pdf_surface_set_metadata(j.pdf, CAIRO_PDF_METADATA_TITLE, win::cp1252::ToUtf8(j.docName).c_str());
    cairo_pdf_surface_set_metadata(j.pdf, CAIRO_PDF_METADATA_CREATOR, "Orvek");
  }
  j.active = true;
  if (!text) BeginPdfPage(dc);
  return 1;
}

static int FinishPage(Dc& dc) {
  PrintJob& j = *dc.job;
  if (!j.active) return SP_ERROR;
  if (j.abort && !j.abort(dc.self, 0)) {
    EndJob(dc, false);
    return SP_APPABORT;
  }
  EmitPage(dc);
  if (dc.kind == DcKind::Printer) BeginPdfPage(dc);
  return j.error ? SP_OUTOFDISK : 1;
}

static bool PrinterDc(HDC hdc, Dc** out) {
  Dc* dc = GetDc(hdc);
  if (!dc || !dc->job || dc->infoOnly) return false;
  *out = dc;
  return true;
}

}  // namespace win::gdi

using namespace win::gdi;

extern "C" {

int StartDoc(HDC hdc, const DOCINFO* info) {
  Dc* dc;
  if (!PrinterDc(hdc, &dc)) return SP_ERROR;
  return StartJob(*dc, info ? info->lpszDocName : nullptr, info ? info->lpszOutput : nullptr);
}

int StartPage(HDC hdc) {
  Dc* dc;
  if (!PrinterDc(hdc, &dc) || !dc->job->active) return SP_ERROR;
  dc->job->bandCalls = 0;
  return 1;
}

int EndPage(HDC hdc) {
  Dc* dc;
  if (!PrinterDc(hdc, &dc)) return SP_ERROR;
  return FinishPage(*dc);
}

void WinSetPrintJobObserver(PRINTJOBDONEPROC observer) { JobObserver() = observer; }

int EndDoc(HDC hdc) {
  Dc* dc;
  if (!PrinterDc(hdc, &dc) || !dc->job->active) return SP_ERROR;
  PrintJob& j = *dc->job;
  bool anyDrawing = dc->kind == DcKind::TextPrinter ? j.pageDirty : (j.pageDirty || j.pages == 0);
  if (anyDrawing || j.pages == 0) EmitPage(*dc);
  return EndJob(*dc, true) ? 1 : SP_OUTOFDISK;
}

int AbortDoc(HDC hdc) {
  Dc* dc;
  if (!PrinterDc(hdc, &dc) || !dc->job->active) return SP_ERROR;
  EndJob(*dc, false);
  return 1;
}

int SetAbortProc(HDC hdc, ABORTPROC proc) {
  Dc* dc;
  if (!PrinterDc(hdc, &dc)) return SP_ERROR;
  dc->job->abort = proc;
  return 1;
}

int Escape(HDC hdc, int escape, int inSize, LPCSTR in, void* out) {
  Dc* dc = GetDc(hdc);
  if (!dc) return SP_ERROR;
  if (dc->recorder) {
    std::vector<WORD> w{static_cast<WORD>(escape), static_cast<WORD>(inSize)};
    for (int i = 0; in && i < inSize; i += 2)
      w.push_back(static_cast<WORD>(static_cast<uint8_t>(in[i]) | (i + 1 < inSize ? static_cast<uint8_t>(in[i + 1]) << 8 : 0)));
    MfRecordWords(*dc, META_ESCAPE, w);
    return 1;
  }
  bool printer = dc->job != nullptr;
  auto* pt = static_cast<POINT*>(out);
  switch (escape) {
    case QUERYESCSUPPORT: {
      if (!in || inSize < 2) return 0;
      int q = static_cast<uint8_t>(in[0]) | (static_cast<uint8_t>(in[1]) << 8);
      static const int kPrinter[] = {NEWFRAME, ABORTDOC, NEXTBAND, DRAFTMODE, QUERYESCSUPPORT, SETABORTPROC,
                                     STARTDOC, ENDDOC, GETPHYSPAGESIZE, GETPRINTINGOFFSET, GETSCALINGFACTOR,
                                     SETCOPYCOUNT, GETSETPAPERORIENT, BANDINFO};
      if (!printer) return q == QUERYESCSUPPORT ? 1 : 0;
      for (int e : kPrinter)
        if (e == q) return 1;
      return 0;
    }
    default: break;
  }
  if (!printer) return 0;
  Device& d = dc->dev;
  auto* dm = reinterpret_cast<DEVMODE*>(dc->devmode.data());
  switch (escape) {
    case GETPHYSPAGESIZE:
      if (!pt) return SP_ERROR;
      *pt = {static_cast<SHORT>(d.physWidth), static_cast<SHORT>(d.physHeight)};
      return 1;
    case GETPRINTINGOFFSET:
      if (!pt) return SP_ERROR;
      *pt = {static_cast<SHORT>(d.offsetX), static_cast<SHORT>(d.offsetY)};
      return 1;
    case GETSCALINGFACTOR:
      if (!pt) return SP_ERROR;
      *pt = {0, 0};
      return 1;
    case GETSETPAPERORIENT: {
      int old = dm->dmOrientation;
      if (in && inSize >= 4) {
        DWORD o;
        std::memcpy(&o, in, 4);
        if ((o == 1 || o == 2) && !dc->job->active) {
          dm->dmOrientation = static_cast<SHORT>(o);
          ApplyGeometry(*dc);
        }
      }
      return old;
    }
    case SETCOPYCOUNT: {
      int want = in && inSize >= 2 ? static_cast<int16_t>(static_cast<uint8_t>(in[0]) | (static_cast<uint8_t>(in[1]) << 8)) : 1;
      want = std::clamp(want, 1, 99);
      dm->dmCopies = static_cast<SHORT>(want);
      dc->job->copies = want;
      if (out) *static_cast<SHORT*>(out) = static_cast<SHORT>(want);
      return 1;
    }
    case DRAFTMODE: return 1;
    case SETABORTPROC:
      dc->job->abort = reinterpret_cast<ABORTPROC>(const_cast<char*>(in));
      return 1;
    case STARTDOC: {
      std::string name = in ? std::string(in, static_cast<size_t>(std::max(0, inSize))) : std::string();
      name = name.c_str();
      return StartJob(*dc, name.c_str(), nullptr);
    }
    case NEWFRAME: return FinishPage(*dc);
    case ENDDOC: return EndDoc(hdc);
    case ABORTDOC: return AbortDoc(hdc);
    case NEXTBAND: {
      auto* r = static_cast<RECT*>(out);
      if (!r || !dc->job->active) return SP_ERROR;
      if (dc->job->bandCalls++ == 0) {
        SetRect(r, 0, 0, d.width, d.height);
        dc->job->pageDirty = true;
        return 1;
      }
      SetRectEmpty(r);
      return FinishPage(*dc);
    }
    case BANDINFO: {
      if (auto* b = static_cast<BANDINFOSTRUCT*>(out)) {
        b->fGraphics = TRUE;
        b->fText = TRUE;
        SetRect(&b->rcGraphics, 0, 0, d.width, d.height);
      }
      return 1;
    }
    default: return 0;
  }
}

int ExtDeviceMode(HWND owner, HINSTANCE, DEVMODE* out, LPCSTR device, LPCSTR port, const DEVMODE* in,
                  LPCSTR profile, UINT mode) {
  auto p = FindPrinter(nullptr, device, port);
  if (!p) return -1;
  std::vector<uint8_t> cur = DefaultDevMode(*p);
  if (mode == 0) return static_cast<int>(cur.size());
  auto* dm = reinterpret_cast<DEVMODE*>(cur.data());
  if (mode & DM_MODIFY) MergeDevMode(dm, in);
  // A cancelled dialog changes nothing: neither the output buffer nor the settings.
  if (mode & DM_PROMPT) {
    DEVMODE chosen{};
    int answer = RunDevModeDialog(owner, p->device, p->port, *dm, &chosen);
    if (answer != IDOK) return answer;
    MergeDevMode(dm, &chosen);
  }
  if (mode & DM_UPDATE) {
    std::string sec = SettingsSection(*p);
    auto put = [&](const char* key, int v) {
      WritePrivateProfileString(sec.c_str(), key, std::to_string(v).c_str(), profile ? profile : "WIN.INI");
    };
    put("Orientation", dm->dmOrientation);
    put("PaperSize", dm->dmPaperSize);
    put("PaperLength", dm->dmPaperLength);
    put("PaperWidth", dm->dmPaperWidth);
    put("Scale", dm->dmScale);
    put("Copies", dm->dmCopies);
    put("DefaultSource", dm->dmDefaultSource);
  }
  if ((mode & DM_COPY) && out) std::memcpy(out, cur.data(), cur.size());
  return IDOK;
}

DWORD DeviceCapabilities(LPCSTR device, LPCSTR port, WORD cap, LPSTR output, const DEVMODE* in) {
  auto p = FindPrinter(nullptr, device, port);
  if (!p) return static_cast<DWORD>(-1);
  std::vector<uint8_t> cur = DefaultDevMode(*p);
  auto* dm = reinterpret_cast<DEVMODE*>(cur.data());
  MergeDevMode(dm, in);
  const int n = static_cast<int>(std::size(kPapers));
  switch (cap) {
    case DC_FIELDS: return dm->dmFields;
    case DC_PAPERS:
      if (output)
        for (int i = 0; i < n; ++i) reinterpret_cast<WORD*>(output)[i] = static_cast<WORD>(kPapers[i].id);
      return static_cast<DWORD>(n);
    case DC_PAPERSIZE:
      if (output)
        for (int i = 0; i < n; ++i) reinterpret_cast<POINT*>(output)[i] = {kPapers[i].width, kPapers[i].length};
      return static_cast<DWORD>(n);
    case DC_PAPERNAMES:
      if (output)
        for (int i = 0; i < n; ++i) {
          std::memset(output + 64 * i, 0, 64);
          std::strncpy(output + 64 * i, kPapers[i].name, 63);
        }
      return static_cast<DWORD>(n);
    case DC_BINS:
      if (output) reinterpret_cast<WORD*>(output)[0] = DMBIN_ONLYONE;
      return 1;
    case DC_BINNAMES:
      if (output) {
        std::memset(output, 0, 24);
        std::strncpy(output, "Automatic", 23);
      }
      return 1;
    case DC_ORIENTATION: return 90;  // the text printer turns its grid of cells too
    case DC_SIZE: return dm->dmSize;
    case DC_EXTRA: return dm->dmDriverExtra;
    case DC_VERSION: return dm->dmSpecVersion;
    case DC_DRIVER: return dm->dmDriverVersion;
    case DC_COPIES: return p->text ? 1 : 99;
    case DC_DUPLEX: return 0;
    case DC_TRUETYPE: return p->text ? 0 : 1;
    case DC_MINEXTENT: return static_cast<DWORD>(MAKELONG(100, 100));
    case DC_MAXEXTENT: return static_cast<DWORD>(MAKELONG(4200, 4200));
    case DC_ENUMRESOLUTIONS:
      if (output) {
        LONG r[2] = {p->text ? 10 : 600, p->text ? 6 : 600};
        std::memcpy(output, r, sizeof r);
      }
      return 1;
    default: return static_cast<DWORD>(-1);
  }
}

}  // extern "C"
