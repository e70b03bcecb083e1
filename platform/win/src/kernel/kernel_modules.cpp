// Modules: instance handles, LoadLibrary/FreeLibrary with library entry and exit, the
// export registry behind GetProcAddress, and the address -> module map that tells whose
// local blocks a LocalAlloc makes.
//
// A module is a loaded object (the program or a shared library), keyed by its base
// address. It is registered on first sight: when it registers its export table, when
// LoadLibrary loads it, or when code in it calls a Local* function. States of a library:
//   mapped (by the system or by LoadLibrary) -> started (LibMain answered nonzero; run by
//   LoadLibrary, or for libraries the system loaded with the program, at the first module
//   call) -> stopped (WEP run: its last FreeLibrary, or RunLibraryExits at exit).
// A library that another loaded object needs (DT_NEEDED) or that the system loaded with
// the program stays started until exit, however often FreeLibrary is called.
#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/win/exports.h"
#include "platform/win/handle_table.h"
#include "platform/win/src/kernel/kernel_internal.h"

namespace win {
namespace {

struct Module {
  HINSTANCE instance = nullptr;
  std::string name;      // upper case, no "lib" or extension: "RPTENG"
  std::string hostPath;  // the object's file
  uintptr_t base = 0;
  void* dl = nullptr;          // our dlopen reference, if any
  int loads = 0;               // LoadLibrary calls not yet freed
  bool systemLoaded = false;   // mapped by the system, not by our LoadLibrary
  bool program = false;
  bool started = false;        // entry run (or nothing to run)
  unsigned startOrder = 0;
  unsigned registrationOrder = 0;  // when its first export table arrived
  std::vector<const ExportEntry*> tables;
  bool symbolsRead = false;
  std::vector<std::pair<std::string, FARPROC>> symbols;  // exported functions, upper case
};

struct Range {
  uintptr_t start, end, base;
  std::string path;
};

class Modules {
 public:
  Modules() {
    // Values below 32 are LoadLibrary's error codes, never instances.
    for (int i = 1; i < 32; ++i) table_.Add(&reserved_);
  }

  std::recursive_mutex mutex;

  Module* Get(HINSTANCE h) {
    Module* m = table_.Get(h);
    return m == &reserved_ ? nullptr : m;
  }

  Module* ByBase(uintptr_t base) {
    auto it = byBase_.find(base);
    return it == byBase_.end() ? nullptr : it->second;
  }

  Module* ByName(std::string_view name) {
    Module* found = nullptr;
    table_.ForEach([&](HINSTANCE, Module* m) {
      if (m != &reserved_ && !found && m->name == name) found = m;
    });
    return found;
  }

  Module* Add(uintptr_t base, std::string path, bool program) {
    auto* m = new Module;
    m->base = base;
    m->program = program;
    m->systemLoaded = true;
    m->hostPath = std::move(path);
    m->name = NameFromPath(m->hostPath, program);
    m->instance = table_.Add(m);
    if (!m->instance) {
      delete m;
      return nullptr;
    }
    byBase_[base] = m;
    return m;
  }

  void Remove(Module* m) {
    ++generation_;
    byBase_.erase(m->base);
    table_.Remove(m->instance);
    delete m;
  }

  template <class F>
  void ForEach(F f) {
    table_.ForEach([&](HINSTANCE, Module* m) {
      if (m != &reserved_) f(m);
    });
  }

  // The module holding an address, registering it on first sight.
  Module* ForAddress(const void* address) {
    uintptr_t a = reinterpret_cast<uintptr_t>(address);
    const Range* r = FindRange(a);
    if (!r) {
      RefreshRanges();
      r = FindRange(a);
    }
    if (!r) return Program();
    if (Module* m = ByBase(r->base)) return m;
    return Add(r->base, r->path, r->path.empty());
  }

  Module* Program() {
    if (program_) return program_;
    RefreshRanges();
    for (const Range& r : ranges_)
      if (r.path.empty()) {
        program_ = ByBase(r.base);
        if (!program_) program_ = Add(r.base, "", true);
        break;
      }
    if (!program_) program_ = Add(0, "", true);
    return program_;
  }

