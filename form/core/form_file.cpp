// Reading and writing form files (see form_file.h for the layout and the guarantees).
//
// The reader: header, then records until the end record. The tree is built under a root
// of its own; only when the end record was reached are the header's settings and the
// description handed to the document, and the context record restored into its
// expression context (form_expr.h). On any failure the partial tree is destroyed and one
// message names the file and the reason.
#include "form/core/form_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/document_window.h"
#include "form/core/form_expr.h"
#include "form/core/form_internal.h"
#include "form/core/form_page.h"
#include "form/core/form_resource.h"
#include "form/core/frmobj.h"
#include "platform/appkrn/appkrn_formed.h"
#include "platform/appkrn/appkrn_services.h"

// Each row ties one stored header bit to one document flag: header byte (0 for flags1, 1 for
// flags2), bit, flagsA mask, flagsB mask. ApplyHeader and BuildHeader both walk the table, so a
// changed row alters reading and writing together, and files already saved keep the old bit. The
// row {1, 0x01, 0, FORMB_AUTOGROUPLABELS} links bit 0x01 of flags2 to flagsB and leaves flagsA
// alone.
const FormHeaderFlag kFormHeaderFlags[10] = {
    {0, 0x01, FORMA_PALETTE, 0},       {0, 0x02, FORMA_DESIGNRIBBON, 0}, {0, 0x04, FORMA_GRID, 0},
    {0, 0x08, FORMA_RUNRIBBON, 0},     {0, 0x10, FORMA_KEEPTOOL, 0},     {0, 0x20, FORMA_QBE, 0},
    {0, 0x40, FORMA_AUTOLABELS, 0},    {0, 0x80, FORMA_AUTOPROMPT, 0},   {1, 0x01, 0, FORMB_AUTOGROUPLABELS},
    {1, 0x02, FORMA_DESIGNPASSWORD, 0}};

