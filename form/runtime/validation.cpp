// Validation rules of data fields: a typed value checked against the field's validation
// rule (messages 371-374 on the status line, the field keeps the focus), the field
// coloured by its three colour rules, value sets from a list or a table column, the
// required flag, and the must-be-unique and must-exist checks over a row cache's pending
// rows before their changes are applied.
//
// Invariants: an empty value passes every rule (emptiness is the required flag's
// matter); limits and values are compared as the values they stand for (numbers and
// dates in numeric order, texts by their characters); every database question is one
// SELECT of its own with the value bound, run and gone before the check answers. A
// pending row's ROW_REJECTED mark is decided by the last key rule tested on it.
#include <algorithm>
#include <cassert>
#include <cstring>
#include <string>
#include <vector>

#include "form/core/form_classes.h"
#include "form/core/form_document.h"
#include "form/core/form_internal.h"
#include "form/core/form_module.h"
#include "form/core/form_resource.h"
#include "form/runtime/field_rules.h"
#include "form/runtime/plan_blocks.h"
#include "form/runtime/probe_query.h"
#include "form/runtime/row_cache.h"
#include "form/runtime/values.h"
#include "platform/appkrn/appkrn_services.h"
#include "platform/appkrn/appkrn_table.h"
#include "platform/srvcaps/srvcaps.h"
#include "platform/toolslib/toolslib.h"

namespace {

constexpr int kRowIdName = 15;  // the server's row-identifier column (SRVCAPQUERYSERVERSTR)
constexpr WORD kCellSize = 256;

enum class Family { Number, Text, Date, Other };

Family FamilyOf(BYTE type) {
  switch (type) {
    case DBTYPE_INTEGER:
    case DBTYPE_SMALLINT:
    case DBTYPE_FLOAT:
    case DBTYPE_DECIMAL:
    case 12: return Family::Number;
    case DBTYPE_VARCHAR:
    case DBTYPE_CHAR: return Family::Text;
    case DBTYPE_DATE:
    case DBTYPE_TIME:
    case DBTYPE_DATETIME: return Family::Date;
    default: return Family::Other;
  }
}

bool LoadRules(const FormObject* o, ValidationRules* rules) {
  return FomGetProp(o, FOMP_VALIDATION, rules, sizeof *rules) == static_cast<int>(sizeof *rules);
}

std::string Limit(const char (&field)[40]) { return std::string(field, strnlen(field, sizeof field)); }

// A text as the value it stands for; one that cannot be read is NULL.
DbNumber ValueOf(FormObject* o, LPCSTR text) {
  DbNumber n{};
  if (o->dataType == 12) {
    if (!SqleParseNumberText(text, nullptr, &n)) n = DbNumber{};
  } else {
    FrtParseValue(o, text, static_cast<WORD>(std::strlen(text) + 1), &n, sizeof n);
  }
  return n;
}

// <0, 0, >0 of value against limit by the field's type family.
int Compare(FormObject* o, Family family, LPCSTR value, const std::string& limit) {
  if (family == Family::Text) return lstrcmp(value, limit.c_str());
  DbNumber a = ValueOf(o, value), b = ValueOf(o, limit.c_str());
  return ToolsNumCompare(&a, &b);
}

std::string LoadText(UINT id) {
  char text[512] = "";
  LoadString(FormModuleInstance(), id, text, sizeof text);
  return text;
}

// Each "%s" in turn replaced by the next insert (the inserts are user texts: never a format).
std::string Fill(std::string text, std::initializer_list<std::string> inserts) {
  size_t at = 0;
  for (const std::string& insert : inserts) {
    at = text.find("%s", at);
    if (at == std::string::npos) break;
    text.replace(at, 2, insert);
    at += insert.size();
  }
  return text;
}

void ShowRuleMessage(FormObject* o, WORD failed, const RuleRecord& rule) {
  std::string text;
  switch (failed) {
    case RULE_BELOW: text = Fill(LoadText(IDS_FRT_RULEBELOW), {Limit(rule.below)}); break;
    case RULE_ABOVE: text = Fill(LoadText(IDS_FRT_RULEABOVE), {Limit(rule.above)}); break;
    case RULE_RANGE: text = Fill(LoadText(IDS_FRT_RULERANGE), {Limit(rule.low), Limit(rule.high)}); break;
    default: text = LoadText(IDS_FRT_RULEVALUESET); break;
  }
  STRGWRITETEXT(o->window, nullptr, STRG_STATUSTEXT, text.c_str(), 0, 0, 0);
  FomClsSuppressNextHint();  // the field that gets the focus next leaves the message standing
}

bool ListEntryMatches(FormObject* o, Family family, LPCSTR value, LPCSTR entry) {
  switch (family) {
    case Family::Text: return lstrcmp(value, entry) == 0;
    case Family::Number:
    case Family::Date: {
      DbNumber a = ValueOf(o, value), b = ValueOf(o, entry);
      return ToolsNumCompare(&a, &b) == 0;
    }
    default: return false;
  }
}

}  // namespace

