// The services of the run time and designer that are not built yet. Each answers the
// failure value of its contract and writes one log note naming itself; the list below is
// the one place that names them (a test prints it). A service leaves the list when it is
// built in its own file.
#include "form/core/form_placeholders.h"

#include <string>

#include "form/core/form_page.h"
#include "form/designer/fet_services.h"
#include "form/runtime/frt_services.h"
#include "platform/appkrn/appkrn_frame.h"

namespace {
void Note(const char* name) { appkrn::LogNote(std::string("FRMDOC: ") + name + " is not built yet"); }

// Without the conflict dialog the failed rows of an apply come back, both kinds: nothing
// the user typed is lost.
constexpr WORD kKeepBothKinds = 0x0101;
// The first byte of a field's validation block: must be unique, must exist already.
constexpr BYTE kUniqueRule = 0x02, kMustExistRule = 0x04;

LRESULT CALLBACK HasKeyRule(FormObject* object, LPARAM, LPARAM) {
  void* block = nullptr;
  WORD length = 0;
  return FomGetPropPtr(object, FOMP_VALIDATION, &block, &length) && block && length &&
         (*static_cast<const BYTE*>(block) & (kUniqueRule | kMustExistRule));
}
}  // namespace

// Until the rule checks are built, a value of a field with a validation block is refused;
// one without has no rule to meet.
BOOL FrtCheckValueRules(FormObject* object, LPCSTR, WORD) {
  void* block = nullptr;
  WORD length = 0;
  if (!FomGetPropPtr(object, FOMP_VALIDATION, &block, &length) || !block || !length) return TRUE;
  Note("FrtCheckValueRules");
  return FALSE;
}

// Until the rule checks are built, a form with a must-be-unique or must-exist rule is
// refused the apply (and Edit, elsewhere); one without has nothing to check.
BOOL FrtCheckRowsBeforeApply(FormObject* object, WORD) {
  if (!FomEnumObjects(object, nullptr, TRUE, HasKeyRule, 0, 0, FOME_EVERY | FOME_STOPONNONZERO)) return TRUE;
  Note("FrtCheckRowsBeforeApply");
  return FALSE;
}