namespace {

// Passwords of older files were scrambled with this key; they are hashed when read.
constexpr char kOldPasswordKey[] = "KLEMVITO";

#pragma pack(push, 1)
// The header of an FMZA file, read straight from disk, so packing and member order are the file
// format: 4 + 9 + 9 + 2 + 2 + 16 + 20 = 62 bytes. The flags word holds flags1 in its low byte and
// flags2 in its high byte.
struct OldHeader {
  char signature[4];
  char database[9];
  char user[9];
  WORD flags;
  WORD showState;
  LONG rect[4];
  char designPassword[20];
};
// The fixed start of a picture record: the owning object's name, then the number of picture bytes
// that follow within the same record.
struct PictureStart {
  char name[41];
  DWORD size;
};
#pragma pack(pop)
// Both structs are filled by raw reads, so a change in packing or member size must stop the build
// instead of shifting the fields read.
static_assert(sizeof(OldHeader) == FORMFILE_OLDHEADERSIZE);
static_assert(sizeof(PictureStart) == 45);

bool Signature(const FormFileHeader& h, const char* s) { return std::memcmp(h.signature, s, 4) == 0; }

void Status(HWND window, WORD text) {
  STRGWRITETEXT(window, FormModuleInstance(), STRG_STATUS, nullptr, 0, text, 0);
}

void ShowFailure(HWND window, WORD text, LPCSTR insert) {
  STRGWRITETEXT(window, FormModuleInstance(), STRG_MESSAGEBOX5, insert, IDS_FORM_ERRORCAPTION, text, MB_ICONHAND);
}

// Copies a fixed-size file field that may lack a terminating NUL. The target is always terminated
// and its unused rest zeroed, so no stale bytes remain in it.
template <size_t N>
void CopyField(char (&to)[N], const char* from, size_t fromSize) {
  // The bound keeps one byte free for the NUL. From 9 bytes into 9 at most 8 characters are taken;
  // from 9 into 20 all 9 may be, and the source is never read past its own size.
  size_t n = strnlen(from, fromSize < N ? fromSize : N - 1);
  std::memcpy(to, from, n);
  std::memset(to + n, 0, N - n);
}

bool IsObjectRecord(WORD type) { return type <= FOMT_PICTURE; }

// The design password as the document keeps it: the kernel's hash. A field of an older
// file, or one without the hash's marker, holds text scrambled with the old key.
bool TakeDesignPassword(const FormFileHeader& h, BYTE (&field)[FORM_PASSWORDFIELD]) {
  const BYTE* stored = h.designPassword;
  // An FMZC field without a password is not treated as old: it is copied unchanged below, so
  // having no password does not become the hash of an empty text.
  bool old = !Signature(h, "FMZC") || (CYPHHASPASSWORD(stored, FORM_PASSWORDFIELD) && stored[0] != 0x01);
  if (!old) {
    std::memcpy(field, stored, FORM_PASSWORDFIELD);
    return true;
  }
  char text[FORM_PASSWORDFIELD] = {};
  // One byte less than the field is copied, so the zero-initialised last byte still ends the text
  // when the stored field is full.
  std::memcpy(text, stored, FORM_PASSWORDFIELD - 1);
  CYPHENCODEDECODE(text, kOldPasswordKey, FORM_PASSWORDFIELD - 1);
  bool ok = CYPHHASHPASSWORD(text, field, FORM_PASSWORDFIELD) != FALSE;
  // The decoded password is wiped on success and failure alike. A plain memset on a buffer that is
  // not used again could be optimised away.
  explicit_bzero(text, sizeof text);
  return ok;
}

// ---- Reading ----

struct Reader {
  HWND window;
  HFILE file;
  LONG fileSize;
  FormFileHeader header{};
  // Top of the tree being built. Until FormReadFile hands the tree over, destroying this object is
  // how a failed read discards everything loaded so far.
  FormObject* root = nullptr;
  FormObject* form = nullptr;
  // The table window loaded last, which receives the column records that follow. It is reset when
  // a form record is loaded.
  FormObject* table = nullptr;
  // Owned by the reader until it is passed to FormTakeStoredFormulas; the failure path frees it.
  HGLOBAL contextBlock = nullptr;
  DWORD contextLength = 0;
  char reason[160] = "";

  // Returns false so that callers can write "return ok || Fail(...)". A later call overwrites an
  // earlier reason, and text beyond the buffer is cut.
  template <class... Args>
  bool Fail(const char* format, Args... args) {
    // Without arguments the text is copied instead of formatted, so a percent sign in it stays an
    // ordinary character.
    if constexpr (sizeof...(Args) == 0)
      lstrcpyn(reason, format, sizeof reason);
    else
      std::snprintf(reason, sizeof reason, format, args...);
    return false;
  }
  LONG Position() { return _llseek(file, 0, 1); }
  bool SkipTo(LONG position) { return _llseek(file, position, 0) == position; }

  // Returns a block the caller must free, or null when memory is short or fewer than length bytes
  // could be read; a partly filled block is never returned.
  HGLOBAL ReadBlock(DWORD length) {
    // An empty record still gets one byte, because a movable block of size 0 is created discarded
    // and could not be locked.
    HGLOBAL block = MEMGLOBALALLOC(window, GMEM_MOVEABLE | GMEM_ZEROINIT, length ? length : 1);
    if (!block) return nullptr;
    void* data = GlobalLock(block);
    bool ok = data && static_cast<DWORD>(_lread(file, data, length)) == length;
    GlobalUnlock(block);
    if (ok) return block;
    GlobalFree(block);
    return nullptr;
  }

