// The report's CSV file as its data source: when the report reads its rows from the
// file of its data link, the run registers the two callbacks here in the fetch slots
// (record slot 5, field slot 4). Every line of the file is a row (there is no header
// line); field n goes to the input at position n, converted to the input's type.
// Numbers are converted from their decimal text straight into DbNumbers, so that a
// file's values stay exact.
#include <cstdio>
#include <cstring>

#include "common/csv_reader.h"
#include "platform/numlib/numlib.h"
#include "platform/toolslib/toolslib.h"
#include "common/csv_values.h"
#include "report/run/rpx_run_state.h"

namespace {

constexpr int kConvertLimit = 80;  // numbers and dates: at most 79 characters

RpxCsvSource* Source(HWND engine) {
  ReportInstance* inst = RpxInstanceOf(engine);
  return inst && inst->run ? inst->run->csv.get() : nullptr;
}

// Field n (from 1) of the current line into out; answers its whole length.
int Field(RpxCsvSource* s, int n, char* out, int size) {
  LPSTR line = RpxCsvLockLine(s->reader);
  int length = 0;
  if (line) RpxCsvFindField(line, out, size, n - 1, TRUE, &length);
  RpxCsvUnlockLine(s->reader);
  return length;
}

}  // namespace

extern "C" {

LONG CALLBACK RPXCSVFETCHRECORD(HWND engine, WORD, WORD mode, DWORD) {
  RpxCsvSource* s = Source(engine);
  if (!s || !s->reader) return 0;
  return RpxCsvNextRecord(s->reader, mode == 2) ? 1 : 0;
}

LONG CALLBACK RPXCSVFETCHINPUT(HWND engine, WORD, WORD, LPVOID cellOut, WORD index, DWORD, DWORD) {
  RpxCsvSource* s = Source(engine);
  if (!s || !s->reader || index < 1) return 0;
  auto* cell = static_cast<RpxValueCell*>(cellOut);
  switch (cell->type) {
    case RPXTYPE_DATE: {
      char text[kConvertLimit] = {};
      Field(s, index, text, sizeof text);
      RpxCsvDateTime(text, cell->value);
      return 1;
    }
    case RPXTYPE_NUMBER: {
      char text[kConvertLimit] = {};
      Field(s, index, text, sizeof text);
      RpxCsvNumber(text, reinterpret_cast<DbNumber*>(cell->value));
      return 1;
    }
    case RPXTYPE_STRING: {
      int size = RpxCsvFieldSize(s->reader, index);
      if (size < 1) size = 1;
      HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<DWORD>(size));
      char* p = h ? static_cast<char*>(GlobalLock(h)) : nullptr;
      if (!p) {
        if (h) GlobalFree(h);
        return 0;
      }
      Field(s, index, p, size);
      GlobalUnlock(h);
      // A block the run put into the cell ahead is replaced.
      WORD old;
      std::memcpy(&old, cell->value, 2);
      if (old) GlobalFree(WordToHandle<HGLOBAL>(old));
      WORD w = HandleToWord(h);
      std::memcpy(cell->value, &w, 2);
      return 1;
    }
    case RPXTYPE_OBJECT:
      std::memset(cell->value, 0, 4);
      return 1;
  }
  return 0;
}

}  // extern "C"

BOOL RpxOpenCsvSource(ReportInstance* inst) {
  RpxRun* run = inst->run;
  if (!run) return FALSE;
  RpxCloseCsvSource(inst);
  // The link record names the file at offset 2.
  char name[145] = {};
  std::memcpy(name, inst->link + 2, 144);
  if (!name[0]) return FALSE;
  OFSTRUCT of{};
  HFILE file = OpenFile(name, &of, OF_READ);
  if (file == HFILE_ERROR) return FALSE;
  auto source = std::make_unique<RpxCsvSource>();
  source->file = file;
  for (WORD at = inst->firstInput; at;) {
    auto* in = RpxRecord<RpxInputPrefix>(inst, at, RPXK_INPUT);
    if (!in) break;
    source->kinds.push_back(in->type == RPXTYPE_DATE     ? CSV_KIND_DATETIME
                            : in->type == RPXTYPE_NUMBER ? CSV_KIND_NUMBER
                                                         : CSV_KIND_TEXT);
    at = in->next;
  }
  if (!source->kinds.empty()) {
    source->reader = RpxCsvOpen(file, static_cast<WORD>(source->kinds.size()), source->kinds.data(), TRUE);
    if (!source->reader) {
      _lclose(file);
      return FALSE;
    }
  }
  run->csv = std::move(source);
  RpxSendSelf(inst, RPXM_SETFETCHPROC, 5, reinterpret_cast<LPARAM>(&RPXCSVFETCHRECORD));
  RpxSendSelf(inst, RPXM_SETFETCHPROC, 4, reinterpret_cast<LPARAM>(&RPXCSVFETCHINPUT));
  return TRUE;
}

void RpxCloseCsvSource(ReportInstance* inst) {
  RpxRun* run = inst->run;
  if (!run || !run->csv) return;
  if (run->csv->reader) RpxCsvFree(run->csv->reader);
  if (run->csv->file != HFILE_ERROR) _lclose(run->csv->file);
  run->csv.reset();
}
