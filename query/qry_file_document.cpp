// A query document written as a query file and read back into a document: the parts of
// the query as records, conditions with their expressions as ordinals of the stored
// context, and the conversions that files of the first version still need.
#include "query/qry_file_document.h"

#include <cstring>
#include <string>
#include <vector>

#include "common/document_window.h"
#include "common/global_array.h"
#include "common/str_block.h"
#include "platform/appkrn/appkrn_services.h"
#include "platform/appkrn/appkrn_table.h"
#include "platform/srvcaps/srvcaps.h"
#include "query/conditions.h"
#include "query/join_keys.h"
#include "query/qrydoc.h"
#include "query/select_gen.h"
#include "query/table_selection.h"

namespace {

using Bytes = std::vector<BYTE>;

// Low byte first and read bytewise, so `p` needs no alignment: the bytes 34 12 give 0x1234. The
// caller makes sure that two bytes are there.
WORD Word(const BYTE* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }
Bytes WordBytes(WORD w) { return {static_cast<BYTE>(w), static_cast<BYTE>(w >> 8)}; }

// Copies as many bytes as GlobalSize reports, which can be more than were asked for when the block
// was allocated. A null handle or a failed lock gives an empty vector; the block stays the
// caller's.
Bytes BlockBytes(HGLOBAL block) {
  Bytes bytes;
  DWORD size = block ? GlobalSize(block) : 0;
  const BYTE* p = size ? static_cast<const BYTE*>(GlobalLock(block)) : nullptr;
  if (p) {
    bytes.assign(p, p + size);
    GlobalUnlock(block);
  }
  return bytes;
}

HGLOBAL NewBlock(const BYTE* data, size_t size) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
  if (!block) return nullptr;
  std::memcpy(GlobalLock(block), data, size);
  GlobalUnlock(block);
  return block;
}

// The buffer starts as an empty text, so a call that writes nothing yields an empty name, which
// ReplaceFormulaTexts skips.
std::string ExpressionName(HEXPRCTX context, HEXPR e) {
  char name[XEV_MAX_NAME + 1] = "";
  XEVGETEXPRESSIONNAME(context, e, sizeof name, name);
  return name;
}
// The buffer is one byte longer than the reported length, and the result is cut to the count the
// second call returns. A length or count of zero or less gives an empty text.
std::string ExpressionText(HEXPRCTX context, HEXPR e) {
  int n = XEVGETEXPRESSIONTEXTLENGTH(context, e);
  if (n <= 0) return {};
  std::string s(static_cast<size_t>(n) + 1, '\0');
  int got = XEVGETEXPRESSIONTEXT(context, e, static_cast<WORD>(s.size()), s.data());
  s.resize(got > 0 ? static_cast<size_t>(got) : 0);
  return s;
}

// Reads zero-terminated strings up to an empty one or the end of the block, whichever comes first.
// For ab\0c\0\0 `at` goes 0, 3, 5 and stops there with "ab" and "c".
std::vector<std::string> StrBlockEntries(HGLOBAL block) {
  std::vector<std::string> entries;
  Bytes b = BlockBytes(block);
  size_t at = 0;
  while (at < b.size() && b[at]) {
    size_t n = strnlen(reinterpret_cast<const char*>(b.data() + at), b.size() - at);
    entries.emplace_back(reinterpret_cast<const char*>(b.data() + at), n);
    at += n + 1;
  }
  return entries;
}
// The reverse of StrBlockEntries: "ab" and "c" become the six bytes ab\0c\0\0. An empty entry
// would end the list early for a reader, so entries must not be empty.
HGLOBAL StrBlockOf(const std::vector<std::string>& entries) {
  Bytes b;
  for (const auto& e : entries) b.insert(b.end(), e.c_str(), e.c_str() + e.size() + 1);
  b.push_back(0);
  return NewBlock(b.data(), b.size());
}

// The stored rectangle (device-independent units) in pixels.
RECT PixelRect(const QryFileHeader& h) {
  // The cut to SHORT keeps the sign of the low word: 0xFFF6 becomes -10, so a place left of or
  // above the origin survives.
  auto x = [](int32_t v) { return static_cast<SHORT>(STRGPIXELOFCOORD(v, STRG_AXIS_X)); };
  auto y = [](int32_t v) { return static_cast<SHORT>(STRGPIXELOFCOORD(v, STRG_AXIS_Y)); };
  return RECT{x(h.left), y(h.top), x(h.right), y(h.bottom)};
}