  // The object's class reads the record body itself, starting at the current file position just
  // behind the record head.
  bool Load(FormObject* o, FomRecordHead& head) {
    char loadReason[64] = "";
    FomSetLoadErrorSink(loadReason, sizeof loadReason);
    bool ok = FomSendMessage(o, FOMM_LOAD, reinterpret_cast<LPARAM>(&head), static_cast<LPARAM>(file)) != 0;
    // The sink points at a local buffer, so it must be removed before this method returns on
    // either path.
    FomSetLoadErrorSink(nullptr, 0);
    if (!ok) return loadReason[0] ? Fail("%s", loadReason) : Fail("Objekt vom Typ %u", head.type);
    return true;
  }

  // The file is a flat list, and nesting follows from record order: a form goes under the root, a
  // column under the latest table window, the rest under the current form. For form, table,
  // column, column, field, both columns land in the table and the field beside it.
  bool Object(FomRecordHead& head, LONG start) {
    WORD type = head.type == FORMREC_OLDTABLE ? FOMT_TABLE : head.type;
    FormObject* o;
    if (type == FOMT_FORM) {
      o = FomCreateObject(FOMCLASS_TYPE(FOMT_FORM), root, FALSE);
    } else if (!form) {
      return Fail("Objekt vom Typ %u bei Byte %ld vor dem Formobjekt", type, long(start));
    } else if (type == FOMT_GROUP) {
      o = FomCreateGroup(form, FALSE);
    } else if (type == FOMT_COLUMN) {
      if (!table) return Fail("Tabellenspalte bei Byte %ld vor jedem Tabellenfenster", long(start));
      o = FomCreateObject(FOMCLASS_TYPE(type), table, FALSE);
    } else {
      if (FomFindClass(FOMCLASS_TYPE(type)) < 0) return Fail("Objekttyp %u bei Byte %ld hat keine Klasse", type, long(start));
      o = FomCreateObject(FOMCLASS_TYPE(type), form, FALSE);
    }
    if (!o) return Fail("kein Speicher f\xFC""r das Objekt bei Byte %ld", long(start));
    // The loader must see the current type: a FORMREC_OLDTABLE record is presented to the table
    // class as FOMT_TABLE.
    head.type = type;
    // A failed object needs no cleanup here; it already hangs in the tree that FormReadFile
    // destroys from the root.
    if (!Load(o, head)) return false;
    if (type == FOMT_FORM) {
      form = o;
      // Without this reset, a column following a new form record would be attached to a table
      // window of the previous form.
      table = nullptr;
      // The form gets its document before any of its children are created and loaded.
      FomSendMessage(form, FOMM_SETDOCUMENT, reinterpret_cast<LPARAM>(document), 0);
    } else if (type == FOMT_TABLE) {
      table = o;
    }
    return true;
  }

  // Pictures refer to their owner by name, so the owner's object record must come earlier in the
  // file.
  bool Picture(const FomRecordHead& head, LONG end) {
    PictureStart start{};
    if (head.length < sizeof start || _lread(file, &start, sizeof start) != sizeof start)
      return Fail("Bildsatz ist abgeschnitten");
    // The length test above must come first, since this subtraction is unsigned. A record of 1045
    // bytes leaves room for a picture of at most 1000.
    if (start.size > head.length - sizeof start) return Fail("Bildsatz ist l\xE4""nger als sein Satz");
    start.name[sizeof start.name - 1] = 0;
    // When no object has the name, the picture is skipped and reading goes on.
    FormObject* owner = form ? FomFindChildByName(form, start.name) : nullptr;
    if (owner && !FomSendMessage(owner, FOMM_LOADEXTRA, reinterpret_cast<LPARAM>(&start), static_cast<LPARAM>(file)))
      return Fail("Bild des Objekts %s", start.name);
    // Seeking to the record's end realigns the file for the next head, however much of the picture
    // the owner consumed.
    return SkipTo(end);
  }

