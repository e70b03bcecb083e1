// The WM_COMMAND branch of the form document window: the commands of the form's menus,
// the buttons of the run ribbon and the notifications of the design ribbon, routed to the
// run time, the designer, the object model and the objects' classes.
//
// One table says which commands the window carries out, in which mode and on which
// services; FormCommandHandled reads it with the state of the document (what is marked,
// what the current object's class offers), the menus gray every other command from it,
// and a command sent while it is grayed is refused here as well. A command whose service
// is still a placeholder is grayed until the service is built.
//
// Commands for objects (the attribute commands, pictures' and object verbs) go to the
// current object as FOMM_COMMAND: its class answers for itself, and what it offers is its
// FOMM_GETATTRIBCAPS answer.
#include <cstring>
#include <string>

#include "common/document_window.h"
#include "form/core/form_classes.h"
#include "form/core/form_dde.h"
#include "form/core/form_dialogs.h"
#include "form/core/form_labels.h"
#include "form/core/form_labels_resource.h"
#include "form/core/form_document.h"
#include "form/core/form_expr.h"
#include "form/core/form_internal.h"
#include "form/core/form_module.h"
#include "form/core/form_object_window.h"
#include "form/core/form_page.h"
#include "form/core/form_objlib.h"
#include "form/core/form_placeholders.h"
#include "form/core/form_prefs.h"
#include "form/core/form_reports.h"
#include "form/core/form_resource.h"
#include "form/core/frmobj.h"
#include "form/designer/fet_services.h"
#include "form/runtime/frt_services.h"
#include "platform/appkrn/appkrn_docs.h"
#include "platform/appkrn/appkrn_formed.h"