// The parts of a record that a read fills; the rest (connection, window, caches) stays.
void FreeReadParts(QueryDocument& d) {
  // The field is cleared as well as freed, so a second call on the same record finds nothing to
  // free.
  auto freeGlobal = [](Handle16<HGLOBAL>& h) {
    if (HGLOBAL g = h) GlobalFree(g);
    h = nullptr;
  };
  // Conditions go before the expression context below, because their formula operands are handles
  // into that context.
  if (HGLOBAL g = d.whereConditions) QryCondArrayFree(g);
  if (HGLOBAL g = d.havingConditions) QryCondArrayFree(g);
  d.whereConditions = d.havingConditions = nullptr;
  if (HGLOBAL g = d.whereGroups) QryArrayFree(g);
  if (HGLOBAL g = d.havingGroups) QryArrayFree(g);
  if (HGLOBAL g = d.joinRecords) QryArrayFree(g);
  d.whereGroups = d.havingGroups = d.joinRecords = nullptr;
  if (HEXPRCTX c = d.exprContext) XEVDESTROYEC(c);
  d.exprContext = nullptr;
  for (Handle16<HGLOBAL>* h : {&d.selectText, &d.effectiveSelectList, &d.selectedColumns, &d.columnTitles,
                               &d.groupColumns, &d.sortList, &d.tables, &d.description})
    freeGlobal(*h);
}
// Drops the handles without freeing them, for use after a plain copy of the record, when two
// records hold the same handles and just one may own them. The fields must match those of
// FreeReadParts: one missing here would be freed through both records.
void ForgetReadParts(QueryDocument& d) {
  d.whereConditions = d.havingConditions = d.whereGroups = d.havingGroups = d.joinRecords = nullptr;
  d.exprContext = nullptr;
  for (Handle16<HGLOBAL>* h : {&d.selectText, &d.effectiveSelectList, &d.selectedColumns, &d.columnTitles,
                               &d.groupColumns, &d.sortList, &d.tables, &d.description})
    *h = nullptr;
}

// Serves both directions, so a tag is read into the same field it was written from. The writer
// dereferences the result untested: a tag added to its list needs a case here. The description has
// none, as it travels in the file header.
Handle16<HGLOBAL>* BlockField(QueryDocument& d, WORD tag) {
  switch (tag) {
    case QFT_ROWGROUPS: return &d.whereGroups;
    case QFT_HAVINGGROUPS: return &d.havingGroups;
    case QFT_SELECTTEXT: return &d.selectText;
    case QFT_EFFECTIVESELECT: return &d.effectiveSelectList;
    case QFT_SORTLIST: return &d.sortList;
    case QFT_JOINRECORDS: return &d.joinRecords;
    case QFT_TABLES: return &d.tables;
    case QFT_GROUPCOLUMNS: return &d.groupColumns;
    case QFT_SELECTEDCOLUMNS: return &d.selectedColumns;
    case QFT_COLUMNTITLES: return &d.columnTitles;
    default: return nullptr;
  }
}
// As with BlockField, reading and writing share this table, and each tag in the writer's list of
// words must have a case. Null tells ReadRecord to try the other kinds of record.
WORD* WordField(QueryDocument& d, WORD tag) {
  switch (tag) {
    case QFT_RESERVED: return &d.reserved;
    case QFT_NODUPLICATES: return &d.noDuplicates;
    case QFT_JOINCONNECTOR: return &d.joinConnector;
    case QFT_LASTROW: return &d.lastFetchedRow;
    case QFT_AUTOEXECUTE: return &d.autoExecute;
    case QFT_FORMVIEW: return &d.formView;
    case QFT_SIMPLEQUERIES: return &d.simpleQueries;
    case QFT_LONGCOLUMN: return &d.longColumnShown;
    case QFT_STATISTICS: return &d.showStatistics;
    default: return nullptr;
  }
}

// Texts and string lists end inside their block (a list with an empty text); a
// GlobalArray's elements fit in it.
bool TextsTerminated(const Bytes& data) {
  // An empty list may be a single zero byte; anything longer must end in two zeros, one for the
  // last text and one for the list. So ab\0 alone does not count as ended.
  return data.size() == 1 ? data[0] == 0 : data.size() >= 2 && data[data.size() - 1] == 0 && data[data.size() - 2] == 0;
}
// The block starts with the element size and the count, a word each, then the elements: size 10
// and count 3 need 34 bytes. More is accepted, since written blocks carry the heap's rounding. The
// product is formed in size_t so that it cannot wrap at 16 bits.
bool ArrayFits(const Bytes& data, WORD elementSize) {
  if (data.size() < 4 || Word(data.data()) != elementSize) return false;
  return 4 + size_t(Word(data.data() + 2)) * elementSize <= data.size();
}

// Builds the new content in a scratch record and replaces the target only when everything has
// succeeded. A failed read therefore leaves the target's parts and settings as they were, and the
// destructor frees what had been built. The image is held by reference and must outlive the
// reader.
class DocumentReader {
 public:
  DocumentReader(HWND window, QueryDocument* doc, const QryFileImage& image)
      : window_(window), doc_(doc), image_(image), firstVersion_(image.IsFirstVersion()) {
    // The copy carries over the connection, window and caches, but also the target's part handles.
    // These must be forgotten at once, or the destructor would free parts the target still uses.
    scratch_ = *doc;
    ForgetReadParts(scratch_);
  }
  // After a successful read the scratch record has given its parts away and this frees nothing;
  // after a failure it frees the partial document.
  ~DocumentReader() { FreeReadParts(scratch_); }