  bool UpdateKeys(const FomRecordHead& head) {
    if (!form) return Fail("Aktualisierungsinformationen vor dem Formobjekt");
    // Stored with the record's length: a global block may be larger than asked for.
    if (head.length > 0x7FFF) return Fail("Aktualisierungsinformationen zu lang");
    HGLOBAL block = ReadBlock(head.length);
    if (!block) return Fail("Aktualisierungsinformationen nicht lesbar");
    void* data = GlobalLock(block);
    // The cast keeps the value because of the 0x7FFF limit above. The size stored here is the one
    // WriteExtras later asks for as the record length.
    bool ok = data && FomSetProp(form, FOMP_INITVALUE, data, static_cast<SHORT>(head.length));
    GlobalUnlock(block);
    GlobalFree(block);
    return ok || Fail("kein Speicher f\xFC""r die Aktualisierungsinformationen");
  }

  // The first record must be the root object, and success requires both an end record and a form.
  // Thus a file cut off between two complete records is still refused.
  bool Records() {
    FomRecordHead head;
    LONG start = Position();
    if (_lread(file, &head, sizeof head) != sizeof head || head.type != FOMT_ROOT)
      return Fail("keine Form in der Datei");
    if (head.length > static_cast<DWORD>(fileSize - start - 6)) return Fail("Satz bei Byte %ld ist abgeschnitten", long(start));
    // The root is stored in the member before it is loaded, so a load failure leaves it where
    // FormReadFile can destroy it.
    root = FomCreateObject("BaseForm", nullptr, FALSE);
    if (!root) return Fail("kein Speicher");
    if (!Load(root, head)) return false;
    for (;;) {
      start = Position();
      if (_lread(file, &head, sizeof head) != sizeof head) return Fail("Datei endet ohne Endesatz bei Byte %ld", long(start));
      LONG end = start + 6 + static_cast<LONG>(head.length);
      // The six bytes of the head were just read, so the difference cannot be negative. In a file
      // of 1000 bytes, a record starting at 900 may have a length of at most 94.
      if (head.length > static_cast<DWORD>(fileSize - start - 6))
        return Fail("Satz vom Typ %u bei Byte %ld ist l\xE4""nger als die Datei", head.type, long(start));
      if (head.type == FORMREC_END) return form ? true : Fail("keine Form in der Datei");
      bool ok;
      // Apart from pictures, nothing seeks to the record's end: the next head is read where the
      // handler stopped. An object's loader must therefore consume exactly the length given in the
      // head.
      if (IsObjectRecord(head.type))
        ok = Object(head, start);
      else if (head.type == FORMREC_PICTURE)
        ok = Picture(head, end);
      else if (head.type == FORMREC_CONTEXT) {
        // Kept as read until the form's expressions are linked, and written back as it came.
        if (contextBlock) GlobalFree(contextBlock);
        // If the file holds several context records, the last one counts. A failed read leaves
        // null here, so the block freed just before is not freed again later.
        contextBlock = ReadBlock(head.length);
        // The length is kept separately because the size of a global block may exceed what was
        // requested.
        contextLength = head.length;
        ok = contextBlock || Fail("Ausdruckssatz nicht lesbar");
      } else if (head.type == FORMREC_UPDATEKEYS)
        ok = UpdateKeys(head);
      else
        ok = Fail("unbekannter Satz vom Typ %u bei Byte %ld", head.type, long(start));
      if (!ok) return false;
    }
  }

