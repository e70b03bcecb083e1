// Plan mode: the form window gives way to the link window (child 90 of the document
// window) loaded with the form's plan; leaving takes the plan out, settles what it means
// for the objects on the form ("PlanConflict"), stores it in the form object and brings
// the form window back.
//
// States: design (form window shown, FORMB_PLAN clear) -> FetCreatePlanWindow -> plan
// (FORMB_PLAN set, planWindow live, no form window) -> FetLeavePlanMode -> design. The
// flag stays set when the link window cannot be made. A stored plan that could not be
// loaded whole (a table dropped or renamed since) marks the link window with the property
// "PartialPlan": unless the user then changes the plan, leaving keeps the stored plan, so
// entering and leaving plan mode loses nothing.
//
// A new form the wizard ended with "&Plan" keeps FORMB_WIZARDPLAN and the wizard's slots
// through plan mode: leaving generates the form from them (unless the user changed the
// tables and chose to keep the changes instead). A plan without a master cannot be left:
// leaving (and so saving a changed plan) says why and stays in plan mode.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "form/core/form_document.h"
#include "form/core/form_expr.h"
#include "form/core/form_module.h"
#include "form/core/form_object_window.h"
#include "form/core/form_resource.h"
#include "form/core/frmobj.h"
#include "form/designer/fet_services.h"
#include "form/designer/link_window.h"
#include "form/designer/wizard.h"
#include "form/runtime/frt_services.h"
#include "form/runtime/sqle_catalog.h"
#include "platform/appkrn/appkrn_docs.h"
#include "platform/appkrn/appkrn_protocol.h"
#include "platform/ctrllib/ctrllib.h"

