// A stand-in for the kernel services the query module calls by name, for the module's
// tests: each call is recorded and answers what the test set up. The test programs
// link it ahead of the kernel, so that the module's calls reach it first.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "query/qry_kernel.h"

namespace qrytest {

struct Message {
  int kind;
  int textId;
  int captionId;
  UINT style;
  std::string insert;
};

// A call of the status-bar indicators.
struct StatusCall {
  WORD operation, mask;
  LONG a, b;
  HWND window = nullptr;
};

struct FakeKernel {
  // Set up by the test.
  std::string iniPath;
  std::string helpPath = "C:\\ORVEK\\HELP\\ORVEK.HLP";
  BOOL regActivityAnswer = TRUE;
  WORD searchHandle = 7;  // 0: the search support cannot start
  BOOL templateDialogAnswer = TRUE;
  std::string templateChoice;
  // The button that answers a message box, by its text id (IDOK when not given).
  std::map<int, int> answers;
  int boxAnswer = IDOK;  // what the message boxes answer

  // Recorded.
  std::vector<Message> messages;
  std::vector<WORD> frameNotifications;
  std::vector<std::string> openedActivities;
  int regActivityCalls = 0;
  std::string regServer, regDescription, regExtension, regOpenCommand;
  std::vector<std::string> regVerbs;
  bool regHasPrintCommand = false;
  WORD regOle = 0;
  std::vector<std::pair<std::string, WORD>> oleServers;
  int searchStarted = 0, searchFinished = 0;
  std::vector<std::string> objectClientTitles;
  int templateDialogs = 0;
  std::vector<StatusCall> status;

  void Reset() { *this = FakeKernel(); }
  // Texts of the message boxes shown (kinds 1 and 5), by string id.
  std::vector<int> BoxIds() const {
    std::vector<int> ids;
    for (const Message& m : messages)
      if (m.kind == 1 || m.kind == 5) ids.push_back(m.textId);
    return ids;
  }
};

FakeKernel& Kernel();

}  // namespace qrytest