// X(result type, name, parameter types, failure value); void services leave it empty.
#define FORM_PLACEHOLDERS(X)                                                                           \
  X(void, FrtResetCounters, (FormObject*), )                                                           \
  X(void, FrtSetInitialValues, (FormObject*, LONG), )                                                  \
  X(int, FrtRunSortDialog, (HWND, FormDocument*, FormObject*), 0)                                      \
  X(int, FrtRunTableDialog, (HWND, FormDocument*), 0)                                                  \
  X(WORD, FrtAskApplyConflicts, (HWND, WORD), kKeepBothKinds)                                         \
  X(BOOL, FrtIsFieldRequired, (FormObject*), FALSE)                                                   \
  X(BOOL, FrtRenameSortColumn, (FormObject*, LPCSTR, LPCSTR), FALSE)                                   \
  X(void, FrtApplyRuleColor, (FormObject*, LPCSTR), )                                                  \
  X(int, FrtRunLookup, (FormObject*, void*, FormObject*), 0)                                           \
  X(int, FrtCollectLookups, (FormObject*, void*), 0)                                                   \
  X(void, FetRegisterClipboardFormats, (), )                                                           \
  X(void, FetUndoTerm, (), )                                                                           \
  X(int, FetRunNewFormWizard, (HWND, FormDocument*), 0)                                                \
  X(BOOL, FetCreatePlanWindow, (HWND, FormDocument*), FALSE)                                           \
  X(void, FetEnablePlanMenus, (FormDocument*), )                                                       \
  X(void, FetEnableDesignRibbon, (FormDocument*), )                                                    \
  X(void, FetShowToolPalette, (HWND, FormDocument*, BOOL), )                                           \
  X(void, FetHideToolPalette, (HWND, FormDocument*), )                                                 \
  X(int, FetShowPreferencesDialog, (HWND, FormDocument*), 0)                                           \
  X(int, FetShowObjectInfoDialog, (HWND, FormDocument*), 0)                                            \
  X(int, FetShowDisplayDefaultsDialog, (HWND, FormDocument*), 0)                                       \
  X(void, FetUndo, (HWND), )                                                                           \
  X(void, FetCopyMarked, (HWND, FormDocument*, BOOL), )                                                \
  X(void, FetPaste, (HWND, FormDocument*), )                                                           \
  X(void, FetClearUndo, (HWND), )                                                                      \
  X(FormObject*, FetFindMarkedChild, (HWND, BOOL), nullptr)                                            \
  X(void, FetMoveMarkedTo, (WORD, int, int, int, HWND, int, BOOL), )                                   \
  X(void, FetRunCopy, (HWND, FormDocument*), )                                                         \
  X(void, FetRunPaste, (HWND, FormDocument*), )                                                        \
  X(void, FetRunCut, (HWND, FormDocument*), )                                                          \
  X(void, FetRunClear, (HWND, FormDocument*), )                                                        \
  X(void, FetRunUndo, (HWND, FormDocument*), )                                                         \
  X(void, FetNotifyChild, (HWND, WORD, WORD, WORD, WORD, WORD), )                                      \
  X(void, FetNotifyIgnore, (HWND, WORD, WORD), )                                                       \
  X(int, FetShowColumnDialog, (HWND, FormDocument*, WORD), 0)                                          \
  X(int, FetShowEditDisplayDialog, (HWND, FormDocument*), 0)                                           \
  X(int, FetShowMultiDisplayDialog, (HWND, FormDocument*), 0)                                          \
  X(int, FetShowMutDisplayDialog, (HWND, FormDocument*), 0)                                            \
  X(int, FetShowListDisplayDialog, (HWND, FormDocument*), 0)                                           \
  X(int, FetShowLineDisplayDialog, (HWND, FormDocument*), 0)                                           \
  X(int, FetShowStaticDisplayDialog, (HWND, FormDocument*), 0)                                         \
  X(int, FetShowGroupDisplayDialog, (HWND, FormDocument*), 0)                                          \
  X(int, FetShowFrameDisplayDialog, (HWND, FormDocument*), 0)                                          \
  X(int, FetShowTableDisplayDialog, (HWND, FormDocument*), 0)                                          \
  X(int, FetShowPictureDisplayDialog, (HWND, FormDocument*), 0)                                        \
  X(int, FetShowEditPropDialog, (HWND, FormDocument*), 0)                                              \
  X(int, FetShowMultiPropDialog, (HWND, FormDocument*), 0)                                             \
  X(int, FetShowListPropDialog, (HWND, FormDocument*, WORD), 0)                                        \
  X(int, FetShowCheckPropDialog, (HWND, FormDocument*, WORD), 0)                                       \
  X(int, FetShowRadioPropDialog, (HWND, FormDocument*, WORD), 0)                                       \
  X(int, FetShowPicturePropDialog, (HWND, FormDocument*, WORD), 0)                                     \
  X(int, FetShowVerifyDialog, (HWND, FormDocument*, WORD, WORD), 0)                                    \
  X(int, FetShowLookupDialog, (HWND, FormDocument*), 0)                                                \
  X(BOOL, FetFillListFromProp, (HWND, FormDocument*, FormObject*, WORD, WORD), FALSE)                  \
  X(int, FetShowColDisplayDialog, (HWND, FormDocument*), 0)                                            \
  X(int, FetShowColumnPropDialog, (HWND, FormDocument*), 0)                                            \

#define FORM_PLACEHOLDER_DEFINE(result, name, params, failure) \
  result name params {                                         \
    Note(#name);                                               \
    return failure;                                            \
  }
#define FORM_PLACEHOLDER_ENTRY(result, name, params, failure) \
  {#name, #failure[0] ? #failure : "(none)", ::win::AsFarProc(static_cast<result(*) params>(&name))},

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
#endif
FORM_PLACEHOLDERS(FORM_PLACEHOLDER_DEFINE)
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

const FormPlaceholder* FormPlaceholders() {
  static const FormPlaceholder table[] = {
      FORM_PLACEHOLDERS(FORM_PLACEHOLDER_ENTRY){"FrtCheckRowsBeforeApply", "FALSE for a form with key rules",
                                                ::win::AsFarProc(&FrtCheckRowsBeforeApply)},
      {"FrtCheckValueRules", "FALSE for a field with rules", ::win::AsFarProc(&FrtCheckValueRules)},
      {nullptr, nullptr, nullptr}};
  return table;
}