namespace {

// Menu commands.
enum : WORD {
  kClose = 4385,
  kPrinterSetup = 4433,
  kUndo = 4609,
  kCut = 4625,
  kCopy = 4641,
  kPaste = 4657,
  kDelete = 4673,
  kCopyAll = 4689,
  kSelectAll = 4705,
  kCopyTo = 4721,
  kInsertObject = 4790,
  kPasteFrom = 4791,
  kToggleRibbon = 7180,
  kGrid = 7182,
  kPalette = 7184,
  kPlan = 7190,
  kDesign = 7192,
  kDataEntry = 7194,
  kEdit = 7186,
  kBrowse = 7188,
  kApply = 7212,
  kDiscard = 7214,
  kAddRow = 7222,
  kAddDetailRow = 7224,
  kDeleteRow = 7226,
  kDeleteDetailRow = 7228,
  kFirstRow = 7232,
  kPreviousRow = 7234,
  kNextRow = 7236,
  kLastRow = 7238,
  kObjectInfo = 7198,
  kReportFromForm = 7200,
  kSummary = 7202,
  kReportList = 7204,
  kDisplayDefaults = 7208,
  kPreferences = 7210,
  kFormInformation = 7211,
  kEnterQuery = 7216,
  kExecuteQuery = 7218,
  kSort = 7220,
  kQueryByExampleText = 7297,
  kFont = 7240,
  kDisplay = 7242,
  kTable = 7244,
  kColumn = 7246,
  kProperties = 7248,
  kValidation = 7250,
  kShowValues = 7252,
  kNewFormula = 7254,
  kFormulas = 7256,
  kToFront = 7258,
  kToBack = 7260,
  kAlignFirst = 7262,
  kAlignLast = 7274,
  kGroup = 7276,
  kUngroup = 7278,
  kSnap = 7280,
  kKeepTool = 7282,
  kTabOrder = 7284,
  kFirstVerb = 7368,
  kLastVerb = 7378,
  kFirstReport = 7379,
  kReportCount = 10,
  kFirstTool = 7391,
  kLastTool = 7413,
};

constexpr WORD kGridFlag = 514, kSnapFlag = 4, kKeepToolFlag = 1;
constexpr UINT kPaletteRedraw = 1232, kPaletteSetTool = 1031;
constexpr int kPaletteObjectTools = 151, kPalettePointerTools = 150;
constexpr UINT kRibbonEditHasFocus = 1035, kRibbonDelete = 1034, kRibbonGetName = 1026, kRibbonMergeFont = 1031;
constexpr WPARAM kRibbonButtons = 90, kDesignRibbon = 20000, kRunRibbon = 20001;
constexpr WORD kRowIndicator = 90, kRibbonRowMoved = 22;
constexpr WORD kRibbonPlanPicture = 107, kRibbonDesignPicture = 108, kRibbonDataEntry = 105;
constexpr WORD kRibbonFontChanged = 3, kRibbonNameEdited = 1;
constexpr WORD kEnableDesignButton = 4, kDisableDesignButton = 5;
constexpr int kMinimumResources = 20;

// The alignment commands' kinds of JFEDALIGNWINDOWS, from 7262 in steps of two.
constexpr WORD kAlignKinds[] = {1, 3, 2, 4, 6, 8, 7};

// Attribute commands: the FOMM_GETATTRIBCAPS bit the current object must offer, and
// whether exactly one object must be marked.
struct Attribute {
  WORD command;
  DWORD capability;
  bool single;
};
constexpr Attribute kAttributes[] = {
    {kFont, 0x01, false},     {kDisplay, 0x02, false},    {kProperties, 0x04, false},
    {kTable, 0x80, true},     {kColumn, 0x08, true},      {kValidation, 0x10, true},
    {kShowValues, 0x20, true}, {kNewFormula, 0x40, true}, {kFormulas, 0x40, true},
};

enum Mode { kDesignMode = 1, kRunMode = 2, kBoth = 3 };

// A command (or range), the modes it acts in and the services it needs: while one of them
// is a placeholder, the command is grayed.
struct Rule {
  WORD first, last;
  Mode mode;
  const char* services[10];
};
const Rule kRules[] = {
    {kPrinterSetup, kPrinterSetup, kBoth, {}},
    {kFormInformation, kFormInformation, kBoth, {}},
    {IDM_FORM_LABELLAYOUTS, IDM_FORM_LABELLAYOUTS, kDesignMode, {}},
    {kGrid, kGrid, kDesignMode, {}},
    {kSnap, kSnap, kDesignMode, {}},
    {kKeepTool, kKeepTool, kDesignMode, {}},
    {kDelete, kDelete, kDesignMode, {}},
    {kSelectAll, kSelectAll, kBoth, {}},
    {kToFront, kToBack, kDesignMode, {}},
    {kAlignFirst, kAlignLast, kDesignMode, {}},
    {kGroup, kUngroup, kDesignMode, {}},
    {kFirstTool, kLastTool, kDesignMode, {}},
    {kFirstReport, kFirstReport + kReportCount - 1, kBoth, {}},
    {kCopyTo, kCopyTo, kBoth, {}},
    {kInsertObject, kPasteFrom, kBoth, {}},
    {kFirstVerb, kLastVerb, kBoth, {}},
    {kFont, kFont, kDesignMode, {"FormChooseMarkedFont"}},
    {kDisplay, kDisplay, kDesignMode,
     {"FetShowEditDisplayDialog", "FetShowMultiDisplayDialog", "FetShowMutDisplayDialog", "FetShowListDisplayDialog",
      "FetShowLineDisplayDialog", "FetShowStaticDisplayDialog", "FetShowGroupDisplayDialog",
      "FetShowFrameDisplayDialog", "FetShowTableDisplayDialog", "FetShowPictureDisplayDialog"}},
    {kProperties, kProperties, kDesignMode,
     {"FetShowEditPropDialog", "FetShowMultiPropDialog", "FetShowListPropDialog", "FetShowCheckPropDialog",
      "FetShowRadioPropDialog", "FetShowPicturePropDialog"}},
    {kTable, kTable, kDesignMode, {"FrtRunTableDialog"}},
    {kColumn, kColumn, kDesignMode, {"FetShowColumnDialog"}},
    {kValidation, kValidation, kDesignMode, {"FetShowVerifyDialog"}},
    {kShowValues, kShowValues, kDesignMode, {"FetShowLookupDialog"}},
    {kNewFormula, kNewFormula, kDesignMode, {"FormDefineFormula"}},
    {kFormulas, kFormulas, kDesignMode, {"FormShowExpressionUse"}},
    {kUndo, kUndo, kDesignMode, {"FetUndo"}},
    {kCut, kCopy, kDesignMode, {"FetCopyMarked"}},
    {kPaste, kPaste, kDesignMode, {"FetPaste"}},
    {kUndo, kUndo, kRunMode, {"FetRunUndo"}},
    {kCut, kCut, kRunMode, {"FetRunCut"}},
    {kCopy, kCopy, kRunMode, {"FetRunCopy"}},
    {kPaste, kPaste, kRunMode, {"FetRunPaste"}},
    {kDelete, kDelete, kRunMode, {"FetRunClear"}},
    {kCopyAll, kCopyAll, kDesignMode, {"FetCopyMarked"}},
    {kToggleRibbon, kToggleRibbon, kBoth, {"CREATERIBBON"}},
    {kPalette, kPalette, kDesignMode, {"FetShowToolPalette", "FetHideToolPalette"}},
    {kPlan, kPlan, kDesignMode, {"FetCreatePlanWindow"}},
    {kDesign, kDesign, kRunMode, {"FrtFreeFormulaLists"}},
    {kDesign, kDesign, kDesignMode, {}},  // leaves plan mode
    {kDataEntry, kDataEntry, kDesignMode,
     {"SqleCreateFormQueries", "SqleOpenObjectQuery", "CacheAttachObjectQuery", "FrtListTableWindows",
      "FrtUpdateFieldStates"}},
    {kObjectInfo, kObjectInfo, kDesignMode, {"FetShowObjectInfoDialog"}},
    {kFirstRow, kLastRow, kRunMode, {"FrtCheckPendingEdits"}},
    {kEdit, kEdit, kRunMode, {"FrtSetBrowseMode"}},
    {kBrowse, kBrowse, kRunMode, {"FrtSetBrowseMode"}},
    {kApply, kApply, kRunMode, {"CacheHasPendingRows", "CacheApplyEdits"}},
    {kDiscard, kDiscard, kRunMode, {"CacheHasPendingRows"}},
    {kAddRow, kAddDetailRow, kRunMode, {"FrtUpdateFieldStates"}},
    {kDeleteRow, kDeleteRow, kRunMode, {}},
    {kDeleteDetailRow, kDeleteDetailRow, kRunMode, {}},
    {kReportFromForm, kSummary, kBoth, {}},
    {kReportList, kReportList, kBoth, {}},
    {kDisplayDefaults, kDisplayDefaults, kDesignMode, {"FetShowDisplayDefaultsDialog"}},
    {kPreferences, kPreferences, kBoth, {"FetShowPreferencesDialog"}},
    {kTabOrder, kTabOrder, kDesignMode, {"FrtShowTabOrder"}},
    {kEnterQuery, kEnterQuery, kRunMode, {"QbeEnterMode", "QbeLeaveMode", "FrtCheckPendingEdits"}},
    {kQueryByExampleText, kQueryByExampleText, kRunMode, {"QbeSetTextFromDde"}},
    {kExecuteQuery, kExecuteQuery, kRunMode,
     {"QbeEnterMode", "QbeLeaveMode", "FrtCheckPendingEdits", "SqleGetObjectQuery", "QbeCollectConditions"}},
    {kSort, kSort, kRunMode, {"FrtRunSortDialog", "FrtCheckPendingEdits"}},
};

bool ServiceBuilt(const char* name) {
  for (const FormPlaceholder* p = FormPlaceholders(); p->name; ++p)
    if (std::strcmp(p->name, name) == 0) return false;
  return true;
}

bool DesignHookBuilt(int hook) {
  for (const FetHookEntry* h = FetDesignHooks(); h->hook >= 0; ++h)
    if (h->hook == hook) return h->procedure != nullptr;
  return false;
}

bool Design(const FormDocument* d);

// The rule of the command in the document's mode.
const Rule* RuleOf(WORD id, const FormDocument* d) {
  Mode mode = Design(d) ? kDesignMode : kRunMode;
  for (const Rule& r : kRules)
    if (id >= r.first && id <= r.last && (r.mode & mode)) return &r;
  return nullptr;
}

bool Design(const FormDocument* d) { return d && (d->flagsA & FORMA_DESIGN); }

// In data entry, a table window's row cache edits a long value now.
bool LongValueEdited(const FormDocument* d) {
  return d && !Design(d) && FetFindLongEditTable(d->documentWindow, const_cast<FormDocument*>(d));
}

HWND FormWindowOf(const FormDocument* d) {
  return d && d->formWindow && IsWindow(d->formWindow) ? d->formWindow : nullptr;
}

// The window the design commands act in: the edit window, or the form window when unset.
HWND EditWindowOf(const FormDocument* d) {
  return d->editWindow && IsWindow(d->editWindow) ? d->editWindow : FormWindowOf(d);
}

int MarkedCount(FormObject* o) {
  return o ? static_cast<int>(FomEnumObjects(o, nullptr, TRUE, nullptr, 0, 0, FOME_WINDOWED | FOME_COUNT | FOME_MARKED))
           : 0;
}

// A picture that holds an embedded or linked object.
bool PictureWithObject(const FormObject* o) { return o && o->type == FOMT_PICTURE && FormPictureObject(o); }

// The picture a picture command is for: the current object, or the first marked one.
FormObject* PictureOf(const FormDocument* d) {
  if (PictureWithObject(d->currentObject)) return d->currentObject;
  FormObject* marked = d->form ? FrtFindFirstMarked(d->form) : nullptr;
  return PictureWithObject(marked) ? marked : nullptr;
}

bool ClassBuilt(const FormObject* o) { return o && o->classProc && o->classProc != FOMDEFPROC; }

// Groups keep their members only once their class is built.
bool GroupClassBuilt() {
  int index = FomFindClass("");
  const FomClassInfo* group = index >= 0 ? FomClassAt(index) : nullptr;
  return group && group->record.proc && group->record.proc != FOMDEFPROC;
}

DWORD CapabilitiesOf(FormObject* o) { return o ? static_cast<DWORD>(FomSendMessage(o, FOMM_GETATTRIBCAPS, 0, 0)) : 0; }

bool EveryMarkedOffers(FormObject* form, DWORD capability) {
  return form && FomEnumObjects(
                     form, nullptr, TRUE,
                     [](FormObject* o, LPARAM bits, LPARAM) -> LRESULT {
                       return (CapabilitiesOf(o) & static_cast<DWORD>(bits)) ? 1 : 0;
                     },
                     static_cast<LPARAM>(capability), 0, FOME_WINDOWED | FOME_MARKED | FOME_STOPONZERO) != 0;
}

bool AttributeOffered(WORD id, const FormDocument* d) {
  for (const Attribute& a : kAttributes) {
    if (a.command != id) continue;
    FormObject* o = d->currentObject;
    if (!(CapabilitiesOf(o) & a.capability)) return false;
    if (a.single && MarkedCount(d->form) != 1) return false;
    if ((id == kNewFormula || id == kFormulas) && FomHasProp(o, FOMP_BINDING)) return false;
    if (id == kDisplay || id == kProperties) return FrtSameTypeMarked(d->form, 0) != 0;
    if (id == kFont) return EveryMarkedOffers(d->form, a.capability);
    return true;
  }
  return false;
}

// ---- Rows: what the form's and its data source's statements allow ----

constexpr WORD kAccessInsert = 2, kAccessDelete = 8;

SqleStatement* FormStatement(const FormDocument* d) { return d->form ? SqleGetObjectQuery(d->form, nullptr) : nullptr; }

// The statement of the form's data source when it is another than the form's own.
SqleStatement* DetailStatement(const FormDocument* d, FormObject** source = nullptr) {
  FormObject* o = d->form ? FrtGetDataSource(d->form) : nullptr;
  SqleStatement* s = o ? SqleGetObjectQuery(o, nullptr) : nullptr;
  if (s == FormStatement(d)) s = nullptr;
  if (source) *source = s ? o : nullptr;
  return s;
}

WORD AccessOf(SqleStatement* s) { return s ? static_cast<WORD>(SqleSend(s, SQLEM_GETACCESS, 0, 0)) : 0; }
bool HasRows(SqleStatement* s) { return s && SqleGetInfo(s, 5) != 0; }

LRESULT CALLBACK PendingRowsStep(FormObject* o, LPARAM, LPARAM) {
  auto* s = static_cast<SqleStatement*>(o->statement);
  return s && SqleGetInfo(s, 0) ? CacheHasPendingRows(static_cast<WORD>(SqleGetInfo(s, 0))) : 0;
}

// A table window of the form has rows waiting to be applied.
bool TableRowsPending(const FormDocument* d) {
  return d->form && FomEnumObjects(d->form, nullptr, TRUE, PendingRowsStep, 0, 0,
                                   FOME_INCLUDESELF | FOME_HASCHILDREN | FOME_STOPONNONZERO | FOME_WINDOWED) != 0;
}

bool RowCommandAllowed(WORD id, const FormDocument* d) {
  bool browse = d->flagsA & FORMA_BROWSE;
  switch (id) {
    case kEdit: return browse && !(d->flagsB & FORMB_NOEDIT) && !(d->flagsA & FORMA_QBE);
    case kBrowse: return !browse && !(d->flagsA & FORMA_QBE);
    case kApply:
    case kDiscard: return TableRowsPending(d);
    case kAddRow: return FormStatement(d) && !browse && (AccessOf(FormStatement(d)) & kAccessInsert);
    case kDeleteRow:
      return FormStatement(d) && !browse && HasRows(FormStatement(d)) && (AccessOf(FormStatement(d)) & kAccessDelete);
    case kAddDetailRow:
      return DetailStatement(d) && !browse && HasRows(FormStatement(d)) && (AccessOf(DetailStatement(d)) & kAccessInsert);
    case kDeleteDetailRow:
      return DetailStatement(d) && !browse && !(d->flagsA & FORMA_DETAILROW) && HasRows(DetailStatement(d)) &&
             (AccessOf(DetailStatement(d)) & kAccessDelete);
    default: return false;
  }
}

// What the state of the document allows of a command its rule lets act.
bool StateAllows(WORD id, const FormDocument* d) {
  for (WORD row : {kEdit, kBrowse, kApply, kDiscard, kAddRow, kAddDetailRow, kDeleteRow, kDeleteDetailRow})
    if (id == row) return RowCommandAllowed(id, d);
  // While a table window edits a long value, its editor takes the Edit commands and sets
  // their items itself.
  if (LongValueEdited(d) && FetIsLongValueCommand(id)) return true;
  if (!Design(d) && id >= kUndo && id <= kDelete) return true;
  HWND edit = Design(d) ? EditWindowOf(d) : nullptr;
  FormObject* editObject = edit ? FetGetWindowObject(edit) : nullptr;
  switch (id) {
    case kGrid:
    case kSnap:
      return FormWindowOf(d) != nullptr;
    case kSelectAll:  // data entry marks no rows yet: only a long value's editor takes it
      return Design(d) && FormWindowOf(d) != nullptr;
    case kDesign:
      return !Design(d) || (d->flagsB & FORMB_PLAN);
    case kDelete:
      if (d->flagsB & FORMB_PLAN) return d->planWindow != nullptr;  // the plan's selection
      return MarkedCount(editObject) > 0;
    case kCut:
    case kCopy:
      return MarkedCount(editObject) > 0;
    case kPaste:
      return FetCanPaste(d->documentWindow, TRUE);
    case kToFront:
    case kToBack: {
      BOOL front = FALSE, back = FALSE;
      if (HWND form = FormWindowOf(d)) FomGetMarkedOrderState(form, &front, &back);
      return id == kToFront ? front : back;
    }
    case kGroup:
      return d->form && MarkedCount(d->form) >= 2 && !FomGetMarkedGroup(d->form) && GroupClassBuilt();
    case kUngroup:
      return d->form && FomGetMarkedGroup(d->form);
    case kCopyTo:
      // A picture's object copies itself; otherwise data entry copies the form's rows.
      return PictureOf(d) ? ClassBuilt(PictureOf(d)) : !Design(d) && FrtCanCopyFormToFile(const_cast<FormDocument*>(d));
    case kInsertObject:
    case kPasteFrom: {
      FormObject* o = d->currentObject;
      if (!o || o->type != FOMT_PICTURE || !ClassBuilt(o)) return false;
      // Design changes only the pictures that own their object; data entry writes a bound
      // picture's object into the row, which a browsed form or a disabled window forbids.
      if (Design(d)) return !FomHasProp(o, FOMP_BINDING);
      if ((d->flagsA & FORMA_BROWSE) || !o->window || !IsWindowEnabled(o->window)) return false;
      return id == kInsertObject || !DetailStatement(d);
    }
    default:
      break;
  }
  if (id >= kAlignFirst && id <= kAlignLast) {
    if ((id - kAlignFirst) % 2) return false;
    return edit && JFEDCANALIGNWINDOWS(edit, kAlignKinds[(id - kAlignFirst) / 2]);
  }
  if (id >= kFirstTool && id <= kLastTool) {
    // The pointer tools act at once; the others draw or copy children through hooks
    // that are not built yet.
    constexpr WORD kMarker = 7411, kSelector = 7413, kDuplicator = 7412;
    if (id == kMarker || id == kSelector) return true;
    if (HIWORD(FetToolIndexOfCommand(id)) == 0xFFFF) return false;
    return DesignHookBuilt(id == kDuplicator ? JFEDHOOK_DUPLICATEMARKEDCHILDREN : JFEDHOOK_CREATEFORMCHILD);
  }
  if (id >= kFirstVerb && id <= kLastVerb) return PictureWithObject(d->currentObject) && ClassBuilt(d->currentObject);
  if (id >= kFirstReport && id < kFirstReport + kReportCount)
    return FormReportEntry(d, id - kFirstReport, nullptr, nullptr);
  if (id >= kFont && id <= kFormulas) return AttributeOffered(id, d);
  if (id == kTabOrder) return DesignHookBuilt(JFEDHOOK_TABORDER) && edit == FormWindowOf(d);
  if (id == kUndo) return FetCanUndo(FormWindowOf(d));
  return true;
}

void Modified(FormDocument* d) { d->flagsA |= FORMA_MODIFIED; }

void RedrawPalette(FormDocument* d) {
  if (Design(d) && (d->flagsA & FORMA_PALETTE) && d->toolPalette && IsWindow(d->toolPalette))
    SendMessage(d->toolPalette, kPaletteRedraw, 0, 0);
}

// ---- Design commands ----

// In data entry, the table window editing a long value takes the Edit commands, the file
// commands among them (the value into a file, a file into the value).
bool LongValueCommand(HWND window, FormDocument* d, WORD command) {
  constexpr WORD kCacheLongCommand = 9;
  WORD cache = FetFindLongEditTable(window, d);
  if (!cache) return false;
  WORD out = 0;
  CacheDoCommand(cache, kCacheLongCommand, &out, command, 0, 0);
  return true;
}

void DeleteMarked(HWND window, FormDocument* d) {
  if (d->designRibbon && IsWindow(d->designRibbon) && SendMessage(d->designRibbon, kRibbonEditHasFocus, 0, 0)) {
    SendMessage(d->designRibbon, kRibbonDelete, 0, 0);
    return;
  }
  HWND edit = EditWindowOf(d);
  if (!edit) return;
  if (edit != FormWindowOf(d)) {
    // The edit window lies in another document's form: the command is that document's.
    FormDocument* owner = FormDocOfWindow(edit);
    if (owner && owner != d && owner->documentWindow) {
      SendMessage(owner->documentWindow, WM_COMMAND, kDelete, 0);
      return;
    }
  }
  if (!FetSaveMarkedForUndo(window, d)) return;
  FormObject* editObject = FetGetWindowObject(edit);
  FormObject* first = editObject ? FrtFindFirstMarked(editObject) : nullptr;
  FormObject* parent = first ? first->parent : nullptr;
  // The current object may be among those deleted: it is forgotten first.
  if (d->currentObject && (d->currentObject->flags & FOMF_MARKED)) SendMessage(window, FOMM_CHILDNOTIFY, FOMCN_NOCURRENT, 0);
  FetForEachMarked(edit, nullptr, TRUE, [](HWND child, FormObject*) { FrtDeleteObjectWindow(child, 0); });
  if (HWND form = FormWindowOf(d)) FomRelayoutTableWindows(form);
  JFEDERASEPAGELINES(edit);
  if (parent) FrtSelectAfterDelete(parent);
  Modified(d);
}

void SelectAll(FormDocument* d) {
  HWND edit = EditWindowOf(d);
  FormObject* o = edit ? FetGetWindowObject(edit) : nullptr;
  if (o) FomSendMessage(o, FOMM_SELECT, 1, 0);
}

void Align(FormDocument* d, WORD command) {
  if (HWND edit = EditWindowOf(d)) {
    JFEDALIGNWINDOWS(edit, kAlignKinds[(command - kAlignFirst) / 2]);
    Modified(d);
  }
}

void ToggleKeepTool(FormDocument* d) {
  d->flagsA ^= FORMA_KEEPTOOL;
  bool on = d->flagsA & FORMA_KEEPTOOL;
  JFEDSETGLOBALFLAGS(kKeepToolFlag, on ? TRUE : FALSE);
  char key[41], section[21];
  FormLoadString(IDS_FORM_KEY_KEEPTOOL, key, sizeof key);
  FormLoadString(IDS_FORM_SHORTNAME, section, sizeof section);
  WritePrivateProfileString(section, key, on ? "1" : "0", FormIniPath());
}

void ObjectCommand(FormDocument* d, WORD command, LPARAM lParam) {
  d->flagsA &= ~FORMA_COMMANDPENDING;
  FormObject* target = command == kCopyTo ? PictureOf(d) : d->currentObject;
  if (target) FomSendMessage(target, FOMM_COMMAND, command, lParam);
  RedrawPalette(d);
}

void Tool(FormDocument* d, WORD command) {
  if (!FetSelectToolCommand(d, command)) return;
  DWORD index = FetToolIndexOfCommand(command);
  if (HIWORD(index) == 0xFFFF || !d->toolPalette || !IsWindow(d->toolPalette)) return;
  int box = HIWORD(index) == 1 ? kPalettePointerTools : kPaletteObjectTools;
  SendDlgItemMessage(d->toolPalette, box, kPaletteSetTool, LOWORD(index), MAKELONG(1, 1));
}

// ---- Mode switches ----

void HideWhileSwitching(HWND window, bool* wasVisible) {
  *wasVisible = (GetWindowLong(window, GWL_STYLE) & WS_VISIBLE) != 0;
  SetWindowLong(window, GWL_STYLE, GetWindowLong(window, GWL_STYLE) & ~WS_VISIBLE);
}

void ShowAfterSwitch(HWND window, bool wasVisible) {
  if (!wasVisible) return;
  SetWindowLong(window, GWL_STYLE, GetWindowLong(window, GWL_STYLE) | WS_VISIBLE);
  InvalidateRect(window, nullptr, TRUE);
}

// The menu and accelerators of the new mode. The client passes over activating the child
// that is active already, so that one installs them itself.
void Reactivate(HWND window, FormDocument* d) {
  HWND client = GetParent(window);
  if (!client) return;
  if (WordToHandle<HWND>(LOWORD(SendMessage(client, WM_MDIGETACTIVE, 0, 0))) == window)
    FormInstallModeMenu(window, d);
  else
    SendMessage(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(window), 0);
}

void SwapRibbons(FormDocument* d) {
  bool design = Design(d);
  if (d->designRibbon && IsWindow(d->designRibbon))
    ShowWindow(d->designRibbon, design && (d->flagsA & FORMA_DESIGNRIBBON) ? SW_SHOW : SW_HIDE);
  if (d->runRibbon && IsWindow(d->runRibbon))
    ShowWindow(d->runRibbon, !design && (d->flagsA & FORMA_RUNRIBBON) ? SW_SHOW : SW_HIDE);
  // The form window takes the room below the ribbon now shown.
  if (RECT r{}; d->documentWindow) {
    GetClientRect(d->documentWindow, &r);
    FormLayoutClient(d->documentWindow, r.right, r.bottom, (d->flagsB & FORMB_LABELPAGE) != 0);
  }
}

// Query by example: the run ribbon's option buttons 102 (conditions taken) and 103 (run
// with them) show the mode; the document's flag holds it.
constexpr WORD kEnterQueryButton = 102, kExecuteQueryButton = 103;
constexpr WORD kRibbonQueryMode = 10, kRibbonNoQueryMode = 6;

void SetRibbonButton(FormDocument* d, WORD button, BOOL down) {
  if (d->runRibbon) SendDlgItemMessage(d->runRibbon, button, WM_USER + 1, down, 0);
}

// Switches query-by-example mode on or off; leaving this way shows the current row again.
void EnterQuery(HWND window, FormDocument* d, bool on) {
  if (!FrtCheckPendingEdits(window, d->form, FALSE)) return;
  if (on)
    d->flagsA |= FORMA_QBE;
  else
    d->flagsA &= ~FORMA_QBE;
  FrtUpdateFieldStates(d->form, TRUE);
  WORD apply = 0;
  FomSetProp(d->form, FOMP_QBEAPPLY, &apply, sizeof apply);
  SetRibbonButton(d, kEnterQueryButton, on);
  SetRibbonButton(d, kExecuteQueryButton, FALSE);
  FomSendMessage(d->form, FOMM_SETQBEMODE, on ? 1 : 0, 0);
  FrtUpdateRunRibbon(d, on ? kRibbonQueryMode : kRibbonNoQueryMode);
}

// Runs the form's query with the conditions: in query-by-example mode once the condition
// being typed is accepted, leaving the mode; otherwise again with those kept.
void ExecuteQuery(HWND window, FormDocument* d) {
  if (!(d->flagsA & FORMA_QBE)) {
    if (FrtCheckPendingEdits(window, d->form, FALSE)) FomSendMessage(d->form, FOMM_RUNQUERY, 1, 0);
    return;
  }
  if (HWND focus = GetFocus(); focus && !JFEDVALIDATEUSEREDIT(focus)) return;
  d->flagsA &= ~FORMA_QBE;
  FrtUpdateFieldStates(d->form, TRUE);
  WORD apply = 1;
  FomSetProp(d->form, FOMP_QBEAPPLY, &apply, sizeof apply);
  SetRibbonButton(d, kEnterQueryButton, FALSE);
  SetRibbonButton(d, kExecuteQueryButton, FALSE);
  FomSendMessage(d->form, FOMM_SETQBEMODE, 0, 0);
  FrtUpdateRunRibbon(d, kRibbonNoQueryMode);
}

// The sort dialog; on OK the form's rows again in the new order, its table windows' with them.
void Sort(HWND window, FormDocument* d) {
  if (FrtRunSortDialog(window, d, d->form) != 1 || !FrtCheckPendingEdits(window, d->form, FALSE)) return;
  FormObject* holder = nullptr;
  if (SqleStatement* statement = SqleGetObjectQuery(d->form, &holder)) {
    SqleRun(statement, SQLE_STEPS_RUN);
    if (!SqleFetchFirst(statement)) FrtClearFields(holder ? holder : d->form);
  }
  SqleBuildJoinConditions(d->form);
  FormRecalcDependents(d->form, FORM_RECALC_QUERIES, nullptr);
  FrtFocusFirstField(d->form);
  FormAnnounceNewData(window);
}

void ToDesign(HWND window, FormDocument* d) {
  if (Design(d)) {
    if (d->flagsB & FORMB_PLAN) FrtSetPlanMode(window, FALSE, 0);
    return;
  }
  HCURSOR old = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  if (!FrtCheckPendingEdits(window, d->form, TRUE) ||
      ((d->flagsA & FORMA_DESIGNPASSWORD) && !FormAskDesignPassword(window, d))) {
    SetCursor(old);
    return;
  }
  bool visible;
  HideWhileSwitching(window, &visible);
  auto form = reinterpret_cast<HWND>(FomSendMessage(d->form, FOMM_DESIGNMODE, reinterpret_cast<LPARAM>(window), 0));
  SetCursor(old);
  if (!form) {
    d->flagsA &= ~FORMA_DESIGN;
    ShowAfterSwitch(window, visible);
    FormMessage(window, IDS_FORM_NODESIGNMODE, IDS_FORM_ERRORCAPTION, MB_ICONSTOP);
    // The save question runs: unsaved design is not dropped.
    PostMessage(window, WM_CLOSE, 0, 0);
    return;
  }
  d->formWindow = form;
  SetWindowWord(window, FORMDOC_FORMWINDOWWORD, HandleToWord(form));
  Reactivate(window, d);
  SwapRibbons(d);
  FrtUpdateFieldStates(d->form, FALSE);
  ShowAfterSwitch(window, visible);
}

void ToDataEntry(HWND window, FormDocument* d) {
  if (GetFreeSystemResources(0) < kMinimumResources) {
    FormMessage(window, IDS_FORM_NORESOURCES, IDS_FORM_ERRORCAPTION, MB_ICONSTOP);
    return;
  }
  FrtCloseTabOrder(window);
  // A switch that fails leaves the form in design mode: the palette comes back then.
  bool paletteShown = d->toolPalette != nullptr;
  if (paletteShown) FetHideToolPalette(window, d);
  d->flagsA &= ~FORMA_DESIGN;
  bool visible;
  HideWhileSwitching(window, &visible);
  if (d->flagsB & FORMB_STARTQBE) d->flagsA |= FORMA_QBE;
  auto form = reinterpret_cast<HWND>(FomSendMessage(d->form, FOMM_RUNMODE, reinterpret_cast<LPARAM>(window), 0));
  if (!form) {
    ShowAfterSwitch(window, visible);
    // A failed query is never taken for a shortage of memory, nor for an empty form.
    FormMessage(window, FormRunQueryFailed() ? IDS_FORM_RUNQUERYFAILED : IDS_FORM_NORUNMODE, IDS_FORM_ERRORCAPTION,
                MB_ICONSTOP);
    d->flagsA |= FORMA_DESIGN;
    SendMessage(window, WM_COMMAND, kDesign, 0);
    if (paletteShown && !d->toolPalette) FetShowToolPalette(window, d, TRUE);
    InvalidateRect(window, nullptr, TRUE);
    return;
  }
  d->formWindow = form;
  SetWindowWord(window, FORMDOC_FORMWINDOWWORD, HandleToWord(form));
  Reactivate(window, d);
  SwapRibbons(d);
  FETUNMARKALL(form);
  FrtUpdateFieldStates(d->form, TRUE);
  ShowAfterSwitch(window, visible);
}

// ---- Rows ----

// First, previous, next or last row of the form, once the edits waiting are settled.
void MoveToRow(HWND window, FormDocument* d, WORD id) {
  if (!d->form || !FrtCheckPendingEdits(window, d->form, FALSE)) return;
  SqleStatement* statement = SqleGetObjectQuery(d->form, nullptr);
  if ((d->flagsB & FORMB_AUTOAPPLY) && statement && (id == kPreviousRow || id == kNextRow)) {
    LONG row = static_cast<LONG>(SqleSend(statement, SQLEM_GETROW, 0, 0)) + (id == kNextRow ? 1 : -1);
    SqleFetchRow(statement, row < 0 ? 0 : row);
    FormRecalcDependents(d->form, 0, nullptr);
    FormRecalcDependents(d->form, 2, nullptr);
    FrtUpdateRunRibbon(d, kRibbonRowMoved);
  } else {
    FOMDEFPROC(d->form, FOMM_COMMAND, id, 0);
  }
  FrtUpdateFieldStates(d->form, TRUE);
  if (d->runRibbon)
    if (HWND indicator = GetDlgItem(d->runRibbon, kRowIndicator)) InvalidateRect(indicator, nullptr, TRUE);
}

// The row indicator of the run ribbon drawn again.
void RedrawIndicator(FormDocument* d) {
  if (d->runRibbon)
    if (HWND indicator = GetDlgItem(d->runRibbon, kRowIndicator)) InvalidateRect(indicator, nullptr, TRUE);
}

constexpr WORD kRibbonAfterApply = 19, kRibbonAfterInsert = 23, kRibbonAfterDelete = 18;

void ApplyEdits(HWND window, FormDocument* d) {
  FrtApplyFormEdits(window, d);
  FrtUpdateRunRibbon(d, kRibbonAfterApply);
  FrtFocusFirstField(d->form);
  FomClsEndHintSuppression();  // it covered that focus alone, not the user's next one
}

void DiscardEdits(HWND window, FormDocument* d) {
  if (FormMessage(window, IDS_FRT_DISCARDEDITS, IDS_FORM_WARNINGCAPTION, MB_OKCANCEL | MB_ICONEXCLAMATION) != IDOK)
    return;
  if (!SqleRequeryObject(d->form)) return;
  FOMDEFPROC(d->form, FOMM_COMMAND, kFirstRow, 0);
  RedrawIndicator(d);
  FrtFocusFirstField(d->form);
  FrtResetCounters(d->form);
  FrtUpdateRunRibbon(d, kRibbonAfterApply);
}

// A new empty row in the form's statement or, for a detail row, in its data source's,
// whose link columns take the master row's values.
void InsertRow(HWND window, FormDocument* d, bool detail) {
  FormObject* source = nullptr;
  SqleStatement* s = nullptr;
  if (detail) {
    if (HWND focus = GetFocus(); focus && !JFEDVALIDATEUSEREDIT(focus)) return;
    s = DetailStatement(d, &source);
  } else {
    // A master row waits for its details' edits; a single table takes more new rows.
    if (FrtHasSeveralTables(d->form) && !FrtCheckPendingEdits(window, d->form, FALSE)) return;
    s = FormStatement(d);
  }
  if (!s) return;
  auto previous = static_cast<LONG>(SqleSend(s, SQLEM_GETROW, 0, 0));  // "the previous row" of initial values
  SqleSend(s, SQLEM_SETROW, 1, 0);
  if (detail) {
    FomSendMessage(source, FOMM_FILLLINKVALUES, 0, 0);
  } else {
    d->flagsA |= FORMA_DETAILROW;
    bool tableWindow = d->currentObject && d->currentObject->type == FOMT_TABLE;
    if (!(tableWindow && FrtHasTableChildOnly(d->form))) FrtClearModified(d->form);
  }
  FrtSetInitialValues(detail ? source : d->form, previous);
  FrtUpdateFieldStates(d->form, TRUE);
  if (!detail) FrtFocusFirstField(d->form);
  FrtUpdateRunRibbon(d, kRibbonAfterInsert);
  RedrawIndicator(d);
}

void DeleteRow(FormDocument* d, bool detail) {
  FormObject* source = nullptr;
  SqleStatement* s = detail ? DetailStatement(d, &source) : FormStatement(d);
  if (!s) return;
  HWND table = detail && source ? FomGetWindow(source) : nullptr;
  SqleSend(s, SQLEM_DELETEROW, 1, MAKELONG(HandleToWord(table), 0));
  FrtUpdateRunRibbon(d, kRibbonAfterDelete);
  RedrawIndicator(d);
}

// ---- Reports ----

// The reports leave design mode first, where data entry can be had; without it they are
// built from the design-mode form, whose tree holds all they read.
void LeaveDesignForReport(HWND window, FormDocument* d) {
  if (Design(d) && FormCommandHandled(kDataEntry, d)) ToDataEntry(window, d);
}

void ReportFromForm(HWND window, FormDocument* d) {
  constexpr WORD kLeafWalk = FOME_WINDOWED | FOME_NONDATA | FOME_DATA;
  HGLOBAL names = FrtCollectObjectNames(d->form, kLeafWalk);
  if (!names) return;
  LeaveDesignForReport(window, d);
  FormBuildReportFromForm(window, d, names);
  GlobalFree(names);
}

// ---- Ribbons ----

void DesignRibbon(HWND window, FormDocument* d, WORD control, WORD code) {
  if (control == kRibbonPlanPicture || control == kRibbonDesignPicture) {
    FrtSetPlanMode(window, control == kRibbonPlanPicture, 0);
  } else if (control == kRibbonDataEntry) {
    SendMessage(window, WM_COMMAND, kDataEntry, 0);
  } else if (code == kRibbonFontChanged && d->form) {
    FomFontSummary font{};
    FomCollectMarkedFont(d->form, d->currentObject, &font);
    SendMessage(d->designRibbon, kRibbonMergeFont, 0, reinterpret_cast<LPARAM>(&font));
    FomApplyMarkedFont(d->form, d->currentObject, &font);
    Modified(d);
  } else if (code == kRibbonNameEdited && d->currentObject) {
    char name[FOM_NAMESIZE] = "";
    SendMessage(d->designRibbon, kRibbonGetName, sizeof name, reinterpret_cast<LPARAM>(name));
    name[sizeof name - 1] = 0;
    FomSendMessage(d->currentObject, FOMM_RENAME, reinterpret_cast<LPARAM>(name), 0);
  }
}

// Run ribbon buttons that stand for a menu command.
WORD RunRibbonCommand(WORD button) {
  static const struct {
    WORD button, command;
  } kButtons[] = {{100, 7212}, {101, 7214}, {104, 7220}, {105, 7222}, {106, 7224}, {107, 7232}, {108, 7234},
                  {109, 7236}, {110, 7238}, {113, 7230}, {114, 7226}, {115, 7228}, {117, kDesign}};
  for (const auto& b : kButtons)
    if (b.button == button) return b.command;
  return 0;
}

void RunRibbon(HWND window, FormDocument* d, WORD button) {
  constexpr WORD kEdit = 118, kBrowse = 119;
  if (HWND focus = GetFocus()) JFEDVALIDATEUSEREDIT(focus);
  if (button == kEdit || button == kBrowse) {
    CheckRadioButton(d->runRibbon, kEdit, kBrowse, button);
    SendMessage(window, WM_COMMAND, button == kEdit ? 7186 : 7188, 0);
    return;
  }
  if (button == kEnterQueryButton) return EnterQuery(window, d, !(d->flagsA & FORMA_QBE));
  if (button == kExecuteQueryButton) return ExecuteQuery(window, d);
  if (WORD command = RunRibbonCommand(button)) SendMessage(window, WM_COMMAND, command, 0);
}

}  // namespace