namespace {

constexpr int kPlanWindowId = 90;
constexpr WORD kRibbonDesignButton = 108, kRibbonEditButton = 105;
constexpr int kTableStatic = 90, kExplainStatic = 91, kInstructionStatic = 92;
constexpr int kRemoveReferences = 30, kDeleteObjects = 31, kAllButton = 100;
constexpr char kPartialPlan[] = "PartialPlan";

struct PlanConflictInfo {
  WORD kind;    // 1 the master changed, 0 a dependent left the plan
  WORD remove;  // out: 1 delete the objects, 0 remove their references
  WORD all;     // out: 1 "&Alle" was pressed
  LPCSTR table;
};
PlanConflictInfo* g_conflict = nullptr;  // while the dialog runs
bool g_conflictCancelled = false;         // the last FetApplyPlan kept the old plan

LRESULT Send(HWND plan, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
  return SendMessage(plan, message, wParam, lParam);
}

std::vector<std::string> Names(LPCSTR list) {
  std::vector<std::string> out;
  for (LPCSTR name = list; name && *name; name += std::strlen(name) + 1) out.emplace_back(name);
  return out;
}

void NotifyDocument(HWND documentWindow, HWND plan, WORD code) {
  SendMessage(documentWindow, WM_COMMAND, kPlanWindowId, MAKELONG(HandleToWord(plan), code));
}

// The form's stored blocks into the link window; the first table that will not load is
// named, and the window marked so that an unchanged plan is not stored over the old one.
void LoadStoredPlan(HWND documentWindow, FormDocument* d, HWND plan, LPCSTR tables) {
  HGLOBAL keys = nullptr;
  void* data = nullptr;
  WORD length = 0;
  if (FomGetPropPtr(d->form, FOMP_INITVALUE, &data, &length) && length) {
    keys = GlobalAlloc(GMEM_MOVEABLE, length);
    if (keys) {
      std::memcpy(GlobalLock(keys), data, length);
      Send(plan, LNKM_SETSTOREDKEYS, 0, reinterpret_cast<LPARAM>(GlobalLock(keys)));
      GlobalUnlock(keys);
    }
  }
  bool whole = Send(plan, LNKM_ADDTABLES, 0, reinterpret_cast<LPARAM>(tables)) != 0;
  if (whole) {
    if (auto* links = reinterpret_cast<LPCSTR>(FomSendMessage(d->form, FOMM_FORM_GETLINKS, 0, 0)))
      whole = Send(plan, LNKM_ADDLINKS, 0, reinterpret_cast<LPARAM>(links)) != 0;
  }
  Send(plan, LNKM_SETSTOREDKEYS, 0, 0);
  if (keys) {
    GlobalUnlock(keys);
    GlobalFree(keys);
  }
  if (whole) return;
  SetProp(plan, kPartialPlan, reinterpret_cast<HANDLE>(1));
  // The first stored table the plan lacks is the one that would not load.
  std::string missing;
  HGLOBAL loaded = reinterpret_cast<HGLOBAL>(Send(plan, LNKM_GETTABLES));
  std::vector<std::string> have = loaded ? Names(static_cast<LPCSTR>(GlobalLock(loaded))) : std::vector<std::string>{};
  if (loaded) {
    GlobalUnlock(loaded);
    GlobalFree(loaded);
  }
  for (const std::string& name : Names(tables))
    if (std::find(have.begin(), have.end(), name) == have.end()) {
      missing = name;
      break;
    }
  FormMessage(documentWindow, IDS_FET_PLANNOTLOADED, IDS_FORM_WARNINGCAPTION, MB_OK | MB_ICONEXCLAMATION,
              missing.c_str());
}

void ClearMarks(FormObject* form) {
  FomEnumObjects(form, nullptr, TRUE, nullptr, FALSE, FOMF_DELETEPENDING | FOMF_DROPBINDING,
                 FOME_WINDOWED | FOME_SETFLAGS | FOME_EVERY);
}

// A windowed object and its windowed children lose their references.
void DropReferences(FormDocument* d, FormObject* object) {
  FomEnumObjects(object, nullptr, TRUE, FrtDropBindingStep, reinterpret_cast<LPARAM>(d), 0,
                 FOME_WINDOWED | FOME_CHILDRENFIRST | FOME_EVERY);
}

// The marked table objects are destroyed or unbound; the answer is whether any was marked.
bool SettleMarked(FormDocument* d, const std::vector<FormObject*>& marked) {
  for (FormObject* table : marked) {
    if (FomTestFlags(table, FOMF_DELETEPENDING)) {
      FormDeleteExpressionItem(table, d);
      FomDestroyObject(table);
    } else {
      for (FormObject* c = FomFirstChild(table, 0); c; c = FomNextSibling(c, 0)) DropReferences(d, c);
      FomDeleteProp(table, FOMP_TABLE);
      FomSetFlags(table, FOMF_DROPBINDING, FALSE);
    }
  }
  return !marked.empty();
}

struct NewPlan {
  HGLOBAL tables = nullptr, levels = nullptr, links = nullptr, keys = nullptr;
  void Free() {
    for (HGLOBAL* b : {&tables, &levels, &links, &keys})
      if (*b) *b = GlobalFree(*b);
  }
};

// Runs the conflict dialogs; false when one was cancelled (the form keeps its plan).
bool ResolveConflicts(HWND documentWindow, FormDocument* d, LPCSTR oldTables, LPCSTR newTables, bool* tablesChanged) {
  std::vector<std::string> before = Names(oldTables), after = Names(newTables);
  PlanConflictInfo info{};
  g_conflict = &info;
  struct Reset {
    ~Reset() { g_conflict = nullptr; }
  } reset;
  if (before.empty() || after.empty() || before[0] != after[0]) {
    info.kind = 1;
    info.table = before.empty() ? "" : before[0].c_str();
    if (FetAskPlanConflict(documentWindow, d) != 1) return false;
    FomEnumObjects(d->form, nullptr, TRUE, info.remove ? FrtDeleteObjectStep : FrtDropBindingStep,
                   reinterpret_cast<LPARAM>(d), 0, FOME_WINDOWED | FOME_CHILDRENFIRST | FOME_EVERY);
    FomSetProp(d->form, FOMP_TABLE, after.empty() ? "" : after[0].c_str(),
               static_cast<SHORT>(after.empty() ? 1 : after[0].size() + 1));
    if (info.remove) FrtSelectAfterDelete(d->form);
    *tablesChanged = true;
    return true;
  }
  std::vector<FormObject*> marked;
  bool gone = false, all = false;
  WORD remove = 0;
  for (size_t i = 1; i < before.size(); ++i) {
    if (std::find(after.begin() + 1, after.end(), before[i]) != after.end()) continue;
    gone = true;
    FormObject* table = FrtFindTableObject(d->form, before[i].c_str());
    if (!table) continue;
    if (!all) {
      info = PlanConflictInfo{0, 0, 0, before[i].c_str()};
      if (FetAskPlanConflict(documentWindow, d) != 1) {
        if (!marked.empty()) {
          FormMessage(documentWindow, IDS_FET_PLANMARKSDROPPED, IDS_FORM_NOTECAPTION, MB_OK | MB_ICONINFORMATION);
          ClearMarks(d->form);
        }
        return false;
      }
      remove = info.remove;
      all = info.all;
    }
    FomSetFlags(table, remove ? FOMF_DELETEPENDING : FOMF_DROPBINDING, TRUE);
    marked.push_back(table);
  }
  if (!gone) {
    for (size_t i = 1; i < after.size(); ++i)
      if (std::find(before.begin() + 1, before.end(), after[i]) == before.end()) gone = true;
  }
  *tablesChanged = gone;
  if (SettleMarked(d, marked)) FrtSelectAfterDelete(d->form);
  return true;
}

}  // namespace

