// Builds the sample report of the employees of DEMO, grouped by department with a total
// per department and a grand total, on the CSV file exported from DEMO beside it:
//
//   make_sample_report REPORT.JRP EMPLOYEES.CSV
//
// The report is built through the engine's messages, as the designer builds one, with
// the CSV file as its data link, and saved as a report file (written beside the target
// and renamed). Exit status 0 when the file was written.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/exprlib/exprlib.h"
#include "platform/win/win.h"
#include "report/engine/rpteng.h"

namespace {

HWND engine = nullptr;
WORD context = 0;

LRESULT Send(UINT m, WPARAM w = 0, const void* l = nullptr) {
  return SendMessage(engine, m, w, reinterpret_cast<LPARAM>(l));
}

WORD Parse(const char* text) {
  EXPRERROR error{};
  WORD type = 0;
  WORD e = HandleToWord(XEVPARSESTRING(WordToHandle<HEXPRCTX>(context), text, "", &error, &type));
  if (!e) std::fprintf(stderr, "make_sample_report: %s: %s\n", text, error.message);
  return e;
}

struct Found {
  WORD level, footer, id;
};
std::vector<Found> blocks;
BOOL CALLBACK CollectBlock(HWND, WORD id, WORD kind, WORD) {
  RpxBlockInfo info{};
  if (kind == RPXK_BLOCK && Send(RPXM_GETBLOCKINFO, id, &info))
    blocks.push_back({info.levelNumber, static_cast<WORD>(info.blockKind ? 1 : 0), id});
  return TRUE;
}

WORD Block(WORD level, bool footer) {
  blocks.clear();
  RpxEnumParams p{RPXK_BLOCK, CollectBlock, 0};
  Send(RPXM_ENUMOBJECTS, 0, &p);
  for (const Found& b : blocks)
    if (b.level == level && (level == RPXLEVEL_DETAIL || (b.footer != 0) == footer)) return b.id;
  return 0;
}

WORD Line(WORD block, WORD previous = 0) {
  RpxLineCreate c{block, previous, 0, 0, 0};
  return static_cast<WORD>(Send(RPXM_CREATELINE, 0, &c));
}

bool Field(WORD line, const char* expr, SHORT x, SHORT width, SHORT align = 0, WORD previous = 0) {
  WORD e = Parse(expr);
  if (!e) return false;
  RpxFieldCreate c{line, previous, x, width, align, e, "", 0, 0, {}, 0};
  return Send(RPXM_CREATEFIELD, 0, &c) != 0;
}

WORD input = 0;
WORD Input(const char* name, WORD type) {
  RpxInputCreate c{input, type, 0, {}};
  std::strncpy(c.name, name, sizeof c.name - 1);
  WORD id = static_cast<WORD>(Send(RPXM_ADDINPUT, 0, &c));
  if (id) input = id;
  return id;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_sample_report REPORT.JRP EMPLOYEES.CSV\n");
    return 2;
  }
  std::string report = win::WindowsPath(argv[1]), csv = win::WindowsPath(argv[2]);
  if (report.empty() || csv.empty() || csv.size() > 143) {
    std::fprintf(stderr, "make_sample_report: the paths cannot be given to the engine\n");
    return 2;
  }
  HINSTANCE lib = LoadLibrary("RPTENG");
  engine = CreateWindow(RPX_CLASSNAME, "ZKVRPX", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  if (reinterpret_cast<uintptr_t>(lib) < 32 || !engine) {
    std::fprintf(stderr, "make_sample_report: the report engine cannot be started\n");
    return 1;
  }
  // A page that fits both A4 and letter paper, so that no printer asks to split it.
  RpxPageRecord page{8260, 10990, 1000, 750, 1000, 750};
  WORD reportId = static_cast<WORD>(Send(RPXM_NEWREPORT, 0, &page));
  if (!reportId) return 1;
  RpxPageSizeRecord fits{8260, 10990};
  Send(RPXM_SETPAGESIZE, 0, &fits);
  Send(RPXM_CREATEDEFAULTBANDS);
  RpxReportInfo info{};
  Send(RPXM_GETREPORTINFO, reportId, &info);
  context = info.exprContext;

  WORD deptno = Input("DEPTNO", RPXTYPE_NUMBER);
  Input("DEPARTMENT", RPXTYPE_STRING);
  Input("LASTNAME", RPXTYPE_STRING);
  Input("FIRSTNAME", RPXTYPE_STRING);
  Input("SALARY", RPXTYPE_NUMBER);
  RpxLevelCreate group{1, deptno, 0};
  if (!Send(RPXM_CREATELEVELBLOCKS, 0, &group)) return 1;

  bool ok = true;
  WORD title = Line(Block(RPXLEVEL_PAGE, false));
  ok &= Field(title, "'Employees by Department'", 0, 4000);
  ok &= Field(title, "'Page ' || ToText(PageNumber())", 5000, 1500, 2);
  WORD head = Line(Block(1, false));
  ok &= Field(head, "'Department ' || ToText(DEPTNO) || ': ' || DEPARTMENT", 0, 5000);
  WORD detail = Line(Block(RPXLEVEL_DETAIL, false));
  ok &= Field(detail, "LASTNAME", 250, 2000);
  ok &= Field(detail, "FIRSTNAME", 2400, 1600);
  ok &= Field(detail, "SALARY", 4200, 1300, 2);
  WORD foot = Line(Block(1, true));
  ok &= Field(foot, "'Total ' || DEPARTMENT || ': ' || ToText(Sum(SALARY))", 250, 6000);
  WORD grand = Line(Block(RPXLEVEL_REPORT, true));
  ok &= Field(grand, "'Grand total: ' || ToText(Sum(SALARY))", 0, 6000);
  if (!ok) return 1;

  BYTE link[146] = {};
  std::memcpy(link + 2, csv.c_str(), csv.size());
  Send(RPXM_SETLINK, 0, link);
  Send(RPXM_SETOPTION2, 1);
  if (!Send(RPXM_SAVEREPORT, 0, report.c_str())) {
    std::fprintf(stderr, "make_sample_report: %s cannot be written\n", argv[1]);
    return 1;
  }
  DestroyWindow(engine);
  FreeLibrary(lib);
  return 0;
}
