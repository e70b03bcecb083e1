// The design commands of a table column (its FOMM_COMMAND): the attribute dialogs open
// over the document window, three levels above the column's window (column, table
// window, form window, document window). Every command then goes to FOMDEFPROC.
#include "form/core/form_classes.h"
#include "form/core/form_dialogs.h"
#include "form/core/form_document.h"
#include "form/core/form_prefs.h"
#include "form/designer/fet_services.h"
#include "form/runtime/frt_services.h"

LRESULT FetObjectCommandProc(FormObject* column, UINT message, LPARAM p1, LPARAM p2) {
  WORD command = LOWORD(static_cast<DWORD>(p1));
  bool attribute = message == FOMM_COMMAND && command >= FOMCMD_FONT && command <= FOMCMD_FORMULAS && !(command & 1);
  HWND owner = column && column->window ? column->window : nullptr;
  for (int level = 0; owner && level < 3; ++level) owner = GetParent(owner);
  FormDocument* document = column ? FrtGetObjectDocument(column) : nullptr;
  if (attribute && owner && document && !FomClsBoundCommand(column, command, owner, document)) {
    switch (command) {
      case FOMCMD_FONT: FormChooseMarkedFont(owner, document, FORMFONT_OBJECT); break;
      case FOMCMD_DISPLAY: FetShowColDisplayDialog(owner, document); break;
      case FOMCMD_PROPERTIES: FetShowColumnPropDialog(owner, document); break;
    }
  }
  return FOMDEFPROC(column, message, p1, p2);
}
