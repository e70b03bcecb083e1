// Initial values of a new row: each windowed data field below the form takes the value of
// its rule (FOMP_INITVALUE): a constant, the previous row's value, the system date, time
// or both, or the next number of a counter; a multi-line field its initial text or, by its
// format flag, the previous row's; a picture its file.
//
// A counter's started word is 0 until its first use after a reset (the form's query run
// or an apply); from then on its last-value field holds the number it gave last, and the
// next one counts on from there. Its first use reads the column's maximum (one query) and
// gives the larger of the start and maximum + increment. Numbers the user typed into the
// column of a pending row are counted over as well, unless automatic values are read-only.
// Two users adding at once may get the same number: the second insert is then refused
// and its row stays for the user.
#include <algorithm>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "form/core/cls_picture.h"
#include "form/core/form_classes.h"
#include "form/core/form_document.h"
#include "form/core/form_module.h"
#include "form/core/form_internal.h"
#include "form/core/form_resource.h"
#include "form/runtime/field_rules.h"
#include "form/runtime/probe_query.h"
#include "form/runtime/row_cache.h"
#include "form/runtime/values.h"
#include "platform/appkrn/appkrn_services.h"
#include "platform/appkrn/appkrn_table.h"
#include "platform/srvcaps/srvcaps.h"
#include "platform/toolslib/toolslib.h"

namespace {

constexpr WORD kTextSize = 256;

// The last long cell FrtPreviousRowValue read (the table keeps its block).
LongCell g_longCell{};

std::string LoadText(UINT id) {
  char text[128] = "";
  LoadString(FormModuleInstance(), id, text, sizeof text);
  return text;
}

WORD FormatFlags(FormObject* o) {
  char record[FOM_FORMATSIZE] = {};
  if (!FomSendMessage(o, FOMM_GETFORMAT, reinterpret_cast<LPARAM>(record), 0)) return 0;
  WORD flags;
  std::memcpy(&flags, record, sizeof flags);
  return flags;
}

// A counter rule as it lies in the property: kind, start text, increment text, started
// word, last value. Parsed from a copy; Store writes the copy back.
struct CounterRule {
  std::string block;
  size_t startAt = 0, incrementAt = 0, startedAt = 0;

  bool Parse(const void* data, WORD length) {
    block.assign(static_cast<const char*>(data), length);
    if (block.size() < 2) return false;
    startAt = 2;
    size_t end = block.find('\0', startAt);
    if (end == std::string::npos) return false;
    incrementAt = end + 1;
    end = block.find('\0', incrementAt);
    if (end == std::string::npos) return false;
    startedAt = end + 1;
    block.resize(std::max(block.size(), startedAt + 2 + sizeof(DbNumber)), '\0');  // a short block grows
    return true;
  }
  std::string Start() const { return block.c_str() + startAt; }
  std::string Increment() const { return block.c_str() + incrementAt; }
  WORD Started() const {
    WORD w;
    std::memcpy(&w, block.data() + startedAt, sizeof w);
    return w;
  }
  DbNumber Last() const {
    DbNumber n;
    std::memcpy(&n, block.data() + startedAt + 2, sizeof n);
    return n;
  }
  void Set(WORD started, const DbNumber& last) {
    std::memcpy(&block[startedAt], &started, sizeof started);
    std::memcpy(&block[startedAt + 2], &last, sizeof last);
  }
};

bool ReadNumber(LPCSTR text, DbNumber* out) { return text && *text && SqleParseNumberText(text, nullptr, out); }

DbNumber One() {
  DbNumber n;
  ToolsNumFromInt(&n, 1);
  return n;
}

// The field's value text of a number (its display form where it has a number type).
std::string NumberText(FormObject* o, const DbNumber& n) {
  char text[kTextSize] = "";
  switch (o->dataType) {
    case DBTYPE_INTEGER:
    case DBTYPE_SMALLINT:
    case DBTYPE_FLOAT:
    case DBTYPE_DECIMAL: FrtFormatValue(o, &n, sizeof n, text, sizeof text); break;
    default: ToolsNumToText(&n, text, sizeof text);
  }
  return text;
}

std::string CounterValue(FormObject* o, void* data, WORD length) {
  CounterRule rule;
  if (!rule.Parse(data, length)) return {};
  DbNumber increment;
  if (!ReadNumber(rule.Increment().c_str(), &increment)) increment = One();
  DbNumber base;
  bool add;
  if (rule.Started()) {
    base = rule.Last();
    add = true;
  } else {
    DbNumber start;
    if (!ReadNumber(rule.Start().c_str(), &start)) start = One();
    char maximum[kTextSize] = "";
    DbNumber highest{};
    bool haveMaximum = FrtCounterMaxQuery(o, maximum, sizeof maximum);
    if (haveMaximum && !ReadNumber(maximum, &highest)) ToolsNumFromInt(&highest, 0);
    add = haveMaximum && ToolsNumCompare(&start, &highest) < 1;
    base = add ? highest : start;
  }
  DbNumber typed;
  if (!(FormatFlags(o) & FMTF_AUTOREADONLY) && FrtCounterCacheMax(o, &base, &typed)) {
    base = typed;
    add = true;
  }
  if (add) {
    DbNumber sum;
    if (ToolsNumAdd(&sum, &base, &increment)) base = sum;
  }
  rule.Set(1, base);
  FomSetProp(o, FOMP_INITVALUE, rule.block.data(), static_cast<SHORT>(rule.block.size()));
  return NumberText(o, base);
}

// Today, now, or both as the field shows them; empty when the clock cannot be read.
std::string SystemValue(FormObject* o, UINT which) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  if (!localtime_r(&now, &local)) return {};
  NumDateParts parts{};
  BYTE type = which == IDS_FRT_INITSYSTEMDATE ? DBTYPE_DATE : which == IDS_FRT_INITSYSTEMTIME ? DBTYPE_TIME : DBTYPE_DATETIME;
  if (type != DBTYPE_TIME) {
    parts.year = static_cast<WORD>(local.tm_year + 1900);
    parts.month = static_cast<WORD>(local.tm_mon + 1);
    parts.day = static_cast<WORD>(local.tm_mday);
  }
  if (type != DBTYPE_DATE) {
    parts.hour = static_cast<WORD>(local.tm_hour);
    parts.minute = static_cast<WORD>(local.tm_min);
    parts.second = static_cast<WORD>(local.tm_sec);
  }
  DbNumber value{};
  value.len = static_cast<BYTE>(NumEncodeDate(value.data, &parts));
  if (!value.len) return {};
  char text[kTextSize] = "";
  if (o->dataType >= DBTYPE_DATE && o->dataType <= DBTYPE_DATETIME)
    FrtFormatValue(o, &value, sizeof value, text, sizeof text);
  else
    FrtFormatTypedValue(type, &value, sizeof value, nullptr, text, sizeof text);
  return text;
}

