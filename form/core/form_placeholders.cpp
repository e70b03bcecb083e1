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
// Unused while every service is built.
[[maybe_unused]] void Note(const char* name) { appkrn::LogNote(std::string("FRMDOC: ") + name + " is not built yet"); }
}  // namespace

// X(result type, name, parameter types, failure value); void services leave it empty.
// Every service is built: the list is empty.
#define FORM_PLACEHOLDERS(X)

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
  static const FormPlaceholder table[] = {FORM_PLACEHOLDERS(FORM_PLACEHOLDER_ENTRY){nullptr, nullptr, nullptr}};
  return table;
}