void FetEnablePlanMenus(FormDocument* d) {
  if (!d || !formModule.mdiClient) return;
  HWND frame = GetParent(formModule.mdiClient);
  HMENU menu = frame ? GetMenu(frame) : nullptr;
  if (!menu || !IsMenu(menu)) return;
  BOOL maximized = FALSE;
  SendMessage(formModule.mdiClient, WM_MDIGETACTIVE, 0, 0);
  if (HWND active = reinterpret_cast<HWND>(SendMessage(formModule.mdiClient, WM_MDIGETACTIVE, 0, 0)))
    maximized = IsZoomed(active);
  UINT state = MF_BYPOSITION | ((d->flagsB & FORMB_PLAN) ? MF_GRAYED : MF_ENABLED);
  for (int position = 4; position <= 6; ++position) EnableMenuItem(menu, position + (maximized ? 1 : 0), state);
  DrawMenuBar(frame);
}

void FetEnableDesignRibbon(FormDocument* d) {
  if (!d || !d->designRibbon || !IsWindow(d->designRibbon)) return;
  BOOL enable = !(d->flagsB & FORMB_PLAN);
  for (int id : {105, 90, 91, 92, 10, 181, 182, 100, 101, 102, 103})
    if (HWND control = GetDlgItem(d->designRibbon, id)) EnableWindow(control, enable);
}

void FetDestroyPlanWindow(FormDocument* d) {
  d->flagsB &= ~FORMB_PLAN;
  if (d->planWindow) {
    RemoveProp(d->planWindow, kPartialPlan);
    DestroyWindow(d->planWindow);
  }
  d->planWindow = nullptr;
  FetEnableDesignRibbon(d);
}