  // Set by FormReadFile before Records runs; Object passes it to each form it loads.
  FormDocument* document = nullptr;
};

// Update keys of a file before FMZC: a list of (table, column) texts closed by an empty
// text, turned into one entry {n, 0, texts}. The box lets the user go on without them.
bool ConvertUpdateKeys(HWND window, FormObject* form) {
  if (FormConvertUpdateKeys(form)) return true;
  int answer = STRGWRITETEXT(window, FormModuleInstance(), STRG_MESSAGEBOX5, nullptr, IDS_FORM_ERRORCAPTION,
                             IDS_FORM_UPDATEKEYSERROR, MB_OKCANCEL | MB_ICONHAND);
  // Cancel makes the whole read fail, while any other answer continues with the keys replaced by a
  // single zero byte.
  if (answer == IDCANCEL) return false;
  BYTE none[2] = {};
  FomSetProp(form, FOMP_INITVALUE, none, 1);
  return true;
}

void ApplyHeader(const FormFileHeader& h, FormDocument* document, const BYTE (&password)[FORM_PASSWORDFIELD]) {
  // The rectangle runs left, top, right, bottom, so odd indexes use the vertical axis. The file
  // stores coordinates, not pixels; BuildHeader performs the reverse conversion.
  for (int i = 0; i < 4; ++i)
    document->windowRect[i] = static_cast<SHORT>(STRGPIXELOFCOORD(h.rect[i], i % 2 ? STRG_AXIS_Y : STRG_AXIS_X));
  const BYTE bytes[2] = {h.flags1, h.flags2};
  // Flags are cleared as well as set, so settings the document had before do not survive the read.
  // A zero mask leaves its word unchanged.
  for (const FormHeaderFlag& f : kFormHeaderFlags) {
    if (f.flagsA == FORMA_DESIGNPASSWORD) continue;  // taken with the field below
    bool on = bytes[f.byte] & f.bit;
    document->flagsA = static_cast<WORD>(on ? document->flagsA | f.flagsA : document->flagsA & ~f.flagsA);
    document->flagsB = static_cast<WORD>(on ? document->flagsB | f.flagsB : document->flagsB & ~f.flagsB);
  }
  std::memcpy(document->designPassword, password, FORM_PASSWORDFIELD);
  // The empty password protects too; a hash always does.
  if ((h.flags2 & 0x02) || CYPHHASPASSWORD(password, FORM_PASSWORDFIELD))
    document->flagsA |= FORMA_DESIGNPASSWORD;
  else
    document->flagsA &= ~FORMA_DESIGNPASSWORD;
  // No table row carries this flag, so it is set whatever the file says.
  document->flagsA |= FORMA_DESIGN;
  CopyField(document->database, h.database, sizeof h.database);
  CopyField(document->user, h.user, sizeof h.user);
}

// An empty description yields null, not an empty block. Otherwise the block belongs to the caller,
// which stores it in the document.
HGLOBAL DescriptionBlock(const FormFileHeader& h) {
  char text[sizeof h.description];
  CopyField(text, h.description, sizeof h.description);
  return text[0] ? DocStoreText(nullptr, text) : nullptr;
}

// ---- Writing ----

bool WriteRecord(win::FileReplacement& file, WORD type, const void* data, DWORD length) {
  // The length counts the data alone, without the six bytes of the head; the end record is
  // therefore a bare head with length 0.
  FomRecordHead head{type, length};
  return file.Write({reinterpret_cast<const char*>(&head), sizeof head}) &&
         file.Write({static_cast<const char*>(data), length});
}

void BuildHeader(HWND window, const FormDocument* document, FormFileHeader* h) {
  std::memcpy(h->signature, "FMZC", 4);
  lstrcpyn(h->database, document->database, sizeof h->database);
  lstrcpyn(h->user, document->user, sizeof h->user);
  DocCopyText(document->description, h->description, sizeof h->description);
  BYTE bytes[2] = {};
  for (const FormHeaderFlag& f : kFormHeaderFlags) {
    // A stored password switches its bit on even when FORMA_DESIGNPASSWORD is not set, matching
    // the test in ApplyHeader.
    bool on = (document->flagsA & f.flagsA) || (document->flagsB & f.flagsB) ||
              (f.flagsA == FORMA_DESIGNPASSWORD && CYPHHASPASSWORD(document->designPassword, FORM_PASSWORDFIELD));
    if (on) bytes[f.byte] |= f.bit;
  }
  h->flags1 = bytes[0];
  h->flags2 = bytes[1];
  std::memcpy(h->designPassword, document->designPassword, FORM_PASSWORDFIELD);
  // The document's remembered rectangle is the fallback; it is replaced below if a live window has
  // show state 0.
  LONG rect[4] = {document->windowRect[0], document->windowRect[1], document->windowRect[2], document->windowRect[3]};
  h->showState = window && IsWindow(window) ? DocShowState(window) : 0;
  if (window && IsWindow(window) && h->showState == 0) {
    RECT r;
    GetWindowRect(window, &r);
    HWND client = GetParent(window);
    POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
    // GetWindowRect delivers screen coordinates. For a window with a parent they are mapped to the
    // parent's client area, so the stored place does not depend on where the parent stands.
    if (client) MapWindowPoints(nullptr, client, corners, 2);
    rect[0] = corners[0].x, rect[1] = corners[0].y, rect[2] = corners[1].x, rect[3] = corners[1].y;
  }
  for (int i = 0; i < 4; ++i) h->rect[i] = STRGCOORDOFPIXEL(static_cast<int>(rect[i]), i % 2 ? STRG_AXIS_Y : STRG_AXIS_X);
}

bool WriteExtras(win::FileReplacement& file, FormDocument* document) {
  // A live context with content is serialised afresh; without one, the block kept from reading is
  // written. At most one context record results.
  if (document->expressionContext && XEVGETECBLOCKSIZE(document->expressionContext, 1)) {
    DWORD size = XEVGETECBLOCKSIZE(document->expressionContext, 1);
    if (HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size)) {
      void* data = GlobalLock(block);
      bool ok = data && XEVGETECBLOCK(document->expressionContext, data, size) && WriteRecord(file, FORMREC_CONTEXT, data, size);
      GlobalUnlock(block);
      GlobalFree(block);
      if (!ok) return false;
    }
  } else if (document->contextBlock) {
    void* data = GlobalLock(document->contextBlock);
    bool ok = data && WriteRecord(file, FORMREC_CONTEXT, data, document->contextLength);
    GlobalUnlock(document->contextBlock);
    if (!ok) return false;
  }
  if (auto* keys = reinterpret_cast<const BYTE*>(FomSendMessage(document->form, FOMM_FORM_GETUPDATEKEYS, 0, 0))) {
    // The message returns just a pointer to the keys, so their length comes from the property that
    // holds them.
    int length = FomGetPropSize(document->form, FOMP_INITVALUE);
    if (!WriteRecord(file, FORMREC_UPDATEKEYS, keys, static_cast<DWORD>(length))) return false;
  }
  // The end record has to be last: Records stops at it and rejects a file that lacks it.
  return WriteRecord(file, FORMREC_END, nullptr, 0);
}

}  // namespace

