// The property page (see property_page.h): filling a property dialog from the marked
// objects and writing it back, and whether a column takes its values from the master row.
//
// Apply runs in two passes. The first reads every control into an ApplyPlan and checks it
// (a value against the object's data type, a set box whose value is empty, a name another
// object has); the first failure focuses its control and ends the apply with nothing
// written. Only then does the second pass store the values and walk the marked objects.
#include "form/designer/property_page.h"

#include <cstring>
#include <string>

#include "form/core/form_classes.h"
#include "form/core/form_document.h"
#include "form/core/form_module.h"
#include "form/core/form_resource.h"
#include "form/runtime/frt_services.h"
#include "form/runtime/plan_blocks.h"
#include "form/runtime/values.h"
#include "platform/win/win.h"

namespace {

constexpr int kNameLimit = FOM_NAMESIZE - 1;
// The hint is kept with its NUL in the record's 80 bytes.
constexpr int kHintLimit = 79;
// The longest name gives a record of FMT_FILEOFFSET + length + NUL, one byte less than
// FMT_FILERECORDSIZE, so the NUL that FetFillPropPage forces into its last byte cuts nothing.
constexpr int kFileLimit = FMT_FILERECORDSIZE - FMT_FILEOFFSET - 2;
// The catalogue's column flags that forbid inserting or updating a column.
constexpr WORD kNoInsertColumn = 0x14, kNoUpdateColumn = 0x04;
constexpr BYTE kAnyAccess = 0x7F;
// A value property is stored in a block of its length and this much more.
constexpr int kValueSlack = 40;

// An id of 0 stands for a control the template lacks and is passed over, so callers need not test
// the ids of the description.
void Enable(HWND dialog, WORD id, bool on) {
  if (HWND c = id ? GetDlgItem(dialog, id) : nullptr) EnableWindow(c, on ? TRUE : FALSE);
}

void Focus(HWND dialog, WORD id) {
  if (HWND c = id ? GetDlgItem(dialog, id) : nullptr) SetFocus(c);
}

std::string ItemText(HWND dialog, WORD id, int limit) {
  if (!id) return {};
  std::string text(static_cast<size_t>(limit) + 1, '\0');
  int n = GetDlgItemText(dialog, id, text.data(), limit + 1);
  text.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return text;
}

// A text property that ends inside its entry; empty when missing.
std::string TextProp(const FormObject* o, WORD id) {
  void* data;
  WORD length;
  if (!o || !FomGetPropPtr(o, id, &data, &length) || !length) return {};
  // The search for the NUL stops at the entry's length, so the zeros stored behind a value are
  // dropped and an entry without a NUL is still read within its bounds.
  return std::string(static_cast<const char*>(data), strnlen(static_cast<const char*>(data), length));
}

// The one object the single-object controls are about: the current object when marked,
// else the first marked one.
FormObject* SingleObject(FormObject* form, FormObject* current) {
  if (current && (current->flags & FOMF_MARKED)) return current;
  return form ? FrtFindFirstMarked(form) : nullptr;
}

void Walk(FormObject* form, const PropPageDesc* desc, FOMENUMPROC step, PropPageState* state) {
  // Filling and applying share this walk, so both look for the marked objects in the same way. A
  // step that returns 0 ends it.
  FomEnumObjects(form, nullptr, desc->kind == DPK_TABLECOLUMN, step, reinterpret_cast<LPARAM>(state), 0,
                 FOME_MARKED | FOME_WINDOWED | FOME_STOPONZERO);
}

WORD ReadFlags(FormObject* o, char (&record)[FOM_FORMATSIZE]) {
  // An object that does not fill the record reads as flags 0 and an empty hint. The caller keeps
  // the record: the first two bytes are the flags, the hint starts at offset 2.
  std::memset(record, 0, sizeof record);
  FomSendMessage(o, FOMM_GETFORMAT, reinterpret_cast<LPARAM>(record), 0);
  WORD flags;
  std::memcpy(&flags, record, sizeof flags);
  return flags;
}

// ---- Filling ----

struct Filler {
  HWND dialog;
  const PropPageDesc* desc;
  const PropPageState& state;
  bool one;