  void RefreshRanges() {
    ranges_.clear();
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* self) {
          auto* mods = static_cast<Modules*>(self);
          std::string path = info->dlpi_name ? info->dlpi_name : "";
          if (path.find("linux-vdso") != std::string::npos) return 0;
          uintptr_t low = UINTPTR_MAX, high = 0;
          for (int i = 0; i < info->dlpi_phnum; ++i) {
            const auto& ph = info->dlpi_phdr[i];
            if (ph.p_type != PT_LOAD) continue;
            low = std::min<uintptr_t>(low, info->dlpi_addr + ph.p_vaddr);
            high = std::max<uintptr_t>(high, info->dlpi_addr + ph.p_vaddr + ph.p_memsz);
          }
          if (low >= high) return 0;
          // dladdr's base is the lowest mapped address; key modules by the same value.
          Dl_info di{};
          uintptr_t base = low;
          if (dladdr(reinterpret_cast<void*>(low), &di) && di.dli_fbase)
            base = reinterpret_cast<uintptr_t>(di.dli_fbase);
          mods->ranges_.push_back({low, high, base, path});
          return 0;
        },
        this);
    std::sort(ranges_.begin(), ranges_.end(),
              [](const Range& x, const Range& y) { return x.start < y.start; });
  }

  const Range* FindRange(uintptr_t a) const {
    auto it = std::upper_bound(ranges_.begin(), ranges_.end(), a,
                               [](uintptr_t v, const Range& r) { return v < r.start; });
    if (it == ranges_.begin()) return nullptr;
    --it;
    return a < it->end ? &*it : nullptr;
  }

  const std::vector<Range>& ranges() const { return ranges_; }
  unsigned NextStartOrder() { return ++startOrder_; }
  unsigned generation() const { return generation_; }

  static std::string ProgramPath() {
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
  }

  static std::string NameFromPath(const std::string& path, bool program) {
    std::string file = program ? ProgramPath() : path;
    size_t slash = file.rfind('/');
    if (slash != std::string::npos) file = file.substr(slash + 1);
    if (!program && file.rfind("lib", 0) == 0) file = file.substr(3);
    size_t dot = file.find('.');
    if (dot != std::string::npos) file = file.substr(0, dot);
    return detail::FoldName(file);
  }

 private:
  Module reserved_;
  HandleTable<HINSTANCE, Module> table_;
  std::unordered_map<uintptr_t, Module*> byBase_;
  std::vector<Range> ranges_;
  Module* program_ = nullptr;
  unsigned startOrder_ = 0;
  unsigned generation_ = 0;
};

Modules& TheModules() {
  static auto* modules = new Modules;  // lives until the process ends: exit code uses it
  return *modules;
}

using LibMainProc = int (*)(HINSTANCE, WORD, WORD, LPSTR);
using WepProc = int (*)(int);

FARPROC FindInTables(const Module& m, LPCSTR nameOrOrdinal) {
  bool byOrdinal = IS_INTRESOURCE(nameOrOrdinal);
  WORD ordinal = static_cast<WORD>(reinterpret_cast<uintptr_t>(nameOrOrdinal));
  for (const ExportEntry* t : m.tables)
    for (const ExportEntry* e = t; e->name; ++e) {
      if (byOrdinal ? (ordinal && e->ordinal == ordinal) : detail::SameName(e->name, nameOrOrdinal))
        return e->proc;
    }
  return nullptr;
}

void* SystemHandle(Module& m) {
  if (m.dl) return m.dl;
  if (m.program) {
    m.dl = dlopen(nullptr, RTLD_NOW);
  } else if (!m.hostPath.empty()) {
    m.dl = dlopen(m.hostPath.c_str(), RTLD_NOW | RTLD_NOLOAD);
  }
  return m.dl;
}

// A table entry's address may have been bound to a namesake in another library (two
// libraries both exporting LibMain or WEP: the dynamic linker lets the first one loaded
// stand for both). The library's own definition is then found in its own object.
FARPROC OwnDefinition(Module& m, FARPROC p) {
  Dl_info di{};
  void* address = reinterpret_cast<void*>(p);
  if (!p || !dladdr(address, &di) || reinterpret_cast<uintptr_t>(di.dli_fbase) == m.base ||
      !di.dli_sname)
    return p;
  void* dl = SystemHandle(m);
  void* own = dl ? dlsym(dl, di.dli_sname) : nullptr;
  Dl_info oi{};
  if (own && dladdr(own, &oi) && reinterpret_cast<uintptr_t>(oi.dli_fbase) == m.base)
    return reinterpret_cast<FARPROC>(own);
  return p;
}