BOOL FrtValueInList(FormObject* object, LPCSTR value, const void* desc, WORD length) {
  if (!object || !value || !desc || length <= sizeof(ValueSetHead)) return TRUE;
  auto* start = static_cast<const char*>(desc) + sizeof(ValueSetHead);
  const char* end = static_cast<const char*>(desc) + length;
  if (start >= end || !*start) return TRUE;  // an empty list takes every value
  Family family = FamilyOf(object->dataType);
  for (const char* entry = start; entry < end && *entry;) {
    size_t n = strnlen(entry, static_cast<size_t>(end - entry));
    if (entry + n == end) break;  // an entry the block cuts off is no entry
    if (ListEntryMatches(object, family, value, entry)) return TRUE;
    entry += n + 1;
  }
  return FALSE;
}

BOOL FrtValueInTable(FormObject* object, LPCSTR table, LPCSTR column, LPCSTR value) {
  FormDocument* document = FrtGetObjectDocument(object);
  if (!object || !document || !table || !*table || !column || !*column || !value) return FALSE;
  // "= NULL" finds no row: an empty value is no member, and no question is asked.
  if (!*value) return FALSE;
  ProbeQuery query;
  query.tables = std::string(table) + '\0' + '\0';
  query.columns = std::string(FrtStripQualifier(table)) + "." + column + '\0' + '\0';
  query.conditions.push_back(ProbeEquals(object->dataType, table, column, value, ""));
  return ProbeRun(query, document->documentWindow, document->connection, object, nullptr) == 1;
}

BOOL FrtCheckValueSet(FormObject* object, LPCSTR value, WORD property) {
  void* data;
  WORD length;
  if (!object || !FomGetPropPtr(object, property, &data, &length) || length < sizeof(ValueSetHead)) return TRUE;
  ValueSetHead head;
  std::memcpy(&head, data, sizeof head);
  if (head.source == VALUESET_LIST) return FrtValueInList(object, value, data, length);
  if (head.source != VALUESET_TABLE) return TRUE;
  const char* p = static_cast<const char*>(data) + sizeof head;
  const char* end = static_cast<const char*>(data) + length;
  size_t tableLength = strnlen(p, static_cast<size_t>(end - p));
  if (p + tableLength >= end) return FALSE;
  const char* column = p + tableLength + 1;
  std::string table(p, tableLength), name(column, strnlen(column, static_cast<size_t>(end - column)));
  return FrtValueInTable(object, table.c_str(), name.c_str(), value);
}

BOOL FrtCheckValueRules(FormObject* object, LPCSTR value, WORD rule) {
  ValidationRules rules;
  if (!object || !value || rule > 3 || !object->dataType || !LoadRules(object, &rules)) return TRUE;
  const RuleRecord& r = rules.rules[rule];
  WORD failed = 0;
  if (*value) {
    Family family = FamilyOf(object->dataType);
    if (family != Family::Other) {
      if ((r.flags & RULE_BELOW) && !(Compare(object, family, value, Limit(r.below)) < 0))
        failed = RULE_BELOW;
      else if ((r.flags & RULE_ABOVE) && !(Compare(object, family, value, Limit(r.above)) > 0))
        failed = RULE_ABOVE;
      else if ((r.flags & RULE_RANGE) && !(Compare(object, family, value, Limit(r.low)) >= 0 &&
                                            Compare(object, family, value, Limit(r.high)) <= 0))
        failed = RULE_RANGE;
    }
    if (!failed && (r.flags & RULE_VALUESET) && !FrtCheckValueSet(object, value, FOMP_VALUESET + rule))
      failed = RULE_VALUESET;
  }
  if (failed && rule == 0) {
    ShowRuleMessage(object, failed, r);
    return FALSE;
  }
  STRGWRITETEXT(object->window, FormModuleInstance(), STRG_STATUSTEXT, nullptr, 0, IDS_FORM_READY, 0);
  return failed ? FALSE : TRUE;
}

