// Feeds arbitrary bytes to the report engine as a report file to open: every record's
// loader must build the model or refuse the file whole, whatever its words say. A file
// that loads is saved again, and what was saved must load once more.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/win/automation.h"
#include "platform/win/win.h"
#include "report/engine/rpteng.h"
#include "tests/fuzz/fuzz_files.h"

namespace au = win::automation;

namespace {

std::string g_folder;

DWORD CALLBACK IgnoreEvent(WORD, HWND, WORD, WORD, WORD, DWORD, DWORD) { return 0; }

LRESULT Load(HWND engine, const std::string& path) {
  OFSTRUCT of{};
  HFILE file = OpenFile(path.c_str(), &of, OF_READ);
  if (file == HFILE_ERROR) std::abort();
  return SendMessage(engine, RPXM_LOADREPORT, static_cast<WPARAM>(file), reinterpret_cast<LPARAM>(&of));
}

HWND NewEngine() {
  HWND engine = CreateWindow(RPX_CLASSNAME, "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  if (!engine) std::abort();
  SendMessage(engine, RPXM_REGISTERCLIENT, 0x4242, reinterpret_cast<LPARAM>(&IgnoreEvent));
  return engine;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_folder = orvek_fuzz::ProcessFolder("report_load_fuzz");
  setenv("ORVEK_CONFIG_HOME", g_folder.c_str(), 1);
  setenv("ORVEK_OUTPUT_DIR", g_folder.c_str(), 1);
  if (reinterpret_cast<uintptr_t>(LoadLibrary("RPTENG")) < 32) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Every box the loader shows is answered (OK: go on past an unknown record).
  au::ClearAnswers();
  for (const char* piece : {" ", "Berichtsdatei", "e", "."}) au::AnswerMessageBox(piece, IDOK, 0);
  const std::string path = g_folder + "/input.jrp", again = g_folder + "/again.jrp";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f || std::fwrite(data, 1, size, f) != size || std::fclose(f) != 0) std::abort();
  HWND engine = NewEngine();
  if (Load(engine, path) == 1) {
    std::remove(again.c_str());
    if (SendMessage(engine, RPXM_SAVEREPORT, 1, reinterpret_cast<LPARAM>(again.c_str())) == 1) {
      HWND second = NewEngine();
      if (Load(second, again) != 1) std::abort();
      DestroyWindow(second);
    }
  }
  DestroyWindow(engine);
  au::ClearMessageBoxes();
  au::RunUntilIdle();
  return 0;
}