// Number of entries in a dynamic symbol table, from its hash table.
size_t SymbolCount(const ElfW(Dyn)* dyn, uintptr_t loadBias) {
  auto addr = [&](ElfW(Addr) a) { return a < loadBias ? a + loadBias : a; };
  const uint32_t* gnu = nullptr;
  const uint32_t* sysv = nullptr;
  for (auto* d = dyn; d->d_tag != DT_NULL; ++d) {
    if (d->d_tag == DT_GNU_HASH) gnu = reinterpret_cast<const uint32_t*>(addr(d->d_un.d_ptr));
    if (d->d_tag == DT_HASH) sysv = reinterpret_cast<const uint32_t*>(addr(d->d_un.d_ptr));
  }
  if (sysv) return sysv[1];
  if (!gnu) return 0;
  uint32_t nbuckets = gnu[0], symoffset = gnu[1], bloomSize = gnu[2];
  auto* buckets = reinterpret_cast<const uint32_t*>(
      reinterpret_cast<const char*>(gnu + 4) + bloomSize * sizeof(ElfW(Addr)));
  const uint32_t* chain = buckets + nbuckets;
  uint32_t last = 0;
  for (uint32_t i = 0; i < nbuckets; ++i) last = std::max(last, buckets[i]);
  if (last < symoffset) return symoffset;
  while (!(chain[last - symoffset] & 1)) ++last;
  return last + 1;
}

// The functions a module exports, for lookups by a name in another case.
void ReadSymbols(Module& m) {
  m.symbolsRead = true;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        auto* mod = static_cast<Module*>(data);
        const ElfW(Dyn)* dyn = nullptr;
        for (int i = 0; i < info->dlpi_phnum; ++i)
          if (info->dlpi_phdr[i].p_type == PT_DYNAMIC)
            dyn = reinterpret_cast<const ElfW(Dyn)*>(info->dlpi_addr + info->dlpi_phdr[i].p_vaddr);
        if (!dyn) return 0;
        Dl_info di{};
        if (!dladdr(dyn, &di) || reinterpret_cast<uintptr_t>(di.dli_fbase) != mod->base) return 0;
        uintptr_t bias = info->dlpi_addr;
        auto addr = [&](ElfW(Addr) a) { return a < bias ? a + bias : a; };
        const ElfW(Sym)* symtab = nullptr;
        const char* strtab = nullptr;
        for (auto* d = dyn; d->d_tag != DT_NULL; ++d) {
          if (d->d_tag == DT_SYMTAB) symtab = reinterpret_cast<const ElfW(Sym)*>(addr(d->d_un.d_ptr));
          if (d->d_tag == DT_STRTAB) strtab = reinterpret_cast<const char*>(addr(d->d_un.d_ptr));
        }
        if (!symtab || !strtab) return 1;
        size_t count = SymbolCount(dyn, bias);
        for (size_t i = 1; i < count; ++i) {
          const ElfW(Sym)& sym = symtab[i];
          int bind = ELF64_ST_BIND(sym.st_info);
          if (ELF64_ST_TYPE(sym.st_info) != STT_FUNC || sym.st_shndx == SHN_UNDEF ||
              (bind != STB_GLOBAL && bind != STB_WEAK) || ELF64_ST_VISIBILITY(sym.st_other) != STV_DEFAULT)
            continue;
          mod->symbols.emplace_back(detail::FoldName(strtab + sym.st_name),
                                    reinterpret_cast<FARPROC>(bias + sym.st_value));
        }
        return 1;
      },
      &m);
}

FARPROC FindProc(Module& m, LPCSTR nameOrOrdinal) {
  if (!nameOrOrdinal) return nullptr;
  if (FARPROC p = FindInTables(m, nameOrOrdinal)) return OwnDefinition(m, p);
  if (IS_INTRESOURCE(nameOrOrdinal)) return nullptr;
  void* dl = SystemHandle(m);
  if (!dl) return nullptr;
  // dlsym also searches the libraries a module needs; only the module's own symbols count.
  auto own = [&](const char* name) -> FARPROC {
    void* p = dlsym(dl, name);
    Dl_info di{};
    if (!p || !dladdr(p, &di) || reinterpret_cast<uintptr_t>(di.dli_fbase) != m.base) return nullptr;
    return reinterpret_cast<FARPROC>(p);
  };
  if (FARPROC p = own(nameOrOrdinal)) return p;
  std::string upper = detail::FoldName(nameOrOrdinal);
  if (FARPROC p = own(upper.c_str())) return p;
  if (!m.symbolsRead) ReadSymbols(m);
  for (const auto& [name, proc] : m.symbols)
    if (name == upper) return proc;
  return nullptr;
}