// Shows and stores the text as the field's value of the new row.
void SetFieldText(FormObject* o, const std::string& text) {
  if (o->type == FOMT_COLUMN) {
    FrtSetColumnCellText(o, text.c_str());
    return;
  }
  SetWindowText(o->window, text.c_str());
  if (FrtSetValueFromText(o, text.c_str())) FrtSetFieldModified(o, TRUE);
}

// Long text is stored as a kernel heap block of its own.
void SetMultiLineText(FormObject* o, const char* text, size_t length, bool longText) {
  std::string shown(text, length);
  SetWindowText(o->window, shown.c_str());
  if (!longText) {
    if (FrtSetValueFromText(o, shown.c_str())) FrtSetFieldModified(o, TRUE);
    return;
  }
  auto* block = static_cast<char*>(JMEMALLOC(static_cast<DWORD>(length + 1)));
  if (!block) return;
  std::memcpy(block, text, length);
  block[length] = 0;
  if (FrtSetValueFromText(o, block)) FrtSetFieldModified(o, TRUE);
  JMEMFREE(block);
}

void PreviousRowMultiLine(FormObject* o, LONG row) {
  char text[kTextSize] = "";
  g_longCell = LongCell{};
  if (!FrtPreviousRowValue(o, row, text, sizeof text)) return;
  if (o->dataType != DBTYPE_LONGVARCHAR) {
    SetMultiLineText(o, text, std::strlen(text), false);
    return;
  }
  if (!g_longCell.data) return;
  std::string copy(static_cast<const char*>(g_longCell.data), static_cast<size_t>(g_longCell.length));
  SetMultiLineText(o, copy.data(), strnlen(copy.data(), copy.size()), true);
}

// A picture's format record names the file it starts from (text at offset 82); the record
// is stored only as long as the name needs.
void LoadPictureFile(FormObject* o) {
  char record[383] = {};
  if (FomGetProp(o, FOMP_FORMAT, record, sizeof record) <= 82) return;
  record[sizeof record - 1] = 0;
  if (record[82]) FomPictureLoadFile(o, record + 82);
}