  bool InMask(WORD flag) const { return LOWORD(desc->mask) & flag; }
  // Compares the AND and the OR over the marked objects. If all have the flag, both are set and
  // the box shows 1; if none has it, both are clear and it shows 0. If one of two has it, the AND
  // is clear and the OR set, which gives 2, the mixed state.
  int Shown(WORD flag) const {
    bool all = state.andFlags & flag, any = state.orFlags & flag;
    return all == any ? (all ? 1 : 0) : 2;
  }
  void Show(WORD id, WORD flag) const {
    if (id && InMask(flag)) CheckDlgButton(dialog, id, static_cast<UINT>(Shown(flag)));
  }
};

void FillPermissions(const Filler& f, FormObject* form, FormObject* current) {
  const PropPageDesc* d = f.desc;
  for (auto [id, flag] : {std::pair{d->insertBox, FMTF_INSERT}, {d->updateBox, FMTF_UPDATE},
                          {d->updateNullBox, FMTF_UPDATENULL}, {d->deleteBox, FMTF_DELETE}, {d->queryBox, FMTF_QUERY}})
    f.Show(id, static_cast<WORD>(flag));
  bool precondition = current && FomHasClassFlag(current, FOMCT_DATA) && FrtHasBoundChildren(form);
  BYTE access = 0;
  if (precondition) {
    FormDocument* document = FrtGetObjectDocument(current);
    char table[FOM_COLUMNREFSIZE] = "";
    FormObject* parent = FomGetParent(current);
    // Access stays 0 when the document has no catalogue or the parent names no table. Insert and
    // update are then disabled, while delete and query depend on the precondition alone.
    if (document && document->catalog && parent && FomGetProp(parent, FOMP_TABLE, table, sizeof table) > 0) {
      table[sizeof table - 1] = 0;
      access = SqleGetTableAccess(document->catalog, table);
    }
  }
  bool accessible = precondition && (access & kAnyAccess);
  Enable(f.dialog, d->insertBox, accessible && !FrtAnyColumnFlag(form, kNoInsertColumn));
  Enable(f.dialog, d->updateBox, accessible && !FrtAnyColumnFlag(form, kNoUpdateColumn));
  Enable(f.dialog, d->updateNullBox, accessible);
  Enable(f.dialog, d->deleteBox, precondition);
  Enable(f.dialog, d->queryBox, precondition);
}

void FillValue(const Filler& f, FormObject* single, WORD flag, WORD box, WORD combo, WORD property) {
  if (!f.InMask(flag)) return;
  if (f.one) {
    f.Show(box, flag);
    if (combo) SetDlgItemText(f.dialog, combo, TextProp(single, property).c_str());
    return;
  }
  Enable(f.dialog, box, false);
  Enable(f.dialog, combo, false);
  Enable(f.dialog, f.desc->valueGroup, false);
}

}  // namespace

LRESULT CALLBACK FetCollectPropAttrs(FormObject* o, LPARAM p1, LPARAM) {
  auto* s = reinterpret_cast<PropPageState*>(p1);
  char record[FOM_FORMATSIZE];
  WORD flags = ReadFlags(o, record);
  // The first object starts the AND at all ones and the OR at zero, so its own flags go into both.
  // Objects with 0x0005 and 0x0004 then give AND 0x0004 and OR 0x0005: bit 2 is common, bit 0
  // mixed. Name and hint are taken from this first object and shown when it is the one marked.
  if (s->first) {
    s->andFlags = 0xFFFF;
    s->orFlags = 0;
    s->name[0] = s->hint[0] = 0;
    if (LOWORD(s->mask) & FMTF_STATUSTEXT) lstrcpyn(s->hint, record + 2, sizeof s->hint);
    if (s->mask & PPA_NAME) {
      if (FomGetProp(o, FOMP_NAME, s->name, sizeof s->name) <= 0) s->name[0] = 0;
      s->name[sizeof s->name - 1] = 0;
    }
    s->first = FALSE;
  }
  s->andFlags &= flags;
  s->orFlags |= flags;
  // Counts down the marked objects: with left at 3 the calls return 1, 1 and 0, and the last one
  // ends the walk. A count of 0 also returns 0 instead of wrapping round.
  return s->left && --s->left ? 1 : 0;
}