  // Records come first and conversions second, because the conversions need the finished context,
  // column lists, conditions and value sets.
  bool Read(const char* fileUser) {
    std::string description = QryHeaderText(image_.header.description, sizeof image_.header.description);
    if (!description.empty() &&
        !(scratch_.description = NewBlock(reinterpret_cast<const BYTE*>(description.c_str()), description.size() + 1)))
      return NoMemory();
    // File order matters: the simple-queries word is used when the context is created, and a
    // condition with an expression can be resolved only once the context record has been read.
    for (const QryFileRecord& record : image_.records)
      if (!ReadRecord(record)) return false;
    if (scratch_.tables && fileUser &&
        (std::strcmp(fileUser, scratch_.user) != 0 || SRVCAPQUERYSERVERBOOL(scratch_.serverType, 34))) {
      // The call may return null or the list it was given; in both cases the present list stays.
      // Just a different block replaces it, and the old one is freed then.
      HGLOBAL tables = QryRequalifyTables(fileUser, scratch_.user, scratch_.tables, &scratch_);
      if (tables && tables != static_cast<HGLOBAL>(scratch_.tables)) {
        GlobalFree(scratch_.tables);
        scratch_.tables = tables;
      }
    }
    scratch_.savedRect = PixelRect(image_.header);
    scratch_.modified = 0;
    // Formula entries are looked up by text in the context, so this has to wait until the context
    // record has been loaded.
    ReplaceFormulaTexts(scratch_.selectedColumns);
    ReplaceFormulaTexts(scratch_.groupColumns);
    // Conditions are converted before value sets, so that a range or list a condition has already
    // put into the context is found there and not added again.
    if (firstVersion_ && (!ConvertListTexts(scratch_.whereConditions) ||
                          !ConvertListTexts(scratch_.havingConditions) || !ConvertValueSets()))
      return false;
    // With automatic execution on, the flag keeps the value copied from the target.
    if (!scratch_.autoExecute) scratch_.resultOutOfDate = 1;
    // The document's parts are handed over whole.
    FreeReadParts(*doc_);
    *doc_ = scratch_;
    // The handles now belong to the target. Without this the destructor would free them under it.
    ForgetReadParts(scratch_);
    return true;
  }

 private:
  // Returns false so that a failing step can report and leave in one statement.
  bool NoMemory() {
    QryMessage(window_, QRY_MSG_NOMEMORY, QRY_CAP_ERROR, MB_ICONSTOP | MB_OK, nullptr);
    return false;
  }

  // Stores one record in the scratch document by its tag. A tag that no branch knows is passed
  // over and the read goes on. Fixed-size records must arrive at full length: one byte for the
  // state bits, a word for a word field, the whole structure for a style or condition.
  bool ReadRecord(const QryFileRecord& record) {
    const Bytes& data = record.data;
    WORD tag = record.tag;
    if (tag == QFT_STATEBITS) {
      scratch_.stateBits = data[0];
    } else if (WORD* field = WordField(scratch_, tag)) {
      *field = Word(data.data());
    } else if (tag == QFT_TABLESTYLE) {
      // The record is the raw image of the structure, so a change of its size would make stored
      // styles unreadable; the assertion stops the build instead.
      static_assert(sizeof(TableStyle) == 130);
      std::memcpy(&scratch_.tableStyle, data.data(), sizeof(TableStyle));
      scratch_.styleSet = 1;
    } else if (tag == QFT_EXPRCONTEXT) {
      if (scratch_.exprContext) return false;  // one context per query
      if (!CreateContext()) return false;
      // The scratch record already owns the context here, so contents that cannot be loaded need
      // no cleanup: the destructor destroys it.
      if (!XEVSETECCONTENTS(static_cast<HEXPRCTX>(scratch_.exprContext), static_cast<DWORD>(data.size()), data.data(),
                            1, nullptr))
        return false;
    } else if (tag == QFT_ROWCONDITION || tag == QFT_GROUPCONDITION) {
      return ReadCondition(tag == QFT_ROWCONDITION ? scratch_.whereConditions : scratch_.havingConditions, data);
    } else if (tag == QFT_VALUESET) {
      // Kept as raw bytes until all records are read, because turning them into expressions needs
      // the context. Just the first version's conversion uses them.
      valueSets_.push_back(data);
    } else if (Handle16<HGLOBAL>* field = BlockField(scratch_, tag)) {
      bool groups = tag == QFT_ROWGROUPS || tag == QFT_HAVINGGROUPS;
      bool isArray = groups || tag == QFT_JOINRECORDS;
      if (isArray && !ArrayFits(data, groups ? sizeof(ConditionGroup) : sizeof(JoinKeyRecord)))
        return false;
      // A text or list that does not end inside its record is closed behind it.
      Bytes closed = data;
      // The SELECT text is a single string, for which one zero anywhere in the record is enough;
      // the lists need their closing empty text too.
      bool terminated = tag == QFT_SELECTTEXT
                            ? strnlen(reinterpret_cast<const char*>(data.data()), data.size()) < data.size()
                            : TextsTerminated(data);
      // Two zeros close either kind: ab becomes ab\0\0, which reads as one text and as a list of
      // one entry.
      if (!isArray && !terminated) closed.insert(closed.end(), {0, 0});
      if (tag == QFT_JOINRECORDS) {
        // Steps over the whole elements behind the four-byte array header and ends the fixed text
        // fields of each, so that later string calls stay inside a field even if the file filled
        // it completely.
        for (size_t at = 4; at + sizeof(JoinKeyRecord) <= closed.size(); at += sizeof(JoinKeyRecord)) {
          auto* j = reinterpret_cast<JoinKeyRecord*>(closed.data() + at);
          for (char* field : {j->leftTable, j->rightTable, j->leftColumn, j->rightColumn}) field[64] = 0;
          j->op[sizeof j->op - 1] = 0;
        }
      }
      HGLOBAL block = NewBlock(closed.data(), closed.size());
      if (!block) return NoMemory();
      // A tag that occurs twice leaves its last block. The earlier one is freed only after the new
      // one exists.
      if (HGLOBAL old = *field) GlobalFree(old);
      *field = block;
    }
    return true;
  }