// Runs a library's entry; false when it refuses.
bool Start(Module& m) {
  if (m.started || m.program) {
    m.started = true;
    return true;
  }
  m.started = true;  // before the call: the entry may load other libraries
  m.startOrder = TheModules().NextStartOrder();
  // A library the system mapped is pinned, so that it cannot go away before its exit
  // procedure has run (when the library that needed it is unloaded).
  if (m.systemLoaded) SystemHandle(m);
  auto entry = ProcAs<LibMainProc>(FindProc(m, "LibMain"));
  if (!entry) return true;
  static char commandLine[1] = "";
  if (entry(m.instance, HandleToWord(m.instance), 0x1000, commandLine) != 0) return true;
  m.started = false;
  return false;
}

void Stop(Module& m, int exitKind) {
  if (!m.started || m.program) return;
  m.started = false;
  if (auto wep = ProcAs<WepProc>(FindProc(m, "WEP"))) wep(exitKind);
}

// Starts the libraries the system loaded (with the program or as another library's
// needs) that registered exports, in their registration order (dependencies first).
void RunExitsOnce() { RunLibraryExits(); }

void StartSystemLoaded() {
  std::vector<Module*> pending;
  TheModules().ForEach([&](Module* m) {
    if (!m->started && !m->program && m->systemLoaded && !m->tables.empty()) pending.push_back(m);
  });
  std::sort(pending.begin(), pending.end(),
            [](const Module* a, const Module* b) { return a->registrationOrder < b->registrationOrder; });
  for (Module* m : pending) Start(*m);
  if (!pending.empty()) atexit(RunExitsOnce);
}

std::string SearchLibrary(const std::string& file) {
  std::vector<std::string> folders;
  if (const char* env = std::getenv("ORVEK_LIB_PATH")) {
    std::string list = env;
    size_t pos = 0;
    while (pos <= list.size()) {
      size_t colon = list.find(':', pos);
      if (colon == std::string::npos) colon = list.size();
      if (colon > pos) folders.push_back(list.substr(pos, colon - pos));
      pos = colon + 1;
    }
  }
  std::string exe = Modules::ProgramPath();
  size_t slash = exe.rfind('/');
  if (slash != std::string::npos) {
    std::string dir = exe.substr(0, slash);
    folders.push_back(dir + "/../lib");
    folders.push_back(dir);
  }
  for (const std::string& dir : folders) {
    std::string path = dir + "/" + file;
    if (access(path.c_str(), R_OK) == 0) return path;
  }
  return {};
}

// The file name for a module name: "RPTENG", "rpteng.dll", "C:\X\RPTENG.DLL" -> librpteng.so.
// Empty when the name is not a plain module name.
std::string LibraryFile(LPCSTR name) {
  std::string_view n = name;
  size_t sep = n.find_last_of("\\/:");
  if (sep != std::string_view::npos) n = n.substr(sep + 1);
  size_t dot = n.find('.');
  if (dot != std::string_view::npos) n = n.substr(0, dot);
  if (n.empty() || n.size() > 64) return {};
  std::string lower;
  for (char c : n) {
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
              c == '_' || c == '-';
    if (!ok) return {};
    lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  }
  return "lib" + lower + ".so";
}

uintptr_t BaseOfHandle(void* dl) {
  link_map* lm = nullptr;
  if (dlinfo(dl, RTLD_DI_LINKMAP, &lm) != 0 || !lm) return 0;
  Dl_info di{};
  if (!dladdr(lm->l_ld, &di) || !di.dli_fbase) return 0;
  return reinterpret_cast<uintptr_t>(di.dli_fbase);
}

// Whether another loaded object lists the module's file among its needed libraries.
bool NeededByOthers(const Module& m) {
  std::string file = m.hostPath.substr(m.hostPath.rfind('/') + 1);
  bool needed = false;
  std::pair<const Module*, std::pair<std::string*, bool*>> args{&m, {&file, &needed}};
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        auto* a = static_cast<std::pair<const Module*, std::pair<std::string*, bool*>>*>(data);
        for (int i = 0; i < info->dlpi_phnum; ++i) {
          const auto& ph = info->dlpi_phdr[i];
          if (ph.p_type != PT_DYNAMIC) continue;
          auto* dyn = reinterpret_cast<const ElfW(Dyn)*>(info->dlpi_addr + ph.p_vaddr);
          const char* strtab = nullptr;
          for (auto* d = dyn; d->d_tag != DT_NULL; ++d)
            if (d->d_tag == DT_STRTAB) {
              // Some objects (the vDSO) keep this address unrelocated.
              ElfW(Addr) at = d->d_un.d_ptr;
              strtab = reinterpret_cast<const char*>(at < info->dlpi_addr ? at + info->dlpi_addr : at);
            }
          if (!strtab) continue;
          Dl_info di{};
          if (dladdr(dyn, &di) && reinterpret_cast<uintptr_t>(di.dli_fbase) == a->first->base)
            continue;
          for (auto* d = dyn; d->d_tag != DT_NULL; ++d)
            if (d->d_tag == DT_NEEDED && *a->second.first == strtab + d->d_un.d_val)
              *a->second.second = true;
        }
        return 0;
      },
      &args);
  return needed;
}

}  // namespace