int FetFillPropPage(HWND dialog, FormObject* form, FormObject* current, int marked, const PropPageDesc* desc) {
  if (!desc || !desc->mask || !form || marked <= 0) return marked;
  PropPageState s{};
  s.left = static_cast<WORD>(marked);
  s.mask = desc->mask;
  s.first = TRUE;
  Walk(form, desc, FetCollectPropAttrs, &s);
  if (s.first) return marked;  // no marked object was met
  Filler f{dialog, desc, s, marked == 1};
  FormObject* single = f.one ? SingleObject(form, current) : nullptr;
  if (desc->mask & PPA_NAME) {
    if (f.one) {
      SendDlgItemMessage(dialog, desc->nameEdit, EM_LIMITTEXT, kNameLimit, 0);
      SetDlgItemText(dialog, desc->nameEdit, s.name);
    } else {
      Enable(dialog, desc->nameLabel, false);
      Enable(dialog, desc->nameEdit, false);
    }
  }
  if (desc->mask & PPA_FILENAME) {
    if (f.one && single) {
      char record[FMT_FILERECORDSIZE] = {};
      FomGetProp(single, FOMP_FORMAT, record, sizeof record);
      record[sizeof record - 1] = 0;
      SendDlgItemMessage(dialog, desc->fileEdit, EM_LIMITTEXT, kFileLimit, 0);
      SetDlgItemText(dialog, desc->fileEdit, record + FMT_FILEOFFSET);
    } else {
      for (WORD id : {desc->fileGroup, desc->fileLabel, desc->fileEdit, desc->browseButton}) Enable(dialog, id, false);
    }
  }
  FillPermissions(f, form, current);
  FillValue(f, single, FMTF_CHECKEDVALUE, desc->checkedBox, desc->checkedCombo, FOMP_CHECKEDVALUE);
  FillValue(f, single, FMTF_UNCHECKEDVALUE, desc->uncheckedBox, desc->uncheckedCombo, FOMP_UNCHECKEDVALUE);
  if (f.InMask(FMTF_PICKLIST)) {
    if (!f.one) {
      for (WORD id : {desc->pickListBox, desc->pickListButton, desc->pickListGroup, desc->pickListPreview})
        Enable(dialog, id, false);
    } else {
      int shown = f.Shown(FMTF_PICKLIST);
      f.Show(desc->pickListBox, FMTF_PICKLIST);
      Enable(dialog, desc->pickListButton, shown == 1);
      Enable(dialog, desc->pickListPreview, shown == 1);
    }
  }
  if (f.InMask(FMTF_INITVALUES)) {
    if (f.one) {
      f.Show(desc->initValuesBox, FMTF_INITVALUES);
      SetDlgItemText(dialog, desc->initEdit, TextProp(single, FOMP_INITVALUE).c_str());
    } else {
      for (WORD id : {desc->initValuesBox, desc->initEdit, desc->initGroup}) Enable(dialog, id, false);
    }
  }
  if (f.InMask(FMTF_PREVROW)) {
    if (f.one) {
      f.Show(desc->prevRowBox, FMTF_PREVROW);
    } else {
      Enable(dialog, desc->prevRowBox, false);
      Enable(dialog, desc->initGroup, false);
    }
  }
  for (auto [id, flag] : {std::pair{desc->autoReadOnlyBox, FMTF_AUTOREADONLY}, {desc->negativeBox, FMTF_NEGATIVE},
                          {desc->fixedLengthBox, FMTF_FIXEDLENGTH}, {desc->tabAfterBox, FMTF_TABAFTER}})
    f.Show(id, static_cast<WORD>(flag));
  if (f.InMask(FMTF_STATUSTEXT)) {
    if (f.one) {
      SendDlgItemMessage(dialog, desc->hintEdit, EM_LIMITTEXT, kHintLimit, 0);
      SetDlgItemText(dialog, desc->hintEdit, s.hint);
    } else {
      Enable(dialog, desc->hintEdit, false);
      Enable(dialog, desc->hintLabel, false);
    }
  }
  return marked;
}

// ---- Applying ----

namespace {

// What the controls say, read and checked before anything is written.
struct ApplyPlan {
  // The mask says which flags will be written, the values how. A flag taken out of the mask keeps
  // its state in each object, whatever the values hold.
  DWORD mask = 0;
  WORD values = 0;
  struct Value {
    bool store = false, remove = false;
    std::string text;
  } checked, unchecked, initial;
  bool hasHint = false;
  std::string hint, name, file;
  bool hasFile = false;
};

struct Reader {
  HWND dialog;
  const PropPageDesc* desc;
  ApplyPlan& plan;

