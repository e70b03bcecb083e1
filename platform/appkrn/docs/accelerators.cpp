// A document type's accelerator table. Documents switch tables with their mode (a form
// in design or at run time); the message loop reads the type's entry on every key, so
// the new table takes effect with the next message. The table stays the document's: it
// was loaded from the document's module and goes with it.
#include "platform/appkrn/docs/kernel_internal.h"

extern "C" void DOCCHANGEACCEL(WORD typeIndex, HACCEL accelerators) {
  appkrn::Kernel& k = appkrn::K();
  if (typeIndex >= k.types.size()) return;
  k.types[typeIndex].info.accelerators = accelerators;
}
