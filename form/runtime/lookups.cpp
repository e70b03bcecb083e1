// Lookups (lookups.h): collecting a form's lookups into its dependency record, running one
// after its source field changed or showed another row's value, and the one-row query
// behind it. A run stores the
// result (text, a picture object or a long value) or, on a miss, empties the field or
// gives it the default text, then reports the miss by beep, status line and message box,
// in that order; a failed query only reports.
//
// The query names its columns as table.column without the creator (the SELECT class writes
// the creator once from the table list) and binds the source's value; a source without a
// value of a non-character type matches no row, as "= NULL" does, and is not asked for.
// An empty source is handled as a miss but not reported: there was nothing to look up.
#include "form/runtime/lookups.h"

#include <cstring>
#include <string>

#include "form/core/form_classes.h"
#include "form/core/form_document.h"
#include "form/core/form_expr.h"
#include "form/core/form_heap.h"
#include "form/core/form_internal.h"
#include "form/core/form_resource.h"
#include "form/runtime/frt_services.h"
#include "form/runtime/probe_query.h"
#include "form/runtime/sqle_statement.h"
#include "platform/appkrn/appkrn_services.h"
#include "platform/objlib/objlib.h"

namespace {

const LookupDesc* DescOf(FormObject* field) {
  return field ? reinterpret_cast<const LookupDesc*>(FomSendMessage(field, FOMM_GETLOOKUP, 0, 0)) : nullptr;
}

std::string Text(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

bool IsCharacterType(BYTE type) { return type == DBTYPE_VARCHAR || type == DBTYPE_CHAR; }

LRESULT CollectStep(FormObject* o, LPARAM recordParam, LPARAM formParam) {
  auto* record = reinterpret_cast<FormDependencies*>(recordParam);
  const LookupDesc* desc = DescOf(o);
  if (!desc) return 1;
  FormArray grown;
  if (!record->lookups) {
    grown = FormArrayCreate(FomHeapOf(reinterpret_cast<FormObject*>(formParam)), sizeof(LookupEntry), 1);
  } else {
    grown = FormArrayInsert(record->lookups, static_cast<SHORT>(HIWORD(FormArrayInfo(record->lookups))));
  }
  if (!grown) return 1;  // no memory: the field goes without its lookup
  record->lookups = grown;
  auto* entry = static_cast<LookupEntry*>(FormArrayAt(grown, static_cast<SHORT>(HIWORD(FormArrayInfo(grown)) - 1)));
  entry->field = o;
  std::memcpy(&entry->desc, desc, sizeof entry->desc);
  return 1;
}

HWND WindowOf(FormObject* o) { return o && o->window && IsWindow(o->window) ? o->window : nullptr; }

void FocusSource(FormObject* source) {
  HWND w = WindowOf(source);
  if (!w) return;
  // The form moves the focus, not the user: the field it leaves is not checked.
  BOOL check = FrtSetRequiredPrompt(FALSE);
  SetFocus(w);
  FrtSetRequiredPrompt(check);
}

// The miss or failure reports of the descriptor's flags, in their fixed order; `focus`
// moves the focus to the source with each (a miss), a failure leaves it.
void Report(FormObject* form, FormObject* source, const LookupDesc& desc, bool focus) {
  std::string message = Text(desc.message, sizeof desc.message);
  LPCSTR insert = message.empty() ? nullptr : message.c_str();
  WORD textId = message.empty() ? IDS_FRT_LOOKUPFAILED : 0;
  HWND owner = WindowOf(form);
  if (desc.reportFlags & LOOKUP_REPORT_BEEP) {
    if (focus) FocusSource(source);
    MessageBeep(0);
  }
  if (desc.reportFlags & LOOKUP_REPORT_STATUS) {
    if (focus) FocusSource(source);
    STRGWRITETEXT(owner, FormModuleInstance(), STRG_STATUS, insert, 0, textId, 0);
    FomClsSuppressNextHint();
  }
  if (desc.reportFlags & LOOKUP_REPORT_BOX) {
    STRGWRITETEXT(owner, FormModuleInstance(), STRG_MESSAGEBOX5, insert, IDS_FORM_ERRORCAPTION, textId,
                  MB_OK | MB_ICONEXCLAMATION);
    if (focus) FocusSource(source);
  }
}

// A text stored as a long value: the field takes a kernel heap block of the text.
void StoreLongText(FormObject* target, const char* text) {
  size_t length = std::strlen(text);
  void* block = JMEMALLOC(static_cast<DWORD>(length + 1));
  if (!block) return;
  std::memcpy(block, text, length + 1);
  FomSendMessage(target, FOMM_STOREVALUE, reinterpret_cast<LPARAM>(block), 3);
  JMEMFREE(block);
}

void StoreText(FormObject* target, const char* text) {
  if (target->dataType == DBTYPE_LONGVARCHAR && target->type != FOMT_PICTURE) return StoreLongText(target, text);
  FomSendMessage(target, FOMM_STOREVALUE, reinterpret_cast<LPARAM>(text), 0);
}

// The result's own memory, for a result that is not stored.
void DropResult(int result, const char* buffer) {
  if (result == LOOKUP_PICTURE) {
    DWORD object;
    std::memcpy(&object, buffer, sizeof object);
    OBXMDELETEOBJECT(object);
  } else if (result == LOOKUP_LONG) {
    void* block;
    std::memcpy(&block, buffer, sizeof block);
    JMEMFREE(block);
  }
}

// The result as text for the comparison with the field's value.
std::string ResultText(int result, const char* buffer) {
  if (result == LOOKUP_TEXT) return buffer;
  if (result == LOOKUP_LONG) {
    void* block;
    std::memcpy(&block, buffer, sizeof block);
    return block ? std::string(static_cast<const char*>(block), strnlen(static_cast<const char*>(block), JMEMSIZE(block)))
                 : std::string();
  }
  return {};
}

}  // namespace

DWORD& FrtLookupObjectClient() {
  static DWORD client = 0;
  return client;
}

int FrtCollectLookups(FormObject* form, void* record) {
  if (!form || !record) return 1;
  FomEnumObjects(form, nullptr, TRUE, CollectStep, reinterpret_cast<LPARAM>(record), reinterpret_cast<LPARAM>(form),
                 FOME_DATA);
  return 1;
}

int FrtRunLookup(FormObject* form, void* entryParam, FormObject* source) {
  auto* entry = static_cast<LookupEntry*>(entryParam);
  FormDocument* document = form ? FrtGetObjectDocument(form) : nullptr;
  if (!entry || !entry->field || !source || !document) return 1;
  const LookupDesc& desc = entry->desc;
  FormObject* target = entry->field;
  char name[FOM_NAMESIZE] = "";
  FomSendMessage(source, FOMM_GETNAME, reinterpret_cast<LPARAM>(name), 0);
  if (lstrcmp(name, Text(desc.sourceField, sizeof desc.sourceField).c_str()) != 0) return 1;
  bool newRows = (document->flagsA & FORMA_DETAILROW) != 0;
  bool bound = FomHasProp(target, FOMP_BINDING) != 0;
  bool sourceModified = WindowOf(source) && FrtIsFieldModified(source);
  if (!newRows && bound && !sourceModified) return 1;
  const char* value = bound ? reinterpret_cast<const char*>(FomSendMessage(target, FOMM_GETVALUE, 0, 0)) : nullptr;
  FrtLookupObjectClient() = document->objectClient;

  char buffer[LOOKUP_BUFFERSIZE] = "";
  int result = FrtLookupQuery(target, document->connection, buffer);
  if (result == LOOKUP_FAILED) {
    Report(form, source, desc, false);
    return 1;
  }
  if (newRows && value) {
    bool fill = (desc.newRowsFill == 0 && !*value) ||
                (desc.newRowsFill == 1 && lstrcmp(ResultText(result, buffer).c_str(), value) != 0) || sourceModified;
    if (!fill) {
      DropResult(result, buffer);
      return 1;
    }
  }
  switch (result) {
    case LOOKUP_TEXT: FomSendMessage(target, FOMM_STOREVALUE, reinterpret_cast<LPARAM>(buffer), 0); break;
    case LOOKUP_PICTURE: {
      DWORD object;
      std::memcpy(&object, buffer, sizeof object);
      FomSendMessage(target, FOMM_STOREVALUE, static_cast<LPARAM>(object), 2);
      break;
    }
    case LOOKUP_LONG: {
      void* block;
      std::memcpy(&block, buffer, sizeof block);
      FomSendMessage(target, FOMM_STOREVALUE, reinterpret_cast<LPARAM>(block), 3);
      JMEMFREE(block);
      break;
    }
    default: {  // no row
      // An empty source asks for nothing: it is no miss to tell the user of (a new row
      // shows one, and moving the focus to it would fight the field being left).
      auto* sourceValue = reinterpret_cast<const char*>(FomSendMessage(source, FOMM_GETVALUE, 0, 0));
      bool heldBack = (newRows && sourceModified) || !sourceValue || !*sourceValue;
      if (desc.missAction == LOOKUP_MISS_DEFAULT) {
        StoreText(target, Text(desc.defaultText, sizeof desc.defaultText).c_str());
      } else if (desc.missAction == LOOKUP_MISS_EMPTY &&
                 (target->type == FOMT_PICTURE ||
                  (WindowOf(target) && SendMessage(target->window, WM_GETTEXTLENGTH, 0, 0) > 0))) {
        // A picture's window holds no text: it is emptied whatever it shows, or the
        // last row's picture would stand for this one.
        StoreText(target, "");
      }
      if (!heldBack) Report(form, source, desc, true);
      break;
    }
  }
  return 1;
}

int FrtLookupQuery(FormObject* field, WORD connection, LPSTR buffer) {
  const LookupDesc* desc = DescOf(field);
  if (!desc || !buffer) return LOOKUP_FAILED;
  buffer[0] = 0;
  FormObject* form = FrtFindFormObject(field);
  FormObject* source = form ? FomFindChildByName(form, Text(desc->sourceField, sizeof desc->sourceField).c_str()) : nullptr;
  auto* value = source ? reinterpret_cast<const char*>(FomSendMessage(source, FOMM_GETVALUE, 0, 0)) : nullptr;
  BYTE sourceType = source ? source->dataType : 0;
  if ((!value || !*value) && !IsCharacterType(sourceType)) return LOOKUP_NOROW;

  std::string table = Text(desc->table, sizeof desc->table);
  std::string bare = FrtStripQualifier(table.c_str());
  std::string match = Text(desc->matchColumn, sizeof desc->matchColumn);
  ProbeQuery query;
  query.tables = table + '\0' + '\0';
  query.columns = bare + "." + Text(desc->resultColumn, sizeof desc->resultColumn) + '\0' + bare + "." + match + '\0' +
                  '\0';
  query.conditions.push_back(ProbeEquals(sourceType, table.c_str(), match.c_str(), value ? value : "", ""));

  int result = LOOKUP_FAILED;
  ProbeRowReader reader;
  // The value is fetched as the field shows it.
  reader.prepare = [field](SqleStatement* s, TblColumn* first) {
    auto format = reinterpret_cast<LPCSTR>(FomSendMessage(field, FOMM_GETDISPLAYFORMAT, 0, 0));
    if (!format || !*format) return;
    std::string name = first->name;
    SqleSend(s, SQLEM_SETCOLUMNFORMAT, reinterpret_cast<LPARAM>(name.c_str()), reinterpret_cast<LPARAM>(format));
  };
  reader.read = [&](const TblColumn* first) {
    if (first->type != DBTYPE_LONGVARCHAR) {
      lstrcpyn(buffer, first->buffer ? reinterpret_cast<const char*>(first->buffer) : "", LOOKUP_BUFFERSIZE);
      result = LOOKUP_TEXT;
      return;
    }
    auto* cell = reinterpret_cast<const LongCell*>(first->buffer);
    void* data = cell ? cell->data : nullptr;
    // The value's bytes, then the NUL the field's long text ends with.
    DWORD bytes = data && cell->length > 0 ? static_cast<DWORD>(cell->length - 1) : 0;
    DWORD object = 0;
    if (field->type == FOMT_PICTURE && bytes) object = OBXMCREATEOBJECT(FrtLookupObjectClient(), data, bytes, 1);
    if (object) {
      std::memcpy(buffer, &object, sizeof object);
      result = LOOKUP_PICTURE;
    } else if (void* copy = JMEMALLOC(bytes + 1)) {
      if (bytes) std::memcpy(copy, data, bytes);
      static_cast<char*>(copy)[bytes] = 0;
      std::memcpy(buffer, &copy, sizeof copy);
      result = LOOKUP_LONG;
    }
  };
  FormDocument* document = FrtGetObjectDocument(field);
  int found = ProbeRun(query, document ? document->documentWindow : nullptr, connection, field, nullptr, &reader);
  if (found == 0) return LOOKUP_NOROW;
  return found == 1 ? result : LOOKUP_FAILED;
}
