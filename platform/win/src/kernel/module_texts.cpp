// Texts a module shows the user, loaded once from its string table, and the window
// layer's own: the common dialogs, message boxes and system menus speak the system's
// language.
#include <cassert>
#include <cstdarg>
#include <cstdio>
#include <map>
#include <utility>

#include "platform/win/exports.h"
#include "platform/win/src/kernel/resource_internal.h"

namespace win {

const char* ModuleText(HINSTANCE module, UINT id) {
  // Never destroyed: texts are handed out as plain pointers for the program's life.
  static auto* texts = new std::map<std::pair<HINSTANCE, UINT>, std::string>;
  auto key = std::make_pair(module, id);
  auto it = texts->find(key);
  if (it != texts->end()) return it->second.c_str();
  char buf[1024];
  int n = LoadString(module, id, buf, sizeof buf);
  assert(n > 0 && "a text of the module's string table is missing");
  return texts->emplace(key, std::string(buf, n > 0 ? n : 0)).first->second.c_str();
}

namespace {
std::string Format(const char* format, va_list args) {
  char buf[2048];
  std::vsnprintf(buf, sizeof buf, format, args);
  return buf;
}
HINSTANCE WindowLayer() { return ModuleFromAddress(reinterpret_cast<const void*>(&WindowLayer)); }
}  // namespace

std::string ModuleTextf(HINSTANCE module, UINT id, ...) {
  va_list args;
  va_start(args, id);
  std::string out = Format(ModuleText(module, id), args);
  va_end(args);
  return out;
}

namespace detail {

const char* OwnText(UINT id) { return ModuleText(WindowLayer(), id); }

std::string OwnTextf(UINT id, ...) {
  va_list args;
  va_start(args, id);
  std::string out = Format(OwnText(id), args);
  va_end(args);
  return out;
}

}  // namespace detail

}  // namespace win
