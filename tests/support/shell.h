// Files and programs as the tests see them: a file read whole, a shell command's standard
// output, an environment variable, and the program run on a script as a user's session
// (the test's own configuration folder, no keyring, a time limit) from the script's
// folder or, with a kernel INI file of the test's, from the tests' own.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <sys/wait.h>

namespace orvek_test {

inline std::string Env(const char* variable) {
  const char* v = std::getenv(variable);
  return v ? v : "";
}

// The file's bytes; "" when it cannot be read.
inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A fresh folder ORVEK_TEST_TMP/name for one session, with an empty configuration folder
// config/ inside it.
inline std::filesystem::path FreshSessionFolder(const std::string& name) {
  std::filesystem::path folder = std::filesystem::path(Env("ORVEK_TEST_TMP")) / name;
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder / "config");
  return folder;
}

// The user's folders of a session in `folder`: the home folder (where the file dialogs
// start, documents and printouts go) and the desktop's configuration are the session's,
// never the real user's.
inline std::string SessionHome(const std::filesystem::path& folder) {
  return "HOME='" + folder.string() + "' XDG_CONFIG_HOME='" + (folder / "config").string() + "' ";
}

// The start of a shell command run in `folder` with folder/config as the configuration
// folder and `folder` as the home folder ("cd FOLDER && ORVEK_CONFIG_HOME=... "): more
// environment and the program follow.
inline std::string InSessionFolder(const std::filesystem::path& folder) {
  return "cd '" + folder.string() + "' && ORVEK_CONFIG_HOME='" + (folder / "config").string() + "' " +
         SessionHome(folder);
}

// Whether the named program is on the PATH (tools some tests need, from scripts/setup).
inline bool HaveProgram(const char* program) {
  return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

// The path of x_probe, the X test tool the desktop sessions wait through (built with the
// window layer when the X11 headers are there).
inline std::string XProbe() { return Env("ORVEK_BUILD_DIR") + "/bin/x_probe"; }

// The prefix that runs a command under a private X server (Xvfb with `serverArgs`) of
// its own, whatever other sessions start at the same time (tests/support/x_session.sh).
inline std::string UnderX(const std::string& serverArgs) {
  return "sh '" + Env("ORVEK_SOURCE_DIR") + "/tests/support/x_session.sh' '" + serverArgs + "' ";
}

// The command that plays a desktop session: `play` run by sh under a new X server
// (1024 × 768), given the program under test and x_probe, its output in play.log of the
// folder the command runs in. `env` comes first ("cd FOLDER && NAME=value ").
inline std::string PlayUnderX(const std::string& env, const std::string& play, const std::string& program) {
  return env + "timeout 120 " + UnderX("-screen 0 1024x768x24") + "sh '" + play + "' '" + program + "' '" + XProbe() +
         "' >play.log 2>&1";
}

// What a session driven by real X input under Xvfb needs and this machine lacks, for the
// test's skip message; "" when everything is there.
inline std::string MissingDesktopTools() {
  if (!HaveProgram("Xvfb") || !HaveProgram("xdotool")) return "Xvfb and xdotool are needed (scripts/setup)";
  if (!std::filesystem::exists(XProbe())) return "x_probe needs the X11 headers (scripts/setup)";
  return "";
}

// What the command writes to its standard output (its standard error stays the test's).
inline std::string ShellOutput(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    pclose(p);
  }
  return out;
}

// Runs build/bin/orvek --script NAME in `folder` with the configuration folder
// folder/config and the extra environment `env` ("NAME=value ..."); the exit status, and
// the program's output in *log.
inline int RunProgramScript(const std::filesystem::path& folder, const std::string& name, const std::string& script,
                            std::string* log, const std::string& env = "") {
  std::ofstream(folder / name) << script;
  std::string command = InSessionFolder(folder) + "ORVEK_NO_KEYRING=1 " + env + " timeout 120 '" + Env("ORVEK_BUILD_DIR") +
                        "/bin/orvek' --script '" + name + "' >'" + name + ".log' 2>&1";
  int rc = std::system(command.c_str());
  if (log) *log = ReadFile(folder / (name + ".log"));
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// Runs build/bin/orvek on `script`, written to folder/name, as a user's session in the
// test's own folders: the configuration folder folder/config, `folder` as home, no keyring, the kernel INI
// file `ini` when one is named (--ini), at most `seconds` when a limit is given. The exit
// status (-1 when the program did not exit), with its output (folder/name.log) in *log.
inline int RunKernelScript(const std::filesystem::path& folder, const std::string& name, const std::string& script,
                           std::string* log, const std::string& ini = "", int seconds = 0) {
  std::filesystem::path file = folder / name;
  std::ofstream(file) << script;
  std::string command = "ORVEK_CONFIG_HOME='" + (folder / "config").string() + "' ORVEK_NO_KEYRING=1 " + SessionHome(folder) +
                        (seconds > 0 ? "timeout " + std::to_string(seconds) + " " : std::string()) + "'" +
                        Env("ORVEK_BUILD_DIR") + "/bin/orvek'" + (ini.empty() ? "" : " --ini '" + ini + "'") +
                        " --script '" + file.string() + "' >'" + file.string() + ".log' 2>&1";
  int rc = std::system(command.c_str());
  if (log) *log = ReadFile(file.string() + ".log");
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

}  // namespace orvek_test