BOOL FrtIsFieldRequired(FormObject* object) {
  BYTE flags = 0;
  return object && FomGetProp(object, FOMP_VALIDATION, &flags, 1) == 1 && (flags & VRF_REQUIRED) ? TRUE : FALSE;
}

void FrtApplyRuleColor(FormObject* object, LPCSTR value) {
  ValidationRules rules;
  if (!object || !object->window || !value) return;
  bool haveRules = LoadRules(object, &rules);
  COLORREF color = 0;
  bool met = false;
  for (WORD n = 1; haveRules && n <= 3 && !met; ++n) {
    if (!(rules.rules[n].flags & RULE_TESTS)) continue;
    if (FrtCheckValueRules(object, value, n)) {
      color = rules.rules[n].color;
      met = true;
    }
  }
  if (!met) {
    if (!haveRules) return;  // a field without rules keeps the colour it has
    color = static_cast<COLORREF>(FomSendMessage(object, FOMM_GETDEFTEXTCOLOR, 0, 0));
  }
  if (object->type == FOMT_COLUMN) {
    SendMessage(GetParent(object->window), TBLM_SETCOLUMNCOLOR, FetColumnControlId(object->window), color);
    return;
  }
  FomColors colors{};
  if (FomGetProp(object, FOMP_COLORS, &colors, sizeof colors) != sizeof colors) return;
  colors.text = color;
  FomSendMessage(object, FOMM_SETCOLORS, reinterpret_cast<LPARAM>(&colors), 1);
}

// ---- Checks before an apply ----

namespace {

struct KeyCheckContext {
  FormObject* tested;  // the form or table window whose rows are tested
  WORD cache;
  SqleStatement* source;
  HTBLCOLARRAY columns;
  WORD connection;
  HWND window;
  bool editedPass;  // else the new rows
  bool failed;
};

std::string CellText(WORD cache, LONG row, WORD columnId) {
  char text[kCellSize] = "";
  CellAccess access{static_cast<SHORT>(row), columnId, text, sizeof text - 1};
  CacheSendTable(cache, TBLM_GETROWCELLTEXT, 0, reinterpret_cast<LPARAM>(&access));
  text[sizeof text - 1] = 0;
  return text;
}

std::string BufferText(const TblColumn* c) {
  return c->buffer ? std::string(reinterpret_cast<const char*>(c->buffer),
                                 strnlen(reinterpret_cast<const char*>(c->buffer), SQLE_VALUESIZE))
                   : std::string();
}

// The row's values of COLUMNS as the database holds them: the cache's cells where its table
// keeps every one of them unmodified, else the row read again through the source, as the
// writing statements read it to find the row (a form's table window keeps no cell of the
// row identifier a SELECT may lead with, nor of a key column it does not show). A read
// value is the buffer's text, or with `wholeNumbers` the whole DbNumber as fetched. False
// when the row could not be read.
bool DatabaseRowValues(KeyCheckContext* ctx, LONG row, const std::vector<const TblColumn*>& columns, bool wholeNumbers,
                       std::vector<std::string>* values) {
  bool fromCells = true;
  for (const TblColumn* c : columns) {
    WORD id = CacheColumnId(ctx->cache, c);
    fromCells = fromCells && id && !PendingCellModified(ctx->cache, id, row, c->type);
  }
  if (fromCells) {
    for (const TblColumn* c : columns) values->push_back(CellText(ctx->cache, row, CacheColumnId(ctx->cache, c)));
    return true;
  }
  // The source's buffers hold the row as the database has it until the current row is put
  // back into them.
  bool buffered = CacheTestRowFlags(ctx->cache, -1, ROW_BUFFERED) != 0;
  int status = 0;
  bool read = SqleFetchCursorRow(ctx->source, ctx->window, row, &status, FALSE) != 0;
  for (const TblColumn* c : columns) {
    if (!read || !c->buffer) {
      values->push_back(std::string());
    } else if (wholeNumbers) {
      auto* bytes = reinterpret_cast<const char*>(c->buffer);
      values->push_back(std::string(bytes, std::min<size_t>(static_cast<BYTE>(bytes[0]) + 1u, sizeof(DbNumber))));
    } else {
      values->push_back(BufferText(c));
    }
  }
  SqleDropReReadLongs(ctx->source);
  if (buffered && CacheRowToBuffers(ctx->cache, ctx->source, -1))
    CacheSetRowFlags(ctx->cache, -1, MAKELONG(1, ROW_BUFFERED));
  return read;
}

// The conditions that leave the edited row itself out of a unique check: its row
// identifier where the server has one, else its update key, both as the database holds
// them. False when the row cannot be told apart; the check then counts it.
bool ExcludeRow(KeyCheckContext* ctx, LONG row, LPCSTR table, ProbeQuery* query) {
  int serverKind = static_cast<int>(SqleGetConnectionInfo(ctx->connection, 1));
  std::vector<std::string> values;
  if (SqleGetConnectionInfo(ctx->connection, 0) == 0) {
    if (!SqleLeadsWithRowId(ctx->source)) return false;
    // The identifier is a whole DbNumber (a length byte of at most 12).
    if (!DatabaseRowValues(ctx, row, {TBLCOLARRAYDREF(ctx->columns, 0)}, true, &values)) return false;
    const std::string& cell = values[0];
    if (cell.empty() || static_cast<BYTE>(cell[0]) > sizeof(DbNumber::data) ||
        cell.size() != static_cast<BYTE>(cell[0]) + 1u)
      return false;
    DbNumber n{};
    std::memcpy(&n, cell.data(), cell.size());
    char id[NUM_TEXT_MAX] = "";
    if (!NumToText(&n, id, sizeof id) || !id[0]) return false;
    query->conditions.push_back(
        ProbeEquals(DBTYPE_INTEGER, table, SRVCAPQUERYSERVERSTR(serverKind, kRowIdName), id, "AND NOT"));
    return true;
  }
  std::vector<SourceKeyColumn> parts = SqleStoredKeyColumns(ctx->source);
  if (parts.empty()) return false;
  std::vector<const TblColumn*> keyColumns;
  for (const SourceKeyColumn& p : parts) keyColumns.push_back(p.column);
  if (!DatabaseRowValues(ctx, row, keyColumns, false, &values)) return false;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (values[i].empty()) return false;
    query->conditions.push_back(ProbeEquals(parts[i].column->type, table, parts[i].name.c_str(), values[i].c_str(),
                                            i == 0 ? "AND NOT" : "AND"));
  }
  return true;
}