LRESULT CALLBACK InitialValueStep(FormObject* o, LPARAM row, LPARAM) {
  if (!o->window) return 1;
  void* data;
  WORD length;
  if (!FomGetPropPtr(o, FOMP_INITVALUE, &data, &length) || !length) {
    if (o->type == FOMT_MULTILINE && (FormatFlags(o) & FMTF_PREVROW)) PreviousRowMultiLine(o, static_cast<LONG>(row));
    else if (o->type == FOMT_PICTURE) LoadPictureFile(o);
    return 1;
  }
  auto* bytes = static_cast<const char*>(data);
  if (o->type == FOMT_MULTILINE) {
    SetMultiLineText(o, bytes, strnlen(bytes, length), o->dataType == DBTYPE_LONGVARCHAR);
    return 1;
  }
  if ((o->type != FOMT_FIELD && o->type != FOMT_COLUMN) || length < 2) return 1;
  WORD kind;
  std::memcpy(&kind, bytes, sizeof kind);
  if (kind == IVK_COUNTER) {
    std::string value = CounterValue(o, data, length);
    if (!value.empty()) SetFieldText(o, value);
    return 1;
  }
  if (kind != IVK_VALUE) return 1;
  std::string text(bytes + 2, strnlen(bytes + 2, length - 2u));
  std::string value = text;
  if (text == LoadText(IDS_FRT_INITPREVIOUSROW)) {
    char previous[kTextSize] = "";
    g_longCell = LongCell{};
    if (!FrtPreviousRowValue(o, static_cast<LONG>(row), previous, sizeof previous)) return 1;
    value = previous;
  } else {
    for (UINT id : {IDS_FRT_INITSYSTEMDATE, IDS_FRT_INITSYSTEMTIME, IDS_FRT_INITSYSTEMDATETIME})
      if (text == LoadText(id)) value = SystemValue(o, id);
  }
  SetFieldText(o, value);
  return 1;
}

LRESULT CALLBACK ResetCounterStep(FormObject* o, LPARAM, LPARAM) {
  void* data;
  WORD length;
  if ((o->type != FOMT_FIELD && o->type != FOMT_COLUMN) || !FomGetPropPtr(o, FOMP_INITVALUE, &data, &length)) return 1;
  WORD kind = 0;
  if (length >= 2) std::memcpy(&kind, data, sizeof kind);
  CounterRule rule;
  if (kind != IVK_COUNTER || !rule.Parse(data, length) || !rule.Started()) return 1;
  rule.Set(0, rule.Last());
  FomSetProp(o, FOMP_INITVALUE, rule.block.data(), static_cast<SHORT>(rule.block.size()));
  return 1;
}

// The field's column in its parent's row cache.
struct FieldColumn {
  WORD cache = 0;
  HWND table = nullptr;
  WORD columnId = 0;
  BYTE type = 0;
};

bool FindFieldColumn(FormObject* o, FieldColumn* out) {
  if (o->type == FOMT_COLUMN) {
    if (!o->window || !GetParent(o->window)) return false;
    out->table = GetParent(o->window);
    out->columnId = FetColumnControlId(o->window);
    out->cache = CacheFromWindow(out->table);
    out->type = o->dataType;
    return out->columnId != 0;
  }
  FormObject* parent = o->parent;
  if (!parent || !parent->parent) return false;
  auto* statement = static_cast<SqleStatement*>(parent->statement);
  if (!statement || !SqleGetClassInfo(statement, 4)) return false;
  out->cache = static_cast<WORD>(SqleGetInfo(statement, 0));
  auto columns = reinterpret_cast<HTBLCOLARRAY>(SqleSend(statement, SQLEM_GETCOLUMNS, 0, 0));
  char ref[FOM_COLUMNREFSIZE] = "";
  auto* column = out->cache && columns && FomGetColumnRef(o, ref) && ref[0]
                     ? static_cast<const TblColumn*>(FormFindTableColumn(columns, ref, nullptr))
                     : nullptr;
  if (!column) return false;
  out->table = reinterpret_cast<HWND>(CacheGetInfo(out->cache, 6));
  out->columnId = CacheColumnId(out->cache, column);
  out->type = column->type;
  return out->table != nullptr;
}

}  // namespace

void FrtSetInitialValues(FormObject* form, LONG row) {
  if (!form) return;
  FomEnumObjects(form, nullptr, TRUE, InitialValueStep, row, 0, FOME_DATA | FOME_WINDOWED);
}

void FrtResetCounters(FormObject* form) {
  if (!form) return;
  FomEnumObjects(form, nullptr, TRUE, ResetCounterStep, 0, 0, FOME_DATA);
}

BOOL FrtPreviousRowValue(FormObject* field, LONG row, LPSTR buffer, WORD size) {
  if (!field || !buffer || !size) return FALSE;
  buffer[0] = 0;
  if (row == TBL_NOROW) return TRUE;
  FieldColumn column;
  if (!FindFieldColumn(field, &column)) return FALSE;
  SHORT at = static_cast<SHORT>(LOWORD(row));
  if (column.type == DBTYPE_LONGVARCHAR) {
    g_longCell = LongCell{};
    CellAccess access{at, column.columnId, &g_longCell, sizeof g_longCell};
    SendMessage(column.table, TBLM_GETROWLONGCELL, 0, reinterpret_cast<LPARAM>(&access));
    return TRUE;
  }
  CellAccess access{at, column.columnId, buffer, size};
  SendMessage(column.table, TBLM_GETROWCELLTEXT, 0, reinterpret_cast<LPARAM>(&access));
  buffer[size - 1] = 0;
  return TRUE;
}