  // Tests the plan's mask, not the description's, so a flag dropped earlier stays dropped for
  // later reads.
  bool InMask(WORD flag) const { return LOWORD(plan.mask) & flag; }
  void Drop(WORD flag) { plan.mask &= ~static_cast<DWORD>(flag); }
  // A box at 1 sets its flag, at 0 leaves it clear, at 2 leaves each object its own.
  int Box(WORD id, WORD flag) {
    if (!InMask(flag)) return 0;
    if (!id) {
      Drop(flag);
      return 0;
    }
    int state = static_cast<int>(IsDlgButtonChecked(dialog, id));
    if (state == 1) plan.values |= flag;
    if (state == 2) Drop(flag);
    return state;
  }
};

// A value for a checked or unchecked state: typed text is checked against the object's
// data type and kept as the run time writes such a value; an empty combo removes it.
bool ReadValue(Reader& r, FormObject* single, WORD flag, WORD box, WORD combo, ApplyPlan::Value* value) {
  if (!r.InMask(flag)) return true;
  // The box decides the flag and the text decides the property, so typed text is kept even when
  // the box is clear. A set box with an empty combo is refused.
  int state = r.Box(box, flag);
  std::string text = ItemText(r.dialog, combo, 255);
  if (text.empty()) {
    if (state == 1) {
      Focus(r.dialog, combo);
      return false;
    }
    // Removal is asked for just when the property exists, since StoreValue takes a failed delete
    // for a failed store.
    value->remove = FomHasProp(single, flag == FMTF_CHECKEDVALUE ? FOMP_CHECKEDVALUE : FOMP_UNCHECKEDVALUE);
    return true;
  }
  auto type = static_cast<BYTE>(FomSendMessage(single, FOMM_GETDATATYPE, 0, 0));
  auto decimals = static_cast<BYTE>(FomSendMessage(single, FOMM_GETCOLUMNLENGTH, 0, 0));
  if (!FrtValidateDialogEntry(r.dialog, combo, text.c_str(), nullptr, type, decimals)) return false;
  std::string canonical = text;
  // FrtParseText rewrites the text in place, so 256 zero bytes are added as room for a longer
  // form. With at most 255 characters read, the size stays at 511 or less. The text is then cut at
  // its first NUL.
  canonical.resize(text.size() + 256, '\0');
  FrtParseText(nullptr, canonical.data(), static_cast<WORD>(canonical.size()), nullptr, type, decimals, FALSE);
  canonical.resize(std::strlen(canonical.c_str()));
  value->store = true;
  value->text = canonical;
  return true;
}

// 0 when every control passed, else the control to correct (focused).
int ReadControls(HWND dialog, FormObject* form, FormObject* single, bool one, const PropPageDesc* d, ApplyPlan& plan) {
  Reader r{dialog, d, plan};
  plan.mask = d->mask;
  if ((plan.mask & PPA_NAME) && one && single) {
    plan.name = ItemText(dialog, d->nameEdit, kNameLimit);
    std::string old = TextProp(single, FOMP_NAME);
    // An unchanged name becomes empty, and an empty name means no rename later. Clearing the name
    // field therefore leaves the object its old name.
    if (plan.name == old) plan.name.clear();
    FormObject* holder = plan.name.empty() ? nullptr : FomFindChildByName(form, plan.name.c_str());
    if (holder && holder != single) {
      FormMessage(dialog, IDS_FORM_NAMEINUSE, IDS_FORM_ERRORCAPTION, MB_OK | MB_ICONHAND);
      Focus(dialog, d->nameEdit);
      return d->nameEdit;
    }
  }
  // These flags go with a text or list of one object, whose controls are disabled when several are
  // marked. Dropping them keeps the cleared controls from clearing the objects' flags.
  if (!one) {
    for (WORD flag : {FMTF_CHECKEDVALUE, FMTF_UNCHECKEDVALUE, FMTF_PICKLIST, FMTF_INITVALUES, FMTF_PREVROW,
                      FMTF_STATUSTEXT})
      r.Drop(flag);
  }
  if (one && single) {
    if (!ReadValue(r, single, FMTF_CHECKEDVALUE, d->checkedBox, d->checkedCombo, &plan.checked)) return d->checkedCombo;
    if (!ReadValue(r, single, FMTF_UNCHECKEDVALUE, d->uncheckedBox, d->uncheckedCombo, &plan.unchecked))
      return d->uncheckedCombo;
    // A set pick list box needs a filled list. The preview's count is the test, so a template
    // without a preview, such as "EditObjProp", is not checked here.
    if (r.Box(d->pickListBox, FMTF_PICKLIST) == 1 && d->pickListPreview &&
        SendDlgItemMessage(dialog, d->pickListPreview, LB_GETCOUNT, 0, 0) <= 0) {
      Focus(dialog, d->pickListButton);
      return d->pickListButton;
    }
    if (r.InMask(FMTF_INITVALUES)) {
      if (r.Box(d->initValuesBox, FMTF_INITVALUES) == 1) {
        // 0x7FF0 is 32752; with StoreValue's one byte of slack the block has at most 32753 bytes
        // and still fits the SHORT size given to FomSetProp.
        plan.initial.text = ItemText(dialog, d->initEdit, 0x7FF0);
        if (plan.initial.text.empty()) {
          Focus(dialog, d->initEdit);
          return d->initEdit;
        }
        plan.initial.store = true;
      } else {
        plan.initial.remove = FomHasProp(single, FOMP_INITVALUE);
      }
    }
    r.Box(d->prevRowBox, FMTF_PREVROW);
    // The flag stays in the mask whatever the field holds, so an emptied field overwrites the old
    // hint.
    if (r.InMask(FMTF_STATUSTEXT) && d->hintEdit) {
      plan.hasHint = true;
      plan.hint = ItemText(dialog, d->hintEdit, kHintLimit);
      plan.values |= FMTF_STATUSTEXT;
    } else {
      r.Drop(FMTF_STATUSTEXT);
    }
    if ((plan.mask & PPA_FILENAME) && d->fileEdit) {
      plan.hasFile = true;
      plan.file = ItemText(dialog, d->fileEdit, kFileLimit);
    }
  }
  // Read for one and for several objects alike. A box left at 2 is dropped by Box, so objects that
  // differed go on differing.
  for (auto [id, flag] : {std::pair{d->insertBox, FMTF_INSERT}, {d->updateBox, FMTF_UPDATE},
                          {d->updateNullBox, FMTF_UPDATENULL}, {d->deleteBox, FMTF_DELETE}, {d->queryBox, FMTF_QUERY},
                          {d->negativeBox, FMTF_NEGATIVE}, {d->fixedLengthBox, FMTF_FIXEDLENGTH},
                          {d->autoReadOnlyBox, FMTF_AUTOREADONLY}, {d->tabAfterBox, FMTF_TABAFTER}})
    r.Box(id, static_cast<WORD>(flag));
  // Flags the dialog has no control for stay each object's own.
  constexpr WORD kHandled = FMTF_INSERT | FMTF_UPDATE | FMTF_UPDATENULL | FMTF_DELETE | FMTF_QUERY | FMTF_NEGATIVE |
                            FMTF_FIXEDLENGTH | FMTF_AUTOREADONLY | FMTF_TABAFTER | FMTF_CHECKEDVALUE |
                            FMTF_UNCHECKEDVALUE | FMTF_PICKLIST | FMTF_INITVALUES | FMTF_PREVROW | FMTF_STATUSTEXT;
  // Inverting as a WORD limits the clearing to the low word; the bits above it pass through
  // unchanged.
  plan.mask &= ~static_cast<DWORD>(static_cast<WORD>(~kHandled));
  return 0;
}

bool StoreValue(FormObject* o, WORD property, const ApplyPlan::Value& value, int slack) {
  if (value.remove) return FomDeleteProp(o, property) != FALSE;
  if (!value.store) return true;
  // The text "yes" with the value slack of 40 becomes a block of 43 bytes, the last 40 zero. With
  // the slack of 1 used for the initial text, just the NUL is added.
  std::string block = value.text;
  block.resize(value.text.size() + static_cast<size_t>(slack), '\0');
  return FomSetProp(o, property, block.data(), static_cast<SHORT>(block.size())) != FALSE;
}

}  // namespace

