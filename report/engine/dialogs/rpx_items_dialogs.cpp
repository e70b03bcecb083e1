// The inputs dialog "Eingabeelemente formatieren" and its twin, the variables dialog
// "Variablen formatieren": names, types, adding, deleting and (inputs) order, edited on
// a working list and written to the report only on OK, through the engine's input and
// variable messages.
//
// States of the fields: editing (an existing entry is shown; `changed` marks a pending
// edit), new-entry mode (the fields are for an entry not made yet), or neither. Names
// are unique within the working list, so an entry is found by its line.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "platform/exprlib/exprlib.h"
#include "platform/toolslib/toolslib.h"
#include "report/engine/dialogs/rpx_dialogs.h"
#include "report/engine/rpx_resource.h"

namespace {

// Holds what differs between the two dialogs, so the rest of the code can serve both. The
// initialisers below are positional: a new field has to be added at the same place in both of
// them.
struct ItemsConfig {
  bool inputs;
  const char* templ;
  const char* property;
  int name, list, listLabel;
  int string, number, date, object;  // radio buttons by type
  int add, apply, remove, up, down;
  WORD help;
};

constexpr ItemsConfig kInputs{true, "RPXDLGIN", "DlgInput", 301, 302, 311, 306, 307, 309, 308, 304, 305, 303, 313, 314, 802};
// Variables have no order to edit, so `up` and `down` are 0; code that uses them tests for 0
// first.
constexpr ItemsConfig kVariables{false, "RPXDLGEV", "DlgVariable", 301, 303, 311, 310, 309, 307, 308, 306, 304, 305, 0, 0, 804};

// `name` follows the user's edits, while `engineName` keeps the name as it was read. Write needs
// the old name to match a renamed entry with the report's own.
struct ItemEntry {
  WORD type;
  WORD id;  // 0: made in the dialog
  std::string name;
  std::string engineName;
};

struct ItemsDialogData {
  const ItemsConfig* config;
  HWND engine;
  WORD reportId;
  WORD context;
  HWND list;
  HWND nameField;
  HWND owner;
  HWND dialog;
  // The line whose entry the fields show. During a selection change it still names the old entry
  // while the list box is already on the new one, which lets the pending edit go to the right
  // place.
  int selected = -1;
  std::vector<ItemEntry> working;
  // `editing` lets changes in the fields count as edits, so it is switched off while code fills
  // them.
  bool newEntry = false, changed = false, editing = false;
};

ItemsDialogData* g_enumData = nullptr;
// Passes the destination to the enumeration callbacks, which have no parameter for it. It is null
// outside Enumerate, and the callbacks then answer FALSE.
std::vector<ItemEntry>* g_enumList = nullptr;

// Replaces the contents of `out` with the report's present entries. The configuration picks both
// the object kind and the matching callback, which must run before SendMessage returns, while the
// globals are set.
void Enumerate(ItemsDialogData* d, std::vector<ItemEntry>* out) {
  out->clear();
  g_enumData = d;
  g_enumList = out;
  RpxEnumParams p{static_cast<WORD>(d->config->inputs ? RPXK_INPUT : RPXK_VARIABLE),
                  d->config->inputs ? RPXINENUMINPUTS : RPXEVENUMVARIABLES, 0};
  SendMessage(d->engine, RPXM_ENUMOBJECTS, 0, reinterpret_cast<LPARAM>(&p));
  g_enumData = nullptr;
  g_enumList = nullptr;
}

// A type without a button of its own falls back to the string button; ChosenType falls back the
// same way when none of the other three is checked.
int TypeButton(const ItemsConfig* c, WORD type) {
  switch (type) {
    case RPXTYPE_DATE: return c->date;
    case RPXTYPE_NUMBER: return c->number;
    case RPXTYPE_OBJECT: return c->object;
  }
  return c->string;
}

WORD ChosenType(ItemsDialogData* d) {
  const ItemsConfig* c = d->config;
  if (IsDlgButtonChecked(d->dialog, c->date)) return RPXTYPE_DATE;
  if (IsDlgButtonChecked(d->dialog, c->number)) return RPXTYPE_NUMBER;
  if (IsDlgButtonChecked(d->dialog, c->object)) return RPXTYPE_OBJECT;
  return RPXTYPE_STRING;
}

// All four buttons are set, not just the new one, so exactly one is left checked whatever the
// state was before.
void CheckType(ItemsDialogData* d, WORD type) {
  const ItemsConfig* c = d->config;
  int on = TypeButton(c, type);
  for (int b : {c->string, c->number, c->date, c->object}) CheckDlgButton(d->dialog, b, b == on);
}

std::string NameText(ItemsDialogData* d) {
  char text[65] = {};
  GetWindowText(d->nameField, text, sizeof text);
  return text;
}

int Lines(ItemsDialogData* d) { return static_cast<int>(SendMessage(d->list, LB_GETCOUNT, 0, 0)); }

void Message(ItemsDialogData* d, UINT text) {
  char t[120] = {}, caption[41] = {};
  LoadString(RpxEngineModule(), text, t, sizeof t);
  LoadString(RpxEngineModule(), IDS_RPX_REPORT, caption, sizeof caption);
  MessageBox(d->dialog, t, caption, MB_OK | MB_ICONEXCLAMATION);
}

// The checks a name must pass; `skip` is the entry being edited (-1 for a new one).
bool CheckName(ItemsDialogData* d, const std::string& typed, int skip) {
  // Leading blanks are dropped for the engine's checks. For a text of blanks alone the search
  // finds nothing, and the min turns that into the full length, giving an empty name instead of an
  // exception.
  std::string name = typed.substr(std::min(typed.find_first_not_of(" \t"), typed.size()));
  HEXPRCTX ctx = WordToHandle<HEXPRCTX>(d->context);
  HWND e = d->engine;
  auto find = [&](UINT message) { return SendMessage(e, message, 0, reinterpret_cast<LPARAM>(name.c_str())) != 0; };
  bool inList = false;
  // The entry being edited is left out, or keeping its name while changing its type would be
  // refused as a duplicate.
  for (int i = 0; i < static_cast<int>(d->working.size()); ++i)
    if (i != skip && d->working[static_cast<size_t>(i)].name == typed) inList = true;
  // The first check that fails decides the message. Names of the other kinds are looked up in the
  // report, but names of the same kind in the working list, because pending additions, renames and
  // removals are not in the report yet.
  UINT failure = 0;
  if (d->config->inputs) {
    if (!XEVVALIDNAME(ctx, name.c_str(), 0, 0)) failure = IDS_RPX_BADINPUTNAME;
    else if (find(RPXM_FINDVARIABLE)) failure = IDS_RPX_VARIABLEEXISTS;
    else if (find(RPXM_FINDTOTAL)) failure = IDS_RPX_TOTALEXISTS;
    else if (inList) failure = IDS_RPX_INPUTNOTUNIQUE;
  } else {
    if (find(RPXM_FINDINPUT)) failure = IDS_RPX_INPUTEXISTS;
    else if (find(RPXM_FINDTOTAL)) failure = IDS_RPX_TOTALEXISTS;
    else if (inList) failure = IDS_RPX_VARIABLEEXISTS;
    else if (!XEVVALIDNAME(ctx, name.c_str(), 0, 0)) failure = IDS_RPX_BADVARIABLENAME;
  }
  if (!failure) return true;
  Message(d, failure);
  if (inList && skip < 0) SendMessage(d->list, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  SetFocus(d->nameField);
  // Start 0 and end 0xFFFF, packed in the 16-bit layout, mark the whole text, so the next key
  // typed replaces the refused name.
  SendMessage(d->nameField, EM_SETSEL, 0, MAKELONG(0, 0xFFFF));
  return false;
}

// Prepares the fields for an entry that does not exist yet. The flags are set last because
// emptying the field can send EN_CHANGE, which may set `changed`.
void ClearForNew(ItemsDialogData* d) {
  SetWindowText(d->nameField, "");
  // With entries present the type stays as it was, so several entries of one type can be typed in
  // a row.
  if (d->working.empty()) CheckType(d, RPXTYPE_STRING);
  SendMessage(d->list, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  d->selected = -1;
  SetFocus(d->nameField);
  d->newEntry = true;
  d->editing = d->changed = false;
}

// Puts an entry into the fields and starts editing it. With a line out of range the fields stay as
// they are, and ApplyEdit later finds no entry to change.
void Show(ItemsDialogData* d, int at) {
  d->selected = at;
  if (at >= 0 && at < static_cast<int>(d->working.size())) {
    const ItemEntry& e = d->working[static_cast<size_t>(at)];
    d->editing = false;  // the field changes below are no edits
    SetWindowText(d->nameField, e.name.c_str());
    CheckType(d, e.type);
  }
  d->editing = true;
  d->changed = d->newEntry = false;
}

// Rebuilds the list box so that its lines match the indexes of `working`; -1 leaves no line
// selected.
void Relist(ItemsDialogData* d, int select) {
  SendMessage(d->list, LB_RESETCONTENT, 0, 0);
  for (const ItemEntry& e : d->working) SendMessage(d->list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(e.name.c_str()));
  SendMessage(d->list, LB_SETCURSEL, static_cast<WPARAM>(select), 0);
}

// Reads everything from the report again and drops pending changes, on opening and for the reset
// command 4. An empty report starts directly in new-entry mode.
void Load(ItemsDialogData* d) {
  d->newEntry = d->changed = d->editing = false;
  Enumerate(d, &d->working);
  Relist(d, -1);
  if (!d->working.empty()) {
    SendMessage(d->list, LB_SETCURSEL, 0, 0);
    Show(d, 0);
    SetFocus(d->list);
  } else {
    ClearForNew(d);
  }
}

// Adds the typed name as a new last entry. An empty field counts as success with nothing added;
// false means the name was refused and the user has been told.
bool AddTyped(ItemsDialogData* d) {
  std::string name = NameText(d);
  if (name.empty()) return true;
  if (!CheckName(d, name, -1)) return false;
  // Id 0 marks the entry for creation in Write.
  d->working.push_back({ChosenType(d), 0, name, name});
  SendMessage(d->list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
  d->selected = static_cast<int>(d->working.size()) - 1;
  d->newEntry = d->changed = d->editing = false;
  return true;
}

// Takes name and type from the fields into the entry at `selected`. Without such an entry there is
// nothing to apply, which counts as success. `changed` is left set, so callers clear it themselves
// or through Show.
bool ApplyEdit(ItemsDialogData* d) {
  if (d->selected < 0 || d->selected >= static_cast<int>(d->working.size())) return true;
  std::string name = NameText(d);
  if (!CheckName(d, name, d->selected)) return false;
  ItemEntry& e = d->working[static_cast<size_t>(d->selected)];
  e.type = ChosenType(d);
  // The list shows names alone, so a change of type needs no rebuild.
  if (name != e.name) {
    e.name = name;
    Relist(d, d->selected);
  }
  return true;
}

// Settles what is pending in the fields before the newly chosen entry overwrites them. A typed new
// name is added if the user agrees and dropped on No; a changed entry is applied without asking. A
// refused name ends the switch and leaves the fields as typed.
void SelectionChanged(ItemsDialogData* d) {
  // The line is saved first, because applying an edit can rebuild the list with the old entry
  // selected; it is selected again below.
  int line = static_cast<int>(SendMessage(d->list, LB_GETCURSEL, 0, 0));
  if (d->newEntry && !NameText(d).empty()) {
    char text[80] = {}, caption[41] = {};
    LoadString(RpxEngineModule(), IDS_RPX_ADDITEM, text, sizeof text);
    LoadString(RpxEngineModule(), IDS_RPX_REPORT, caption, sizeof caption);
    if (MessageBox(d->dialog, text, caption, MB_YESNO | MB_ICONQUESTION) == IDYES && !AddTyped(d)) return;
  } else if (d->changed && !ApplyEdit(d)) {
    return;
  }
  SendMessage(d->list, LB_SETCURSEL, static_cast<WPARAM>(line), 0);
  Show(d, line);
}

// Works out the control states from the list box, the name field and the flags, so it must run
// after any change to these.
void Enable(ItemsDialogData* d) {
  const ItemsConfig* c = d->config;
  HWND dialog = d->dialog;
  int lines = Lines(d), sel = static_cast<int>(SendMessage(d->list, LB_GETCURSEL, 0, 0));
  bool named = GetWindowTextLength(d->nameField) > 0;
  EnableWindow(GetDlgItem(dialog, c->listLabel), lines > 0);
  EnableWindow(d->list, lines > 0);
  if (c->up) EnableWindow(GetDlgItem(dialog, c->up), sel > 0);
  if (c->down) EnableWindow(GetDlgItem(dialog, c->down), sel >= 0 && sel < lines - 1);
  EnableWindow(GetDlgItem(dialog, c->add), named);
  EnableWindow(GetDlgItem(dialog, c->apply), d->changed && named);
  EnableWindow(GetDlgItem(dialog, c->remove), sel >= 0);
  // New-entry mode keeps OK available on an empty list. Otherwise the user could not confirm
  // having removed the last entry.
  bool okOn = lines > 0 || d->newEntry;
  EnableWindow(GetDlgItem(dialog, IDOK), okOn);
  EnableWindow(GetDlgItem(dialog, 4), okOn);
  if (!GetFocus()) SetFocus(lines > 0 ? d->list : GetDlgItem(dialog, IDOK));
}

// Carries the working list over to the report in a fixed order: deletions, renames and types,
// positions, then creations. Deleting first frees names that a rename or a new entry may want to
// use.
void Write(ItemsDialogData* d) {
  HWND e = d->engine;
  bool inputs = d->config->inputs;
  std::vector<ItemEntry> snapshot;
  Enumerate(d, &snapshot);
  for (const ItemEntry& old : snapshot) {
    auto match = std::find_if(d->working.begin(), d->working.end(), [&](const ItemEntry& w) { return w.engineName == old.name; });
    // An id of 0 means the name was removed and then added again in the dialog. The old object is
    // then deleted here and a new one is created at the end.
    if (match != d->working.end() && match->id) continue;
    // An input can be the key of a break level, which is deleted before the input it depends on.
    if (inputs)
      if (WORD level = static_cast<WORD>(SendMessage(e, RPXM_GETINPUTLEVEL, old.id, 0))) SendMessage(e, RPXM_DELETEOBJECT, level, 0);
    SendMessage(e, RPXM_DELETEOBJECT, old.id, 0);
  }
  for (const ItemEntry& w : d->working) {
    if (!w.id) continue;
    if (w.name != w.engineName)
      SendMessage(e, inputs ? RPXM_RENAMEINPUT : RPXM_RENAMEVARIABLE, w.id, reinterpret_cast<LPARAM>(w.name.c_str()));
    // The old type comes from the snapshot, found by the old name, so a type message is sent only
    // where the type differs.
    auto old = std::find_if(snapshot.begin(), snapshot.end(), [&](const ItemEntry& s) { return s.name == w.engineName; });
    if (old != snapshot.end() && old->type != w.type)
      SendMessage(e, inputs ? RPXM_SETINPUTTYPE : RPXM_SETVARIABLETYPE, w.id, w.type);
  }
  // Positions count just the existing inputs, since new ones are not in the report yet. For new,
  // X, Y the positions are X = 1 and Y = 2; the new one is placed by the next pass.
  if (inputs) {
    LPARAM n = 0;
    for (const ItemEntry& w : d->working)
      if (w.id) SendMessage(e, RPXM_SETINPUTPOS, w.id, ++n);
  }
  // Names the input after which a new one is inserted; 0 means no predecessor. For X (id 4), N1,
  // N2 the first is created after 4 and the second after the id returned for N1.
  WORD previous = 0;
  for (const ItemEntry& w : d->working) {
    if (w.id) {
      previous = w.id;
      continue;
    }
    if (inputs) {
      RpxInputCreate c{previous, w.type, 0, {}};
      // At most 64 bytes are copied, the limit of the name field. The braces above zeroed the
      // record, so a shorter name is terminated.
      std::memcpy(c.name, w.name.c_str(), std::min<size_t>(w.name.size(), 64));
      previous = static_cast<WORD>(SendMessage(e, RPXM_ADDINPUT, 0, reinterpret_cast<LPARAM>(&c)));
    } else {
      SendMessage(e, RPXM_CREATEVARIABLE, w.type, reinterpret_cast<LPARAM>(w.name.c_str()));
    }
  }
}

// Shared procedure of both dialogs. The caller has to pass the same configuration for all messages
// of one dialog, because the record is stored and found under the property name in it.
BOOL ItemsProc(const ItemsConfig* config, HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* d = AdoptDialogRecord<ItemsDialogData>(dialog, config->property, lParam);
    if (!d) return FALSE;
    d->dialog = dialog;
    d->list = GetDlgItem(dialog, config->list);
    d->nameField = GetDlgItem(dialog, config->name);
    SendMessage(d->nameField, EM_LIMITTEXT, 64, 0);
    ToolsPlaceDialog(dialog);
    Load(d);
    Enable(d);
    // Load has already set the focus, and FALSE keeps Windows from moving it.
    return FALSE;
  }
  auto* d = RpxDialogData<ItemsDialogData>(dialog, config->property);
  if (!d) return FALSE;
  if (auto answer = DialogFrameMessage(dialog, message, lParam, config->property, config->help)) return *answer;
  switch (message) {
    case WM_COMMAND: {
      int id = static_cast<int>(wParam);
      WORD code = HIWORD(lParam);
      if (id == config->list) {
        if (code == LBN_SELCHANGE) SelectionChanged(d);
      } else if (id == config->name) {
        // EN_CHANGE also arrives when code sets the text; Show turns `editing` off for that time,
        // so only typing counts.
        if (code == EN_CHANGE && d->editing) d->changed = true;
      } else if (id == config->string || id == config->number || id == config->date || id == config->object) {
        if (code == BN_CLICKED) {
          CheckType(d, id == config->date ? RPXTYPE_DATE : id == config->number ? RPXTYPE_NUMBER
                       : id == config->object ? RPXTYPE_OBJECT : RPXTYPE_STRING);
          if (d->editing) d->changed = true;
        }
      } else if (id == config->add) {
        // Add takes the fields as a new entry, even while an existing one is shown. Clearing
        // `changed` keeps the typed text from being applied to that entry as well.
        d->newEntry = true;
        d->changed = d->editing = false;
        if (AddTyped(d)) ClearForNew(d);
      } else if (id == config->apply) {
        if (d->changed) ApplyEdit(d);
        d->changed = d->newEntry = false;
        d->editing = true;
      } else if (id == config->remove) {
        // A pending edit is settled first, and a refused name stops the removal.
        if (d->changed && !ApplyEdit(d)) return TRUE;
        int sel = static_cast<int>(SendMessage(d->list, LB_GETCURSEL, 0, 0));
        if (sel >= 0 && sel < static_cast<int>(d->working.size())) {
          d->working.erase(d->working.begin() + sel);
          if (d->working.empty()) {
            Relist(d, -1);
            ClearForNew(d);
          } else {
            int next = std::min(sel, static_cast<int>(d->working.size()) - 1);
            Relist(d, next);
            Show(d, next);
          }
        }
      } else if (config->up && (id == config->up || id == config->down)) {
        int sel = static_cast<int>(SendMessage(d->list, LB_GETCURSEL, 0, 0)), to = id == config->up ? sel - 1 : sel + 1;
        if (sel >= 0 && to >= 0 && to < static_cast<int>(d->working.size())) {
          std::swap(d->working[static_cast<size_t>(sel)], d->working[static_cast<size_t>(to)]);
          Relist(d, to);
          // The fields are not reloaded after a move, so a pending edit survives; `selected` has
          // to follow the entry for that edit to reach it.
          d->selected = to;
        }
      } else if (id == IDOK) {
        // Text still waiting in the fields is taken over before writing, so the user need not
        // press Add or Apply first. An empty name in new-entry mode is no obstacle.
        bool ok = (!d->newEntry || NameText(d).empty() || AddTyped(d)) && (!d->changed || ApplyEdit(d));
        if (ok) {
          Write(d);
          d->working.clear();
          EndDialog(dialog, 1);
          return TRUE;
        }
        Load(d);
      } else if (id == IDCANCEL) {
        d->working.clear();
        EndDialog(dialog, 0);
        return TRUE;
      } else if (id == 4) {
        Load(d);
      } else {
        return FALSE;
      }
      Enable(d);
      return TRUE;
    }
  }
  return FALSE;
}

// Common start of both dialogs: 0 without a report, 1 after OK, and 0 for any other result. The
// expression context from the report info is what CheckName validates names in.
LRESULT RunItems(ReportInstance* inst, HWND owner, const ItemsConfig* config, DLGPROC proc) {
  if (!inst->reportId) return 0;
  RpxReportInfo info{};
  RpxSendSelf(inst, RPXM_GETREPORTINFO, inst->reportId, reinterpret_cast<LPARAM>(&info));
  return RpxRunDialog<ItemsDialogData>(
      config->templ, owner, proc, 0,
      [&](ItemsDialogData* d) {
        d->config = config;
        d->engine = inst->engineWindow;
        d->reportId = inst->reportId;
        d->context = info.exprContext;
        d->owner = owner;
      },
      [](ItemsDialogData*, int result) -> LRESULT { return result == 1 ? 1 : 0; });
}

}  // namespace

// Collects one input during Enumerate. An input whose record cannot be read is skipped, and the
// enumeration goes on. Both names start out equal, which Write takes to mean not renamed.
extern "C" BOOL CALLBACK RPXINENUMINPUTS(HWND engine, WORD id, WORD, WORD) {
  if (!g_enumList) return FALSE;
  RpxInputRecord r{};
  if (!SendMessage(engine, RPXM_GETINPUT, id, reinterpret_cast<LPARAM>(&r))) return TRUE;
  g_enumList->push_back({r.type, id, r.name, r.name});
  return TRUE;
}

// Counterpart for variables, where name and type come from two separate messages. The buffer is
// zeroed, so an unanswered name request yields an empty name.
extern "C" BOOL CALLBACK RPXEVENUMVARIABLES(HWND engine, WORD id, WORD, WORD) {
  if (!g_enumList) return FALSE;
  char name[65] = {};
  SendMessage(engine, RPXM_GETVARIABLENAME, id, reinterpret_cast<LPARAM>(name));
  WORD type = static_cast<WORD>(SendMessage(engine, RPXM_GETVARIABLETYPE, id, 0));
  g_enumList->push_back({type, id, name, name});
  return TRUE;
}

// A dialog procedure has a fixed signature with no room for a configuration, so each dialog gets
// its own small procedure that adds it.
extern "C" BOOL CALLBACK RPXEDITINPUTSDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return ItemsProc(&kInputs, dialog, message, wParam, lParam);
}

extern "C" BOOL CALLBACK RPXEDITVARIABLESDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return ItemsProc(&kVariables, dialog, message, wParam, lParam);
}

LRESULT RpxInputsDialog(ReportInstance* inst, HWND owner) { return RunItems(inst, owner, &kInputs, RPXEDITINPUTSDLGPROC); }
LRESULT RpxVariablesDialog(ReportInstance* inst, HWND owner) {
  return RunItems(inst, owner, &kVariables, RPXEDITVARIABLESDLGPROC);
}