  // Takes its settings from the scratch record, so the words read so far decide how the context is
  // made, above all whether simple queries are on.
  bool CreateContext() {
    QryDocumentFields fields(&scratch_);
    HEXPRCTX context = QryCreateExprContext(window_, fields.fields(), scratch_.simpleQueries == 0, false);
    if (!context) return NoMemory();
    // The context gets the target's address, not the scratch record's: it outlives this reader and
    // is handed over to the target.
    XEVSETUSERLONG(context, reinterpret_cast<LPARAM>(doc_));
    scratch_.exprContext = context;
    return true;
  }

  // Null without a context, which makes a condition that names an expression fail.
  HEXPR Expression(WORD ordinal) {
    HEXPRCTX context = scratch_.exprContext;
    return context ? XEVHEXPFROMORDINAL(context, ordinal) : nullptr;
  }

  // The text at `at` of a condition record's data, which must end inside it.
  static bool TextAt(const Bytes& data, size_t& at, std::string& text) {
    if (at >= data.size()) return false;
    size_t n = strnlen(reinterpret_cast<const char*>(data.data() + at), data.size() - at);
    // No zero before the end of the data means the text is cut off. For ab\0 at 0, n is 2 and the
    // size 3, so the text is taken and `at` moves to 3.
    if (at + n >= data.size()) return false;
    text.assign(reinterpret_cast<const char*>(data.data() + at), n);
    at += n + 1;
    return true;
  }

  // Reads the fixed record, then the left text, then the right text, each present only if its
  // operand is a text. Other operands are ordinals in the context and become handle words. The
  // list is touched last, after both operands are ready, so a failure never leaves a half-filled
  // element.
  bool ReadCondition(Handle16<HGLOBAL>& list, const Bytes& data) {
    QueryCondition c;
    std::memcpy(&c, data.data(), sizeof c);
    // The record's own texts end inside their fields, whatever the file holds.
    c.leftTable[sizeof c.leftTable - 1] = c.rightTable[sizeof c.rightTable - 1] = c.op[sizeof c.op - 1] = 0;
    size_t at = QRY_FILE_CONDITIONSIZE;
    std::string left, right;
    WORD leftOperand = 0, rightOperand = 0;
    bool leftText = false, rightText = false;
    if (c.leftKind == QOPND_FORMULA) {
      HEXPR e = Expression(c.leftOperand);
      if (!e) return false;
      leftOperand = HandleToWord(e);
    } else {
      if (!TextAt(data, at, left)) return false;
      leftText = true;
    }
    // The first version stored lists and ranges as text. They are held as text operands for now,
    // and ConvertListTexts parses them once all records are in.
    bool storedText = firstVersion_ && (c.rightKind == QOPND_LIST || c.rightKind == QOPND_RANGE);
    if (c.rightKind == QOPND_COLUMN || c.rightKind == QOPND_VALUE || storedText) {
      if (!TextAt(data, at, right)) return false;
      rightText = true;
    } else if (c.rightKind == QOPND_FORMULA || c.rightKind == QOPND_LIST || c.rightKind == QOPND_RANGE) {
      HEXPR e = Expression(c.rightOperand);
      if (!e) return false;
      rightOperand = HandleToWord(e);
    }
    // Text operands are created only after both sides have been read, so the returns above have
    // nothing to free. From here to the append, a failure must free the texts itself.
    if (leftText && !(leftOperand = QryCondTextCreate(left.c_str()))) return NoMemory();
    if (rightText && !(rightOperand = QryCondTextCreate(right.c_str()))) {
      if (leftText) QryCondTextFree(leftOperand);
      return NoMemory();
    }
    // The first condition creates the array with one element; later ones add an element at the
    // end. The returned handle must replace the old one in `list`.
    HGLOBAL grown = list ? QryArrayInsert(list, -1) : QryArrayCreate(MAKELONG(1, sizeof(QueryCondition)));
    if (!grown) {
      if (leftText) QryCondTextFree(leftOperand);
      if (rightText) QryCondTextFree(rightOperand);
      return NoMemory();
    }
    list = grown;
    c.leftOperand = leftOperand;
    c.rightOperand = rightOperand;
    // The high word of the dimensions is the element count, so with three conditions the new one
    // has index 2.
    int last = HIWORD(QryArrayGetDims(grown)) - 1;
    auto* element = static_cast<QueryCondition*>(QryArrayLock(grown, last));
    *element = c;
    QryArrayUnlock(grown);
    return true;
  }

