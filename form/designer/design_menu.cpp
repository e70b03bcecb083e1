// The menus of the form document. An item is enabled exactly when the document window
// carries its command out now (FormCommandHandled: the command's services are built and
// the document's state allows it, the state rules of design and run mode below among
// them), or when it is one of the kernel's own; the rest is grayed, so that no enabled
// item does nothing. Check marks follow the flags they show; the Edit menu's object item
// offers the current picture's object.
#include "form/core/form_document.h"
#include "form/core/form_module.h"
#include "form/core/form_objlib.h"
#include "form/core/frmobj.h"
#include "form/designer/design_edit.h"
#include "form/designer/fet_services.h"
#include "form/runtime/frt_services.h"
#include "platform/appkrn/appkrn_docs.h"
#include "platform/appkrn/appkrn_formed.h"
#include "platform/objlib/objlib.h"

namespace {

enum : WORD {
  kSave = 4353,
  kSaveAs = 4369,
  kClose = 4385,
  kUndo = 4609,
  kCut = 4625,
  kCopy = 4641,
  kPaste = 4657,
  kDelete = 4673,
  kCopyAll = 4689,
  kSelectAll = 4705,
  kRibbon = 7180,
  kGrid = 7182,
  kPalette = 7184,
  kPlan = 7190,
  kDesign = 7192,
  kDataEntry = 7194,
  kCreateTables = 7196,
  kObjectInfo = 7198,
  kObjectInfo2 = 7206,
  kDisplayDefaults = 7208,
  kPreferences = 7210,
  kFormInformation = 7211,
  kFirstAttribute = 7240,
  kLastAttribute = 7256,
  kToFront = 7258,
  kToBack = 7260,
  kFirstAlign = 7262,
  kLastAlign = 7274,
  kGroup = 7276,
  kUngroup = 7278,
  kSnap = 7280,
  kKeepTool = 7282,
  kTabOrder = 7284,
  kObjectVerb = 7368,
};
constexpr int kVerbCount = 10;

bool IsKernelCommand(UINT id) {
  return (id >= IDM_KRN_NEW && id <= IDM_KRN_EXIT && id != IDM_KRN_PRINT && id != IDM_KRN_PRINTSETUP) ||
         (id >= IDM_KRN_CASCADE && id <= IDM_KRN_CLOSEALL) || (id >= IDM_KRN_HELPINDEX && id <= IDM_KRN_ABOUT) ||
         id >= IDM_KRN_FIRSTCHILD;
}

void Check(HMENU menu, UINT id, bool on) { CheckMenuItem(menu, id, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED)); }
void Enable(HMENU menu, UINT id, bool on) { EnableMenuItem(menu, id, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED)); }

HWND Valid(HWND w) { return w && IsWindow(w) ? w : nullptr; }

// The window whose children the designer edits: the edit window, else the form window.
HWND DesignWindow(const FormDocument* d) { return Valid(d->editWindow) ? d->editWindow : Valid(d->formWindow); }

bool Plan(const FormDocument* d) { return d->flagsB & FORMB_PLAN; }

// Marked windowed objects below the object, at all depths.
int MarkedBelow(FormObject* o) {
  return o ? static_cast<int>(FomEnumObjects(o, nullptr, TRUE, nullptr, 0, 0, FOME_WINDOWED | FOME_COUNT | FOME_MARKED))
           : 0;
}

bool DirectChildMarked(FormObject* o) {
  for (FormObject* c = o ? FomFirstChild(o, 1) : nullptr; c; c = FomNextSibling(c, 1))
    if (c->flags & FOMF_MARKED) return true;
  return false;
}

