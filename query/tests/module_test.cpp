// The query module as the kernel sees it: loading, its exports and window class, the
// document type it registers, its activity, preferences and the command line.
#include <fstream>

#include "query/qry_resource.h"
#include "query/tests/qry_fixture.h"

using namespace qrytest;

namespace {

TEST_F(QueryModule, LoadsWithItsEntryPointsClassAndClipboardFormats) {
  for (const char* name : {"LibMain", "WEP", "KRNREGISTERDOC", "krncreatedoc", "KRNCREATEOLEDOC", "KRNEXECUTE",
                           "KRNGETDOCFILEDESC", "KRNPARSECMDLINE", "QUERYDOCWNDPROC"})
    EXPECT_NE(GetProcAddress(module_, name), nullptr) << name;
  WNDCLASS wc = {};
  ASSERT_TRUE(GetClassInfo(module_, "Orvek:QueryDoc20", &wc));
  EXPECT_EQ(wc.cbWndExtra, 4);
  EXPECT_EQ(wc.cbClsExtra, 0);
  EXPECT_TRUE(wc.style & CS_GLOBALCLASS);
  EXPECT_NE(wc.hIcon, nullptr);
  EXPECT_NE(qryModule.queryDefFormat, 0u);
  // Registering a name that is already known returns the same number, so a second registration
  // here serves to look up what the module holds.
  EXPECT_EQ(qryModule.queryDefFormat, RegisterClipboardFormat("Orvek:QueryDef"));
  EXPECT_EQ(qryModule.columnSettingsFormat, RegisterClipboardFormat("Orvek:ColumnSettings"));
  EXPECT_STREQ(qryModule.helpDirectory, "C:\\ORVEK\\HELP");
}

// Calls the registration through the exported address, as a kernel would, and checks both sides of
// it: the record handed back and the calls that reached the fake kernel.
TEST_F(QueryModule, RegistersTheQueryDocumentType) {
  auto reg = win::ProcAs<KRNREGISTERDOCPROC>(GetProcAddress(module_, "KRNREGISTERDOC"));
  ASSERT_NE(reg, nullptr);
  Kernel().Reset();
  int globals = LiveGlobalBlocks();
  DocTypeInfo info;
  // Filled with a pattern first, so the zeros expected in the reserved fields below prove that the
  // registration wrote them.
  std::memset(&info, 0xAB, sizeof info);
  HINSTANCE kernel = GetModuleHandle(nullptr);
  // The type index 5 has to turn up again in the module's own state and beside the OLE server's
  // name, as checked further down.
  ASSERT_TRUE(reg(&info, kernel, 5));
  EXPECT_EQ(LiveGlobalBlocks(), globals) << "the verb list is freed";

  EXPECT_NE(static_cast<HICON>(info.icon), nullptr);
  EXPECT_NE(static_cast<HBITMAP>(info.bitmap), nullptr);
  EXPECT_NE(static_cast<HACCEL>(info.accelerators), nullptr);
  EXPECT_EQ(static_cast<HINSTANCE>(info.instance), module_);
  EXPECT_EQ(info.reserved4, 0);
  EXPECT_EQ(info.reserved6, 0);
  EXPECT_EQ(info.docType, DOCTYPE_QUERY);
  EXPECT_EQ(info.capabilities, 0x4243u);
  EXPECT_EQ(info.reserved306, 0);
  EXPECT_EQ(info.reserved308, 0);
  EXPECT_EQ(info.reserved310, 1);
  // The literal for the open prompt is split after \xF6 because a hex escape takes in every hex
  // digit that follows, and the two letters f would be read as part of it.
  const std::pair<const char*, const char*> texts[] = {
      {info.shortName, "Abfrage"},
      {info.className, "Orvek:QueryDoc20"},
      {info.fileFilter, "*.JQT"},
      {info.newPrompt, "Neue Abfrage anlegen"},
      {info.openPrompt, "Eine bestehende Abfrage \xF6" "ffnen"},
      {info.fileTypeText, "Abfragedatei (*.JQT)"},
      {info.templateFilter, "*.JTM"},
      {info.templateTypeText, "Abfragevorlage (*.JTM)"},
  };
  for (const auto& [field, expected] : texts) EXPECT_STREQ(field, expected);
  EXPECT_EQ(std::string(info.versionLine).rfind("Abfrage Aktivit\xE4t, Version ", 0), 0u) << info.versionLine;
  // Only the words before the version are fixed. This check asks that something follows them, so a
  // new version number does not break the test.
  EXPECT_GT(std::strlen(info.versionLine), std::strlen("Abfrage Aktivit\xE4t, Version "));
  EXPECT_EQ(qryModule.typeIndex, 5);
  EXPECT_EQ(qryModule.kernelInstance, kernel);
  EXPECT_NE(qryModule.procs[QRYPROC_ISYIELDING], nullptr);

  const FakeKernel& k = Kernel();
  EXPECT_EQ(k.regActivityCalls, 1);
  EXPECT_EQ(k.regServer, "VornoAbfrageServer");
  EXPECT_EQ(k.regDescription, "Vorno Abfrage Aktivit\xE4t");
  EXPECT_EQ(k.regOle, 1);
  EXPECT_EQ(k.regExtension, ".JQT");
  EXPECT_EQ(k.regOpenCommand, " -s -Abfrage %1");
  EXPECT_FALSE(k.regHasPrintCommand);
  EXPECT_EQ(k.regVerbs, (std::vector<std::string>{"&Edit", "E&xecute", "Copy&All", "&SelectRows...", "&Copy",
                                                  "C&loseDoc", "C&hangeCondition...", "&DeSelectRows..."}));
  ASSERT_EQ(k.oleServers.size(), 1u);
  EXPECT_EQ(k.oleServers[0], (std::pair<std::string, WORD>{"VornoAbfrageServer", 5}));
}

// When the kernel refuses the activity, the registration stops before the OLE server is announced,
// and it still frees the memory it took up to then.
TEST_F(QueryModule, RefusedActivityFailsTheRegistration) {
  Kernel().Reset();
  Kernel().regActivityAnswer = FALSE;
  int globals = LiveGlobalBlocks();
  DocTypeInfo info;
  EXPECT_FALSE(KRNREGISTERDOC(&info, GetModuleHandle(nullptr), kTypeIndex));
  EXPECT_TRUE(Kernel().oleServers.empty());
  EXPECT_EQ(LiveGlobalBlocks(), globals);
}

// Takes the module down and starts it again inside one test. The restart is asserted because the
// module's state is global, so tests that come later rely on it.
TEST_F(QueryModule, ExitReleasesWhatTheStartMadeAndTheModuleStartsAgain) {
  WEP(0);
  WNDCLASS wc = {};
  EXPECT_FALSE(GetClassInfo(module_, "Orvek:QueryDoc20", &wc)) << "no window may outlive the code";
  EXPECT_EQ(qryModule.bitmap, nullptr);
  for (FARPROC proc : qryModule.procs) EXPECT_EQ(proc, nullptr);
  ASSERT_TRUE(LIBMAIN(module_, 0, 0, nullptr));
  EXPECT_TRUE(GetClassInfo(module_, "Orvek:QueryDoc20", &wc));
  EXPECT_NE(qryModule.bitmap, nullptr);
  DocTypeInfo info;
  // Registering once more shows that the bitmap loaded by the restart reaches the document type.
  EXPECT_TRUE(KRNREGISTERDOC(&info, GetModuleHandle(nullptr), kTypeIndex));
  EXPECT_NE(static_cast<HBITMAP>(info.bitmap), nullptr);
}

// The result leaves out the last separator itself, so a file in the root of a drive gives "C:"
// without a backslash. A path with no separator gives an empty directory and not the path.
TEST(QryHelpDirectory, IsThePathUpToTheLastSeparator) {
  const std::pair<const char*, const char*> cases[] = {
      {"C:\\ORVEK\\HELP\\ORVEK.HLP", "C:\\ORVEK\\HELP"},
      {"C:\\ORVEK.HLP", "C:"},
      {"ORVEK.HLP", ""},
      {"", ""},
      {"\\ORVEK.HLP", ""},
  };
  for (const auto& [path, expected] : cases) {
    // Starts with other text, so an empty result has to be written and cannot be left over.
    char directory[129] = "junk";
    QryHelpDirectory(path, directory);
    EXPECT_STREQ(directory, expected) << path;
  }
}

TEST_F(QueryModule, PreferencesComeFromTheIniFileWithTheirDefaults) {
  std::string ini = TestTmp() + "/prefs.ini";
  std::string windowsIni = win::WindowsPath(ini);
  ASSERT_FALSE(windowsIni.empty());
  // A file from an earlier run would hide the defaults, so it is removed, and the profile cache is
  // dropped in case it still holds the old contents.
  std::filesystem::remove(ini);
  win::FlushProfileCache();
  lstrcpyn(qryModule.iniPath, windowsIni.c_str(), sizeof qryModule.iniPath);
  QryReadPreferences();
  // Kept for the end of the test as well, where it puts the shared module state back.
  const QryPreferences defaults = qryModule.prefs;
  EXPECT_EQ(defaults.tableView, 1);
  EXPECT_EQ(defaults.maxValues, 12);
  EXPECT_EQ(defaults.maxPushValues, -1);
  EXPECT_EQ(defaults.uniqueValues, 0);
  EXPECT_EQ(defaults.uniquePushValues, 1);
  EXPECT_EQ(defaults.simpleQueries, 1);
  EXPECT_EQ(defaults.autoExec, 1);
  EXPECT_EQ(defaults.autoExecRemote, 0);
  EXPECT_EQ(defaults.autoEstimate, 1);
  EXPECT_EQ(defaults.useTemplates, 0);
  EXPECT_EQ(defaults.backgroundFetch, 0);
  EXPECT_EQ(defaults.fetchLimit, -1);

  // Written around the profile functions, which is why the cache has to be flushed before the next
  // read. Zero is a value of its own here: QueryMaxVals=0 gives 0 and not the default of 12.
  std::ofstream(ini) << "[Vorno]\nQueryTblView=0\nQueryMaxVals=0\nQueryMaxPshVals=250\nAbfragetyp=0\n"
                        "QueryFetchLimit=-1\nQueryBkgdFetching=1\n";
  win::FlushProfileCache();
  QryReadPreferences();
  EXPECT_EQ(qryModule.prefs.tableView, 0);
  EXPECT_EQ(qryModule.prefs.maxValues, 0);
  EXPECT_EQ(qryModule.prefs.maxPushValues, 250);
  EXPECT_EQ(qryModule.prefs.simpleQueries, 0);
  EXPECT_EQ(qryModule.prefs.fetchLimit, -1);
  EXPECT_EQ(qryModule.prefs.backgroundFetch, 1);

  // Written back as "%d" and read again unchanged.
  qryModule.prefs.fetchLimit = 500;
  // Changes one setting and writes them all, so the round trip must also bring back the 250 that
  // was read before.
  QryWritePreferences();
  win::FlushProfileCache();
  QryReadPreferences();
  EXPECT_EQ(qryModule.prefs.fetchLimit, 500);
  EXPECT_EQ(qryModule.prefs.maxPushValues, 250);
  // The preferences and the path belong to the module and outlive this test, so later tests would
  // otherwise go on using this file.
  qryModule.prefs = defaults;
  qryModule.iniPath[0] = '\0';
}

TEST_F(QueryModule, ExecuteWithFlagZeroReadsNothing) {
  // GHND gives zeroed memory, so the two handles checked below start at 0 and stay there unless
  // the call stores something in them.
  HGLOBAL block = GlobalAlloc(GHND, sizeof(StoredQueryBlock));
  auto* sqb = static_cast<StoredQueryBlock*>(GlobalLock(block));
  lstrcpyn(sqb->queryFile, "C:\\NOWHERE\\Q.JQT", sizeof sqb->queryFile);
  // Unlocked before the call, because the block is passed on by handle. It is locked anew
  // afterwards, as a movable block may then have another address.
  GlobalUnlock(block);
  DocOpenInfo open = {};
  open.handleArg = HandleToWord(block);
  EXPECT_EQ(KRNEXECUTE(nullptr, 0, &open), 0);
  EXPECT_EQ(KRNEXECUTE(nullptr, 1, &open), 0) << "a query file that cannot be read";
  sqb = static_cast<StoredQueryBlock*>(GlobalLock(block));
  EXPECT_EQ(HandleToWord(static_cast<HGLOBAL>(sqb->selectText)), 0);
  EXPECT_EQ(HandleToWord(static_cast<HGLOBAL>(sqb->effectiveSelectList)), 0);
  GlobalUnlock(block);
  GlobalFree(block);

  // The buffer starts with other text to show that a file that cannot be read still leaves an
  // empty description.
  char buffer[8] = "junk";
  EXPECT_EQ(KRNGETDOCFILEDESC(nullptr, "C:\\NOWHERE\\Q.JQT", buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "");
}

// The file is created in lower case and asked for in upper case. Spaces before or after the path
// do not matter, and an empty tail brings the same message as a missing file.
TEST_F(QueryModule, CommandLineOpensAnExistingFileFoundWithoutRegardToCase) {
  std::string dir = TestTmp() + "/cmdline";
  std::filesystem::create_directories(dir);
  std::ofstream(dir + "/sales.jqt") << "x";
  std::string windowsDir = win::WindowsPath(dir);
  ASSERT_FALSE(windowsDir.empty());
  std::string upper = windowsDir + "\\SALES.JQT";
  struct Case {
    std::string tail;
    bool opens;
  };
  const Case cases[] = {
      {"  " + upper, true},
      {upper + "  ", true},
      {windowsDir + "\\MISSING.JQT", false},
      {"", false},
  };
  for (const Case& c : cases) {
    // The fake kernel gathers messages and openings across calls, so both are emptied to judge
    // each tail by itself.
    Kernel().messages.clear();
    Kernel().openedActivities.clear();
    // The result is 0 whether or not a file is opened; the outcome shows only in the kernel's
    // records.
    EXPECT_EQ(KRNPARSECMDLINE(client_, client_, c.tail.c_str()), 0);
    if (c.opens) {
      EXPECT_TRUE(Kernel().BoxIds().empty()) << c.tail;
      // The activity gets the path as it was typed, without the spaces around it, and not in the
      // spelling on disk.
      EXPECT_EQ(Kernel().openedActivities, std::vector<std::string>{upper}) << c.tail;
    } else {
      EXPECT_EQ(Kernel().BoxIds(), std::vector<int>{IDS_QRY_NOFILE}) << c.tail;
      EXPECT_TRUE(Kernel().openedActivities.empty()) << c.tail;
    }
  }
  EXPECT_FALSE(qryModule.openedFromCommandLine);
}

}  // namespace
