// Window classes and the table of registered names.
//
// A class is found by name for an instance in this order: the classes the instance
// registered itself, then the global classes (CS_GLOBALCLASS), then the system
// classes. Class names, clipboard format names and window message names share one
// table of registered names (0xC000..0xFFFF), as they share the atom table on Windows,
// so the same name always gives the same number.
#include <cstring>

#include "platform/win/src/gdi/gdi_internal.h"
#include "platform/win/src/kernel/kernel_internal.h"
#include "platform/win/src/user/user_internal.h"
#include "platform/win/win_menu.h"

namespace win::detail {

// Folds ASCII capitals and the accented capitals 0xC0..0xDE by adding 32, so 0xC4 becomes 0xE4,
// whatever the C locale is.
static unsigned char FoldCase(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c + 32;
  // 0xD7 is the multiplication sign; folding it would make it equal to the division sign, 0xF7.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
  return c;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  if (a == b) return true;  // nearly always, where names are looked up: at once
  for (size_t i = 0; i < a.size(); ++i) {
    auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x != y && FoldCase(x) != FoldCase(y)) return false;
  }
  return true;
}

// The number is 0xC000 plus the position in the table, so the third name gets 0xC002. Entries must
// therefore keep their places: removing or reordering one would change numbers already handed out.
// The first spelling given is the one kept.
ATOM AddRegisteredName(std::string_view name) {
  UserState& s = State();
  for (size_t i = 0; i < s.atomNames.size(); ++i)
    if (EqualNoCase(s.atomNames[i], name)) return static_cast<ATOM>(0xC000 + i);
  // 0x4000 names fill the range up to 0xFFFF; one more would be 0x10000, which wraps to 0 in an
  // ATOM. The search runs first, so a known name is still found when the table is full.
  if (name.empty() || s.atomNames.size() >= 0x4000) return 0;
  s.atomNames.emplace_back(name);
  return static_cast<ATOM>(0xC000 + s.atomNames.size() - 1);
}

const std::string* RegisteredName(UINT atom) {
  UserState& s = State();
  // The lower bound has to be tested first: the subtraction is unsigned and would wrap for smaller
  // numbers.
  if (atom < 0xC000 || atom - 0xC000 >= s.atomNames.size()) return nullptr;
  return &s.atomNames[atom - 0xC000];
}

// A class name given as a string or as MAKEINTATOM(atom).
static std::string ClassNameOf(LPCSTR name) {
  // Null and unknown atoms both become the empty name, which AddClass refuses to register and so
  // matches no class.
  if (!name) return {};
  if (IS_INTRESOURCE(name)) {
    const std::string* n = RegisteredName(static_cast<UINT>(reinterpret_cast<uintptr_t>(name)));
    return n ? *n : std::string();
  }
  return name;
}

// Makes one full pass per kind of class, so precedence does not depend on the order of
// registration. The list keeps ownership of the class returned.
WindowClass* FindClass(std::string_view name, HINSTANCE hInstance) {
  UserState& s = State();
  if (name.empty()) return nullptr;
  for (auto& c : s.classes)
    if (!c->global && !c->system && c->hInstance == hInstance && EqualNoCase(c->name, name))
      return c.get();
  for (auto& c : s.classes)
    if (c->global && EqualNoCase(c->name, name)) return c.get();
  for (auto& c : s.classes)
    if (c->system && EqualNoCase(c->name, name)) return c.get();
  return nullptr;
}