// Whether the database holds a row whose column has the value (the edited row itself
// left out when asked); -1 when the question could not be asked.
int ValueFound(KeyCheckContext* ctx, FormObject* field, LONG row, const std::string& value, bool excludeRow) {
  if (value.empty()) return 0;  // "= NULL" finds no row
  char ref[FOM_COLUMNREFSIZE] = "", qualified[FOM_COLUMNREFSIZE] = "";
  char table[FOM_COLUMNREFSIZE] = "", column[FOM_COLUMNREFSIZE] = "";
  FomGetColumnRef(field, ref);
  FomGetQualifiedColumnRef(field, qualified);
  STRGEXTRACTTABLECOLUMN(qualified, table, column);
  if (!table[0] || !column[0]) return -1;
  ProbeQuery query;
  query.tables = std::string(table) + '\0' + '\0';
  query.columns = std::string(ref) + '\0' + '\0';
  query.conditions.push_back(ProbeEquals(field->dataType, table, column, value.c_str(), ""));
  if (excludeRow) ExcludeRow(ctx, row, table, &query);
  return ProbeRun(query, ctx->window, ctx->connection, field, nullptr);
}

// Message 133 or 134 about the column and row; TRUE when the user goes on saving.
BOOL AskKeyRuleFailure(KeyCheckContext* ctx, FormObject* field, LONG row, bool unique) {
  char ref[FOM_COLUMNREFSIZE] = "";
  FomGetColumnRef(field, ref);
  char where[FOM_COLUMNREFSIZE + 64] = "";
  LoadString(FormModuleInstance(), ctx->editedPass ? IDS_FRT_KEYCHECKROW : IDS_FRT_KEYCHECKNEWROW, where, sizeof where);
  // New rows count from -32750 in the table control: the first shows as 1.
  LONG shown = ctx->editedPass ? row + 1 : static_cast<SHORT>(row + 32751);
  HWND owner = ctx->tested->window ? ctx->tested->window : ctx->window;
  STRGMERGETEXT(owner, where, ref, sizeof where);
  STRGMERGEINT(owner, where, shown, sizeof where);
  int answer = FormMessage(owner, unique ? IDS_FRT_KEYNOTUNIQUE : IDS_FRT_KEYMUSTEXIST, IDS_FORM_ERRORCAPTION,
                           MB_YESNO | MB_ICONEXCLAMATION, where);
  return answer == IDYES;
}