void RegisterExports(const ExportEntry* table) {
  std::lock_guard lock(TheModules().mutex);
  if (Module* m = TheModules().ForAddress(table)) {
    if (m->tables.empty()) m->registrationOrder = TheModules().NextStartOrder();
    m->tables.push_back(table);
  }
}

void UnregisterExports(const ExportEntry* table) {
  std::lock_guard lock(TheModules().mutex);
  TheModules().ForEach([&](Module* m) {
    m->tables.erase(std::remove(m->tables.begin(), m->tables.end(), table), m->tables.end());
  });
}

FARPROC FindExport(HINSTANCE module, LPCSTR nameOrOrdinal) {
  std::lock_guard lock(TheModules().mutex);
  StartSystemLoaded();
  Module* m = module ? TheModules().Get(module) : TheModules().Program();
  return m && nameOrOrdinal ? OwnDefinition(*m, FindInTables(*m, nameOrOrdinal)) : nullptr;
}

HINSTANCE ModuleFromAddress(const void* address) {
  std::lock_guard lock(TheModules().mutex);
  Module* m = TheModules().ForAddress(address);
  return m ? m->instance : nullptr;
}

void* ModuleSystemHandle(HINSTANCE module) {
  std::lock_guard lock(TheModules().mutex);
  Module* m = TheModules().Get(module);
  return m ? SystemHandle(*m) : nullptr;
}

void RunLibraryExits() {
  std::lock_guard lock(TheModules().mutex);
  for (;;) {
    Module* last = nullptr;
    TheModules().ForEach([&](Module* m) {
      if (m->started && !m->program && (!last || m->startOrder > last->startOrder)) last = m;
    });
    if (!last) break;
    Stop(*last, WEP_SYSTEM_EXIT);
  }
}

namespace detail {

HINSTANCE ModuleOfAddress(const void* address) {
  std::lock_guard lock(TheModules().mutex);
  // Local* calls come in runs from one module: remember the last range.
  thread_local HINSTANCE lastModule = nullptr;
  thread_local uintptr_t lastStart = 0, lastEnd = 0;
  thread_local unsigned lastGeneration = 0;
  uintptr_t a = reinterpret_cast<uintptr_t>(address);
  if (lastModule && a >= lastStart && a < lastEnd && lastGeneration == TheModules().generation())
    return lastModule;
  Module* m = TheModules().ForAddress(address);
  if (!m) return nullptr;
  lastGeneration = TheModules().generation();
  lastModule = m->instance;
  const auto* r = TheModules().FindRange(a);
  lastStart = r ? r->start : 0;
  lastEnd = r ? r->end : 0;
  return m->instance;
}

}  // namespace detail
}  // namespace win

using namespace win;

namespace win::detail {

std::vector<ModuleFreedListener>& ModuleFreedListeners() {
  static std::vector<ModuleFreedListener> listeners;
  return listeners;
}

void AddModuleFreedListener(ModuleFreedListener listener) { ModuleFreedListeners().push_back(listener); }

}  // namespace win::detail

