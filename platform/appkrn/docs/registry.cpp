// The document-type registry: loading the document and filter modules, their
// registration (KRNREGISTERDOC, REGACTIVITY, JOLEREGISTERSERVERACTIVITY) and the
// capability queries. A module that is missing or refuses to register is left out with
// a note in the log, so the kernel runs with whatever documents are installed.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/appkrn/appkrn_transfer.h"
#include "platform/appkrn/docs/kernel_internal.h"
#include "platform/win/exports.h"

namespace appkrn {

// Keeps the kernel's one shared state object, built on first use, and fills its document type
// table and filter list from loaded libraries. A document type is known by its position in the
// table: LoadDocumentModule passes that index to the module, and a REGACTIVITY call made during
// registration finds the same entry through `registering`. The lookups and capability queries read
// this table, so they depend on what has been loaded so far. UnloadModules empties it, after which
// earlier indexes and entry pointers no longer hold.
Kernel& K() {
  static Kernel kernel;
  return kernel;
}

std::string UpperDatabase(const char* database) {
  std::string s = database ? database : "";
  // toupper is undefined for negative values, so characters above 127 go through unsigned char
  // first.
  for (char& c : s) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  return s;
}

// Notes are the system's texts; the terminal reads UTF-8.
void LogNote(const std::string& text) {
  // The note is kept whatever ORVEK_LOG says; the variable only decides whether it is also
  // printed, and unset, empty or exactly "0" means no.
  K().log.push_back(text);
  const char* env = getenv("ORVEK_LOG");
  if (env && *env && strcmp(env, "0") != 0) std::fprintf(stderr, "orvek: %s\n", win::Utf8FromAnsi(text).c_str());
}

const std::vector<std::string>& LogNotes() { return K().log; }

const std::vector<std::string>& StandardDocumentModules() {
  static const std::vector<std::string> names = {"QRYDOC", "SQLPAD", "CATDOC",
                                                 "TABDOC", "FRMDOC", "CHARTDOC"};
  return names;
}

const std::vector<std::string>& StandardFilterModules() {
  static const std::vector<std::string> names = {"DBFFLT", "PDXFLT", "XFRFLT", "CSVFLT"};
  return names;
}

HINSTANCE KernelInstance() {
  // Finds the module by an address inside it, so the handle is that of the binary holding this
  // code.
  static HINSTANCE instance = win::ModuleFromAddress(reinterpret_cast<const void*>(&K));
  return instance;
}

bool LoadDocumentModule(const std::string& name) {
  Kernel& k = K();
  HINSTANCE module = LoadLibrary(name.c_str());
  // LoadLibrary follows the Win16 convention here: a value below 32 is an error code, not a
  // handle, and must not be freed.
  if (reinterpret_cast<uintptr_t>(module) < 32) {
    LogNote("document module " + name + " is not installed; skipped");
    return false;
  }
  auto proc = [&](const char* entry) { return GetProcAddress(module, entry); };
  auto registerDoc = win::ProcAs<KRNREGISTERDOCPROC>(proc("KRNREGISTERDOC"));
  auto create = win::ProcAs<KRNCREATEDOCPROC>(proc("KRNCREATEDOC"));
  // Only these two entry points are required; the others looked up below may stay null, so they
  // need a check before a call.
  if (!registerDoc || !create) {
    LogNote("module " + name + " is no document module (no KRNREGISTERDOC/KRNCREATEDOC); skipped");
    FreeLibrary(module);
    return false;
  }
  DocTypeEntry entry;
  entry.module = module;
  entry.moduleName = name;
  entry.create = create;
  entry.createOle = win::ProcAs<KRNCREATEOLEDOCPROC>(proc("KRNCREATEOLEDOC"));
  entry.execute = win::ProcAs<KRNEXECUTEPROC>(proc("KRNEXECUTE"));
  entry.fileDescription = win::ProcAs<KRNGETDOCFILEDESCPROC>(proc("KRNGETDOCFILEDESC"));
  entry.parseCommandLine = win::ProcAs<KRNPARSECMDLINEPROC>(proc("KRNPARSECMDLINE"));
  // The entry goes into the table before the module registers, because REGACTIVITY writes into it
  // during that call. With two types loaded, the new one gets index 2 and `registering` is 2 until
  // the call returns.
  k.types.push_back(entry);
  int index = static_cast<int>(k.types.size()) - 1;
  k.registering = index;
  DocTypeInfo info{};
  BOOL ok = registerDoc(&info, KernelInstance(), static_cast<WORD>(index));
  // From here on REGACTIVITY returns FALSE again.
  k.registering = -1;
  if (!ok) {
    k.types.pop_back();
    FreeLibrary(module);
    LogNote("document module " + name + " refused to register; skipped");
    return false;
  }
  // Only `info` is replaced, so the activity stored during registration survives. The entry is
  // reached by index because growth of the vector would move it. The instance is set afterwards,
  // overriding whatever the module wrote there.
  k.types[index].info = info;
  k.types[index].info.instance = module;
  k.modules.push_back(module);
  return true;
}

// Names are compared without regard to case; an unknown module gets an empty list. The first field
// tells formats apart where one module serves several, as XFRFLT does.
std::vector<FilterFileType> StandardFilterTypes(const std::string& module) {
  const WORD both = DFF_IMPORT | DFF_EXPORT;
  if (lstrcmpi(module.c_str(), "DBFFLT") == 0) return {{"", "dBASE-Datei (*.DBF)", "*.DBF", both}};
  if (lstrcmpi(module.c_str(), "PDXFLT") == 0) return {{"", "Paradox-Tabelle (*.DB)", "*.DB", both}};
  if (lstrcmpi(module.c_str(), "XFRFLT") == 0)
    return {{"Excel", "Excel-Tabelle (*.XLS)", "*.XLS", both},
            {"Lotus 1-2-3 1.0", "Lotus 1-2-3 1.0 (*.WKS)", "*.WKS", both},
            {"Lotus 1-2-3 2.0", "Lotus 1-2-3 2.0 (*.WK1)", "*.WK1", both},
            {"Lotus 1-2-3 3.0", "Lotus 1-2-3 3.0 (*.WK3)", "*.WK3", both}};
  if (lstrcmpi(module.c_str(), "CSVFLT") == 0) return {{"", "CSV-Datei (*.CSV)", "*.CSV", both}};
  return {};
}

bool LoadFilterModule(const std::string& name, std::vector<FilterFileType> types) {
  HINSTANCE module = LoadLibrary(name.c_str());
  if (reinterpret_cast<uintptr_t>(module) < 32) {
    LogNote("filter module " + name + " is not installed; skipped");
    return false;
  }
  if (!GetProcAddress(module, "DFFINITIALIZE")) {
    FreeLibrary(module);
    LogNote("filter module " + name + " has no DFFINITIALIZE; skipped");
    return false;
  }
  // The caller's types win; the standard ones only fill an empty list. A module with neither is
  // still added, with no file types.
  if (types.empty()) types = StandardFilterTypes(name);
  K().filters.push_back({name, module, std::move(types)});
  return true;
}

void UnloadModules() {
  Kernel& k = K();
  for (auto& f : k.filters) FreeLibrary(f.module);
  k.filters.clear();
  // Document modules are released in reverse order of loading. The type entries hold procedure
  // addresses inside them, so no type may be called from here on.
  for (auto it = k.modules.rbegin(); it != k.modules.rend(); ++it) FreeLibrary(*it);
  k.modules.clear();
  k.types.clear();
  k.editTokens.clear();
  k.modeless.clear();
}

WORD NewDocumentMode(int typeIndex) {
  const DocTypeInfo* t = DocType(typeIndex);
  // A type with an empty prompt for new documents starts in open mode; an invalid index falls to
  // the new mode.
  return t && !t->newPrompt[0] ? KRNCREATEDOC_OPEN : KRNCREATEDOC_NEW;
}

// False can mean a bad index, a type without a parser, or a parser that declined the text.
bool ParseTypeCommandLine(int typeIndex, const char* tail) {
  Kernel& k = K();
  if (typeIndex < 0 || typeIndex >= DocTypeCount() || !k.types[typeIndex].parseCommandLine) return false;
  return k.types[typeIndex].parseCommandLine(k.frame, k.frame, tail ? tail : "") != FALSE;
}

int DocTypeCount() { return static_cast<int>(K().types.size()); }

// The pointer leads into the vector, so loading another type or unloading may invalidate it.
const DocTypeInfo* DocType(int typeIndex) {
  if (typeIndex < 0 || typeIndex >= DocTypeCount()) return nullptr;
  return &K().types[typeIndex].info;
}

// The window class identifies the type; if two types share a class name, the lower index wins.
int DocTypeOfWindow(HWND document) {
  if (!document || !IsWindow(document)) return -1;
  char cls[64] = {};
  GetClassName(document, cls, sizeof cls);
  const auto& types = K().types;
  for (size_t i = 0; i < types.size(); ++i)
    if (lstrcmpi(types[i].info.className, cls) == 0) return static_cast<int>(i);
  return -1;
}

}  // namespace appkrn