void CheckFieldKeyRule(KeyCheckContext* ctx, FormObject* field, LONG row) {
  BYTE flags = 0;
  if (FomGetProp(field, FOMP_VALIDATION, &flags, 1) != 1 || !(flags & (VRF_UNIQUE | VRF_MUSTEXIST))) return;
  char ref[FOM_COLUMNREFSIZE] = "";
  if (!FomGetColumnRef(field, ref) || !ref[0]) return;
  auto* column = static_cast<const TblColumn*>(FormFindTableColumn(ctx->columns, ref, nullptr));
  if (!column) return;
  if (ctx->editedPass && !PendingCellModified(ctx->cache, CacheColumnId(ctx->cache, column), row, column->type)) return;
  std::string value = CellText(ctx->cache, row, CacheColumnId(ctx->cache, column));
  bool unique = flags & VRF_UNIQUE;
  int found = ValueFound(ctx, field, row, value, unique && ctx->editedPass);
  bool passed = unique ? found == 0 : found == 1;
  if (!passed) ctx->failed = !AskKeyRuleFailure(ctx, field, row, unique);
  CacheSendTable(ctx->cache, TBLM_SETROWFLAGS, ROW_REJECTED, MAKELONG(static_cast<WORD>(row), passed ? 0 : 1));
}

struct KeyFields {
  FormObject* tested;
  std::vector<FormObject*> fields;
};

// The fields with a key rule whose rows are the tested object's: a table window below a
// form page has a cache of its own and is tested on its own.
LRESULT CALLBACK CollectKeyField(FormObject* o, LPARAM list, LPARAM) {
  auto* keys = reinterpret_cast<KeyFields*>(list);
  BYTE flags = 0;
  bool own = o->parent == keys->tested || !o->parent || o->parent->type != FOMT_TABLE;
  if (own && FomGetProp(o, FOMP_VALIDATION, &flags, 1) == 1 && (flags & (VRF_UNIQUE | VRF_MUSTEXIST)))
    keys->fields.push_back(o);
  return 1;
}

}  // namespace

BOOL FrtCheckRowsBeforeApply(FormObject* object, WORD cacheId) {
  if (!object || !cacheId) return TRUE;
  KeyFields keys{object, {}};
  FomEnumObjects(object, nullptr, TRUE, CollectKeyField, reinterpret_cast<LPARAM>(&keys), 0, FOME_DATA);
  const std::vector<FormObject*>& fields = keys.fields;
  if (fields.empty()) return TRUE;
  auto* source = reinterpret_cast<SqleStatement*>(CacheGetInfo(cacheId, 1));
  FormDocument* document = FrtGetObjectDocument(object);
  if (!source || !document) return TRUE;
  KeyCheckContext ctx{object, cacheId, source,
                      reinterpret_cast<HTBLCOLARRAY>(SqleSend(source, SQLEM_GETCOLUMNS, 0, 0)),
                      document->connection, document->documentWindow, true, false};
  if (!ctx.columns) return TRUE;
  HCURSOR previous = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  const WORD passes[2][2] = {{ROW_UPDATED, ROW_INSERTED | ROW_DELETED | ROW_APPLIED},
                             {ROW_INSERTED, ROW_DELETED | ROW_APPLIED}};
  for (int pass = 0; pass < 2 && !ctx.failed; ++pass) {
    ctx.editedPass = pass == 0;
    RowFlagSearch search{static_cast<SHORT>(TBL_APPENDROW), passes[pass][0], passes[pass][1]};
    while (!ctx.failed && CacheSendTable(cacheId, TBLM_FINDNEXTFLAGGED, 0, reinterpret_cast<LPARAM>(&search))) {
      LONG row = search.row;
      for (FormObject* field : fields) {
        CheckFieldKeyRule(&ctx, field, row);
        if (ctx.failed) break;
      }
    }
  }
  SetCursor(previous);
  return ctx.failed ? FALSE : TRUE;
}
