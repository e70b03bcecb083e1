// The export registry: each deliverable (and the program) declares its exported
// procedures once, and GetProcAddress and callbacks resolved by name find them without
// regard to case, by name or by ordinal. GetProcAddress then also looks among the
// module's own exported functions (the name as given, in upper case, then in any case).
//
// In one source file of the deliverable:
//
//   ORVEK_EXPORTS(
//     ORVEK_EXPORT(RPXGETSCREENINCHES)
//     ORVEK_EXPORT_ORDINAL(ToolsUpperCase, 12)
//     ORVEK_EXPORT_AS("LibMain", RptLibMain))
//
// The table registers itself while the module loads (a static object) and leaves the
// registry when the module unloads. A module's own callbacks are found with
// win::FindExport(instance, "RpxXevEvalVar").
#pragma once

#include "platform/win/win_types.h"

namespace win {

struct ExportEntry {
  const char* name;  // null ends the table
  FARPROC proc;
  WORD ordinal;      // 0 when the procedure has no ordinal
};

// Registers the table of the module whose image holds it; the table must live as long as
// the module (a static array).
void RegisterExports(const ExportEntry* table);
void UnregisterExports(const ExportEntry* table);

// The exported procedure of a module by name (case-insensitive) or by ordinal
// (MAKEINTRESOURCE); null when the module has none of that name.
FARPROC FindExport(HINSTANCE module, LPCSTR nameOrOrdinal);

// The instance of the module whose image holds an address (a function or a static of the
// module); the module is registered on first sight. For the resource loaders and for code
// that needs its own instance handle.
HINSTANCE ModuleFromAddress(const void* address);
// The dlopen handle of a module (for dlsym), or null.
void* ModuleSystemHandle(HINSTANCE module);

// Holds a table registered for the module's life.
class ExportRegistration {
 public:
  explicit ExportRegistration(const ExportEntry* table) : table_(table) { RegisterExports(table); }
  ~ExportRegistration() { UnregisterExports(table_); }
  ExportRegistration(const ExportRegistration&) = delete;
  ExportRegistration& operator=(const ExportRegistration&) = delete;

 private:
  const ExportEntry* table_;
};

// Function pointers to and from FARPROC, through the one type that warns no cast
// (-Wcast-function-type): win::ProcAs<int (*)(int)>(GetProcAddress(module, "WEP")).
template <class F>
inline FARPROC AsFarProc(F* f) {
  return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(f));
}
template <class T>
inline T ProcAs(FARPROC p) {
  return reinterpret_cast<T>(reinterpret_cast<void (*)()>(p));
}

}  // namespace win

#define ORVEK_EXPORT(fn) {#fn, ::win::AsFarProc(&fn), 0},
#define ORVEK_EXPORT_ORDINAL(fn, ordinal) {#fn, ::win::AsFarProc(&fn), (ordinal)},
#define ORVEK_EXPORT_AS(name, fn) {name, ::win::AsFarProc(&fn), 0},
#define ORVEK_EXPORTS(...)                                                              \
  namespace {                                                                           \
  const ::win::ExportEntry orvekExportTable[] = {__VA_ARGS__{nullptr, nullptr, 0}};     \
  const ::win::ExportRegistration orvekExportRegistration(orvekExportTable);           \
  }