extern "C" {

HINSTANCE LoadLibrary(LPCSTR name) {
  if (!name) return WordToHandle<HINSTANCE>(2);
  std::string file = LibraryFile(name);
  if (file.empty()) return WordToHandle<HINSTANCE>(2);
  std::lock_guard lock(TheModules().mutex);
  StartSystemLoaded();
  std::string path = SearchLibrary(file);
  if (path.empty()) return WordToHandle<HINSTANCE>(2);
  bool wasMapped = false;
  if (void* probe = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD)) {
    wasMapped = true;
    dlclose(probe);
  }
  void* dl = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!dl) {
    detail::OutputDebugText(std::string("LoadLibrary: ") + dlerror());
    return WordToHandle<HINSTANCE>(11);
  }
  uintptr_t base = BaseOfHandle(dl);
  TheModules().RefreshRanges();
  Module* m = TheModules().ByBase(base);
  if (!m) m = TheModules().Add(base, path, false);
  if (!m) {
    dlclose(dl);
    return WordToHandle<HINSTANCE>(0);
  }
  if (!wasMapped) m->systemLoaded = false;
  m->hostPath = path;
  if (m->dl) dlclose(dl);  // one reference of ours is enough
  else m->dl = dl;
  StartSystemLoaded();  // libraries it needs, first
  if (!Start(*m)) {
    if (!m->systemLoaded && m->loads == 0) {
      void* handle = m->dl;
      detail::ReleaseLocalHeap(m->instance);
      TheModules().Remove(m);
      dlclose(handle);
    }
    return WordToHandle<HINSTANCE>(20);
  }
  ++m->loads;
  atexit(RunExitsOnce);  // the latest registration runs first, before the module's statics go
  return m->instance;
}


void FreeLibrary(HINSTANCE module) {
  void* handle = nullptr;
  {
    std::lock_guard lock(TheModules().mutex);
    Module* m = TheModules().Get(module);
    if (!m || m->loads == 0) return;
    if (--m->loads > 0 || m->systemLoaded) return;
    if (NeededByOthers(*m)) {
      m->systemLoaded = true;  // another library holds it until exit
      return;
    }
    Stop(*m, WEP_FREE_DLL);
    handle = m->dl;
    detail::ReleaseLocalHeap(m->instance);
    TheModules().Remove(m);
  }
  // Outside the lock: the listeners free what they hold through the layer's own calls.
  for (win::detail::ModuleFreedListener listener : win::detail::ModuleFreedListeners()) listener(module);
  if (handle) dlclose(handle);
  std::lock_guard lock(TheModules().mutex);
  TheModules().RefreshRanges();
}

HMODULE GetModuleHandle(LPCSTR name) {
  std::lock_guard lock(TheModules().mutex);
  StartSystemLoaded();
  if (!name) return TheModules().Program()->instance;
  std::string file = LibraryFile(name);
  if (file.empty()) return nullptr;
  std::string wanted = detail::FoldName(file.substr(3, file.size() - 6));
  if (Module* m = TheModules().ByName(wanted)) return m->instance;
  if (TheModules().Program()->name == wanted) return TheModules().Program()->instance;
  // A library mapped by the system but not seen yet.
  TheModules().RefreshRanges();
  for (const auto& r : TheModules().ranges()) {
    if (r.path.size() >= file.size() && r.path.compare(r.path.size() - file.size(), file.size(), file) == 0 &&
        (r.path.size() == file.size() || r.path[r.path.size() - file.size() - 1] == '/')) {
      Module* m = TheModules().ByBase(r.base);
      if (!m) m = TheModules().Add(r.base, r.path, false);
      return m ? m->instance : nullptr;
    }
  }
  return nullptr;
}

int GetModuleUsage(HINSTANCE module) {
  std::lock_guard lock(TheModules().mutex);
  Module* m = TheModules().Get(module);
  if (!m) return 0;
  return m->loads + (m->systemLoaded ? 1 : 0);
}

int GetModuleFileName(HINSTANCE module, LPSTR buffer, int size) {
  if (!buffer || size <= 0) return 0;
  std::string path;
  {
    std::lock_guard lock(TheModules().mutex);
    Module* m = module ? TheModules().Get(module) : TheModules().Program();
    if (!m) {
      buffer[0] = 0;
      return 0;
    }
    path = m->program ? Modules::ProgramPath() : m->hostPath;
  }
  std::string windows = WindowsPath(path);
  if (windows.empty()) windows = AnsiFromUtf8(path);
  int n = std::min<int>(static_cast<int>(windows.size()), size - 1);
  std::memcpy(buffer, windows.data(), static_cast<size_t>(n));
  buffer[n] = 0;
  return n;
}

FARPROC GetProcAddress(HINSTANCE module, LPCSTR name) {
  std::lock_guard lock(TheModules().mutex);
  StartSystemLoaded();
  Module* m = module ? TheModules().Get(module) : TheModules().Program();
  return m ? FindProc(*m, name) : nullptr;
}

FARPROC MakeProcInstance(FARPROC proc, HINSTANCE instance) { return proc; }
void FreeProcInstance(FARPROC proc) {}

}  // extern "C"
