// The kernel's own texts for the user (resources/appkrn/appkrn.rc, ids in appkrn_ids.h):
// messages, status line texts and the captions of the dialogs it builds itself.
#pragma once

#include <string>

#include "platform/appkrn/appkrn_frame.h"
#include "platform/win/win_resource.h"
#include "resources/appkrn/appkrn_ids.h"

namespace appkrn {

// As win::ModuleText / win::ModuleTextf give them for the kernel's module.
inline const char* KrnText(UINT id) { return win::ModuleText(KernelInstance(), id); }
template <class... Args>
std::string KrnTextf(UINT id, Args... args) {
  return win::ModuleTextf(KernelInstance(), id, args...);
}

}  // namespace appkrn