  // Entries "(text)" of a column list become the name of the first formula of that text.
  void ReplaceFormulaTexts(Handle16<HGLOBAL>& list) {
    // With a formula named DBL whose text is B*2, the list "T.A", "(B*2)" becomes "T.A", "DBL()".
    // Order is kept, and an entry whose text no named formula has is dropped.
    HEXPRCTX context = scratch_.exprContext;
    if (!list) return;
    std::vector<std::string> entries = StrBlockEntries(list), kept;
    bool changed = false;
    for (const std::string& entry : entries) {
      if (entry.size() < 2 || entry.front() != '(' || entry.back() != ')') {
        kept.push_back(entry);
        continue;
      }
      changed = true;
      std::string text = entry.substr(1, entry.size() - 2);
      WORD count = context ? XEVGETEXPRESSIONCOUNT(context) : 0;
      for (WORD i = 0; i < count; ++i) {
        HEXPR e = XEVHEXPFROMORDINAL(context, i);
        if (e && ExpressionText(context, e) == text) {
          std::string name = ExpressionName(context, e);
          // A match without a name cannot be referred to, so the search goes on to the next
          // formula with the same text.
          if (!name.empty()) {
            kept.push_back(name + "()");
            break;
          }
        }
      }
    }
    // If no entry could be kept, the list stays as it was read, as it does when the new block
    // cannot be allocated.
    if (!changed || kept.empty()) return;
    if (HGLOBAL block = StrBlockOf(kept)) {
      GlobalFree(list);
      list = block;
    }
  }

  // A first-version file may hold lists or value sets but no context record, so the context is
  // made on first need.
  bool EnsureContext() { return scratch_.exprContext || CreateContext(); }

  // First version: list and range conditions kept their texts; they become expressions.
  bool ConvertListTexts(HGLOBAL list) {
    int count = list ? HIWORD(QryArrayGetDims(list)) : 0;
    for (int i = 0; i < count; ++i) {
      auto* c = static_cast<QueryCondition*>(QryArrayLock(list, i));
      if (!c) continue;
      bool isList = c->rightKind == QOPND_LIST;
      if (!isList && c->rightKind != QOPND_RANGE) {
        QryArrayUnlock(list);
        continue;
      }
      std::string text = QryCondText(c->rightOperand);
      // A list was stored with its brackets, which are cut off before parsing: "(1,2,3)" becomes
      // "1,2,3". A range such as "1 AND 5" is parsed as it stands.
      if (isList) text = text.size() >= 2 ? text.substr(1, text.size() - 2) : std::string();
      HEXPR e = nullptr;
      if (EnsureContext()) {
        EXPRERROR error{};
        e = XEVPARSESTRING(scratch_.exprContext, text.c_str(), nullptr, &error, nullptr);
      }
      if (!e) {
        QryArrayUnlock(list);
        return false;
      }
      // The text is freed only once its expression exists. On the failure path above, the
      // condition still owns its text and the destructor frees it with the list.
      QryCondTextFree(c->rightOperand);
      c->rightOperand = HandleToWord(e);
      QryArrayUnlock(list);
    }
    return true;
  }

  // Whether the value parses to the given kind of constant (the test expression goes).
  bool ParsesAs(const std::string& value, WORD* type) {
    EXPRERROR error{};
    HEXPR e = XEVPARSESTRING(scratch_.exprContext, value.c_str(), nullptr, &error, type);
    if (!e) return false;
    // The trial expression must not stay in the context, where it would be counted and saved with
    // the query's own.
    XEVDESTROYEXP(scratch_.exprContext, e);
    return true;
  }

  // Tells whether the context already holds a range or list with this text. Outer brackets of a
  // list are ignored, so "(1,2)" equals "1,2". The context must exist; ConvertValueSets sees to
  // that first.
  bool HasShape(WORD shape, const std::string& text) {
    HEXPRCTX context = scratch_.exprContext;
    WORD count = XEVGETEXPRESSIONCOUNT(context);
    for (WORD i = 0; i < count; ++i) {
      HEXPR e = XEVHEXPFROMORDINAL(context, i);
      if (!e || !XEVISEXPRANGE(context, e, shape)) continue;
      std::string t = ExpressionText(context, e);
      if (shape == XEV_LIST && t.size() >= 2 && t.front() == '(' && t.back() == ')') t = t.substr(1, t.size() - 2);
      if (t == text) return true;
    }
    return false;
  }

  // First version: value sets become a range of their first two values and a list of all.
  bool ConvertValueSets() {
    for (const Bytes& set : valueSets_) {
      std::vector<std::string> values;
      size_t at = 0;
      while (at < set.size() && set[at]) {
        size_t n = strnlen(reinterpret_cast<const char*>(set.data() + at), set.size() - at);
        values.emplace_back(reinterpret_cast<const char*>(set.data() + at), n);
        at += n + 1;
      }
      // A range needs two values, so a shorter set yields neither a range nor a list.
      if (values.size() < 2) continue;
      if (!EnsureContext()) return false;
      WORD type = XEV_TEXT;
      // The first value decides for the whole set: if it is a number or date, the others are taken
      // unquoted as well.
      bool numeric = ParsesAs(values[0], &type) && (type == XEV_NUMBER || type == XEV_DATE);
      auto quoted = [&](const std::string& v) {
        WORD t = XEV_NUMBER;
        // A value that already parses as a text constant keeps its own quotes; any other is put in
        // quotes, so Ann becomes 'Ann' if it does not parse as text.
        return ParsesAs(v, &t) && t == XEV_TEXT ? v : "'" + v + "'";
      };
      // Numbers 10, 20, 30 give the range "10 AND 20" and, below, the list "10,20,30".
      std::string range = numeric ? values[0] + " AND " + values[1] : quoted(values[0]) + " AND " + quoted(values[1]);
      std::string listText;
      for (size_t i = 0; i < values.size(); ++i) listText += (i ? "," : "") + (numeric ? values[i] : quoted(values[i]));
      EXPRERROR error{};
      // The new expressions stay in the context without a condition that uses them. Their parse
      // results are not tested, so a set that does not parse does not fail the read.
      if (!HasShape(XEV_RANGE, range)) XEVPARSESTRING(scratch_.exprContext, range.c_str(), "", &error, nullptr);
      if (!HasShape(XEV_LIST, listText)) XEVPARSESTRING(scratch_.exprContext, listText.c_str(), "", &error, nullptr);
    }
    return true;
  }

