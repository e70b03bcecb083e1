// What the kernel's system tests share: the environment they run in and the log of the
// tests' document types.
#pragma once

#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/appkrn/appkrn_frame.h"
#include "platform/win/exports.h"
#include "tests/kernel/modules/ktestdoc.h"

namespace ktest {

// The test's own folder (made here), a configuration of its own there and no keyring.
inline std::string UseTestEnvironment() {
  std::string tmp = getenv("ORVEK_TEST_TMP");
  mkdir(tmp.c_str(), 0700);
  setenv("ORVEK_CONFIG_HOME", (tmp + "/config").c_str(), 1);
  setenv("ORVEK_NO_KEYRING", "1", 1);
  return tmp;
}

// Points the log of the loaded test document type `typeIndex` at `log` (null: its own);
// false when that type has no such log.
inline bool SetDocumentLog(int typeIndex, std::vector<std::string>* log) {
  const DocTypeInfo* type = appkrn::DocType(typeIndex);
  auto setLog = type ? win::ProcAs<KTDSETLOGPROC>(GetProcAddress(type->instance, "KTDSETLOG")) : nullptr;
  if (setLog) setLog(log);
  return setLog != nullptr;
}

}  // namespace ktest
