// The form document as a client of the object manager: its registration when the window
// is created, and the manager's reports about objects, which reach the picture showing
// the object.
//
// A picture learns of an object it does not show yet in one way only: the object is
// tied to its window and flagged new (editor object flag 2) when the picture asks for
// it (insert, paste), and then delivered (FormDeliverObject). A report about an object
// goes to the picture that holds or shows it, so that the change of one picture's object
// never lands in another; a new object nobody shows goes to the document's current object.
#include "form/core/form_objlib.h"

#include "common/document_links.h"
#include "form/core/form_document.h"
#include "form/core/form_module.h"
#include "form/core/form_resource.h"
#include "form/core/frmobj.h"
#include "form/runtime/frt_services.h"
#include "platform/appkrn/appkrn_formed.h"
#include "platform/appkrn/appkrn_protocol.h"
#include "platform/objlib/objlib.h"

namespace {

constexpr WORD kNewObjectFlag = 2;
constexpr WORD kFirstVerbCommand = 7368, kEditMenuObjectPosition = 14;

bool HoldsObject(FormObject* o, DWORD object) {
  if (o->type != FOMT_PICTURE) return false;
  return FormPictureObject(o) == object ||
         (o->window && static_cast<DWORD>(SendMessage(o->window, JFEDPM_GETOBJECT, 0, 0)) == object);
}

}  // namespace

DWORD FormPictureObject(const FormObject* picture) {
  return picture ? static_cast<DWORD>(reinterpret_cast<uintptr_t>(picture->dependents)) : 0;
}

FormObject* FormFindPictureOfObject(FormObject* form, DWORD object) {
  if (!form || !object) return nullptr;
  for (FormObject* c = form->firstChild; c; c = c->nextSibling) {
    if (HoldsObject(c, object)) return c;
    for (FormObject* g = c->firstChild; g; g = g->nextSibling)
      if (HoldsObject(g, object)) return g;
  }
  return nullptr;
}

BOOL FormDeliverObject(FormObject* picture, DWORD object, BOOL keep) {
  if (!picture || !object) return FALSE;
  if (JFEDQUERYOBJECTFLAGS(object, kNewObjectFlag)) JFEDSETOBJECTFLAGS(object, kNewObjectFlag, FALSE);
  FomSendMessage(picture, FOMM_OBJECTNOTIFY, static_cast<LPARAM>(object), keep ? 1 : 0);
  return TRUE;
}

BOOL FormRegisterObjectClient(HWND window, FormDocument* document) {
  if (!window || !document) return FALSE;
  char title[FORM_FILESIZE + 16] = "", caption[40] = "";
  SendMessage(window, KDM_GETFILENAME, 0, reinterpret_cast<LPARAM>(title));
  FormLoadString(IDS_FORM_ERRORCAPTION, caption, sizeof caption);
  document->objectClient =
      DocRegisterObjectClient(window, title, "", caption, kFirstVerbCommand, kEditMenuObjectPosition, 0);
  if (document->objectClient) OBXMSETNOTIFY(document->objectClient, FORMOBXNOTIFY, document);
  return TRUE;
}

void FormUnregisterObjectClient(FormDocument* document) {
  if (!document || !document->objectClient) return;
  OBXMUNREGISTERCLIENT(document->objectClient);
  document->objectClient = 0;
}

extern "C" LONG CALLBACK FORMOBXNOTIFY(DWORD value, DWORD object, WORD code, LPVOID instance) {
  if (code != OBXN_CHANGED && code != OBXN_SAVED) return JFEDOBXMNOTIFY(value, object, code, instance);
  auto* document = static_cast<FormDocument*>(instance);
  if (!document) return 1;
  bool isNew = JFEDQUERYOBJECTFLAGS(object, kNewObjectFlag) != 0;
  FormObject* picture = FormFindPictureOfObject(document->form, object);
  if (!picture && isNew && document->currentObject && document->currentObject->type == FOMT_PICTURE)
    picture = document->currentObject;
  if (picture) {
    FormDeliverObject(picture, object, code == OBXN_SAVED);
  } else if (isNew) {
    JFEDSETOBJECTFLAGS(object, kNewObjectFlag, FALSE);
  }
  return 1;
}
