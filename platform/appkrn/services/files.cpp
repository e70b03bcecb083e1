// File helpers: the help file's path, removing and renaming files (the documents write
// a temporary file and rename it over the target), the file part of a path.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/appkrn/appkrn_help.h"
#include "platform/appkrn/appkrn_services.h"

namespace {

// Windows-shaped paths from the documents: backslashes become slashes.
std::string HostPath(const char* path) {
  std::string p = path ? path : "";
  for (char& c : p)
    if (c == '\\') c = '/';
  return p;
}

}  // namespace

extern "C" {

void FLTLGETHELPPATHNAME(LPSTR buffer, int size) {
  if (!buffer || size <= 0) return;
  std::string path = appkrn::HelpFolder() + "/APPKRN.HLP";
  snprintf(buffer, size, "%s", path.c_str());
}

int FLTLREMOVE(LPCSTR path) { return path && remove(HostPath(path).c_str()) == 0 ? 0 : -1; }

int FLTLRENAME(LPCSTR from, LPCSTR to) {
  if (!from || !to) return -1;
  return rename(HostPath(from).c_str(), HostPath(to).c_str()) == 0 ? 0 : -1;
}

void FLTLSEPARATEPATHFILE(LPCSTR path, LPSTR file) {
  if (!file) return;
  const char* base = path ? path : "";
  for (const char* p = base; *p; ++p)
    if (*p == '\\' || *p == '/' || *p == ':') base = p + 1;
  memmove(file, base, strlen(base) + 1);
}

}  // extern "C"