using namespace appkrn;

namespace {

std::string Copy(const char* s) { return s ? s : ""; }

}  // namespace

extern "C" {

BOOL REGACTIVITY(const ActivityRegInfo* info) {
  Kernel& k = K();
  // Accepted only while a module is registering, and only with a server name.
  if (!info || k.registering < 0 || !info->serverName || !*info->serverName) return FALSE;
  Activity& a = k.types[k.registering].activity;
  a.registered = true;
  a.serverName = Copy(info->serverName);
  a.description = Copy(info->description);
  a.oleServer = info->oleServer != 0;
  a.extension = Copy(info->extension);
  a.openCommand = Copy(info->openCommand);
  a.printCommand = Copy(info->printCommand);
  a.verbs.clear();
  // The verbs are strings laid end to end, closed by an empty one: "Edit\0Open\0\0" yields "Edit"
  // and "Open".
  if (info->verbs)
    for (const char* v = info->verbs; *v; v += strlen(v) + 1) a.verbs.emplace_back(v);
  return TRUE;
}

// Takes the index explicitly, so unlike REGACTIVITY it does not depend on a registration being in
// progress.
BOOL JOLEREGISTERSERVERACTIVITY(LPCSTR serverName, WORD typeIndex) {
  Kernel& k = K();
  if (!serverName || typeIndex >= k.types.size()) return FALSE;
  k.types[typeIndex].activity.oleServerName = serverName;
  return TRUE;
}

int DLLQUERYCAPABILITIES(int after, WORD, DWORD mask) {
  const auto& types = K().types;
  // Passing the last result back continues the search: -1 starts at 0, 2 goes on at 3. A type must
  // have all bits of the mask, so capabilities 2 fail mask 6, while mask 0 matches every type.
  for (int i = after < 0 ? 0 : after + 1; i < static_cast<int>(types.size()); ++i)
    if ((types[i].info.capabilities & mask) == mask) return i;
  return -1;
}

}  // extern "C"