BOOL FormCommandHandled(WORD id, const FormDocument* d) {
  const Rule* rule = d ? RuleOf(id, d) : nullptr;
  if (!rule) return FALSE;
  for (const char* service : rule->services)
    if (service && !ServiceBuilt(service)) return FALSE;
  // The menu rules of design and run mode have the last word on the document's state.
  return StateAllows(id, d) && FetMenuItemRule(id, d) != 0;
}

void FormDocCommand(HWND window, FormDocument* d, WPARAM wParam, LPARAM lParam) {
  // An execute item of the DDE server child comes as a command from the menu would (7297
  // keeps the execute text in the high word).
  bool fromServer = d->ddeServer && LOWORD(lParam) == HandleToWord(d->ddeServer);
  if (LOWORD(lParam) && !fromServer) {
    FetForwardTableNotify(window, d, wParam, lParam);
    WORD code = HIWORD(lParam);
    if (wParam == kRibbonButtons && (code == kEnableDesignButton || code == kDisableDesignButton)) {
      if (code == kEnableDesignButton)
        d->flagsB |= FORMB_DESIGNBUTTON;
      else
        d->flagsB &= ~FORMB_DESIGNBUTTON;
      if (d->designRibbon) EnableWindow(GetDlgItem(d->designRibbon, kRibbonDesignPicture), code == kEnableDesignButton);
    } else if (wParam == kDesignRibbon && d->designRibbon) {
      DesignRibbon(window, d, static_cast<WORD>(GetDlgCtrlID(reinterpret_cast<HWND>(static_cast<uintptr_t>(LOWORD(lParam))))), code);
    } else if (wParam == kRunRibbon && d->runRibbon) {
      RunRibbon(window, d, code);
    }
    return;
  }
  auto id = static_cast<WORD>(wParam);
  if (id == kClose) {
    PostMessage(window, WM_CLOSE, 0, 0);
    return;
  }
  if (!FormCommandHandled(id, d)) {  // grayed in the menus: refused here as well
    if (fromServer) SendMessage(d->ddeServer, DDSM_REFUSEEXECUTE, 0, 0);
    return;
  }
  HWND form = FormWindowOf(d);
  if (id >= kFirstTool && id <= kLastTool) return Tool(d, id);
  if (FetIsLongValueCommand(id) && !Design(d) && LongValueCommand(window, d, id)) return;
  if (id == kCopyTo && !PictureOf(d)) return FrtCopyFormToFile(window, d);
  if ((id >= kFont && id <= kFormulas) || (id >= kFirstVerb && id <= kLastVerb) || id == kInsertObject ||
      id == kPasteFrom || id == kCopyTo)
    return ObjectCommand(d, id, lParam);
  if (id >= kAlignFirst && id <= kAlignLast) return Align(d, id);
  if (id >= kFirstReport && id < kFirstReport + kReportCount) return FormOpenReport(window, d, id - kFirstReport);
  switch (id) {
    case kGrid:
      d->flagsA ^= FORMA_GRID;
      JFEDSETFORMFLAGS(form, kGridFlag, (d->flagsA & FORMA_GRID) ? TRUE : FALSE);
      InvalidateRect(form, nullptr, TRUE);
      Modified(d);
      break;
    case kSnap:
      d->flagsA ^= FORMA_SNAP;
      JFEDSETFORMFLAGS(form, kSnapFlag, (d->flagsA & FORMA_SNAP) ? TRUE : FALSE);
      Modified(d);
      break;
    case kKeepTool: ToggleKeepTool(d); break;
    case kPrinterSetup: DocPrinterSetup(window, nullptr); break;
    case kFormInformation: FormEditDescription(window, d, 0); break;
    case IDM_FORM_LABELLAYOUTS: FormEditLabelLayouts(window); break;
    case kDelete:
      if (Design(d) && (d->flagsB & FORMB_PLAN))
        SendMessage(d->planWindow, WM_COMMAND, kDelete, 0);
      else if (Design(d))
        DeleteMarked(window, d);
      else
        FetRunClear(window, d);
      break;
    case kSelectAll: SelectAll(d); break;
    case kToFront:
    case kToBack:
      FomReorderMarked(form, id == kToFront ? 0 : 1);
      Modified(d);
      break;
    case kGroup:
      if (FomCreateGroup(d->form, TRUE)) Modified(d);
      break;
    case kUngroup:
      FomUngroupMarked(d->form);
      Modified(d);
      break;
    case kUndo:
      if (Design(d))
        FetUndo(window);
      else
        FetRunUndo(window, d);
      break;
    case kCut:
      if (Design(d))
        FetCopyMarked(window, d, TRUE);
      else
        FetRunCut(window, d);
      break;
    case kCopy:
      if (Design(d))
        FetCopyMarked(window, d, FALSE);
      else
        FetRunCopy(window, d);
      break;
    case kPaste:
      if (Design(d))
        FetPaste(window, d);
      else
        FetRunPaste(window, d);
      break;
    case kCopyAll:
      FomSendMessage(d->form, FOMM_SELECT, 1, 0);
      FetCopyMarked(window, d, FALSE);
      FomSendMessage(d->form, FOMM_SELECT, 0, 0);
      break;
    case kToggleRibbon:
      d->flagsA ^= Design(d) ? FORMA_DESIGNRIBBON : FORMA_RUNRIBBON;
      SwapRibbons(d);
      break;
    case kPalette:
      d->flagsA ^= FORMA_PALETTE;
      if (d->flagsA & FORMA_PALETTE)
        FetShowToolPalette(window, d, TRUE);
      else
        FetHideToolPalette(window, d);
      break;
    case kPlan: FrtSetPlanMode(window, TRUE, 0); break;
    case kDesign: ToDesign(window, d); break;
    case kDataEntry: ToDataEntry(window, d); break;
    case kEdit: FrtSetBrowseMode(window, FALSE, FALSE); break;
    case kBrowse: FrtSetBrowseMode(window, TRUE, FALSE); break;
    case kApply: ApplyEdits(window, d); break;
    case kDiscard: DiscardEdits(window, d); break;
    case kAddRow:
    case kAddDetailRow: InsertRow(window, d, id == kAddDetailRow); break;
    case kDeleteRow:
    case kDeleteDetailRow: DeleteRow(d, id == kDeleteDetailRow); break;
    case kFirstRow:
    case kPreviousRow:
    case kNextRow:
    case kLastRow: MoveToRow(window, d, id); break;
    case kObjectInfo: FetShowObjectInfoDialog(window, d); break;
    case kReportFromForm: ReportFromForm(window, d); break;
    case kSummary:
      LeaveDesignForReport(window, d);
      FormRunSummary(window, d);
      break;
    case kReportList: FormShowReportListDialog(window, d); break;
    case kDisplayDefaults: FetShowDisplayDefaultsDialog(window, d); break;
    case kPreferences: FetShowPreferencesDialog(window, d); break;
    case kTabOrder: FrtShowTabOrder(form, d); break;
    case kEnterQuery: EnterQuery(window, d, !(d->flagsA & FORMA_QBE)); break;
    case kExecuteQuery: ExecuteQuery(window, d); break;
    case kSort: Sort(window, d); break;
    case kQueryByExampleText:
      // The execute item's text comes in a global block of the server's.
      if (HGLOBAL text = WordToHandle<HGLOBAL>(HIWORD(lParam))) {
        QbeSetTextFromDde(d, static_cast<LPCSTR>(GlobalLock(text)));
        GlobalUnlock(text);
      }
      break;
    default: break;
  }
}