LRESULT CALLBACK FetApplyPropAttrs(FormObject* o, LPARAM p1, LPARAM) {
  auto* s = reinterpret_cast<PropPageState*>(p1);
  // In the apply walk the state is used the other way round: name, hint and andFlags carry what is
  // to be written.
  if ((s->mask & PPA_NAME) && s->name[0]) FomSendMessage(o, FOMM_RENAME, reinterpret_cast<LPARAM>(s->name), 0);
  char record[FOM_FORMATSIZE];
  WORD old = ReadFlags(o, record);
  WORD mask = LOWORD(s->mask);
  // Flags outside the mask come from the object, those inside from the dialog. With old 0x0007,
  // mask 0x0003 and values 0x0001 the result is 0x0004 | 0x0001 = 0x0005.
  auto flags = static_cast<WORD>((old & ~mask) | (s->andFlags & mask));
  bool changed = flags != old;
  std::memcpy(record, &flags, sizeof flags);
  if (mask & FMTF_STATUSTEXT) {
    // The zeroed copy lets the comparison and the stored bytes cover the full length, so no
    // remains of a longer old hint stay behind the NUL.
    char hint[sizeof s->hint] = {};
    lstrcpyn(hint, s->hint, sizeof hint);
    changed |= std::memcmp(record + 2, hint, sizeof hint) != 0;
    std::memcpy(record + 2, hint, sizeof hint);
  }
  if (changed) FomSendMessage(o, FOMM_SETFORMAT, reinterpret_cast<LPARAM>(record), 0);
  return s->left && --s->left ? 1 : 0;
}