  HWND window_;
  QueryDocument* doc_;
  const QryFileImage& image_;
  bool firstVersion_;
  QueryDocument scratch_;
  std::vector<Bytes> valueSets_;
};

// A missing or empty block is simply left out and counts as success. False means the block exceeds
// the record limit, and the save then fails as a whole.
bool AddBlockRecord(QryFileImage& image, WORD tag, HGLOBAL block) {
  if (!block) return true;
  // A query without HAVING groups is stored as it always was.
  if (tag == QFT_HAVINGGROUPS && HIWORD(QryArrayGetDims(block)) == 0) return true;
  Bytes data = BlockBytes(block);
  if (data.empty()) return true;
  if (data.size() > QRY_FILE_MAXRECORD) return false;
  image.records.push_back({tag, std::move(data)});
  return true;
}

// Records follow the order of the array, and the reader appends them in file order, so the
// positions of conditions survive a save and load.
bool AddConditionRecords(QryFileImage& image, WORD tag, HEXPRCTX context, HGLOBAL list) {
  int count = list ? HIWORD(QryArrayGetDims(list)) : 0;
  for (int i = 0; i < count; ++i) {
    auto* c = static_cast<QueryCondition*>(QryArrayLock(list, i));
    if (!c) return false;
    // Encoding works on a copy, so the element is already unlocked when the encoding fails and
    // returns.
    QueryCondition condition = *c;
    QryArrayUnlock(list);
    Bytes data;
    if (!QryEncodeCondition(context, condition, &data)) return false;
    image.records.push_back({tag, std::move(data)});
  }
  return true;
}

}  // namespace

// Writes what ReadCondition reads: the fixed record, then the owned texts, left before right.
// Which operands count as texts must agree between the two. `out` is set only on success.
bool QryEncodeCondition(HEXPRCTX context, const QueryCondition& condition, std::vector<BYTE>* out) {
  QueryCondition record = condition;
  // Replaces a handle word by the expression's position in the context, since handles do not
  // outlast the session. Without a context, or with an expression not found in it, the result is
  // -1 and the condition cannot be stored.
  auto ordinal = [&](WORD& operand) {
    int n = context ? XEVGETEXPRESSIONORDINAL(context, WordToHandle<HEXPR>(operand)) : -1;
    operand = static_cast<WORD>(n);
    return n >= 0;
  };
  std::string left, right;
  bool leftText = QryCondOwnsLeft(condition), rightText = QryCondOwnsRight(condition);
  // Text handles mean nothing in a file: their words are written as 0.
  if (leftText) {
    left = QryCondText(condition.leftOperand);
    record.leftOperand = 0;
  } else if (!ordinal(record.leftOperand)) {
    return false;
  }
  if (rightText) {
    right = QryCondText(condition.rightOperand);
    record.rightOperand = 0;
  } else if (condition.rightKind == QOPND_FORMULA || condition.rightKind == QOPND_LIST ||
             condition.rightKind == QOPND_RANGE) {
    if (!ordinal(record.rightOperand)) return false;
  } else {
    record.rightOperand = 0;
  }
  const BYTE* r = reinterpret_cast<const BYTE*>(&record);
  Bytes data(r, r + sizeof record);
  // Each text takes its zero along, and one more zero closes the record: "T.A" and "5" add 4 + 2 +
  // 1 = 7 bytes.
  if (leftText) data.insert(data.end(), left.c_str(), left.c_str() + left.size() + 1);
  if (rightText) data.insert(data.end(), right.c_str(), right.c_str() + right.size() + 1);
  data.push_back(0);
  *out = std::move(data);
  return true;
}