static ATOM AddClass(const WNDCLASS& wc, bool system) {
  UserState& s = State();
  // The upper limit also lets GetClassWord report either count in a WORD.
  if (!wc.lpszClassName || !wc.lpfnWndProc || wc.cbClsExtra < 0 || wc.cbWndExtra < 0 ||
      wc.cbClsExtra > 0x7FFF || wc.cbWndExtra > 0x7FFF)
    return 0;
  std::string name = ClassNameOf(wc.lpszClassName);
  if (name.empty()) return 0;
  bool global = system || (wc.style & CS_GLOBALCLASS);
  // A duplicate counts only among classes of the same kind: system with system, global with global
  // from any instance, local within one instance. Two instances may each register "Main", but a
  // second "Main" from the same instance gets 0.
  for (auto& c : s.classes) {
    if (!EqualNoCase(c->name, name)) continue;
    // An application class may shadow a global one; it is looked up first.
    if (system ? c->system
               : global ? c->global
                        : (!c->global && !c->system && c->hInstance == wc.hInstance))
      return 0;
  }
  auto c = std::make_unique<WindowClass>();
  // The atom stands for the name alone, so classes of different instances can share it; that is
  // why FreeClassDc is given the instance as well.
  c->atom = AddRegisteredName(name);
  if (!c->atom) return 0;
  c->name = name;
  c->style = wc.style;
  c->proc = wc.lpfnWndProc;
  c->hInstance = wc.hInstance;
  c->hIcon = wc.hIcon;
  c->hCursor = wc.hCursor;
  c->hbrBackground = wc.hbrBackground;
  // hasMenu tells "no menu" from a numeric one. When it is set, an empty menuName means that
  // menuId holds the menu; the getters below rely on this.
  if (wc.lpszMenuName) {
    c->hasMenu = true;
    if (IS_INTRESOURCE(wc.lpszMenuName))
      c->menuId = static_cast<WORD>(reinterpret_cast<uintptr_t>(wc.lpszMenuName));
    else
      c->menuName = wc.lpszMenuName;
  }
  c->cbWndExtra = wc.cbWndExtra;
  // The vector's size is the only record of cbClsExtra and the bound for every access by offset.
  c->extra.assign(static_cast<size_t>(wc.cbClsExtra), 0);
  // At most one of the two flags is set, and neither for a local class; the passes in FindClass
  // depend on this.
  c->global = global && !system;
  c->system = system;
  // Read before the move, which leaves c null.
  ATOM atom = c->atom;
  s.classes.push_back(std::move(c));
  return atom;
}

ATOM RegisterSystemClass(const WNDCLASS& wc) { return AddClass(wc, true); }

static WindowClass* ClassOfWindow(HWND hwnd) {
  Window* w = GetWindowPtr(hwnd);
  return w ? w->cls : nullptr;
}

// A freed library's classes go with it, global ones too: their procedures are unmapped,
// and a library loaded again registers its classes anew.
static void UnregisterModuleClasses(HINSTANCE module) {
  UserState& s = State();
  for (auto it = s.classes.begin(); it != s.classes.end();) {
    WindowClass* c = it->get();
    // A class with windows stays even though its module is gone, because each window points to its
    // class.
    if (c->system || c->hInstance != module || c->windows > 0) {
      ++it;
      continue;
    }
    win::gdi::FreeClassDc(c->atom, c->hInstance);
    it = s.classes.erase(it);
  }
}

// The static initializer exists for its side effect: it hooks the cleanup up without any explicit
// call.
static const bool kFollowsModules = (AddModuleFreedListener(&UnregisterModuleClasses), true);

}  // namespace win::detail

using namespace win::detail;

ATOM RegisterClass(const WNDCLASS* wc) { return wc ? AddClass(*wc, false) : 0; }

BOOL UnregisterClass(LPCSTR className, HINSTANCE hInstance) {
  UserState& s = State();
  std::string name = ClassNameOf(className);
  for (auto it = s.classes.begin(); it != s.classes.end(); ++it) {
    WindowClass* c = it->get();
    if (c->system || !EqualNoCase(c->name, name)) continue;
    if (!c->global && c->hInstance != hInstance) continue;
    // A global class can be removed by the instance that registered it or with a null instance;
    // any other instance passes it over.
    if (c->global && c->hInstance != hInstance && hInstance) continue;
    if (c->windows > 0) return FALSE;
    win::gdi::FreeClassDc(c->atom, c->hInstance);
    s.classes.erase(it);
    return TRUE;
  }
  return FALSE;
}