BOOL FormConvertOldHeader(HFILE file, FormFileHeader* header) {
  // FMZB has the same header layout as FMZC, so it passes through unchanged; its differences are
  // handled after the records are read.
  if (Signature(*header, "FMZB") || Signature(*header, "FMZC")) return TRUE;
  if (!Signature(*header, "FMZA")) return FALSE;
  OldHeader old;
  // Rereading from the start also leaves the file position right behind the shorter old header,
  // where the first record begins.
  if (_llseek(file, 0, 0) != 0 || _lread(file, &old, sizeof old) != sizeof old) return FALSE;
  std::memset(header, 0, sizeof *header);
  // The old signature is kept on purpose of later tests: FormReadFile, TakeDesignPassword and
  // FormReadFileInfo recognise an older file by it.
  std::memcpy(header->signature, old.signature, 4);
  CopyField(header->database, old.database, sizeof old.database);
  CopyField(header->user, old.user, sizeof old.user);
  header->flags1 = LOBYTE(old.flags);
  header->flags2 = HIBYTE(old.flags);
  header->showState = old.showState;
  std::memcpy(header->rect, old.rect, sizeof old.rect);
  std::memcpy(header->designPassword, old.designPassword, FORM_PASSWORDFIELD - 1);
  return TRUE;
}