// Collects the document in a local image that reaches `out` only when complete. The document
// itself can change on the way, since its SELECT text is built anew.
bool QryImageFromDocument(HWND window, QueryDocument* doc, QryFileImage* out) {
  QryFileImage image;
  // Just a query that already has a SELECT text gets a new one, so that the stored text matches
  // its present parts. If building gives null, the record is left out.
  if (HGLOBAL old = doc->selectText) {
    GlobalFree(old);
    doc->selectText = QryBuildSelect(window, doc, TRUE, TRUE, TRUE);
  }
  QryFileHeader& h = image.header;
  std::memcpy(h.signature, QRY_FILE_SIGNATURE, 4);
  QrySetHeaderText(h.database, sizeof h.database, doc->database);
  QrySetHeaderText(h.user, sizeof h.user, doc->user);
  HWND queryWindow = doc->window;
  RECT r = doc->savedRect;
  if (queryWindow && IsWindow(queryWindow)) {
    h.showState = DocShowState(queryWindow);
    // With a nonzero show state the saved rectangle is stored. Otherwise the window's current
    // place is taken, turned from screen into parent coordinates, which MoveWindow expects for a
    // child when the file is opened.
    if (!h.showState) {
      GetWindowRect(queryWindow, &r);
      MapWindowPoints(nullptr, GetParent(queryWindow), reinterpret_cast<POINT*>(&r), 2);
    }
  }
  h.left = STRGCOORDOFPIXEL(r.left, STRG_AXIS_X);
  h.top = STRGCOORDOFPIXEL(r.top, STRG_AXIS_Y);
  h.right = STRGCOORDOFPIXEL(r.right, STRG_AXIS_X);
  h.bottom = STRGCOORDOFPIXEL(r.bottom, STRG_AXIS_Y);
  if (HGLOBAL d = doc->description) {
    Bytes text = BlockBytes(d);
    // The added zero ends the text even if the block is full to its last byte.
    text.push_back(0);
    QrySetHeaderText(h.description, sizeof h.description, reinterpret_cast<const char*>(text.data()));
  }
  HWND table = queryWindow && IsWindow(queryWindow)
                   ? WordToHandle<HWND>(static_cast<WORD>(GetWindowWord(queryWindow, QRY_WW_TABLE)))
                   : nullptr;
  if (table && IsWindow(table)) {
    HGLOBAL settings = TBLGETCOLUMNSETTINGS(table, doc->resultColumns);
    Bytes block = BlockBytes(settings);
    if (settings) GlobalFree(settings);
    // The block as long as its own length words say (the heap rounds the block up).
    size_t length = QryColumnSettingsLength(block.data(), block.size());
    // A settings block whose own length words do not make sense stops the save before a file is
    // touched.
    if (!length) return false;
    block.resize(length);
    image.columnSettings = std::move(block);
  }
  // The scroll-mode bit is masked out and so does not travel with the file.
  image.records.push_back({QFT_STATEBITS, {static_cast<BYTE>(doc->stateBits & ~QRY_STATE_SCROLLMODE)}});
  // Words go before the context because the reader creates the context from the simple-queries
  // setting among them.
  for (WORD tag : {QFT_RESERVED, QFT_NODUPLICATES, QFT_LONGCOLUMN, QFT_JOINCONNECTOR, QFT_LASTROW, QFT_AUTOEXECUTE,
                   QFT_STATISTICS, QFT_FORMVIEW, QFT_SIMPLEQUERIES})
    image.records.push_back({tag, WordBytes(*WordField(*doc, tag))});
  const BYTE* style = reinterpret_cast<const BYTE*>(&doc->tableStyle);
  image.records.push_back({QFT_TABLESTYLE, Bytes(style, style + sizeof(TableStyle))});
  HEXPRCTX context = doc->exprContext;
  if (context) {
    // Sized by the first call and cut to what the second one wrote. An empty or oversized context
    // fails the save, as the conditions could not be resolved without it.
    Bytes block(XEVGETECBLOCKSIZE(context, 1));
    DWORD got = block.empty() ? 0 : XEVGETECBLOCK(context, block.data(), static_cast<DWORD>(block.size()));
    if (!got || got > QRY_FILE_MAXRECORD) return false;
    block.resize(got);
    image.records.push_back({QFT_EXPRCONTEXT, std::move(block)});
  }
  // Conditions must follow the context record: the reader resolves their ordinals as it meets
  // them.
  if (!AddConditionRecords(image, QFT_ROWCONDITION, context, doc->whereConditions) ||
      !AddConditionRecords(image, QFT_GROUPCONDITION, context, doc->havingConditions))
    return false;
  for (WORD tag : {QFT_ROWGROUPS, QFT_HAVINGGROUPS, QFT_SELECTTEXT, QFT_EFFECTIVESELECT, QFT_SELECTEDCOLUMNS,
                   QFT_COLUMNTITLES, QFT_GROUPCOLUMNS, QFT_SORTLIST, QFT_JOINRECORDS, QFT_TABLES})
    if (!AddBlockRecord(image, tag, *BlockField(*doc, tag))) return false;
  *out = std::move(image);
  return true;
}

bool QryDocumentFromImage(HWND window, QueryDocument* doc, const QryFileImage& image, const char* fileUser) {
  DocumentReader reader(window, doc, image);
  return reader.Read(fileUser);
}