BOOL GetClassInfo(HINSTANCE hInstance, LPCSTR className, WNDCLASS* wc) {
  WindowClass* c = FindClass(ClassNameOf(className), hInstance);
  if (!c || !wc) return FALSE;
  wc->style = c->style;
  wc->lpfnWndProc = c->proc;
  wc->cbClsExtra = static_cast<int>(c->extra.size());
  wc->cbWndExtra = c->cbWndExtra;
  wc->hInstance = c->hInstance;
  wc->hIcon = c->hIcon;
  wc->hCursor = c->hCursor;
  wc->hbrBackground = c->hbrBackground;
  // The text pointers handed out here and below belong to the class and last only as long as it
  // does.
  wc->lpszMenuName = !c->hasMenu ? nullptr
                     : c->menuName.empty() ? MAKEINTRESOURCE(c->menuId)
                                           : c->menuName.c_str();
  wc->lpszClassName = c->name.c_str();
  return TRUE;
}

int GetClassName(HWND hwnd, LPSTR buffer, int size) {
  WindowClass* c = ClassOfWindow(hwnd);
  if (!c || !buffer || size <= 0) return 0;
  // The size includes the terminator: with size 5, "Button" is cut to "Butt" and 4 is returned.
  size_t n = std::min(c->name.size(), static_cast<size_t>(size - 1));
  std::memcpy(buffer, c->name.data(), n);
  buffer[n] = 0;
  return static_cast<int>(n);
}

WORD GetClassWord(HWND hwnd, int index) {
  WindowClass* c = ClassOfWindow(hwnd);
  if (!c) return 0;
  if (index >= 0) {
    // A non-negative index is a byte offset. With 4 extra bytes, offset 2 is the last that fits a
    // WORD, since 3 + 2 exceeds 4.
    if (static_cast<size_t>(index) + 2 > c->extra.size()) return 0;
    WORD v;
    // Copied bytewise because the offset may be odd.
    std::memcpy(&v, &c->extra[index], 2);
    return v;
  }
  switch (index) {
    case GCW_HBRBACKGROUND: return HandleToWord(c->hbrBackground);
    case GCW_HCURSOR: return HandleToWord(c->hCursor);
    case GCW_HICON: return HandleToWord(c->hIcon);
    case GCW_HMODULE: return HandleToWord(c->hInstance);
    case GCW_CBWNDEXTRA: return static_cast<WORD>(c->cbWndExtra);
    case GCW_CBCLSEXTRA: return static_cast<WORD>(c->extra.size());
    case GCW_STYLE: return static_cast<WORD>(c->style);
    case GCW_ATOM: return c->atom;
  }
  return 0;
}

WORD SetClassWord(HWND hwnd, int index, WORD value) {
  WindowClass* c = ClassOfWindow(hwnd);
  if (!c) return 0;
  WORD old = GetClassWord(hwnd, index);
  if (index >= 0) {
    if (static_cast<size_t>(index) + 2 > c->extra.size()) return 0;
    std::memcpy(&c->extra[index], &value, 2);
    return old;
  }
  switch (index) {
    case GCW_HBRBACKGROUND: c->hbrBackground = WordToHandle<HBRUSH>(value); break;
    case GCW_HCURSOR: c->hCursor = WordToHandle<HCURSOR>(value); break;
    case GCW_HICON: c->hIcon = WordToHandle<HICON>(value); break;
    // This also changes which instance FindClass, UnregisterClass and the module cleanup match the
    // class with.
    case GCW_HMODULE: c->hInstance = WordToHandle<HINSTANCE>(value); break;
    // Existing windows keep the extra bytes they were made with.
    case GCW_CBWNDEXTRA: c->cbWndExtra = value; break;
    // Only the low half is replaced: 0x00010003 set to 0x0008 becomes 0x00010008.
    case GCW_STYLE: c->style = (c->style & ~0xFFFFu) | value; break;
    // The atom and the class extra size can be read but not set; they are tied to the name and the
    // buffer.
    default: return 0;
  }
  return old;
}

