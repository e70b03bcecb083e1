// Query windows and their records: creation through the kernel's entry points, titles
// and instance numbers, closing (also when DDE clients hold it up) and freeing, watched
// through the live handle counts of the global and local heaps.
#include "common/global_array.h"
#include "platform/win/automation_dialog.h"
#include "query/qry_resource.h"
#include "query/tests/qry_fixture.h"

using namespace qrytest;

namespace {

// Each test opens windows through the kernel's entry points, closes them again and ends with
// ExpectAllFreed. That compares the live counts with those taken in SetUp, so a handle left over
// from any step of a window's life shows up as a difference.
class QueryDocuments : public QueryModule {
 protected:
  void SetUp() override {
    QueryModule::SetUp();
    // A new query asks for its tables; here the user cancels.
    win::automation::AnswerDialog(
        "QueryData", [](HWND dialog) { win::automation::PressButton(dialog, IDCANCEL); }, -1);
    // Taken after the base class and the dialog answer are set up, so that their own allocations
    // belong to the baseline.
    globals_ = LiveGlobalBlocks();
    locals_ = LiveLocalBlocks();
    windows_ = qryModule.openWindows;
  }
  void TearDown() override {
    win::automation::ClearAnswers();
    QueryModule::TearDown();
  }
  // Meaningful once the test has closed its windows; an open one still holds its record and counts
  // as a difference.
  void ExpectAllFreed() {
    EXPECT_EQ(LiveGlobalBlocks(), globals_);
    EXPECT_EQ(LiveLocalBlocks(), locals_);
    EXPECT_EQ(qryModule.openWindows, windows_);
    EXPECT_EQ(QueryChildren(), 0);
  }
  DocOpenInfo DemoOpen() {
    DocOpenInfo open = {};
    lstrcpyn(open.database, "DEMO", sizeof open.database);
    EXPECT_TRUE(DBCNGETUSERANDPASSWORD("DEMO", open.user, open.password));
    return open;
  }
  // Gives an open window a file name as saving it would. The instance number is cleared so that
  // QryAssignInstance chooses a new one among the windows with that name, and the title comes last
  // because it shows this number.
  void Rename(HWND window, const char* fileName) {
    QueryDocument* doc = QryDocumentOf(window);
    lstrcpyn(doc->fileName, fileName, sizeof doc->fileName);
    doc->instanceNumber = 0;
    QryAssignInstance(window);
    QryUpdateTitle(window);
  }
  int globals_ = 0, locals_ = 0, windows_ = 0;
};

TEST_F(QueryDocuments, NewQueryWithoutChosenTablesClosesAndFreesItsRecord) {
  DocOpenInfo open = DemoOpen();
  MDICREATESTRUCT mcs = {};
  // Creation gets as far as the table dialog, which SetUp answers with Cancel. The half-made
  // window and its record have to go again, and the caller receives null.
  EXPECT_EQ(KRNCREATEDOC(client_, KRNCREATEDOC_NEW, &open, &mcs), nullptr);
  ExpectAllFreed();
  ASSERT_FALSE(Kernel().messages.empty());
  EXPECT_EQ(Kernel().messages.back().kind, 2);
  EXPECT_EQ(Kernel().messages.back().textId, IDS_QRY_READY);
  // A flag left set here would outlive the failed creation, since qryModule is shared by the
  // tests.
  EXPECT_FALSE(qryModule.documentBeingCreated);
  EXPECT_EQ(Kernel().templateDialogs, 0);
}

TEST_F(QueryDocuments, TemplateDialogCancelledCreatesNothing) {
  // The preference is module-wide, so the test sets it back before it ends.
  qryModule.prefs.useTemplates = 1;
  Kernel().templateDialogAnswer = FALSE;
  DocOpenInfo open = DemoOpen();
  MDICREATESTRUCT mcs = {};
  EXPECT_EQ(KRNCREATEDOC(client_, KRNCREATEDOC_NEW, &open, &mcs), nullptr);
  EXPECT_EQ(Kernel().templateDialogs, 1);
  // An empty template name goes on as without templates (and has no tables chosen).
  Kernel().templateDialogAnswer = TRUE;
  Kernel().templateChoice = "";
  EXPECT_EQ(KRNCREATEDOC(client_, KRNCREATEDOC_NEW, &open, &mcs), nullptr);
  // The second attempt did show the template dialog; it fails later, at the choice of tables.
  EXPECT_EQ(Kernel().templateDialogs, 2);
  qryModule.prefs.useTemplates = 0;
  ExpectAllFreed();
}

TEST_F(QueryDocuments, OpenUpperCasesTheFileNameAndFailsCleanlyWithoutAReadableFile) {
  DocOpenInfo open = DemoOpen();
  lstrcpyn(open.fileName, "c:\\queries\\sales.jqt", sizeof open.fileName);
  MDICREATESTRUCT mcs = {};
  EXPECT_EQ(KRNCREATEDOC(client_, KRNCREATEDOC_OPEN, &open, &mcs), nullptr);
  // The upper-case name is written back into the caller's structure, even though opening fails.
  EXPECT_STREQ(open.fileName, "C:\\QUERIES\\SALES.JQT");
  ExpectAllFreed();
}

TEST_F(QueryDocuments, WindowAnswersTheKernelAndClosesWithItsRecordFreed) {
  HWND window = NewWindow();
  ASSERT_NE(window, nullptr);
  QueryDocument* doc = QryDocumentOf(window);
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(static_cast<HWND>(doc->window), window);
  EXPECT_EQ(GetWindowWord(window, 0), 0);
  EXPECT_EQ(qryModule.openWindows, windows_ + 1);
  // The record is one block on the local heap, which is why the fixture watches that heap as well
  // as the global one.
  EXPECT_EQ(LiveLocalBlocks(), locals_ + 1) << "the record";
  EXPECT_EQ(SendMessage(window, KDM_GETTYPE, 0, 0), DOCTYPE_QUERY);
  EXPECT_EQ(SendMessage(window, KDM_GETCAPS, 0, 0), 0x4243);
  EXPECT_EQ(SendMessage(window, KDM_GETTYPEINDEX, 0, 0), MAKELONG(1, kTypeIndex));
  // The link state is the window's number among those showing the same document, so a lone window
  // answers 1.
  EXPECT_EQ(SendMessage(window, KDM_GETLINKSTATE, 0, 0), 1);
  char text[144];
  EXPECT_EQ(SendMessage(window, KDM_GETDATABASE, 0, reinterpret_cast<LPARAM>(text)), 1);
  EXPECT_STREQ(text, "DEMO");
  EXPECT_EQ(SendMessage(window, KDM_GETFILENAME, 0, reinterpret_cast<LPARAM>(text)), 1) << "untitled";
  // Compared with the record's own number, because the counter runs on across tests.
  EXPECT_EQ(std::string(text), "Abfrg" + std::to_string(doc->untitledNumber));
  EXPECT_EQ(Kernel().objectClientTitles, std::vector<std::string>{text});
  EXPECT_NE(static_cast<HWND>(doc->ddeServer), nullptr) << "the first window of its document";
  SendMessage(window, KDM_SETDESCRIPTION, 0, reinterpret_cast<LPARAM>("Umsatz je Kunde"));
  // Deliberately too small: six bytes hold five characters and the terminator, so "Umsatz je
  // Kunde" is cut to "Umsat".
  char description[6];
  SendMessage(window, KDM_GETDESCRIPTION, sizeof description, reinterpret_cast<LPARAM>(description));
  EXPECT_STREQ(description, "Umsat");
  SendMessage(window, KDM_SETTITLE, 0, reinterpret_cast<LPARAM>("Objekt"));
  EXPECT_EQ(Title(window), "Abfrage - Objekt");

  // Drops what opening the window sent, so that the list below holds the closing notifications
  // alone.
  Kernel().frameNotifications.clear();
  EXPECT_EQ(SendMessage(window, KDM_CLOSE, 0, 0), 0);
  EXPECT_FALSE(IsWindow(window));
  // The order matters to the kernel's side: closing is announced first and reported as done
  // afterwards.
  EXPECT_EQ(Kernel().frameNotifications, (std::vector<WORD>{KFN_DOCCLOSING, KFN_DOCCLOSED}));
  // Each search support started for a window must be finished again.
  EXPECT_EQ(Kernel().searchFinished, Kernel().searchStarted);
  ExpectAllFreed();
}

TEST_F(QueryDocuments, UntitledQueriesAreNumberedAndNumbersAreNotReused) {
  HWND first = NewWindow();
  HWND second = NewWindow();
  ASSERT_TRUE(first && second);
  // The first number is read and not assumed, since earlier tests have already used some.
  int n = QryDocumentOf(first)->untitledNumber;
  EXPECT_EQ(Title(first), "Abfrage - DEMO:Abfrg" + std::to_string(n));
  EXPECT_EQ(Title(second), "Abfrage - DEMO:Abfrg" + std::to_string(n + 1));
  EXPECT_EQ(SendMessage(second, KDM_GETLINKSTATE, 0, 0), 1) << "another document";
  SendMessage(first, KDM_CLOSE, 0, 0);
  EXPECT_EQ(Title(second), "Abfrage - DEMO:Abfrg" + std::to_string(n + 1));
  HWND third = NewWindow();
  ASSERT_NE(third, nullptr);
  // The number freed by the first window is not given out again: with n closed and n + 1 open, the
  // next is n + 2.
  EXPECT_EQ(Title(third), "Abfrage - DEMO:Abfrg" + std::to_string(n + 2));
  SendMessage(second, KDM_CLOSE, 0, 0);
  SendMessage(third, KDM_CLOSE, 0, 0);
  ExpectAllFreed();
}

TEST_F(QueryDocuments, OneFileInTwoWindowsIsNumberedAndRenumberedOnClose) {
  HWND first = NewWindow();
  HWND second = NewWindow();
  ASSERT_TRUE(first && second);
  // The second window's DDE server goes with its untitled name; a renamed
  // window that is not first gets none.
  QueryDocument* doc2 = QryDocumentOf(second);
  // Brings the second window into the state it would have under a shared file name. The handle is
  // cleared too, as the record would otherwise refer to a destroyed window.
  DestroyWindow(doc2->ddeServer);
  doc2->ddeServer = nullptr;

  Rename(first, "C:\\QUERIES\\SALES.JQT");
  EXPECT_EQ(Title(first), "Abfrage - SALES.JQT");
  // Naming the second window alike also changes the first one's title. A lone window shows no
  // number, and from two on each shows its own.
  Rename(second, "C:\\QUERIES\\SALES.JQT");
  EXPECT_EQ(SendMessage(second, KDM_GETLINKSTATE, 0, 0), 2);
  EXPECT_EQ(Title(second), "Abfrage - SALES.JQT:2");
  EXPECT_EQ(Title(first), "Abfrage - SALES.JQT:1") << "the first window gains its number";
  EXPECT_EQ(QryFindSameDocument(first), second);
  EXPECT_EQ(static_cast<HWND>(doc2->ddeServer), nullptr);

  // The second window moves up to number 1: it loses the suffix and takes over the DDE server,
  // which belongs to the first window of a document.
  SendMessage(first, KDM_CLOSE, 0, 0);
  EXPECT_EQ(SendMessage(second, KDM_GETLINKSTATE, 0, 0), 1);
  EXPECT_EQ(Title(second), "Abfrage - SALES.JQT");
  EXPECT_NE(static_cast<HWND>(doc2->ddeServer), nullptr) << "the new first window serves DDE";
  EXPECT_EQ(QryFindSameDocument(second), nullptr);
  SendMessage(second, KDM_CLOSE, 0, 0);
  ExpectAllFreed();
}

TEST_F(QueryDocuments, ThreeWindowsOfAFileCloseTheMiddleOne) {
  HWND w[3];
  for (HWND& h : w) {
    h = NewWindow();
    ASSERT_NE(h, nullptr);
  }
  // Renamed in turn, so the windows get the numbers 1, 2 and 3.
  for (HWND h : w) Rename(h, "C:\\QUERIES\\SALES.JQT");
  // Closing number 2 must close the gap: the third window becomes 2 and the first keeps its
  // number.
  SendMessage(w[1], KDM_CLOSE, 0, 0);
  EXPECT_EQ(SendMessage(w[0], KDM_GETLINKSTATE, 0, 0), 1);
  EXPECT_EQ(SendMessage(w[2], KDM_GETLINKSTATE, 0, 0), 2);
  EXPECT_EQ(Title(w[0]), "Abfrage - SALES.JQT:1");
  EXPECT_EQ(Title(w[2]), "Abfrage - SALES.JQT:2");
  SendMessage(w[0], KDM_CLOSE, 0, 0);
  SendMessage(w[2], KDM_CLOSE, 0, 0);
  ExpectAllFreed();
}

TEST_F(QueryDocuments, CloseWaitsWhileDdeClientsAreConnected) {
  HWND window = NewWindow();
  ASSERT_NE(window, nullptr);
  HWND server = QryDocumentOf(window)->ddeServer;
  ASSERT_NE(server, nullptr);
  // The function returns a reference, so the test sets the number of connected clients directly.
  DdeClientsConnected() = 1;
  Kernel().frameNotifications.clear();
  // With a client connected the close is put off: the window stays and the frame hears nothing
  // yet. The parameter has to be remembered for later.
  SendMessage(window, KDM_CLOSE, 0, 0x1234);
  EXPECT_TRUE(IsWindow(window));
  EXPECT_TRUE(Kernel().frameNotifications.empty());
  DdeClientsConnected() = 0;
  // The end of the last conversation: the server's code 1.
  SendMessage(window, WM_COMMAND, 0, MAKELPARAM(HandleToWord(server), DDSN_CLOSEDOCUMENT));
  EXPECT_FALSE(IsWindow(window));
  // KFN_DOCCLOSED is missing here, unlike after the close with a zero parameter, which shows that
  // the remembered value was used.
  EXPECT_EQ(Kernel().frameNotifications, std::vector<WORD>{KFN_DOCCLOSING}) << "deferred lParam 0x1234 kept";
  ExpectAllFreed();
}

TEST_F(QueryDocuments, TheEleventhWindowIsRefused) {
  std::vector<HWND> windows;
  // Starts from the current count, so the limit is reached even if windows were open before.
  for (int i = qryModule.openWindows; i < QRY_MAXWINDOWS; ++i) {
    windows.push_back(NewWindow());
    ASSERT_NE(windows.back(), nullptr);
  }
  DocOpenInfo open = DemoOpen();
  MDICREATESTRUCT mcs = {};
  Kernel().messages.clear();
  EXPECT_EQ(KRNCREATEDOC(client_, KRNCREATEDOC_NEW, &open, &mcs), nullptr);
  OleOpenInfo ole = {};
  ole.isNew = 1;
  // The limit holds for OLE documents too. Both refusals show the same message, hence two equal
  // entries below.
  EXPECT_EQ(KRNCREATEOLEDOC(client_, &open, &mcs, &ole), nullptr);
  EXPECT_EQ(Kernel().BoxIds(), (std::vector<int>{IDS_QRY_TOOMANY, IDS_QRY_TOOMANY}));
  EXPECT_EQ(Kernel().messages.front().captionId, IDS_QRY_CAPTION);
  EXPECT_EQ(Kernel().messages.front().style, static_cast<UINT>(MB_ICONHAND));
  for (HWND h : windows) SendMessage(h, KDM_CLOSE, 0, 0);
  ExpectAllFreed();
}

TEST_F(QueryDocuments, FailedSearchSupportFailsTheCreation) {
  // The kernel hands out no search handle, and a window without one must not come into being.
  Kernel().searchHandle = 0;
  EXPECT_EQ(NewWindow(), nullptr);
  // The failure flag is back to false, so that it does not spoil the next creation.
  EXPECT_FALSE(qryModule.creationFailed);
  ExpectAllFreed();
}

TEST_F(QueryDocuments, FreeingReleasesEveryHandleTheRecordHolds) {
  HWND window = NewWindow();
  ASSERT_NE(window, nullptr);
  QueryDocument* doc = QryDocumentOf(window);
  // Stands for a handle of any content; the test is about whether it is released and not about
  // what it holds.
  auto block = [] { return GlobalAlloc(GHND, 32); };
  doc->selectText = block();
  doc->sortList = block();
  doc->tables = block();
  doc->groupColumns = block();
  doc->columnTitles = block();
  doc->effectiveSelectList = block();
  doc->selectedColumns = block();
  doc->description = block();
  doc->whereConditions = QryArrayCreate(MAKELONG(2, 161));
  doc->whereGroups = QryArrayCreate(MAKELONG(1, 4));
  // Arrays without records are allocated blocks too, so a count of zero must not keep them from
  // being freed.
  doc->havingConditions = QryArrayCreate(MAKELONG(0, 161));
  doc->havingGroups = QryArrayCreate(MAKELONG(0, 4));
  doc->joinRecords = QryArrayCreate(MAKELONG(1, 20));
  doc->tableColumnArrays = QryArrayCreate(MAKELONG(2, 2));
  // Font and brushes are GDI objects held by the record next to its memory blocks.
  doc->font = CreateFont(12, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
  LOGBRUSH lb = {BS_SOLID, RGB(255, 255, 255), 0};
  doc->backBrush = CreateBrushIndirect(&lb);
  doc->formBrush = CreateBrushIndirect(&lb);
  SendMessage(window, KDM_CLOSE, 0, 0);
  ExpectAllFreed();
}

}  // namespace

namespace {

TEST_F(QueryDocuments, OleObjectsWithoutAReadableQueryLeaveNothingBehind) {
  DocOpenInfo open = DemoOpen();
  MDICREATESTRUCT mcs = {};
  OleOpenInfo ole = {};
  ole.isNew = 1;
  EXPECT_EQ(KRNCREATEOLEDOC(client_, &open, &mcs, &ole), nullptr) << "no tables chosen";

  // Native data: a window word, then the file's bytes; its temporary copy is removed.
  std::string tmp = TestTmp() + "/oletemp";
  std::filesystem::remove_all(tmp);
  std::filesystem::create_directories(tmp);
  // The temporary directory is set under each of the usual names, so the copy lands in the watched
  // folder whichever one is consulted.
  setenv("TMP", tmp.c_str(), 1);
  setenv("TEMP", tmp.c_str(), 1);
  setenv("TMPDIR", tmp.c_str(), 1);
  HGLOBAL data = GlobalAlloc(GHND, 40);
  // The first two bytes are the window word and stay zero; the 16 characters after it are the
  // file's content, which is no readable query.
  std::memcpy(static_cast<char*>(GlobalLock(data)) + 2, "not a query file", 16);
  GlobalUnlock(data);
  OleOpenInfo native = {};
  native.nativeData = data;
  // Counted with the native data already allocated. An equal count after the call means nothing
  // was left behind and the data still belongs to the caller, who frees it below.
  int globals = LiveGlobalBlocks();
  EXPECT_EQ(KRNCREATEOLEDOC(client_, &open, &mcs, &native), nullptr);
  EXPECT_EQ(LiveGlobalBlocks(), globals);
  EXPECT_TRUE(std::filesystem::is_empty(tmp));
  GlobalFree(data);

  OleOpenInfo linked = {};
  lstrcpyn(linked.linkedFile, "c:\\queries\\linked.jqt", sizeof linked.linkedFile);
  EXPECT_EQ(KRNCREATEOLEDOC(client_, &open, &mcs, &linked), nullptr);
  // For a linked object the file name comes from the OLE structure and replaces the one in open,
  // in upper case as with an ordinary open.
  EXPECT_STREQ(open.fileName, "C:\\QUERIES\\LINKED.JQT");
  ExpectAllFreed();
}

}  // namespace