extern "C" {

BOOL QryWriteDocumentFile(HWND window, QueryDocument* doc, LPCSTR fileName) {
  QryStatus(window, QRY_TXT_WRITING);
  OFSTRUCT info = {};
  QryFileImage image;
  Bytes bytes;
  int osError = 0;
  // OF_PARSE only expands the name to a full path and opens nothing. The image is built and
  // encoded in memory before QryReplaceFile is called, so a failure up to there leaves an existing
  // file alone.
  bool ok = doc && fileName && OpenFile(fileName, &info, OF_PARSE) != HFILE_ERROR &&
            QryImageFromDocument(window, doc, &image) && QryEncodeQueryFile(image, &bytes) &&
            QryReplaceFile(info.szPathName, bytes, &osError);
  if (!ok) {
    // If the name could not be expanded, the message shows it as it was given.
    std::string insert = QryWriteFailureText(info.szPathName[0] ? info.szPathName : fileName, osError);
    QryMessage(window, QRY_MSG_CANNOTWRITE, QRY_CAP_ERROR, MB_ICONSTOP | MB_OK, insert.c_str());
    return FALSE;
  }
  // The document becomes unmodified and takes the full path as its name only after the file has
  // been written.
  doc->modified = 0;
  lstrcpyn(doc->fileName, info.szPathName, sizeof doc->fileName);
  QryStatus(window, QRY_TXT_READY);
  return TRUE;
}

// A window without a document is caught by the test for null in QryWriteDocumentFile and ends in
// the same error message.
BOOL QryWriteQueryFile(HWND window, LPCSTR fileName) {
  return QryWriteDocumentFile(window, QryDocumentOf(window), fileName);
}

BOOL QryReadQueryFile(HWND window, QueryDocument* doc, LPCSTR fileName, LPCSTR user) {
  QryStatus(window, QRY_TXT_READING);
  Bytes bytes;
  QryFileImage image;
  WORD dosError = 0;
  QryFileError formatError = QryFileError::none;
  // Loading, parsing and building run in this order, and the error variable of the failed stage
  // feeds the message. If building fails both are still clear, and the document keeps its former
  // content.
  bool ok = fileName && LoadFileBytes(fileName, &bytes, &dosError) &&
            (formatError = QryParseQueryFile(bytes.data(), bytes.size(), &image)) == QryFileError::none &&
            QryDocumentFromImage(window, doc, image, user);
  if (!ok) {
    std::string insert = QryReadFailureText(fileName, dosError, formatError);
    QryMessage(window, QRY_MSG_CANNOTREAD, QRY_CAP_ERROR, MB_ICONSTOP | MB_OK, insert.c_str());
    return FALSE;
  }
  // The query check of execution: first-version files count as changed queries.
  if (image.IsFirstVersion()) {
    QryQueryChanged(window, doc);
  } else {
    QryCheckQuery(window, doc);
  }
  QryStatus(window, QRY_TXT_READY);
  return TRUE;
}

// With a file name, the place and show state come from that file's header alone; without one, a
// minimized window is merely restored. Either way the result table is then fitted to the client
// area and given the focus.
BOOL QryRestoreWindowPlacement(HWND window, LPCSTR fileName) {
  QueryDocument* doc = QryDocumentOf(window);
  if (!doc) return FALSE;
  if (fileName && fileName[0]) {
    Bytes bytes;
    QryFileHeader header;
    QryFileError error;
    if (!LoadFileBytes(fileName, &bytes) || !QryDecodeHeader(bytes.data(), bytes.size(), &header, &error))
      return FALSE;
    RECT r = PixelRect(header);
    MoveWindow(window, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
    DocShowStored(window, header.showState);
    // Cleared after the move and the show call, so the document ends up unmodified whatever these
    // set.
    doc->modified = 0;
  } else if (IsIconic(window)) {
    ShowWindow(window, SW_RESTORE);
  }
  HWND table = WordToHandle<HWND>(static_cast<WORD>(GetWindowWord(window, QRY_WW_TABLE)));
  if (table && IsWindow(table)) {
    RECT client;
    GetClientRect(window, &client);
    MoveWindow(table, 0, 0, client.right, client.bottom, TRUE);
    SetFocus(table);
  }
  return TRUE;
}

BOOL QryRestoreColumnSettings(HWND window, LPCSTR fileName, int tableArgument) {
  Bytes bytes;
  QryFileHeader header;
  QryFileError error;
  size_t offset = 0;
  // The decoded header's length is the offset of the column settings; zero means that the header
  // is bad. Two more bytes must follow for the word tested next.
  if (!fileName || !LoadFileBytes(fileName, &bytes) ||
      !(offset = QryDecodeHeader(bytes.data(), bytes.size(), &header, &error)) || bytes.size() < offset + 2)
    return FALSE;
  // A first word of zero means the file holds no column settings, which is a success with nothing
  // to do, as is a window without a table.
  if (Word(bytes.data() + offset) == 0) return TRUE;
  QueryDocument* doc = QryDocumentOf(window);
  HWND table = doc ? WordToHandle<HWND>(static_cast<WORD>(GetWindowWord(window, QRY_WW_TABLE))) : nullptr;
  if (!table || !IsWindow(table)) return TRUE;
  OFSTRUCT info = {};
  // The settings are read through a file handle, not from the bytes in memory, so the file is
  // opened again, with writing by others denied meanwhile.
  HFILE file = OpenFile(fileName, &info, OF_READ | OF_SHARE_DENY_WRITE);
  if (file == HFILE_ERROR) return FALSE;
  // The settings are read only if the seek landed exactly on the offset; the file is closed in
  // either case.
  bool ok = _llseek(file, static_cast<LONG>(offset), 0) == static_cast<LONG>(offset) &&
            TBLREADCOLUMNSETTINGS(file, table, doc->resultColumns, tableArgument, 0, 1) != 0;
  _lclose(file);
  return ok;
}

}  // extern "C"