BOOL FrtCounterMaxQuery(FormObject* field, LPSTR buffer, WORD size) {
  FormDocument* document = FrtGetObjectDocument(field);
  if (!field || !buffer || !size || !document || !field->parent) return FALSE;
  buffer[0] = 0;
  char ref[FOM_COLUMNREFSIZE] = "", table[FOM_COLUMNREFSIZE] = "";
  if (!FomGetColumnRef(field, ref) || !ref[0] || FomGetProp(field->parent, FOMP_TABLE, table, sizeof table) <= 0 ||
      !table[0])
    return FALSE;
  table[sizeof table - 1] = 0;
  int kind = static_cast<int>(SqleGetConnectionInfo(document->connection, 1));
  // Names only, each quoted as the server reads it: nothing in the text comes from a value.
  std::string column = SrvQuotedPath(kind, std::string(table).substr(0, std::string(table).rfind('.') + 1) + ref);
  std::string from = SrvQuotedPath(kind, table);
  if (column.empty() || from.empty()) return FALSE;
  ProbeQuery query;
  query.tables = std::string(table) + '\0' + '\0';
  query.text = "SELECT MAX(" + column + ") FROM " + from;
  std::string maximum;
  if (ProbeRun(query, document->documentWindow, document->connection, field, &maximum) != 1 || maximum.empty())
    return FALSE;
  lstrcpyn(buffer, maximum.c_str(), size);
  return TRUE;
}

BOOL FrtCounterCacheMax(FormObject* field, const DbNumber* bound, DbNumber* result) {
  FieldColumn column;
  if (!field || !bound || !result || !FindFieldColumn(field, &column) || !column.cache) return FALSE;
  bool found = false;
  // Changed rows, and new rows: a number typed over a new row's is as taken as a stored one.
  RowFlagSearch search{static_cast<SHORT>(TBL_APPENDROW), ROW_UPDATED | ROW_INSERTED, ROW_DELETED | ROW_APPLIED};
  while (SendMessage(column.table, TBLM_FINDNEXTFLAGGED, 0, reinterpret_cast<LPARAM>(&search))) {
    if (!PendingCellModified(column.cache, column.columnId, search.row, column.type)) continue;
    char text[kTextSize] = "";
    CellAccess access{search.row, column.columnId, text, sizeof text - 1};
    SendMessage(column.table, TBLM_GETROWCELLTEXT, 0, reinterpret_cast<LPARAM>(&access));
    DbNumber value{};
    FrtParseValue(field, text, sizeof text, &value, sizeof value);
    if (ToolsNumIsNull(&value) || ToolsNumCompare(&value, bound) < 0) continue;
    if (!found || ToolsNumCompare(&value, result) > 0) *result = value;
    found = true;
  }
  return found ? TRUE : FALSE;
}

BOOL FrtSetColumnCellText(FormObject* column, LPCSTR text) {
  if (!column || !column->window || !text) return FALSE;
  HWND table = GetParent(column->window);
  WORD id = FetColumnControlId(column->window);
  if (column->dataType == DBTYPE_LONGVARCHAR) {
    size_t length = std::strlen(text);
    auto* block = static_cast<char*>(JMEMALLOC(static_cast<DWORD>(length + 1)));
    if (!block) {
      FormMessage(column->window, IDS_FORM_NOMEMORY, IDS_FORM_ERRORCAPTION, MB_OK | MB_ICONSTOP);
      return FALSE;
    }
    std::memcpy(block, text, length + 1);
    LongCell old{};
    CellAccess access{-1, id, &old, sizeof old};
    SendMessage(table, TBLM_GETLONGCELL, 0, reinterpret_cast<LPARAM>(&access));
    JMEMFREE(old.data);
    LongCell cell{0, static_cast<LONG>(length), 0, block};
    TblLongCellArg argument{&cell, sizeof cell};
    SendMessage(table, TBLM_SETLONGCELL, id, reinterpret_cast<LPARAM>(&argument));
    FomSendMessage(column, FOMM_SETVALUEPTR, reinterpret_cast<LPARAM>(block), 0);
    SendMessage(column->window, TBLM_SETCELLTEXT, 0, length ? TBL_LONGHASVALUE : TBL_LONGNOVALUE);
  } else {
    SendMessage(column->window, TBLM_SETCELLTEXT, 0, reinterpret_cast<LPARAM>(text));
    FomSendMessage(column, FOMM_SHOWVALUE, 0, 0);
  }
  if (FomHasProp(column, FOMP_BINDING)) FrtSetFieldModified(column, TRUE);
  InvalidateRect(column->window, nullptr, TRUE);
  return TRUE;
}