// 1 enabled, 0 grayed, -1 the design rules leave the command to its own state test.
int DesignRule(WORD id, const FormDocument* d) {
  bool plan = Plan(d);
  HWND w = DesignWindow(d);
  bool atForm = w && w == Valid(d->formWindow);
  FormObject* edited = w ? FetGetWindowObject(w) : nullptr;
  switch (id) {
    case kDataEntry:
    case kGrid:
    case kPalette:
    case kSelectAll:
    case kFormInformation: return !plan;
    case kObjectInfo:
    case kObjectInfo2: return !plan && atForm;
    case kCreateTables: return (d->flagsB & FORMB_TABLECREATOR) && atForm;
    case kTabOrder: return atForm;
    case kDelete: return plan ? (d->flagsB & FORMB_DESIGNBUTTON) != 0 : MarkedBelow(edited) > 0;
    case kUngroup: return atForm && d->form && FomGetMarkedGroup(d->form);
    case kGroup: return atForm && d->form && !FomGetMarkedGroup(d->form) && MarkedBelow(d->form) >= 2;
    case kCopy:
    case kCut: return atForm && !plan && DirectChildMarked(edited);
    case kPaste:
    case kUndo: return atForm ? -1 : 0;
    case kCopyAll: return atForm && !plan;
    case kToFront:
    case kToBack: return atForm ? -1 : 0;
    case kDisplayDefaults: return !plan && atForm;
    case kPreferences: return d->form != nullptr;
    default: break;
  }
  if (id >= kFirstAlign && id <= kLastAlign) return plan ? 0 : -1;
  // The attribute items act on the marked objects of the form window only.
  if (id >= kFirstAttribute && id <= kLastAttribute) return !plan && atForm ? -1 : 0;
  return -1;
}

// The Edit pop-up of the frame's menu (one further on while the active child is maximised
// and its system menu comes first).
HMENU EditPopup(HWND documentWindow, HMENU menu) {
  HWND client = documentWindow ? GetParent(documentWindow) : nullptr;
  bool maximised = client && HIWORD(static_cast<DWORD>(SendMessage(client, WM_MDIGETACTIVE, 0, 0)));
  return GetSubMenu(menu, maximised ? 2 : 1);
}

int ItemPosition(HMENU popup, UINT id) {
  for (int i = 0, n = popup ? GetMenuItemCount(popup) : 0; i < n; ++i)
    if (GetMenuItemID(popup, i) == id) return i;
  return -1;
}

}  // namespace

void FetUpdateMenuItems(HMENU menu, const FormDocument* d) {
  for (int i = 0, n = GetMenuItemCount(menu); i < n; ++i) {
    if (HMENU sub = GetSubMenu(menu, i)) {
      FetUpdateMenuItems(sub, d);
      continue;
    }
    UINT id = GetMenuItemID(menu, i);
    if (id == 0 || id == static_cast<UINT>(-1) || IsKernelCommand(id)) continue;
    bool on = FormCommandHandled(static_cast<WORD>(id), d);
    EnableMenuItem(menu, id, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED));
  }
}

int FetMenuItemRule(WORD command, const FormDocument* d) {
  if (!d) return -1;
  return (d->flagsA & FORMA_DESIGN) ? DesignRule(command, d) : FetRunMenuRule(command, d);
}

void FetSetObjectVerbs(HWND documentWindow, HMENU menu, const FormDocument* d) {
  HMENU edit = menu ? EditPopup(documentWindow, menu) : nullptr;
  int position = ItemPosition(edit, kObjectVerb);
  if (position < 0) return;
  const FormObject* current = d->currentObject;
  DWORD object = current && current->type == FOMT_PICTURE ? FormPictureObject(current) : 0;
  OBXMSETMENUSTATE(edit, d->objectClient, object, position, kObjectVerb, kVerbCount);
  if (!FormCommandHandled(kObjectVerb, d)) Enable(edit, kObjectVerb, false);
}

void FetUpdateDesignMenu(HWND documentWindow, HMENU menu, FormDocument* d) {
  if (!menu || !d) return;
  bool plan = Plan(d);
  FetUpdateMenuItems(menu, d);
  Enable(menu, kSave, !plan && (d->flagsA & FORMA_MODIFIED));
  Enable(menu, kSaveAs, !plan);
  Enable(menu, kClose, true);
  Check(menu, kPlan, plan);
  if (!formModule.runOnly) Check(menu, kDesign, !plan);
  Check(menu, kKeepTool, d->flagsA & FORMA_KEEPTOOL);
  Check(menu, kPalette, d->flagsA & FORMA_PALETTE);
  Check(menu, kRibbon, d->flagsA & FORMA_DESIGNRIBBON);
  Check(menu, kGrid, d->flagsA & FORMA_GRID);
  Check(menu, kSnap, d->flagsA & FORMA_SNAP);
  Check(menu, kTabOrder, JFEDGETGLOBALFLAGS() & JFED_GF_TABORDER);
  // The Undo item names the step it takes back; it stays grayed where the rules gray it.
  if (DesignWindow(d) && DesignWindow(d) == Valid(d->formWindow)) FetUndoMenuText(d->documentWindow, menu, kUndo);
  if (!FormCommandHandled(kUndo, d)) Enable(menu, kUndo, false);
  FetSetObjectVerbs(documentWindow, menu, d);
}