BOOL FetCreatePlanWindow(HWND documentWindow, FormDocument* d) {
  if (!d) return FALSE;
  if (d->formWindow) {
    FrtCloseTabOrderFor(d->formWindow);
    DestroyWindow(d->formWindow);
    d->formWindow = nullptr;
    SetWindowWord(documentWindow, FORMDOC_FORMWINDOWWORD, 0);
  }
  if ((d->flagsA & FORMA_DESIGN) && d->toolPalette) FetHideToolPalette(documentWindow, d);
  d->flagsB |= FORMB_PLAN;
  HWND plan = CreateWindow("Vorno:LnkCtrl", "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_BORDER, 0, 0, 0, 0,
                           documentWindow, reinterpret_cast<HMENU>(static_cast<uintptr_t>(kPlanWindowId)),
                           formModule.instance, nullptr);
  if (!plan) return FALSE;
  d->planWindow = plan;
  Send(plan, LNKM_SETCATALOG, 0, reinterpret_cast<LPARAM>(d->catalog));
  Send(plan, LNKM_SETCONNECTION, d->connection);
  Send(plan, LNKM_FILLPALETTE);
  Send(plan, WM_SETFONT, reinterpret_cast<WPARAM>(DLLGETVORNOSYSVARPITCHFONT()), 0);
  RECT client;
  GetClientRect(documentWindow, &client);
  FormLayoutClient(documentWindow, client.right, client.bottom, FALSE);
  UpdateWindow(plan);
  Send(plan, LNKM_PLACEPALETTE);
  Send(plan, LNKM_SHOWPALETTE, 1);
  if (d->designRibbon) FetEnableDesignRibbon(d);
  auto* tables = d->form ? reinterpret_cast<LPCSTR>(FomSendMessage(d->form, FOMM_FORM_GETTABLES, 0, 0)) : nullptr;
  if (!tables || !*tables) {
    // The new form's wizard blocks come with the wizard; without them the plan starts empty.
    if (d->designRibbon) NotifyDocument(documentWindow, plan, LNKN_MASTERREMOVED);
    return TRUE;
  }
  LoadStoredPlan(documentWindow, d, plan, tables);
  Send(plan, LNKM_COMPLETE);
  Send(plan, LNKM_RESETCHANGED);
  if (d->designRibbon) NotifyDocument(documentWindow, plan, LNKN_MASTERADDED);
  return TRUE;
}

int FetAskPlanConflict(HWND documentWindow, FormDocument* d) {
  int result = static_cast<int>(DialogBoxParam(formModule.instance, "PlanConflict", documentWindow, DLGPLANCONFLICT,
                                               reinterpret_cast<LPARAM>(d)));
  if (result == -1) FormMessage(documentWindow, IDS_FORM_NOMEMORY, IDS_FORM_ERRORCAPTION, MB_OK | MB_ICONSTOP);
  UpdateWindow(documentWindow);
  return result;
}

BOOL CALLBACK DLGPLANCONFLICT(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      PlanConflictInfo* info = g_conflict;
      if (!info) {
        EndDialog(dialog, 0);
        return TRUE;
      }
      SetDlgItemText(dialog, kTableStatic, info->table);
      char text[513] = "";
      FormLoadString(info->kind ? IDS_FET_PLANMASTERCHANGED : IDS_FET_PLANDEPENDENTGONE, text, sizeof text);
      SetDlgItemText(dialog, kExplainStatic, text);
      FormLoadString(IDS_FET_PLANINSTRUCTION, text, sizeof text);
      SetDlgItemText(dialog, kInstructionStatic, text);
      EnableWindow(GetDlgItem(dialog, kAllButton), !info->kind);
      CheckRadioButton(dialog, kRemoveReferences, kDeleteObjects, kRemoveReferences);
      DGTLCENTERDIALOG(dialog);
      return TRUE;
    }
    case WM_COMMAND:
      if ((wParam == IDOK || wParam == kAllButton) && g_conflict) {
        g_conflict->remove = IsDlgButtonChecked(dialog, kDeleteObjects) ? 1 : 0;
        g_conflict->all = wParam == kAllButton;
        EndDialog(dialog, 1);
        return TRUE;
      }
      if (wParam == IDCANCEL) {
        EndDialog(dialog, 0);
        return TRUE;
      }
      break;
    case KDM_HELP:
      KrnShowHelp(lParam, HELP_FET_PLANCONFLICT);
      return TRUE;
    default: break;
  }
  return CtrlDefDlgProc(dialog, message, wParam, lParam);
}

