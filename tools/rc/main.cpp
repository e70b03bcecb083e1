// orvek-rc: compiles a resource script into a C++ source that embeds the resources
// in the module it is linked into.
//
//   orvek-rc [-I dir]... [-D name[=value]]... -o out.cpp [-d out.d] script.rc
//
// -d writes a make-style dependency file (the script, its headers and resource
// files) so that the build reruns the compiler when any of them changes. Errors go
// to stderr as "file:line: message"; the exit code is then 1 and an earlier output
// stays as it was.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "tools/rc/rc_compiler.h"

namespace fs = std::filesystem;

namespace {

int Usage() {
  std::cerr << "usage: orvek-rc [-I dir]... [-D name[=value]]... -o out.cpp [-d out.d] script.rc\n";
  return 2;
}

// Writes beside the target and renames, so that a failed run leaves the old file.
bool WriteFile(const std::string& path, const std::string& text) {
  std::string tmp = path + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out << text;
    if (!out.flush()) return false;
  }
  std::error_code ec;
  fs::rename(tmp, path, ec);
  if (ec) fs::remove(tmp, ec);
  return !ec;
}

std::string DepPath(const std::string& p) {
  std::string abs = fs::absolute(p).lexically_normal().string();
  std::string out;
  for (char c : abs) {
    if (c == ' ' || c == '#' || c == '\\') out += '\\';
    if (c == '$') out += '$';
    out += c;
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> includes;
  std::vector<std::pair<std::string, std::string>> defines;
  std::string output, depfile, script;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](const std::string& flag) -> std::string {
      if (a.size() > flag.size()) return a.substr(flag.size());
      if (i + 1 < argc) return argv[++i];
      return {};
    };
    if (a.rfind("-I", 0) == 0) includes.push_back(value("-I"));
    else if (a.rfind("-D", 0) == 0) {
      std::string d = value("-D");
      size_t eq = d.find('=');
      defines.emplace_back(d.substr(0, eq), eq == std::string::npos ? "1" : d.substr(eq + 1));
    } else if (a.rfind("-o", 0) == 0) output = value("-o");
    else if (a.rfind("-d", 0) == 0) depfile = value("-d");
    else if (!a.empty() && a[0] == '-') return Usage();
    else if (script.empty()) script = a;
    else return Usage();
  }
  if (script.empty() || output.empty()) return Usage();

  try {
    rc::CompileResult result = rc::Compile(script, includes, defines);
    std::string source = rc::GenerateSource(rc::BuildBlob(result.resources), fs::path(script).filename().string());
    if (!WriteFile(output, source)) {
      std::cerr << "orvek-rc: cannot write " << output << "\n";
      return 1;
    }
    if (!depfile.empty()) {
      std::string deps = DepPath(output) + ":";
      std::vector<std::string> seen;
      for (const std::string& d : result.dependencies) {
        std::string p = DepPath(d);
        if (std::find(seen.begin(), seen.end(), p) != seen.end()) continue;
        seen.push_back(p);
        deps += " \\\n  " + p;
      }
      deps += "\n";
      if (!WriteFile(depfile, deps)) {
        std::cerr << "orvek-rc: cannot write " << depfile << "\n";
        return 1;
      }
    }
  } catch (const rc::Error& e) {
    std::cerr << e.what() << "\n";
    return 1;
  }
  return 0;
}
