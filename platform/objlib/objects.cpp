// The object manager's clients and objects: the tables behind the handles, the
// serialised form, pictures and files made from bytes, files and the clipboard,
// insertion and copies to files, bounds, descriptions, drawing, the open verb and the
// links dialog.
#include <errno.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ctrllib/ctrllib.h"
#include "platform/objlib/links_ids.h"
#include "platform/objlib/objlib.h"
#include "platform/win/exports.h"
#include "platform/win/win_commdlg.h"
#include "platform/win/win_menu.h"

// Keeps registered clients and their objects in two process-wide maps, keyed by nonzero handles
// that the OBXM functions look up on each call. Objects come from files, raw bytes, the clipboard
// or a clone; their leading bytes decide the format, and pictures are decoded before the object is
// stored. Embedded objects keep the file's bytes, linked ones keep a path and drop the bytes after
// decoding. A client must be registered before it can own objects, and unregistering it frees
// them. The maps have no lock, so calls must not overlap.
extern char** environ;

namespace obx {

namespace {

// The record is a copy of the caller's. notify stays null, and no notifications go out, until
// OBXMSETNOTIFY sets it; instance is handed back to it unchanged.
struct Client {
  OBXMCLIENTRECORD record{};
  OBXMNOTIFYPROC notify = nullptr;
  LPVOID instance = nullptr;
};

// picture, metafile and openCopy are owned, but no destructor releases them: FreeDecoded must run
// before an Object is destroyed. DecodePicture fills either picture or metafile, according to the
// format. A stored linked object has empty data.
struct Object {
  DWORD client = 0;
  WORD kind = OBXK_FILE;
  WORD format = OBXF_OTHER;
  bool linked = false;
  DWORD width = 0, height = 0;  // 0.01 mm
  std::string name;             // file name (embedded) or path (linked)
  std::vector<BYTE> data;       // the file's bytes (embedded objects)
  WORD picture = 0;             // decoded DIB of a BMP or PNG picture (CtrlPicture handle)
  HMETAFILE metafile = nullptr;
  std::string openCopy;         // the temporary file a verb handed out
  // The state of openCopy when it was written or last read back. OBXMQUERYSTATE takes a different
  // time or size as an edit.
  struct stat openStat {};
};

std::map<DWORD, Client>& Clients() {
  static std::map<DWORD, Client> m;
  return m;
}
// The unique_ptr keeps each Object at one address, so a pointer from Find stays good while other
// objects are added or removed, and ends only with its own object. The map is ordered by handle,
// which is also the order of the links dialog.
std::map<DWORD, std::unique_ptr<Object>>& Objects() {
  static std::map<DWORD, std::unique_ptr<Object>> m;
  return m;
}

// The counter is static per map type, so clients and objects are numbered separately and the same
// number can name one of each.
template <class Map>
DWORD NewHandle(const Map& m) {
  static DWORD next = 0;
  // 0 means "none" throughout, so it is skipped when the counter wraps, as are handles still in
  // use.
  do {
    ++next;
  } while (next == 0 || m.count(next));
  return next;
}

Object* Find(DWORD object) {
  auto it = Objects().find(object);
  return it == Objects().end() ? nullptr : it->second.get();
}

// The callback may delete the object, so a caller that goes on using it must call Find again, as
// OBXMQUERYSTATE does. Nothing happens for an unknown object or a client without a callback.
void Notify(DWORD object, WORD code) {
  Object* o = Find(object);
  if (!o) return;
  auto it = Clients().find(o->client);
  if (it != Clients().end() && it->second.notify) it->second.notify(0, object, code, it->second.instance);
}

// ---- Pictures from bytes ----

constexpr DWORD kHimetricPerInch = 2540;
constexpr DWORD kScreenDpi = 96;

bool StartsWith(const std::vector<BYTE>& b, const void* magic, size_t n) {
  return b.size() >= n && std::memcmp(b.data(), magic, n) == 0;
}

// Goes by the leading bytes alone and never by the file name. A match says only what the header
// looks like; whether the bytes are a usable picture shows in DecodePicture.
WORD SniffFormat(const std::vector<BYTE>& b) {
  static const BYTE png[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  static const BYTE placeable[4] = {0xD7, 0xCD, 0xC6, 0x9A};
  if (StartsWith(b, "BM", 2)) return OBXF_BMP;
  if (StartsWith(b, png, 8)) return OBXF_PNG;
  if (StartsWith(b, placeable, 4)) return OBXF_METAFILE;
  // A bare metafile: type 1 or 2, header of 9 words, version 0x300 or 0x100.
  if (b.size() >= 18 && (b[0] == 1 || b[0] == 2) && b[1] == 0 && b[2] == 9 && b[3] == 0 &&
      (b[5] == 3 || b[5] == 1))
    return OBXF_METAFILE;
  return OBXF_OTHER;
}

std::string TempDir() {
  // A variable that is set but empty counts as not set.
  for (const char* var : {"XDG_RUNTIME_DIR", "TMPDIR"})
    if (const char* d = std::getenv(var); d && *d) return d;
  return "/tmp";
}

// Writes bytes to a new private temporary file with the given extension; "" on failure.
std::string WriteTemp(const std::vector<BYTE>& data, const std::string& name) {
  std::string ext;
  size_t dot = name.find_last_of('.');
  // An extension is kept up to eight characters with its dot: "report.docx" gives ".docx", while a
  // longer one is dropped.
  if (dot != std::string::npos && name.size() - dot <= 8) ext = name.substr(dot);
  // Other characters become '_', so a slash behind the last dot cannot turn the name into another
  // path: "a.b/c" gives ".b_c".
  for (char& c : ext)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.') c = '_';
  std::string path = TempDir() + "/orvek-object-XXXXXX" + ext;
  // mkstemps replaces the six X in place, so it needs a writable, terminated buffer, which holds
  // the real name afterwards.
  std::vector<char> buf(path.begin(), path.end());
  buf.push_back(0);
  // The suffix length tells mkstemps where the X end. It creates a new file and never opens an
  // existing one.
  int fd = mkstemps(buf.data(), static_cast<int>(ext.size()));
  if (fd < 0) return {};
  size_t done = 0;
  // write may take fewer bytes than offered, so the loop goes on from where it stopped. After an
  // error the partial file is removed below.
  while (done < data.size()) {
    ssize_t n = write(fd, data.data() + done, data.size() - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  close(fd);
  if (done != data.size()) {
    unlink(buf.data());
    return {};
  }
  return buf.data();
}

// Decodes the picture of an object; false when its bytes are no usable picture.
bool DecodePicture(Object& o) {
  // An earlier picture or metafile is overwritten without being released, so the object must be
  // new or have gone through FreeDecoded first, as in Relink.
  if (o.format == OBXF_BMP || o.format == OBXF_PNG) {
    // The control library reads picture files; the bytes go through a private copy.
    std::string tmp = WriteTemp(o.data, o.format == OBXF_PNG ? "x.png" : "x.bmp");
    if (tmp.empty()) return false;
    CtrlPicture slot{};
    BOOL ok = CtrlLoadPicture(&slot, tmp.c_str());
    // The copy is removed whether or not loading worked; only the picture handle is kept.
    unlink(tmp.c_str());
    if (!ok) return false;
    o.picture = slot.hPicture;
    // A size that came with the object is kept. Otherwise pixels are taken as 96 to the inch: 192
    // pixels give 192 * 2540 / 96 = 5080, or 50.8 mm. If either side is missing, both are set
    // anew.
    if (!o.width || !o.height) {
      o.width = slot.width * kHimetricPerInch / kScreenDpi;
      o.height = slot.height * kHimetricPerInch / kScreenDpi;
    }
    return true;
  }
  if (o.format == OBXF_METAFILE) {
    size_t skip = 0;
    DWORD w = 0, h = 0;
    if (o.data.size() >= 22 && o.data[0] == 0xD7) {
      // Placeable header: bounding box in units of `inch` per inch.
      auto word = [&](size_t at) { return static_cast<SHORT>(o.data[at] | (o.data[at + 1] << 8)); };
      // word() gives signed values, as the box corners need. The units per inch are unsigned, so
      // they are cast back; otherwise 40000 would come out negative and be ignored.
      int inch = static_cast<WORD>(word(14));
      if (inch > 0) {
        // A box 1440 units wide at 1440 units per inch gives 2540. abs allows for corners in
        // reverse order.
        w = static_cast<DWORD>(std::abs(word(10) - word(6))) * kHimetricPerInch / inch;
        h = static_cast<DWORD>(std::abs(word(12) - word(8))) * kHimetricPerInch / inch;
      }
      // The placeable header is not part of the metafile bits, so its 22 bytes are left out of the
      // block.
      skip = 22;
    }
    HGLOBAL bits = GlobalAlloc(GHND, static_cast<DWORD>(o.data.size() - skip));
    if (!bits) return false;
    if (void* p = GlobalLock(bits)) {
      std::memcpy(p, o.data.data() + skip, o.data.size() - skip);
      GlobalUnlock(bits);
    }
    // On success the metafile takes over the block, so it is freed here only when the call fails.
    o.metafile = SetMetaFileBits(bits);
    if (!o.metafile) {
      GlobalFree(bits);
      return false;
    }
    if (!o.width || !o.height) {
      // A bare metafile tells no size, so each missing side becomes two inches, 5080.
      o.width = w ? w : 2 * kHimetricPerInch;
      o.height = h ? h : 2 * kHimetricPerInch;
    }
    return true;
  }
  return false;
}

// Clears each handle after releasing it, so a second call does nothing. It also removes the
// temporary file of the open verb, but leaves kind, name, size and bytes alone.
void FreeDecoded(Object& o) {
  if (o.picture) CtrlFreePicture(o.picture);
  o.picture = 0;
  if (o.metafile) DeleteMetaFile(o.metafile);
  o.metafile = nullptr;
  if (!o.openCopy.empty()) unlink(o.openCopy.c_str());
  o.openCopy.clear();
}

// Both separators count, so a Windows path and a host path each give their last part. A path that
// ends in a separator gives an empty name.
std::string BaseName(const std::string& path) {
  size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Makes an object of the data; files that are not pictures become file objects.
DWORD Add(std::unique_ptr<Object> o) {
  // Embedded bytes that look like a picture make the object a picture, even if it arrived as the
  // file kind. A linked object is decoded here only if it already is one.
  if (o->kind == OBXK_PICTURE || (!o->linked && o->format != OBXF_OTHER)) {
    o->kind = OBXK_PICTURE;
    if (!DecodePicture(*o)) {
      FreeDecoded(*o);
      if (o->format != OBXF_OTHER && !o->linked) return 0;  // damaged picture bytes
    }
  }
  // File objects have no size of their own and get one inch square, room for the icon and its
  // name.
  if (o->kind == OBXK_FILE && (!o->width || !o->height)) o->width = o->height = kHimetricPerInch;
  // The handle is taken only now, so a refused object uses up no number.
  DWORD h = NewHandle(Objects());
  Objects()[h] = std::move(o);
  return h;
}

bool ReadFile(const std::string& path, std::vector<BYTE>* out) {
  OFSTRUCT of{};
  HFILE f = OpenFile(path.c_str(), &of, OF_READ);
  if (f == HFILE_ERROR) return false;
  // The size comes from seeking to the end, origin 2, after which the position must go back to the
  // start before reading. Files of 1 GiB or more are refused.
  LONG size = _llseek(f, 0, 2);
  bool ok = size >= 0 && size < (1L << 30) && _llseek(f, 0, 0) == 0;
  if (ok) {
    out->resize(static_cast<size_t>(size));
    // A short read counts as failure. *out has been resized by then, so a caller must not use it
    // after false.
    ok = size == 0 || _lread(f, out->data(), static_cast<UINT>(size)) == static_cast<UINT>(size);
  }
  _lclose(f);
  return ok;
}

// ---- The serialised form ----

uint32_t Crc32(const BYTE* p, size_t n) {
  static uint32_t table[256];
  static bool made = false;
  // The table of the common reflected CRC-32 is built on the first call and kept for the later
  // ones.
  if (!made) {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      table[i] = c;
    }
    made = true;
  }
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) c = table[(c ^ p[i]) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

// Writes the low byte first: 0x0102 in two bytes becomes 02 01. Reader::Take reads the same order.
void Put(std::vector<BYTE>& v, uint32_t x, int bytes) {
  for (int i = 0; i < bytes; ++i) v.push_back(static_cast<BYTE>(x >> (8 * i)));
}

// The block has 20 fixed bytes, the name behind a 2-byte length, the data behind a 4-byte length,
// and last a checksum over everything before it. Deserialise reads the fields in the same order,
// so the two must change together. A linked object writes its path and no data.
std::vector<BYTE> Serialise(const Object& o) {
  std::vector<BYTE> v = {'O', 'B', 'X', '1'};
  Put(v, o.kind, 2);
  Put(v, o.format, 2);
  Put(v, o.linked ? 1 : 0, 2);
  Put(v, 0, 2);
  Put(v, o.width, 4);
  Put(v, o.height, 4);
  // The length field has two bytes, so a name is cut at 65535 characters.
  size_t nameLen = std::min<size_t>(o.name.size(), 0xFFFF);
  Put(v, static_cast<uint32_t>(nameLen), 2);
  v.insert(v.end(), o.name.begin(), o.name.begin() + static_cast<long>(nameLen));
  Put(v, static_cast<uint32_t>(o.data.size()), 4);
  v.insert(v.end(), o.data.begin(), o.data.end());
  Put(v, Crc32(v.data(), v.size()), 4);
  return v;
}

// Reads fields within n bytes. at never passes n, so n - at cannot wrap round. A failed Take
// leaves the position where it was.
struct Reader {
  const BYTE* p;
  size_t n, at = 0;
  bool Take(uint32_t* x, int bytes) {
    if (n - at < static_cast<size_t>(bytes)) return false;
    *x = 0;
    for (int i = 0; i < bytes; ++i) *x |= static_cast<uint32_t>(p[at + i]) << (8 * i);
    at += static_cast<size_t>(bytes);
    return true;
  }
};

// The object a serialised block describes; null when the block is damaged.
std::unique_ptr<Object> Deserialise(const BYTE* p, size_t n) {
  // An empty name and no data make the smallest block: 4 for the mark, 16 for four short and two
  // long fields, 2 and 4 for the lengths, 4 for the checksum, 30 in all.
  if (n < 4 + 16 + 2 + 4 + 4 || std::memcmp(p, "OBX1", 4) != 0) return nullptr;
  uint32_t crc = static_cast<uint32_t>(p[n - 4]) | (static_cast<uint32_t>(p[n - 3]) << 8) |
                 (static_cast<uint32_t>(p[n - 2]) << 16) | (static_cast<uint32_t>(p[n - 1]) << 24);
  if (Crc32(p, n - 4) != crc) return nullptr;
  // Reading starts behind the mark and ends before the checksum, so no length field can reach into
  // it.
  Reader r{p, n - 4, 4};
  uint32_t kind, format, linked, reserved, w, h, nameLen, dataLen;
  if (!r.Take(&kind, 2) || !r.Take(&format, 2) || !r.Take(&linked, 2) || !r.Take(&reserved, 2) ||
      !r.Take(&w, 4) || !r.Take(&h, 4) || !r.Take(&nameLen, 2))
    return nullptr;
  if ((kind != OBXK_PICTURE && kind != OBXK_FILE) || format > OBXF_METAFILE || linked > 1) return nullptr;
  if (r.n - r.at < nameLen) return nullptr;
  auto o = std::make_unique<Object>();
  o->name.assign(reinterpret_cast<const char*>(p + r.at), nameLen);
  r.at += nameLen;
  // The data must end exactly at the checksum; surplus bytes make the block invalid.
  if (!r.Take(&dataLen, 4) || r.n - r.at != dataLen) return nullptr;
  o->data.assign(p + r.at, p + r.at + dataLen);
  o->kind = static_cast<WORD>(kind);
  o->format = static_cast<WORD>(format);
  o->linked = linked != 0;
  o->width = w;
  o->height = h;
  // Links carry only their path, so a linked block with data is refused.
  if (o->linked && !o->data.empty()) return nullptr;
  if (o->kind == OBXK_PICTURE && o->linked) {
    // A linked picture is read from its file again; a missing file leaves it as a file object.
    if (!ReadFile(o->name, &o->data) || SniffFormat(o->data) != o->format) {
      // The file must still have the format the block names. Another picture format counts like a
      // missing file.
      o->data.clear();
      o->kind = OBXK_FILE;
    }
  }
  return o;
}

// ---- Clipboard ----

UINT ObjectFormat() {
  static UINT f = RegisterClipboardFormat("Orvek Object");
  return f;
}

// The clipboard must be open. The handle remains the clipboard's, so the bytes are copied and the
// block is not freed. The result can be longer than what was stored, since global blocks are
// rounded up.
std::vector<BYTE> ClipboardBytes(UINT format) {
  std::vector<BYTE> v;
  HGLOBAL h = static_cast<HGLOBAL>(GetClipboardData(format));
  if (!h) return v;
  DWORD size = GlobalSize(h);
  if (const BYTE* p = static_cast<const BYTE*>(GlobalLock(h))) {
    v.assign(p, p + size);
    GlobalUnlock(h);
  }
  return v;
}

// A BMP file of a packed DIB from the clipboard.
std::vector<BYTE> BmpOfPackedDib(const std::vector<BYTE>& dib) {
  if (dib.size() < sizeof(BITMAPINFOHEADER)) return {};
  BITMAPINFOHEADER h;
  std::memcpy(&h, dib.data(), sizeof h);
  if (h.biSize < sizeof h || h.biSize > dib.size()) return {};
  // Up to 8 bits per pixel a colour table follows the header, and a count of 0 means the full
  // table, 256 entries for 8 bits.
  size_t colors = h.biBitCount <= 8 ? (h.biClrUsed ? h.biClrUsed : (1u << h.biBitCount)) : 0;
  // With a 40-byte header, 8 bits and a full table the pixels start at 14 + 40 + 1024 = 1078; with
  // 24 bits at 54.
  size_t offBits = 14 + h.biSize + colors * 4;
  std::vector<BYTE> v = {'B', 'M'};
  Put(v, static_cast<uint32_t>(14 + dib.size()), 4);
  Put(v, 0, 4);
  Put(v, static_cast<uint32_t>(offBits), 4);
  v.insert(v.end(), dib.begin(), dib.end());
  return v;
}

// ---- Opening ----

// Hands a path to the desktop's opener as one argument, without a shell.
bool Open(const std::string& path) {
  // The environment variable replaces the default opener; if it is empty, it counts as not set.
  // posix_spawnp looks for the program along PATH.
  const char* opener = std::getenv("ORVEK_OBJECT_OPENER");
  if (!opener || !*opener) opener = "xdg-open";
  std::string arg = path;
  if (!arg.empty() && arg[0] == '-') arg = "./" + arg;  // never read as an option
  char* argv[] = {const_cast<char*>(opener), arg.data(), nullptr};
  pid_t pid;
  if (posix_spawnp(&pid, opener, nullptr, nullptr, argv, environ) != 0) return false;
  // xdg-open returns at once; waiting keeps no zombie behind.
  int status = 0;
  waitpid(pid, &status, 0);
  // Only a normal exit with status 0 counts as opened; an end by a signal does not.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void DrawFileIcon(HDC hdc, const RECT& rc, const std::string& name) {
  int w = rc.right - rc.left, h = rc.bottom - rc.top;
  // The icon takes the smallest of the width, two thirds of the height and 32, but at least 8: a
  // 60 by 30 area gives 20. The remaining height is for the name.
  int side = std::max(8, std::min({w, h * 2 / 3, 32}));
  int x = rc.left + (w - side) / 2, y = rc.top + 2;
  // The outline leaves out the upper right corner, from three quarters along the top to one
  // quarter down the side; the lines drawn afterwards add the fold.
  POINT page[5] = {{static_cast<SHORT>(x), static_cast<SHORT>(y)},
                   {static_cast<SHORT>(x + side * 3 / 4), static_cast<SHORT>(y)},
                   {static_cast<SHORT>(x + side), static_cast<SHORT>(y + side / 4)},
                   {static_cast<SHORT>(x + side), static_cast<SHORT>(y + side)},
                   {static_cast<SHORT>(x), static_cast<SHORT>(y + side)}};
  // The previous brush and pen are put back at the end. Stock objects need no deletion.
  HGDIOBJ oldBrush = SelectObject(hdc, GetStockObject(WHITE_BRUSH));
  HGDIOBJ oldPen = SelectObject(hdc, GetStockObject(BLACK_PEN));
  Polygon(hdc, page, 5);
  MoveTo(hdc, x + side * 3 / 4, y);
  LineTo(hdc, x + side * 3 / 4, y + side / 4);
  LineTo(hdc, x + side, y + side / 4);
  SelectObject(hdc, oldBrush);
  SelectObject(hdc, oldPen);
  RECT text = rc;
  text.top = static_cast<SHORT>(y + side + 2);
  SetBkMode(hdc, TRANSPARENT);
  SetTextColor(hdc, RGB(0, 0, 0));
  std::string shown = BaseName(name);
  // DT_NOPREFIX shows an '&' in a file name as it is, instead of underlining the next letter.
  DrawText(hdc, shown.c_str(), -1, &text, DT_CENTER | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
}

// A picture that has neither a DIB nor a metafile falls through to the file icon, so something is
// drawn for every object.
bool Draw(Object& o, HDC hdc, const RECT& rc) {
  if (o.kind == OBXK_PICTURE && o.picture) return CtrlDrawPictureDib(hdc, &rc, o.picture);
  if (o.kind == OBXK_PICTURE && o.metafile) {
    // The mapping set here, and what the metafile changes while playing, is undone by RestoreDC.
    int saved = SaveDC(hdc);
    // With this mode the window the metafile sets for itself is stretched onto the viewport, which
    // is the target rectangle.
    SetMapMode(hdc, MM_ANISOTROPIC);
    SetViewportOrg(hdc, rc.left, rc.top);
    SetViewportExt(hdc, rc.right - rc.left, rc.bottom - rc.top);
    BOOL ok = PlayMetaFile(hdc, o.metafile);
    RestoreDC(hdc, saved);
    return ok;
  }
  DrawFileIcon(hdc, rc, o.name);
  return true;
}

// Records the object's drawing in a memory metafile and wraps it for the clipboard. The receiver
// owns the block and the metafile inside it.
HGLOBAL MetafilePicture(Object& o) {
  HDC mf = CreateMetaFile(nullptr);
  if (!mf) return nullptr;
  // Coordinates are 16 bits wide, so larger sizes are cut at 32767.
  int cx = static_cast<int>(std::min<DWORD>(o.width, 32767)), cy = static_cast<int>(std::min<DWORD>(o.height, 32767));
  SetWindowOrg(mf, 0, 0);
  SetWindowExt(mf, cx, cy);
  RECT rc = RECT{0, 0, static_cast<SHORT>(cx), static_cast<SHORT>(cy)};
  Draw(o, mf, rc);
  HMETAFILE h = CloseMetaFile(mf);
  if (!h) return nullptr;
  HGLOBAL block = GlobalAlloc(GHND, sizeof(METAFILEPICT));
  auto* mp = block ? static_cast<METAFILEPICT*>(GlobalLock(block)) : nullptr;
  // Until hMF is stored, the metafile belongs to this function and must be deleted if the block
  // cannot be had.
  if (!mp) {
    DeleteMetaFile(h);
    if (block) GlobalFree(block);
    return nullptr;
  }
  mp->mm = MM_ANISOTROPIC;
  // In this mapping mode the extents give the suggested size in 0.01 mm, the unit of width and
  // height, so no conversion is needed.
  mp->xExt = static_cast<SHORT>(cx);
  mp->yExt = static_cast<SHORT>(cy);
  mp->hMF = h;
  GlobalUnlock(block);
  return block;
}

// ---- Links ----

// Why a linked file cannot be read, in the user's words.
std::string ReadFailure(const std::string& path) {
  // The cause is looked up after the read has failed. If nothing is wrong with the file by now,
  // the general "nicht lesbar" remains.
  struct stat st{};
  if (stat(path.c_str(), &st) != 0)
    return errno == EACCES ? "keine Berechtigung" : errno == ENOENT || errno == ENOTDIR ? "nicht gefunden"
                                                                                          : std::strerror(errno);
  if (!S_ISREG(st.st_mode)) return "keine Datei";
  return access(path.c_str(), R_OK) != 0 ? "keine Berechtigung" : "nicht lesbar";
}

// The linked object made anew from its file as it is now: a picture drawn from it, or a
// file object when it is none (any more); with `embed` the file's bytes are taken in and
// the object is embedded under the file's name. The object is left as it was when the
// file cannot be read.
bool Relink(Object& o, bool embed, std::string* why) {
  // The file is read into a local buffer first; until that has worked nothing in the object
  // changes.
  std::vector<BYTE> bytes;
  if (!ReadFile(o.name, &bytes)) {
    *why = ReadFailure(o.name);
    return false;
  }
  // Width and height are not reset, so a changed picture is drawn within the old bounds.
  FreeDecoded(o);
  o.data = std::move(bytes);
  o.format = SniffFormat(o.data);
  o.kind = o.format == OBXF_OTHER ? OBXK_FILE : OBXK_PICTURE;
  if (o.kind == OBXK_PICTURE && !DecodePicture(o)) {
    FreeDecoded(o);
    o.kind = OBXK_FILE;
  }
  if (embed) {
    o.linked = false;
    // An embedded object needs no location, so only the file name is kept of the path.
    o.name = BaseName(o.name);
  } else {
    o.data.clear();
    o.data.shrink_to_fit();
  }
  return true;
}

// Lives on the stack of OBXMLINKPROPERTIES while the modal dialog runs. Line i of the list stands
// for objects[i], so both must be filled together and the list must keep the order of insertion.
struct LinksDialog {
  DWORD client;
  std::vector<DWORD> objects;  // the list's lines, in order
  bool changed = false;
};

// A line of the list: the object's description, and a linked one's file.
std::string LinkLine(DWORD handle) {
  Object* o = Find(handle);
  if (!o) return std::string();
  char text[256] = "";
  OBXMGETOBJECTDESCRIPTION(handle, text, sizeof text);
  std::string line = text;
  line += o->linked ? "\t" + o->name : std::string("\t(eingebettet)");
  return line;
}

// Lists every object of the client, embedded ones too. Setting the selection from code sends no
// LBN_SELCHANGE, so callers run EnableLinkButtons afterwards.
void FillLinks(HWND dialog, LinksDialog* d, int select) {
  HWND list = GetDlgItem(dialog, IDC_OBX_LINKLIST);
  SendMessage(list, LB_RESETCONTENT, 0, 0);
  d->objects.clear();
  for (auto& [h, o] : Objects())
    if (o->client == d->client) {
      d->objects.push_back(h);
      SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(LinkLine(h).c_str()));
    }
  // The selection is brought into range: -1, no selection, becomes the first line, and 5 with
  // three objects becomes 2.
  if (!d->objects.empty()) SendMessage(list, LB_SETCURSEL, std::clamp<int>(select, 0, d->objects.size() - 1), 0);
}

// Gives 0 when no line is selected, which Find then does not find either.
DWORD SelectedLink(HWND dialog, const LinksDialog* d) {
  LRESULT at = SendDlgItemMessage(dialog, IDC_OBX_LINKLIST, LB_GETCURSEL, 0, 0);
  return at >= 0 && static_cast<size_t>(at) < d->objects.size() ? d->objects[static_cast<size_t>(at)] : 0;
}

// Update and Break link act on a linked object only.
void EnableLinkButtons(HWND dialog, const LinksDialog* d) {
  Object* o = Find(SelectedLink(dialog, d));
  bool linked = o && o->linked;
  EnableWindow(GetDlgItem(dialog, IDC_OBX_UPDATELINK), linked);
  EnableWindow(GetDlgItem(dialog, IDC_OBX_BREAKLINK), linked);
}

BOOL CALLBACK LinksProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // Null until WM_INITDIALOG has stored the property; commands that arrive earlier are ignored.
  auto* d = reinterpret_cast<LinksDialog*>(GetProp(dialog, "OBXLINKS"));
  switch (message) {
    case WM_INITDIALOG: {
      d = reinterpret_cast<LinksDialog*>(lParam);
      SetProp(dialog, "OBXLINKS", reinterpret_cast<HANDLE>(d));
      int tab = 120;
      SendDlgItemMessage(dialog, IDC_OBX_LINKLIST, LB_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&tab));
      FillLinks(dialog, d, 0);
      EnableLinkButtons(dialog, d);
      return TRUE;
    }
    case WM_COMMAND:
      if (!d) return FALSE;
      switch (LOWORD(wParam)) {
        case IDC_OBX_LINKLIST:
          // In the 16-bit message layout the notification code is in the high word of lParam, and
          // wParam holds only the control id.
          if (HIWORD(lParam) == LBN_SELCHANGE) EnableLinkButtons(dialog, d);
          return TRUE;
        case IDC_OBX_UPDATELINK:
        case IDC_OBX_BREAKLINK: {
          DWORD handle = SelectedLink(dialog, d);
          Object* o = Find(handle);
          if (!o || !o->linked) return TRUE;
          std::string why, path = o->name;
          bool update = LOWORD(wParam) == IDC_OBX_UPDATELINK;
          // Breaking a link also reads the file again, to take its bytes in. If the file cannot be
          // read, the link stays as it was.
          if (Relink(*o, !update, &why)) {
            d->changed = true;
            // The callback may delete objects, so o is not used after this and the list is built
            // again from the table.
            Notify(handle, OBXN_CHANGED);
          } else {
            std::string text = "Die Datei " + path + " kann nicht gelesen werden: " + why + ".";
            MessageBox(dialog, text.c_str(), "Verkn\xFCpfungen", MB_OK | MB_ICONEXCLAMATION);
          }
          // The selected index is read while the arguments are evaluated, before FillLinks empties
          // the list.
          FillLinks(dialog, d, static_cast<int>(SendDlgItemMessage(dialog, IDC_OBX_LINKLIST, LB_GETCURSEL, 0, 0)));
          EnableLinkButtons(dialog, d);
          return TRUE;
        }
        case IDOK:
        case IDCANCEL:
          RemoveProp(dialog, "OBXLINKS");
          // Updates take effect at once, so Cancel reports a change just as OK does.
          EndDialog(dialog, d->changed ? 1 : 0);
          return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

bool ChooseFile(HWND owner, LPCSTR filterText, LPSTR fileName, int size) {
#ifdef OFN_FILEMUSTEXIST
  // A filter is pairs of text and pattern, each ended by a NUL, with one more NUL at the end. The
  // NULs are pushed singly, since appending a literal stops at the first.
  std::string filter = std::string(filterText && *filterText ? filterText : "Dateien") + " (*.*)";
  filter.push_back('\0');
  filter += "*.*";
  filter.push_back('\0');
  filter.push_back('\0');
  OPENFILENAME ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = filter.c_str();
  ofn.nFilterIndex = 1;
  // The dialog takes the buffer's content as the proposed name, so it must start empty.
  fileName[0] = 0;
  ofn.lpstrFile = fileName;
  ofn.nMaxFile = static_cast<DWORD>(size);
  ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
  return GetOpenFileName(&ofn) != 0;
#else
  return false;
#endif
}

// ---- Inserting and copying to a file ----

// The file chosen for an insertion, as a host path, with the link check box.
struct InsertChoice {
  char name[260] = "";
  bool link = false;
};

UINT CALLBACK InsertHook(HWND dialog, UINT message, WPARAM, LPARAM) {
  // The read-only box of the open dialog is the link box here.
  if (message == WM_INITDIALOG) SetDlgItemText(dialog, chx1, "&Verkn\xFCpfen");
  return FALSE;
}

bool ChooseInsertFile(HWND owner, InsertChoice* choice) {
  std::string filter = std::string("Dateien (*.*)") + '\0' + "*.*" + '\0' + '\0';
  OPENFILENAME ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = filter.c_str();
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = choice->name;
  ofn.nMaxFile = sizeof choice->name;
  ofn.lpstrTitle = "Objekt einf\xFCgen";
  ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_ENABLEHOOK;
  ofn.lpfnHook = InsertHook;
  if (!GetOpenFileName(&ofn)) return false;
  // The dialog writes the state of the check box back into Flags, where the read-only bit now
  // means "link". OFN_HIDEREADONLY must therefore stay out of the flags above.
  choice->link = (ofn.Flags & OFN_READONLY) != 0;
  return true;
}

// The host path of a program path (a Windows path or a host path), empty when none.
std::string HostPathOf(LPCSTR fileName) {
  OFSTRUCT of{};
  // OF_PARSE only works out the full path and opens nothing, so the name of a file that does not
  // exist yet is accepted too.
  if (!fileName || !*fileName || OpenFile(fileName, &of, OF_PARSE) == HFILE_ERROR) return {};
  return win::HostPath(of.szPathName);
}

// An embedded object of the file's bytes, under its name; 0 when it cannot be read.
DWORD EmbedFile(DWORD client, LPCSTR fileName) {
  auto o = std::make_unique<Object>();
  // 0 can mean an unreadable file here, and in Add a file that starts like a picture but does not
  // decode.
  if (!ReadFile(fileName, &o->data)) return 0;
  o->client = client;
  o->name = BaseName(fileName);
  o->format = SniffFormat(o->data);
  return Add(std::move(o));
}

// A linked object of the file at the host path: a picture drawn from it, or a file.
DWORD LinkFile(DWORD client, const std::string& path) {
  // This always yields an object: if the file is missing or is no usable picture, the link becomes
  // a file object.
  auto o = std::make_unique<Object>();
  o->client = client;
  o->linked = true;
  o->name = path;
  std::vector<BYTE> bytes;
  if (ReadFile(path, &bytes) && SniffFormat(bytes) != OBXF_OTHER) {
    o->kind = OBXK_PICTURE;
    o->format = SniffFormat(bytes);
    o->data = std::move(bytes);
    if (!DecodePicture(*o)) {
      FreeDecoded(*o);
      o->kind = OBXK_FILE;
    }
    // The decoded picture is enough for drawing, so the file's bytes are not kept.
    o->data.clear();
    o->data.shrink_to_fit();
  }
  DWORD h = NewHandle(Objects());
  if (o->kind == OBXK_FILE) o->width = o->height = kHimetricPerInch;
  Objects()[h] = std::move(o);
  return h;
}

// The bytes a copy to a file writes: an embedded object's, a linked one's file now.
bool DataOf(const Object& o, std::vector<BYTE>* out, std::string* why) {
  if (!o.linked) {
    *out = o.data;
    return true;
  }
  // The file is read as it is now, so the copy can differ from the picture last decoded.
  if (ReadFile(o.name, out)) return true;
  *why = ReadFailure(o.name);
  return false;
}

// The name a copy is offered under: the object's file name, a picture's kind as extension.
std::string SuggestedName(const Object& o) {
  std::string name = BaseName(o.name);
  // Objects made from raw picture bytes are named "Bild", so a bitmap is offered as "Bild.bmp". A
  // name with a dot stays unchanged.
  if (name.find('.') == std::string::npos && o.kind == OBXK_PICTURE)
    name += o.format == OBXF_BMP ? ".bmp" : o.format == OBXF_PNG ? ".png" : ".wmf";
  return name;
}

bool ChooseCopyTarget(HWND owner, const Object& o, LPSTR fileName, int size) {
  std::string filter = std::string("Dateien (*.*)") + '\0' + "*.*" + '\0' + '\0';
  // The buffer carries the suggestion into the dialog and the chosen path out. lstrcpyn cuts a
  // long name to fit.
  lstrcpyn(fileName, SuggestedName(o).c_str(), size);
  OPENFILENAME ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = filter.c_str();
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = fileName;
  ofn.nMaxFile = static_cast<DWORD>(size);
  ofn.lpstrTitle = "Kopieren nach";
  ofn.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST;
  return GetSaveFileName(&ofn) != 0;
}

void ShowCopyFailure(HWND owner, const Object& o, const std::string& target, const std::string& why) {
  auto it = Clients().find(o.client);
  std::string caption = it != Clients().end() && it->second.record.errorCaption[0]
                            ? std::string(it->second.record.errorCaption, strnlen(it->second.record.errorCaption, 40))
                            : std::string("Objekt");
  std::string text = "Das Objekt kann nicht nach " + target + " kopiert werden: " + why + ".";
  MessageBox(owner, text.c_str(), caption.c_str(), MB_OK | MB_ICONSTOP);
}

}  // namespace

}  // namespace obx

using namespace obx;

extern "C" {

DWORD OBXMREGISTERCLIENT(const OBXMCLIENTRECORD* record) {
  if (!record) return 0;
  DWORD h = NewHandle(Clients());
  Clients()[h].record = *record;
  return h;
}

void OBXMUNREGISTERCLIENT(DWORD client) {
  // The client goes first, so no notification can reach it while its objects are freed.
  if (!Clients().erase(client)) return;
  for (auto it = Objects().begin(); it != Objects().end();) {
    if (it->second->client == client) {
      FreeDecoded(*it->second);
      it = Objects().erase(it);
    } else {
      ++it;
    }
  }
}

BOOL OBXMSETNOTIFY(DWORD client, OBXMNOTIFYPROC proc, LPVOID instance) {
  auto it = Clients().find(client);
  if (it == Clients().end()) return FALSE;
  it->second.notify = proc;
  it->second.instance = instance;
  return TRUE;
}

BOOL OBXMBROWSEFILES(HWND owner, LPCSTR filterText, LPSTR fileName, int size) {
  // There must be room for one character and its terminator.
  if (!fileName || size <= 1) return FALSE;
  return ChooseFile(owner, filterText, fileName, size) ? TRUE : FALSE;
}

DWORD OBXMPASTEFROM(HWND owner, DWORD client, LPCSTR fileName) {
  if (!Clients().count(client)) return 0;
  char chosen[260];
  if (!fileName || !*fileName) {
    if (!ChooseFile(owner, nullptr, chosen, sizeof chosen)) return 0;
    fileName = chosen;
  }
  return EmbedFile(client, fileName);
}

BOOL OBXMCANPASTEEMBEDDEDOBJECT(DWORD client) {
  // Only the formats are asked for, not their content, so pasting can still give 0.
  return Clients().count(client) && (IsClipboardFormatAvailable(ObjectFormat()) || IsClipboardFormatAvailable(CF_DIB));
}

DWORD OBXMPASTEOBJECT(DWORD client) {
  // The client is checked first, so the clipboard is not left open for an unknown one.
  if (!Clients().count(client) || !OpenClipboard(nullptr)) return 0;
  DWORD result = 0;
  // The manager's format is a u32 length and the block (global blocks are rounded up).
  std::vector<BYTE> own = ClipboardBytes(ObjectFormat());
  uint32_t length = 0;
  if (own.size() >= 4) std::memcpy(&length, own.data(), 4);
  // The checksum is found from the end of the block, so the exact length matters: a block of 100
  // bytes may be reported as 128. If this format is present but damaged, the result is 0 and the
  // DIB is not tried.
  if (own.size() >= 4 && length <= own.size() - 4) {
    result = OBXMCREATEOBJECT(client, own.data() + 4, length, 1);
  } else {
    std::vector<BYTE> bmp = BmpOfPackedDib(ClipboardBytes(CF_DIB));
    if (!bmp.empty()) result = OBXMCREATEOBJECT(client, bmp.data(), static_cast<DWORD>(bmp.size()), 1);
  }
  CloseClipboard();
  return result;
}

// A link is pasted from a file name on the clipboard that names an existing file.
static std::string ClipboardFileName() {
  std::string name;
  if (!OpenClipboard(nullptr)) return name;
  std::vector<BYTE> text = ClipboardBytes(CF_TEXT);
  CloseClipboard();
  // The text ends at the first NUL; the block can be longer.
  name.assign(text.begin(), std::find(text.begin(), text.end(), 0));
  while (!name.empty() && (name.back() == '\n' || name.back() == '\r' || name.back() == ' ')) name.pop_back();
  struct stat st{};
  if (name.empty() || name.size() > 1024 || stat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) name.clear();
  return name;
}

BOOL OBXMCANPASTELINKEDOBJECT(DWORD client) {
  return Clients().count(client) && IsClipboardFormatAvailable(CF_TEXT) && !ClipboardFileName().empty();
}

DWORD OBXMPASTELINKEDOBJECT(DWORD client) {
  if (!Clients().count(client)) return 0;
  std::string path = ClipboardFileName();
  return path.empty() ? 0 : LinkFile(client, path);
}

DWORD OBXMCREATEOBJECT(DWORD client, const void* bytes, DWORD size, WORD flag) {
  if (!Clients().count(client) || !bytes || !size) return 0;
  const BYTE* p = static_cast<const BYTE*>(bytes);
  std::unique_ptr<Object> o;
  // The mark tells a serialised object from the plain bytes of a file. Pasting and cloning both
  // come through here.
  if (size >= 4 && std::memcmp(p, "OBX1", 4) == 0) {
    o = Deserialise(p, size);
    if (!o) return 0;  // a damaged block is refused, not guessed at
  } else {
    o = std::make_unique<Object>();
    o->data.assign(p, p + size);
    o->format = SniffFormat(o->data);
    o->name = o->format == OBXF_OTHER ? "Daten" : "Bild";
  }
  // A serialised block names no client, so the object belongs to whoever creates it.
  o->client = client;
  if (o->linked) {
    DWORD h = NewHandle(Objects());
    // For a linked picture Deserialise has already read the file's bytes; they serve only this
    // decoding and are dropped below.
    bool picture = o->kind == OBXK_PICTURE && DecodePicture(*o);
    if (!picture) {
      FreeDecoded(*o);
      o->kind = OBXK_FILE;
    }
    o->data.clear();
    Objects()[h] = std::move(o);
    return h;
  }
  return Add(std::move(o));
}

DWORD OBXMINSERTOBJECT(HWND owner, DWORD client, LPCSTR fileName, WORD link, LPCSTR) {
  if (!Clients().count(client)) return 0;
  InsertChoice choice;
  if (fileName && *fileName) {
    lstrcpyn(choice.name, fileName, sizeof choice.name);
    choice.link = link != 0;
  } else if (!ChooseInsertFile(owner, &choice)) {
    return 0;
  }
  if (!choice.link) return EmbedFile(client, choice.name);
  // A link keeps the host path, which the open verb and the links dialog read.
  std::string path = HostPathOf(choice.name);
  struct stat st{};
  // A new link needs an existing regular file, which LinkFile itself does not demand.
  if (path.empty() || stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
  return LinkFile(client, path);
}

DWORD OBXMCLONEOBJECT(DWORD object) {
  Object* o = Find(object);
  if (!o) return 0;
  // Going through the serialised form gives the clone its own picture and no open copy. The clone
  // of a linked picture reads the file again.
  std::vector<BYTE> bytes = Serialise(*o);
  return OBXMCREATEOBJECT(o->client, bytes.data(), static_cast<DWORD>(bytes.size()), 1);
}

void OBXMDELETEOBJECT(DWORD object) {
  auto it = Objects().find(object);
  if (it == Objects().end()) return;
  FreeDecoded(*it->second);
  Objects().erase(it);
}

BOOL OBXMCOPY(DWORD object) {
  Object* o = Find(object);
  if (!o || !OpenClipboard(nullptr)) return FALSE;
  EmptyClipboard();
  std::vector<BYTE> bytes = Serialise(*o);
  HGLOBAL h = GlobalAlloc(GHND | GMEM_DDESHARE, static_cast<DWORD>(bytes.size() + 4));
  if (auto* p = h ? static_cast<BYTE*>(GlobalLock(h)) : nullptr) {
    uint32_t length = static_cast<uint32_t>(bytes.size());
    std::memcpy(p, &length, 4);
    std::memcpy(p + 4, bytes.data(), bytes.size());
    GlobalUnlock(h);
    // The clipboard owns the block from here on, so it is not freed.
    SetClipboardData(ObjectFormat(), h);
  }
  if (HGLOBAL mp = MetafilePicture(*o)) SetClipboardData(CF_METAFILEPICT, mp);
  CloseClipboard();
  return h != nullptr;
}

BOOL OBXMCANCOPYTO(DWORD object) {
  Object* o = Find(object);
  if (!o) return FALSE;
  if (!o->linked) return !o->data.empty();
  struct stat st{};
  return stat(o->name.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(o->name.c_str(), R_OK) == 0;
}

BOOL OBXMCOPYTO(HWND owner, DWORD object, LPCSTR fileName) {
  Object* o = Find(object);
  if (!o) return FALSE;
  char chosen[260];
  if (!fileName || !*fileName) {
    if (!ChooseCopyTarget(owner, *o, chosen, sizeof chosen)) return FALSE;
    fileName = chosen;
  }
  std::vector<BYTE> bytes;
  std::string why;
  // The bytes are in memory before the target is opened, so a linked object can be copied onto its
  // own file.
  if (!DataOf(*o, &bytes, &why)) {
    ShowCopyFailure(owner, *o, fileName, why);
    return FALSE;
  }
  std::string target = HostPathOf(fileName);
  if (target.empty()) {
    ShowCopyFailure(owner, *o, fileName, "kein g\xFCltiger Dateiname");
    return FALSE;
  }
  win::FileReplacement file(target);
  // Commit is reached only when every byte was written.
  if (file.ok() && file.Write({reinterpret_cast<const char*>(bytes.data()), bytes.size()}) && file.Commit())
    return TRUE;
  // Read before Abandon, so that nothing done there can replace it.
  int error = file.error();
  file.Abandon();
  ShowCopyFailure(owner, *o, fileName, win::WriteFailureReason(error));
  return FALSE;
}

DWORD OBXMGETOBJECTSIZE(DWORD object) {
  Object* o = Find(object);
  return o ? static_cast<DWORD>(Serialise(*o).size()) : 0;
}

DWORD OBXMGETOBJECTBYTES(DWORD object, void* buffer, DWORD size) {
  Object* o = Find(object);
  if (!o || !buffer) return 0;
  std::vector<BYTE> bytes = Serialise(*o);
  // All or nothing: a buffer that is too small gets no bytes. OBXMGETOBJECTSIZE tells the size
  // needed.
  if (bytes.size() > size) return 0;
  std::memcpy(buffer, bytes.data(), bytes.size());
  return static_cast<DWORD>(bytes.size());
}

BOOL OBXMQUERYBOUNDS(DWORD object, RECT* bounds) {
  Object* o = Find(object);
  if (!o || !bounds) return FALSE;
  *bounds = RECT{0, 0, static_cast<SHORT>(std::min<DWORD>(o->width, 32767)),
                 static_cast<SHORT>(std::min<DWORD>(o->height, 32767))};
  return TRUE;
}

// More than a query: it takes an edited copy back into the object and sends OBXN_CLOSED on each
// call for a known object. The callbacks may delete the object, so it is looked up again after
// each.
int OBXMQUERYSTATE(DWORD object) {
  Object* o = Find(object);
  if (!o) return OBXS_INVALID;
  if (!o->openCopy.empty()) {
    // An opened copy that was edited brings its bytes back.
    struct stat st{};
    if (stat(o->openCopy.c_str(), &st) == 0 &&
        (st.st_mtim.tv_sec != o->openStat.st_mtim.tv_sec || st.st_mtim.tv_nsec != o->openStat.st_mtim.tv_nsec ||
         st.st_size != o->openStat.st_size)) {
      std::vector<BYTE> bytes;
      if (ReadFile(o->openCopy, &bytes)) {
        o->data = std::move(bytes);
        // The new state becomes the basis for the next comparison, so one edit is reported once.
        o->openStat = st;
        Notify(object, OBXN_CHANGED);
        if (!(o = Find(object))) return OBXS_INVALID;
      }
    }
  }
  Notify(object, OBXN_CLOSED);
  return Find(object) ? OBXS_LOADED : OBXS_INVALID;
}

int OBXMGETOBJECTDESCRIPTION(DWORD object, LPSTR buffer, int size) {
  Object* o = Find(object);
  if (!o || !buffer || size <= 0) return 0;
  std::string text;
  if (o->kind == OBXK_PICTURE) {
    text = o->format == OBXF_BMP ? "Bitmap-Bild" : o->format == OBXF_PNG ? "PNG-Bild" : "Metadatei";
    if (o->linked) text += " (verkn\xFCpft): " + BaseName(o->name);
  } else {
    text = (o->linked ? "Verkn\xFCpfte Datei: " : "Eingebettete Datei: ") + BaseName(o->name);
  }
  // Longer text is cut to leave room for the terminator, which the returned length does not count.
  int n = static_cast<int>(std::min<size_t>(text.size(), static_cast<size_t>(size - 1)));
  std::memcpy(buffer, text.data(), static_cast<size_t>(n));
  buffer[n] = 0;
  return n;
}

BOOL OBXMISOBJECTOLE(DWORD object) {
  Object* o = Find(object);
  return o && o->kind == OBXK_FILE;
}

BOOL OBXMHASLINKEDOBJECTS(DWORD client) {
  for (auto& [h, o] : Objects())
    if (o->client == client && o->linked) return TRUE;
  return FALSE;
}

BOOL OBXMLINKPROPERTIES(HWND owner, DWORD client) {
  if (!Clients().count(client)) return FALSE;
  LinksDialog d{client, {}};
  // The dialog template is looked up in the module that holds this function, not in the calling
  // program.
  HINSTANCE self = win::ModuleFromAddress(reinterpret_cast<const void*>(&OBXMLINKPROPERTIES));
  int answer = DialogBoxParam(self, "OBXLINKS", owner, LinksProc, reinterpret_cast<LPARAM>(&d));
  // A dialog that could not be created gives -1, which counts as no change.
  return answer > 0 ? TRUE : FALSE;
}

BOOL OBXMDRAWOBJECT(DWORD object, HDC hdc, const RECT* rect, DWORD, DWORD, DWORD) {
  Object* o = Find(object);
  if (!o || !hdc || !rect) return FALSE;
  return Draw(*o, hdc, *rect);
}

HGLOBAL OBXMGETDATA(DWORD object, UINT format) {
  Object* o = Find(object);
  return o && format == CF_METAFILEPICT ? MetafilePicture(*o) : nullptr;
}

HGLOBAL OBXMGETDIBOBJECTDATA(DWORD object, UINT format, HDC reference) {
  // Answers as OBXMGETDATA does; the reference device is not used.
  return OBXMGETDATA(object, format);
}

BOOL OBXMDOOBJECTVERB(DWORD object, int verb, BOOL, BOOL, HWND window, const RECT* rect, DWORD) {
  Object* o = Find(object);
  if (!o || verb != 0) return FALSE;
  if (o->linked) {
    // The path comes from a document: only an existing regular file is handed on, absolute.
    char real[PATH_MAX];
    struct stat st{};
    // realpath follows symbolic links, so the check applies to the file that is really opened.
    if (!realpath(o->name.c_str(), real) || stat(real, &st) != 0 || !S_ISREG(st.st_mode)) return FALSE;
    return Open(real);
  }
  // A second call opens the same copy again, so edits made in it are not overwritten.
  if (o->openCopy.empty()) {
    o->openCopy = WriteTemp(o->data, o->name);
    if (o->openCopy.empty()) return FALSE;
    // Recorded before the opener starts, so any later change counts as an edit.
    stat(o->openCopy.c_str(), &o->openStat);
  }
  return Open(o->openCopy);
}

BOOL OBXMSETMENUSTATE(HMENU editMenu, DWORD client, DWORD object, int position, UINT firstCommand,
                      int verbCount) {
  if (!editMenu || position < 0) return FALSE;
  Object* o = Find(object);
  // Only a file object of this very client enables the entry; for pictures and unknown handles it
  // stays grey with the short text.
  bool verbs = o && o->kind == OBXK_FILE && o->client == client && verbCount > 0;
  // The literal is split after \xF6 because the following f would otherwise be read as another hex
  // digit.
  return ModifyMenu(editMenu, static_cast<UINT>(position), MF_BYPOSITION | MF_STRING | (verbs ? MF_ENABLED : MF_GRAYED),
                    firstCommand, verbs ? "O&bjekt \xF6""ffnen" : "O&bjekt");
}

}  // extern "C"

ORVEK_EXPORTS(
  ORVEK_EXPORT(OBXMREGISTERCLIENT)
  ORVEK_EXPORT(OBXMUNREGISTERCLIENT)
  ORVEK_EXPORT(OBXMSETNOTIFY)
  ORVEK_EXPORT(OBXMPASTEFROM)
  ORVEK_EXPORT(OBXMBROWSEFILES)
  ORVEK_EXPORT(OBXMCANPASTEEMBEDDEDOBJECT)
  ORVEK_EXPORT(OBXMPASTEOBJECT)
  ORVEK_EXPORT(OBXMCANPASTELINKEDOBJECT)
  ORVEK_EXPORT(OBXMPASTELINKEDOBJECT)
  ORVEK_EXPORT(OBXMCREATEOBJECT)
  ORVEK_EXPORT(OBXMINSERTOBJECT)
  ORVEK_EXPORT(OBXMCLONEOBJECT)
  ORVEK_EXPORT(OBXMDELETEOBJECT)
  ORVEK_EXPORT(OBXMCOPY)
  ORVEK_EXPORT(OBXMCANCOPYTO)
  ORVEK_EXPORT(OBXMCOPYTO)
  ORVEK_EXPORT(OBXMGETOBJECTSIZE)
  ORVEK_EXPORT(OBXMGETOBJECTBYTES)
  ORVEK_EXPORT(OBXMQUERYBOUNDS)
  ORVEK_EXPORT(OBXMQUERYSTATE)
  ORVEK_EXPORT(OBXMGETOBJECTDESCRIPTION)
  ORVEK_EXPORT(OBXMISOBJECTOLE)
  ORVEK_EXPORT(OBXMHASLINKEDOBJECTS)
  ORVEK_EXPORT(OBXMLINKPROPERTIES)
  ORVEK_EXPORT(OBXMDRAWOBJECT)
  ORVEK_EXPORT(OBXMGETDATA)
  ORVEK_EXPORT(OBXMGETDIBOBJECTDATA)
  ORVEK_EXPORT(OBXMDOOBJECTVERB)
  ORVEK_EXPORT(OBXMSETMENUSTATE))