LONG GetClassLong(HWND hwnd, int index) {
  WindowClass* c = ClassOfWindow(hwnd);
  if (!c) return 0;
  if (index >= 0) {
    if (static_cast<size_t>(index) + 4 > c->extra.size()) return 0;
    LONG v;
    std::memcpy(&v, &c->extra[index], 4);
    return v;
  }
  switch (index) {
    // A LONG cannot hold a 64-bit address, so a token stands in for the procedure, and
    // SetClassLong turns it back. The LongPtr pair uses the address itself, so the two kinds of
    // value must not be mixed.
    case GCL_WNDPROC: return TokenFromProc(c->proc);
    // A menu name that is text has no 32-bit form; GetClassLongPtr gives its address.
    case GCL_MENUNAME: return c->hasMenu && c->menuName.empty() ? c->menuId : 0;
  }
  return GetClassWord(hwnd, index);
}

LONG SetClassLong(HWND hwnd, int index, LONG value) {
  WindowClass* c = ClassOfWindow(hwnd);
  if (!c) return 0;
  if (index >= 0) {
    LONG old = GetClassLong(hwnd, index);
    if (static_cast<size_t>(index) + 4 > c->extra.size()) return 0;
    std::memcpy(&c->extra[index], &value, 4);
    return old;
  }
  if (index == GCL_WNDPROC) {
    WNDPROC proc = ProcFromToken(value);
    // A token that yields no procedure leaves the class unchanged.
    if (!proc) return 0;
    LONG old = TokenFromProc(c->proc);
    c->proc = proc;
    return old;
  }
  // The remaining fields are set as words, so only the low 16 bits of the value count.
  return SetClassWord(hwnd, index, static_cast<WORD>(value));
}

LONG_PTR GetClassLongPtr(HWND hwnd, int index) {
  WindowClass* c = ClassOfWindow(hwnd);
  if (!c) return 0;
  if (index >= 0) {
    if (static_cast<size_t>(index) + sizeof(LONG_PTR) > c->extra.size()) return 0;
    LONG_PTR v;
    std::memcpy(&v, &c->extra[index], sizeof v);
    return v;
  }
  if (index == GCLP_WNDPROC) return reinterpret_cast<LONG_PTR>(c->proc);
  if (index == GCLP_MENUNAME) {
    if (!c->hasMenu) return 0;
    return c->menuName.empty() ? c->menuId : reinterpret_cast<LONG_PTR>(c->menuName.c_str());
  }
  // Other fields pass through GetClassLong to GetClassWord, so handles arrive in their 16-bit
  // form.
  return GetClassLong(hwnd, index);
}

LONG_PTR SetClassLongPtr(HWND hwnd, int index, LONG_PTR value) {
  WindowClass* c = ClassOfWindow(hwnd);
  if (!c) return 0;
  if (index >= 0) {
    if (static_cast<size_t>(index) + sizeof(LONG_PTR) > c->extra.size()) return 0;
    LONG_PTR old;
    std::memcpy(&old, &c->extra[index], sizeof old);
    std::memcpy(&c->extra[index], &value, sizeof value);
    return old;
  }
  if (index == GCLP_WNDPROC) {
    // A class must always have a procedure, as AddClass also demands.
    if (!value) return 0;
    LONG_PTR old = reinterpret_cast<LONG_PTR>(c->proc);
    c->proc = reinterpret_cast<WNDPROC>(value);
    return old;
  }
  return SetClassLong(hwnd, index, static_cast<LONG>(value));
}