HFILE FormOpenFile(HWND, LPCSTR fileName, FormFileHeader* header) {
  // Not OpenFile: its record holds a shorter path than the document's file field.
  HFILE file = fileName ? _lopen(fileName, OF_READ) : HFILE_ERROR;
  if (file == HFILE_ERROR) return HFILE_ERROR;
  std::memset(header, 0, sizeof *header);
  UINT read = _lread(file, header, sizeof *header);
  bool full = read == sizeof *header;
  // An FMZA file has a shorter header and may be smaller in total than the current one, so a short
  // read is accepted for that signature alone. On success the file stands at the first record.
  bool ok = read >= 4 && ((full && Signature(*header, "FMZC")) ||
                          ((full || Signature(*header, "FMZA")) && FormConvertOldHeader(file, header)));
  if (!ok) {
    _lclose(file);
    return HFILE_ERROR;
  }
  return file;
}

// Returns the window's show state, or -1 after a failure message. The steps that can fail come
// first, so the document's form, settings and description are replaced only once the file has
// proved readable.
int FormReadFile(HWND window, FormDocument* document, LPCSTR fileName) {
  Status(window, IDS_FORM_READING);
  Reader r;
  r.window = window;
  r.document = document;
  r.file = FormOpenFile(window, fileName, &r.header);
  bool ok = r.file != HFILE_ERROR;
  BYTE password[FORM_PASSWORDFIELD] = {};
  if (!ok) {
    r.Fail("keine lesbare Form-Datei");
  } else {
    LONG here = r.Position();
    // The size is found by seeking to the end, and the next line returns to the first record.
    // Records needs it to check record lengths.
    r.fileSize = _llseek(r.file, 0, 2);
    ok = r.SkipTo(here) && r.Records();
    _lclose(r.file);
  }
  if (ok && !Signature(r.header, "FMZC")) ok = ConvertUpdateKeys(window, r.form) || r.Fail("Aktualisierungsinformationen");
  if (ok) ok = TakeDesignPassword(r.header, password) || r.Fail("Pa\xDF""wort f\xFC""r den Designmodus");
  if (!ok) {
    if (r.root) {
      // The form is detached from the document first, so the partial tree is destroyed without a
      // link to a document that never took it over.
      if (r.form) FomSendMessage(r.form, FOMM_SETDOCUMENT, 0, 0);
      FomDestroyObject(r.root);
    }
    if (r.contextBlock) GlobalFree(r.contextBlock);
    std::string insert = std::string(fileName ? fileName : "") + ": " + r.reason;
    ShowFailure(window, IDS_FORM_READERROR, insert.c_str());
    Status(window, IDS_FORM_READY);
    return -1;
  }
  FormObject* form = r.root->firstChild;
  // The tree must belong to the document before FormTakeStoredFormulas runs, because the formulas
  // are linked to the document's objects.
  document->form = form;
  ApplyHeader(r.header, document, password);
  if (document->description) GlobalFree(document->description);
  document->description = DescriptionBlock(r.header);
  if (document->contextBlock) GlobalFree(document->contextBlock);
  // The previous file's block is dropped and cleared before the call below, which may store a new
  // one in the same field.
  document->contextBlock = nullptr;
  document->contextLength = 0;
  // Responsibility for the context block passes on here; this function does not free it
  // afterwards.
  FormTakeStoredFormulas(window, document, fileName, r.contextBlock, r.contextLength);
  // The remap gives every descendant its own identity; the root and its children, which
  // nothing refers to, take theirs here.
  FomRemapRecreated(form, 1);
  if (form->nextSibling) FomRemapRecreated(form->nextSibling, 1);
  r.root->self = r.root->identity;
  for (FormObject* top = r.root->firstChild; top; top = top->nextSibling) top->self = top->identity;
  explicit_bzero(password, sizeof password);
  Status(window, IDS_FORM_READY);
  // Only states 0 to 2 are passed on. A stored value of 7, for example, becomes 0.
  return r.header.showState <= 2 ? r.header.showState : 0;
}