BOOL FetApplyPlan(HWND documentWindow, FormDocument* d) {
  // Every document has its form object from its start (an empty one for a new form).
  if (!d || !d->form || !d->planWindow || !IsWindow(d->planWindow)) return FALSE;
  HWND plan = d->planWindow;
  g_conflictCancelled = false;
  bool changed = Send(plan, LNKM_GETPLANCHANGED) != 0;
  if (GetProp(plan, kPartialPlan) && !changed) {
    // The stored plan could not be loaded whole and nothing was changed: it stays.
    FetDestroyPlanWindow(d);
    return TRUE;
  }
  NewPlan p;
  p.tables = reinterpret_cast<HGLOBAL>(Send(plan, LNKM_GETTABLES));
  p.levels = reinterpret_cast<HGLOBAL>(Send(plan, LNKM_GETTABLELEVELS));
  if (!p.tables || !p.levels) {
    p.Free();
    return FALSE;
  }
  if (changed) d->flagsA |= FORMA_MODIFIED;
  if (Send(plan, LNKM_GETLINKCOUNT)) p.links = reinterpret_cast<HGLOBAL>(Send(plan, LNKM_GETLINKS));
  if (Send(plan, LNKM_GETKEYCOUNT)) p.keys = reinterpret_cast<HGLOBAL>(Send(plan, LNKM_GETUPDATEKEYS));
  if (Send(plan, LNKM_HASREADONLYTABLE)) d->flagsB |= FORMB_NOEDIT;
  FetDestroyPlanWindow(d);
  auto* oldTables = reinterpret_cast<LPCSTR>(FomSendMessage(d->form, FOMM_FORM_GETTABLES, 0, 0));
  auto* newTables = static_cast<LPCSTR>(GlobalLock(p.tables));
  bool tablesChanged = true;
  if (oldTables && *oldTables) {
    std::string old(oldTables, [&] {
      size_t n = 0;
      while (oldTables[n]) n += std::strlen(oldTables + n) + 1;
      return n + 1;
    }());
    if (!ResolveConflicts(documentWindow, d, old.c_str(), newTables, &tablesChanged)) {
      g_conflictCancelled = true;
      GlobalUnlock(p.tables);
      p.Free();
      return TRUE;
    }
  }
  GlobalUnlock(p.tables);
  FomSendMessage(d->form, FOMM_FORM_SETTABLES, reinterpret_cast<LPARAM>(p.tables), 0);
  if (tablesChanged) {
    newTables = static_cast<LPCSTR>(GlobalLock(p.tables));
    SqleBuildCatalog(d->form, &d->catalog, documentWindow, newTables, d->connection);
    GlobalUnlock(p.tables);
  }
  FomSendMessage(d->form, FOMM_FORM_SETTABLELEVELS, reinterpret_cast<LPARAM>(p.levels), 0);
  if (p.links) FomSendMessage(d->form, FOMM_FORM_SETLINKS, reinterpret_cast<LPARAM>(p.links), 0);
  else FomDeleteProp(d->form, FOMP_LOOKUP);
  if (p.keys) FomSendMessage(d->form, FOMM_FORM_SETUPDATEKEYS, reinterpret_cast<LPARAM>(p.keys), 0);
  p.Free();
  return TRUE;
}