int FetApplyPropPage(HWND dialog, FormObject* form, FormObject* current, int marked, const PropPageDesc* desc) {
  if (!desc || !form || marked <= 0) return 0;
  bool one = marked == 1;
  FormObject* single = one ? SingleObject(form, current) : nullptr;
  ApplyPlan plan;
  if (int failed = ReadControls(dialog, form, single, one, desc, plan)) return failed;
  // The properties go in before the flags, so that the flag for a value is not set when storing
  // that value failed.
  if (single) {
    if (!StoreValue(single, FOMP_CHECKEDVALUE, plan.checked, kValueSlack)) return desc->checkedCombo;
    if (!StoreValue(single, FOMP_UNCHECKEDVALUE, plan.unchecked, kValueSlack)) return desc->uncheckedCombo;
    if (!StoreValue(single, FOMP_INITVALUE, plan.initial, 1)) return desc->initEdit;
  }
  PropPageState s{};
  s.left = static_cast<WORD>(marked);
  s.mask = plan.mask;
  s.andFlags = plan.values;
  if (one) {
    lstrcpyn(s.name, plan.name.c_str(), sizeof s.name);
    lstrcpyn(s.hint, plan.hint.c_str(), sizeof s.hint);
  } else {
    s.mask &= ~static_cast<DWORD>(PPA_NAME);
  }
  Walk(form, desc, FetApplyPropAttrs, &s);
  if (single && plan.hasFile) {
    // The bytes in front of the name are read back after the walk and kept; the name behind them
    // is replaced. For "a.bmp" FMT_FILEOFFSET + 6 bytes are stored, the last one the NUL.
    char record[FMT_FILERECORDSIZE] = {};
    FomGetProp(single, FOMP_FORMAT, record, FMT_FILEOFFSET);
    lstrcpyn(record + FMT_FILEOFFSET, plan.file.c_str(), kFileLimit + 1);
    FomSetProp(single, FOMP_FORMAT, record, static_cast<SHORT>(FMT_FILEOFFSET + 1 + plan.file.size()));
  }
  // Set by every apply that gets this far, even when no object changed.
  if (FormDocument* document = FrtGetObjectDocument(form)) document->flagsA |= FORMA_MODIFIED;
  return 0;
}

BOOL FetIsLinkColumn(FormObject* object, FormDocument* document) {
  FormObject* form = document ? document->form : nullptr;
  // Without a document, form, object or list of links the answer is no, so InitEditDialog treats
  // the column as an ordinary one.
  auto* links = form && object ? reinterpret_cast<FormLinkListHead*>(FomSendMessage(form, FOMM_FORM_GETLINKS, 0, 0))
                               : nullptr;
  if (!links) return FALSE;
  FormLinkEntry* entries = FormLinkEntries(links);
  // Each link names its dependent column by table and column. That pair is resolved to an object
  // of this form and compared by pointer; the first match decides.
  for (WORD i = 0; i < links->count; ++i)
    if (FrtFindColumnObject(form, entries[i].dependentTable, entries[i].dependentColumn) == object) return TRUE;
  return FALSE;
}