// Reads just the header and copies the database and user names; the document's form and other
// settings stay as they are. An older file still succeeds, after an information box.
BOOL FormReadFileInfo(HWND window, LPCSTR fileName, FormDocument* document) {
  Status(window, IDS_FORM_READING);
  FormFileHeader header;
  HFILE file = FormOpenFile(window, fileName, &header);
  if (file == HFILE_ERROR) {
    std::string insert = std::string(fileName ? fileName : "") + ": keine lesbare Form-Datei";
    ShowFailure(window, IDS_FORM_READERROR, insert.c_str());
    return FALSE;
  }
  CopyField(document->database, header.database, sizeof header.database);
  CopyField(document->user, header.user, sizeof header.user);
  if (!Signature(header, "FMZC"))
    STRGWRITETEXT(window, FormModuleInstance(), STRG_MESSAGEBOX5, nullptr, IDS_FORM_INFOCAPTION, IDS_FORM_OLDVERSION,
                  MB_ICONASTERISK);
  _lclose(file);
  Status(window, IDS_FORM_READY);
  return TRUE;
}

BOOL FormGetFileDescription(HWND window, LPCSTR fileName, LPSTR buffer, WORD size) {
  FormFileHeader header;
  HFILE file = FormOpenFile(window, fileName, &header);
  if (file == HFILE_ERROR) return FALSE;
  _lclose(file);
  // The field comes raw from the file and may be full, so its last byte is forced to NUL before it
  // is used as text.
  header.description[sizeof header.description - 1] = 0;
  if (buffer && size) lstrcpyn(buffer, header.description, size);
  return FALSE;
}

BOOL FormWriteFile(HWND window, FormDocument* document, LPCSTR fileName) {
  // Not OpenFile: its record holds a shorter path than the document's file field. A path
  // the field cannot hold is refused, never cut to another file's name.
  std::string target = document && document->form && fileName ? win::HostPath(fileName) : std::string();
  std::string full = target.empty() ? std::string() : win::WindowsPath(target);
  // The size must be strictly smaller so that the terminating NUL fits too. An empty path, also
  // the result of a missing document, form or file name, is refused here as well.
  bool ok = !full.empty() && full.size() < sizeof document->file;
  // The formulas' texts and ordinals find the expressions again when the file is read.
  ok = ok && !target.empty() && FormStoreFormulaTexts(document);
  if (ok) {
    win::FileReplacement file(target);
    Status(window, IDS_FORM_SAVING);
    FormFileHeader header{};
    BuildHeader(window, document, &header);
    // The broadcast starts at the form's parent because the reader expects the root's record
    // first.
    FormObject* root = document->form->parent ? document->form->parent : document->form;
    char scratch[256];
    // The order matters to the reader: object records precede the pictures that name them, and
    // WriteExtras closes with the end record. The chain stops at the first failure, so Commit is
    // reached only when everything was written.
    ok = file.ok() && file.Write({reinterpret_cast<const char*>(&header), sizeof header}) &&
         FomBroadcast(root, FOMM_SAVE, reinterpret_cast<LPARAM>(scratch), file.descriptor(), FOMB_STOPONZERO) &&
         FomBroadcast(root, FOMM_SAVEEXTRA, reinterpret_cast<LPARAM>(scratch), file.descriptor(), FOMB_STOPONZERO) &&
         WriteExtras(file, document) && file.Commit();
    if (!ok) file.Abandon();
  }
  if (!ok) {
    ShowFailure(window, IDS_FORM_WRITEERROR, nullptr);
    return FALSE;
  }
  Status(window, IDS_FORM_READY);
  // The document takes the new name and loses its modified flag only after the commit, so a failed
  // save leaves both as they were.
  lstrcpyn(document->file, full.c_str(), sizeof document->file);
  AnsiUpper(document->file);
  document->flagsA &= ~FORMA_MODIFIED;
  return TRUE;
}
