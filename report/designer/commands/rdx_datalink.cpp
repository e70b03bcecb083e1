// Data link and test data of a design window (see rdx_commands.h for the states).
#include "report/designer/commands/rdx_commands.h"

#include <cstdio>
#include <cstring>

#include "common/csv_reader.h"
#include "common/csv_values.h"
#include "platform/numlib/numlib.h"
#include "platform/toolslib/toolslib.h"
#include "report/designer/base/rdx_base.h"
#include "report/designer/rdx_resource.h"
#include "report/designer/rdx_preview_resource.h"
#include "report/engine/rpteng.h"

namespace {

constexpr DWORD kTestRecords = 320;
constexpr int kConvertLimit = 80;  // numbers and dates: at most 79 characters
constexpr DWORD kLinkHelpContext = 506;

// The generator's state lives as long as the library: every load starts at 1.
DWORD g_randomState = 1;

LRESULT Engine(DesignerInstance* inst, UINT msg, WPARAM w = 0, LPARAM l = 0) {
  return SendMessage(inst->engineWindow, msg, w, l);
}

bool HasLinkFile(const DesignerInstance* inst) { return inst->linkFile != 0 && inst->linkFile != HFILE_ERROR; }

HLOCAL Reader(const DesignerInstance* inst) { return WordToHandle<HLOCAL>(inst->linkReader); }

void FreeReader(DesignerInstance* inst) {
  if (inst->linkReader) RpxCsvFree(Reader(inst));
  inst->linkReader = 0;
}

void CloseLinkFile(DesignerInstance* inst) {
  FreeReader(inst);
  if (HasLinkFile(inst)) _lclose(inst->linkFile);
  inst->linkFile = 0;
}

// The callbacks find their design window by the report's client long; a report made or
// loaded after the design window's creation has none yet, so it is given here.
void RegisterCallbacks(DesignerInstance* inst) {
  Engine(inst, RPXM_SETCLIENTLONG, 0, RdxInstanceHandle(inst));
  Engine(inst, RPXM_SETFETCHPROC, 5, reinterpret_cast<LPARAM>(&RDXLINKFETCHRECORD));
  Engine(inst, RPXM_SETFETCHPROC, 6, reinterpret_cast<LPARAM>(&RDXLINKFETCHINPUT));
}

RdxLinkRecord GetLink(DesignerInstance* inst) {
  RdxLinkRecord link{};
  link.noLink = 1;
  Engine(inst, RPXM_GETLINK, 0, reinterpret_cast<LPARAM>(&link));
  link.path[sizeof link.path - 1] = 0;
  return link;
}

void SetLink(DesignerInstance* inst, WORD noLink, const char* path) {
  RdxLinkRecord link{};
  link.noLink = noLink;
  if (path) lstrcpyn(link.path, path, sizeof link.path);
  Engine(inst, RPXM_SETLINK, 0, reinterpret_cast<LPARAM>(&link));
}

// The designer instance a callback serves: the report's client long names it.
DesignerInstance* CallbackInstance(DWORD reportLong) { return RdxInstanceFromHandle(LOWORD(reportLong)); }

// The cell's text block made to hold `size` bytes: grown when smaller, allocated when
// the cell has none. Answers the locked text, or null.
char* CellText(DesignerInstance* inst, RpxValueCell* cell, DWORD size, HGLOBAL* out) {
  WORD w;
  std::memcpy(&w, cell->value, 2);
  HGLOBAL h = WordToHandle<HGLOBAL>(w);
  if (h && GlobalSize(h) < size) {
    HGLOBAL grown = GlobalReAlloc(h, size, GMEM_MOVEABLE | GMEM_ZEROINIT);
    if (!grown) {
      // The text goes into a new block (with the designer's low-memory notice when
      // there is none either). The old block may be one the run lent the cell from its
      // pool, so it is left to its owner.
      grown = RdxGlobalAlloc(inst, GMEM_MOVEABLE | GMEM_ZEROINIT, size);
      if (!grown) return nullptr;
    }
    h = grown;
  } else if (!h) {
    h = RdxGlobalAlloc(inst, GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    if (!h) return nullptr;
  }
  w = HandleToWord(h);
  std::memcpy(cell->value, &w, 2);
  *out = h;
  return static_cast<char*>(GlobalLock(h));
}

// Field n (from 1) of the reader's current line into out; answers its whole length.
int CsvField(HLOCAL reader, int n, char* out, int size) {
  LPSTR line = RpxCsvLockLine(reader);
  int length = 0;
  if (line) RpxCsvFindField(line, out, size, n - 1, TRUE, &length);
  RpxCsvUnlockLine(reader);
  return length;
}

LONG FetchCsvInput(DesignerInstance* inst, RpxValueCell* cell, WORD index) {
  HLOCAL reader = Reader(inst);
  if (!reader || index < 1) return 0;
  switch (cell->type) {
    case RPXTYPE_DATE: {
      // The same readings as the engine's own CSV source, so that a linked file shows
      // what the report program prints from it.
      char text[kConvertLimit] = {};
      CsvField(reader, index, text, sizeof text);
      RpxCsvDateTime(text, cell->value);
      return 1;
    }
    case RPXTYPE_NUMBER: {
      char text[kConvertLimit] = {};
      CsvField(reader, index, text, sizeof text);
      RpxCsvNumber(text, reinterpret_cast<DbNumber*>(cell->value));
      return 1;
    }
    case RPXTYPE_STRING: {
      int size = RpxCsvFieldSize(reader, index);
      if (size < 1) size = 1;
      HGLOBAL h = nullptr;
      char* p = CellText(inst, cell, static_cast<DWORD>(size), &h);
      if (!p) return 0;
      CsvField(reader, index, p, size);
      GlobalUnlock(h);
      return 1;
    }
    case RPXTYPE_OBJECT:
      std::memset(cell->value, 0, 4);
      return 1;
    default:
      return 0;
  }
}

// The test date of one value: month, year, day, hour, minute and second, in that order.
void TestDate(RpxValueCell* cell) {
  int m = RdxTestRandom() % 12;
  int y = RdxTestRandom() % 100;
  int d = RdxTestRandom();
  int h = RdxTestRandom() % 24;
  int n = RdxTestRandom() % 60;
  int s = RdxTestRandom() % 60;
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int days = kDays[m];
  if (m == 1 && y % 4 == 0 && y != 0) days = 29;  // leap years of the 1900s (1900 is none)
  char text[32];
  std::snprintf(text, sizeof text, "%02d/%02d/%02d %02d:%02d:%02d", m + 1, d % days + 1, y, h, n, s);
  ValueConvDesc desc;
  ToolsConvInit(&desc);
  desc.wKind = TCK_DATETIME;
  desc.lpszSource = text;
  desc.lpszInPicture = "M/d/yy";
  if (!ToolsParseDateTime(&desc)) return;
  std::memset(cell->value, 0, sizeof cell->value);
  cell->value[0] = static_cast<BYTE>(NumEncodeDate(cell->value + 1, &desc.parts));
}

LONG FetchTestInput(DesignerInstance* inst, RpxValueCell* cell, WORD index) {
  switch (cell->type) {
    case RPXTYPE_DATE:
      TestDate(cell);
      break;
    case RPXTYPE_NUMBER: {
      int a = RdxTestRandom();
      int b = RdxTestRandom();
      char text[16];
      std::snprintf(text, sizeof text, "%d.%d", a, b);
      ToolsNumFromText(reinterpret_cast<DbNumber*>(cell->value), text);
      break;
    }
    case RPXTYPE_STRING: {
      char text[48];
      int length = RdxTestString(index, inst->testRecords, text, sizeof text);
      HGLOBAL h = nullptr;
      char* p = CellText(inst, cell, static_cast<DWORD>(length + 1), &h);
      if (!p) return 1;
      std::memcpy(p, text, static_cast<size_t>(length) + 1);
      GlobalUnlock(h);
      break;
    }
    default:
      break;
  }
  return 1;
}

}  // namespace

WORD RdxTestRandom() {
  g_randomState = g_randomState * 214013u + 2531011u;
  return static_cast<WORD>((g_randomState >> 16) & 0x7FFF);
}

void RdxTestRandomRestart() { g_randomState = 1; }

int RdxTestStringSize(int k) { return -k * (k - 1) / 2 - k + 46; }

int RdxTestString(WORD inputIndex, DWORD recordCounter, char* out, int size) {
  int k = static_cast<int>((inputIndex + recordCounter - 1) % 8);
  if (k == 0) k = 8;
  int length = 0;
  auto put = [&](char c) {
    if (length < size - 1) out[length] = c;
    ++length;
  };
  for (int i = 0; i < 9 - k; ++i) {
    put(static_cast<char>(k + i + 64));
    for (int j = 0; j < k + i - 1; ++j) put(static_cast<char>(k + i + 96));
    put(' ');
  }
  if (size > 0) out[length < size ? length : size - 1] = 0;
  return length;
}

WORD RdxLinkCommand(DesignerInstance* inst) {
  char name[144] = {};
  if (!inst->testData) lstrcpyn(name, GetLink(inst).path, sizeof name);
  // The dialog's caption: "open link file - " and the current name (or "untitled").
  char caption[256] = {};
  char untitled[64] = {};
  LoadString(RdxLibrary().module, IDS_RDX_LINKCAPTION, caption, sizeof caption);
  if (name[0]) {
    lstrcat(caption, name);
  } else {
    LoadString(RdxLibrary().module, IDS_RDX_UNTITLED, untitled, sizeof untitled);
    lstrcat(caption, untitled);
  }
  OFSTRUCT of{};
  HFILE file = HFILE_ERROR;
  char chosen[128] = {};
  lstrcpyn(chosen, name, sizeof chosen);
  if (!ToolsOpenFileDlgEx(inst->designWindow, &of, &file, "Open Link File", chosen, "*.CSV", 0, -1, "",
                          inst->helpFile, 0, kLinkHelpContext, caption))
    return 0;
  Engine(inst, RPXM_RELEASECLIPPAGES, 1);
  inst->testData = 0;
  SetLink(inst, 0, of.szPathName);
  CloseLinkFile(inst);
  inst->linkFile = file;
  RegisterCallbacks(inst);
  return 1;
}

WORD RdxTestDataCommand(DesignerInstance* inst) {
  if (HasLinkFile(inst)) {
    Engine(inst, RPXM_RELEASECLIPPAGES, 1);
    SetLink(inst, 1, "");
    CloseLinkFile(inst);
  }
  inst->testData = 1;
  return 1;
}

WORD RdxRestoreLink(DesignerInstance* inst) {
  RegisterCallbacks(inst);
  CloseLinkFile(inst);
  RdxLinkRecord link = GetLink(inst);
  if (link.noLink != 0 || !link.path[0]) {
    inst->testData = 1;
    return 1;
  }
  inst->testData = 0;
  OFSTRUCT of{};
  HFILE file = OpenFile(link.path, &of, OF_READ);
  if (file != HFILE_ERROR) {
    inst->linkFile = file;
    return 1;
  }
  ToolsMessageBox(RdxLibrary().module, inst->designWindow, IDS_RDX_CSVOPENERROR, IDS_RDX_LINKTITLE,
                  reinterpret_cast<LPARAM>(link.path), MB_ICONEXCLAMATION);
  inst->testData = 1;
  // The dropped link is no change the user made.
  LRESULT modified = Engine(inst, RPXM_GETMODIFIED);
  SetLink(inst, 1, link.path);
  Engine(inst, RPXM_SETMODIFIED, modified ? 1 : 0);
  return 0;
}

BOOL RdxOpenLinkSource(DesignerInstance* inst) {
  RegisterCallbacks(inst);
  if (inst->testData) return TRUE;
  if (!HasLinkFile(inst)) return FALSE;
  RpxReportInfo info{};
  Engine(inst, RPXM_GETREPORTINFO, inst->reportId, reinterpret_cast<LPARAM>(&info));
  if (!info.inputs) {
    ToolsMessageBox(RdxLibrary().module, inst->designWindow, IDS_RDX_CSVNOINPUTS, IDS_RDX_PRODUCT, 0,
                    MB_ICONEXCLAMATION);
    return FALSE;
  }
  HGLOBAL table = RdxGlobalAlloc(inst, GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<DWORD>(info.inputs) * sizeof(WORD));
  WORD* kinds = table ? static_cast<WORD*>(GlobalLock(table)) : nullptr;
  if (!kinds) {
    if (table) GlobalFree(table);
    return FALSE;
  }
  WORD count = 0;
  for (WORD id = info.firstInput; id && count < info.inputs;) {
    RpxInputRecord input{};
    if (!Engine(inst, RPXM_GETINPUT, id, reinterpret_cast<LPARAM>(&input))) break;
    kinds[count++] = input.type == RPXTYPE_DATE     ? CSV_KIND_DATETIME
                     : input.type == RPXTYPE_NUMBER ? CSV_KIND_NUMBER
                                                    : CSV_KIND_TEXT;
    id = input.next;
  }
  FreeReader(inst);
  inst->linkReader = count ? HandleToWord(RpxCsvOpen(inst->linkFile, count, kinds, TRUE)) : 0;
  GlobalUnlock(table);
  GlobalFree(table);
  if (!inst->linkReader) {
    ToolsMessageBox(RdxLibrary().module, inst->designWindow, IDS_RDX_CSVOPENFAILED, IDS_RDX_PRODUCT, 0,
                    MB_ICONEXCLAMATION);
    return FALSE;
  }
  return TRUE;
}

WORD RdxCloseLinkSource(DesignerInstance* inst) {
  if (inst->testData) return 1;
  FreeReader(inst);
  if (HasLinkFile(inst)) {
    // Opened again by name, so that the next run reads the file as it is now, from
    // its start.
    _lclose(inst->linkFile);
    inst->linkFile = 0;
    RdxLinkRecord link = GetLink(inst);
    OFSTRUCT of{};
    HFILE file = link.path[0] ? OpenFile(link.path, &of, OF_READ) : HFILE_ERROR;
    if (file != HFILE_ERROR) inst->linkFile = file;
  }
  return 1;
}

void RdxReleaseLink(DesignerInstance* inst) { CloseLinkFile(inst); }

extern "C" {

LONG CALLBACK RDXLINKFETCHRECORD(HWND, WORD, WORD mode, DWORD reportLong) {
  DesignerInstance* inst = CallbackInstance(reportLong);
  if (!inst) return 0;
  if (inst->testData) {
    if (mode == 1) {
      // Every pass over the data starts the values again, so that a page formatted
      // anew (a restart of the preview, printing after previewing) shows what it
      // showed before.
      RdxTestRandomRestart();
      inst->testRecords = 1;
      inst->testRecordsMod12 = 0;
      return 1;
    }
    ++inst->testRecords;
    inst->testRecordsMod12 = static_cast<WORD>(inst->testRecords % 12);
    return inst->testRecords <= kTestRecords ? 1 : 0;
  }
  if (!inst->linkReader) return 0;
  return RpxCsvNextRecord(Reader(inst), mode == 2) ? 1 : 0;
}

LONG CALLBACK RDXLINKFETCHINPUT(HWND, WORD, WORD, LPVOID cellOut, WORD inputIndex, DWORD, DWORD reportLong) {
  DesignerInstance* inst = CallbackInstance(reportLong);
  if (!inst || !cellOut) return 0;
  auto* cell = static_cast<RpxValueCell*>(cellOut);
  return inst->testData ? FetchTestInput(inst, cell, inputIndex) : FetchCsvInput(inst, cell, inputIndex);
}

}  // extern "C"