void FetShowFormWindow(HWND documentWindow, FormDocument* d) {
  if (!d || !d->form) return;
  if (d->formWindow) {
    FrtCloseTabOrderFor(d->formWindow);
    DestroyWindow(d->formWindow);
    d->formWindow = nullptr;
    SetWindowWord(documentWindow, FORMDOC_FORMWINDOWWORD, 0);
  }
  HWND form = FomCreateObjectWindow(d->form, documentWindow, TRUE, d->subHeapSegment);
  if (!form) return;
  d->formWindow = form;
  SetWindowWord(documentWindow, FORMDOC_FORMWINDOWWORD, HandleToWord(form));
  FomBroadcast(FomGetParent(d->form) ? FomGetParent(d->form) : d->form, FOMM_POSTLOAD, 0, 0, 0);
  FetFindMarkedChild(form, FALSE);
  RECT client;
  GetClientRect(documentWindow, &client);
  FormLayoutClient(documentWindow, client.right, client.bottom, FALSE);
}

void FetLeavePlanMode(HWND documentWindow, FormDocument* d) {
  if (!d) return;
  bool wizard = d->flagsB & FORMB_WIZARDPLAN;
  HWND plan = d->planWindow && IsWindow(d->planWindow) ? d->planWindow : nullptr;
  bool applied = true;
  if (!wizard) {
    applied = FetApplyPlan(documentWindow, d);
  } else if (plan && Send(plan, LNKM_GETTABLESCHANGED)) {
    // Other tables than the wizard's: its form cannot be generated from them.
    if (FormMessage(documentWindow, IDS_FET_PLANWIZARDCHANGED, IDS_FORM_ERRORCAPTION,
                    MB_OKCANCEL | MB_ICONEXCLAMATION) == IDOK) {
      FetFreeWizardState(d->wizard);
      d->wizard = nullptr;
      d->flagsB &= ~FORMB_WIZARDPLAN;
      wizard = false;
      // The wizard's tables were never a plan objects were made for: nothing to settle.
      FomDeleteProp(d->form, FOMP_FORMAT);
      applied = FetApplyPlan(documentWindow, d);
    } else {
      FetDestroyPlanWindow(d);
    }
  } else if (plan && Send(plan, LNKM_GETPLANCHANGED)) {
    applied = FetApplyPlan(documentWindow, d);
  } else if (plan) {
    FetDestroyPlanWindow(d);
  }
  if (!applied) {
    // Only a plan without a master is not applied: the form needs its table first.
    if (d->planWindow) FormMessage(documentWindow, IDS_FET_PLANNOMASTER, IDS_FORM_NOTECAPTION, MB_OK | MB_ICONINFORMATION);
    return;
  }
  if (!d->form) return;
  FetShowFormWindow(documentWindow, d);
  if (!d->formWindow) return;
  FrtReloadFormTables(documentWindow, FALSE);
  FetEnablePlanMenus(d);
  if ((d->flagsA & FORMA_DESIGN) && (d->flagsA & FORMA_PALETTE)) FetShowToolPalette(documentWindow, d, TRUE);
  if (d->designRibbon)
    if (HWND edit = GetDlgItem(d->designRibbon, kRibbonEditButton)) EnableWindow(edit, TRUE);
  if (wizard) FetGenerateWizardForm(documentWindow, d);
}

void FetRefillPlanPalette(FormDocument* d) {
  if (d && (d->flagsB & FORMB_PLAN) && d->planWindow && IsWindow(d->planWindow)) Send(d->planWindow, LNKM_FILLPALETTE);
}

BOOL FetPlanChanged(const FormDocument* d) {
  return d && (d->flagsB & FORMB_PLAN) && d->planWindow && IsWindow(d->planWindow) &&
         Send(d->planWindow, LNKM_GETPLANCHANGED) != 0;
}

BOOL FetApplyPlanBeforeSave(HWND documentWindow, FormDocument* d) {
  // An unchanged plan is the stored one: saving it needs no leaving.
  if (!FetPlanChanged(d)) return TRUE;
  FrtSetPlanMode(documentWindow, FALSE, 0);
  if (d->flagsB & FORMB_PLAN) return FALSE;  // no master: the plan window stays, leaving said why
  return !g_conflictCancelled;
}
