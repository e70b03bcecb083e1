// Metafiles: recording GDI calls as Windows metafile records, byte for byte
// (METAHEADER of 9 words, records of rdSize words with their META_ numbers and
// parameters in the reversed order Windows writes them), and playing them back
// on any DC through the ordinary calls.
//
// Recording state machine (one per metafile DC):
//   CreateMetaFile -> recording: every call on the DC appends a record; an
//   object is written as a CREATE... record into the lowest free slot of the
//   metafile's object table the first time it is selected or used, and a
//   DELETEOBJECT record frees its slot when the object is deleted.
//   CloseMetaFile -> closed: the end record (3 words, function 0) is appended,
//   the header completed, and the bytes become a metafile handle (written to the
//   file first for a disk metafile).
// Playback keeps the target DC's transform and clip: drawing goes through the
// DC's own mapping, and the clip in force when playback starts confines every
// clip record. The DC's pen, brush, font and palette are selected back at the
// end and the objects the metafile created are deleted.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/win/src/gdi/gdi_internal.h"
#include "platform/win/win_kernel.h"

namespace win::gdi {

// State of one recording, owned by its DC through recorder. The header is not kept here: Finish
// builds it from these fields when the metafile is closed.
struct Metafile {
  std::vector<WORD> words;  // records after the header
  // The index is the object number that records use, and a null entry is a free slot. The vector
  // never shrinks, because freed slots are reused.
  std::vector<HGDIOBJ> slots;
  size_t maxObjects = 0;
  // Counted in words, including the three words of size and function number.
  DWORD maxRecord = 0;
  std::string file;
  // The objects selected at this point of the recording, kept so that MfSelectObject can answer
  // the previous one.
  HGDIOBJ pen = nullptr, brush = nullptr, font = nullptr, palette = nullptr;
};
// Defined here because delete needs the complete Metafile type to run its destructor.
void MetafileDeleter::operator()(Metafile* m) const { delete m; }

// A finished metafile behind an HMETAFILE. Its bytes come from Finish, from a copy, or from input
// that passed Valid, so at least a whole header is present.
struct MetafileData {
  std::vector<uint8_t> bytes;  // header and records
};

static HandleTable<HMETAFILE, MetafileData>& MfTable() {
  static auto* t = new HandleTable<HMETAFILE, MetafileData>;  // never destroyed
  return *t;
}
// The DCs now recording, not owned by this list. MfDeleteObject dereferences each entry's
// recorder, so a DC must be taken out before it is freed.
static std::vector<Dc*>& Recorders() {
  static auto* v = new std::vector<Dc*>;
  return *v;
}

// Adds one record: its size as two words, low word first, then the function and the parameters.
// The size counts its own three words, so a META_SELECTOBJECT with one parameter is 4, 0,
// function, slot.
static void Append(Metafile& m, WORD fn, const std::vector<WORD>& params) {
  DWORD size = static_cast<DWORD>(3 + params.size());
  m.words.push_back(static_cast<WORD>(size & 0xFFFF));
  m.words.push_back(static_cast<WORD>(size >> 16));
  m.words.push_back(fn);
  m.words.insert(m.words.end(), params.begin(), params.end());
  m.maxRecord = std::max(m.maxRecord, size);
}

// For parameters that are already words. A false answer means the DC is not recording and nothing
// was written.
bool MfRecordWords(Dc& dc, WORD fn, const std::vector<WORD>& words) {
  if (!dc.recorder) return false;
  Append(*dc.recorder, fn, words);
  return true;
}
// Takes the parameters in file order and cuts each to 16 bits. A coordinate of -1 becomes 0xFFFF,
// which Reader::S turns back into -1; a 32-bit value has to be passed as two words, low word
// first.
bool MfRecord(Dc& dc, WORD fn, std::initializer_list<int> params) {
  if (!dc.recorder) return false;
  std::vector<WORD> w;
  for (int p : params) w.push_back(static_cast<WORD>(p));
  Append(*dc.recorder, fn, w);
  return true;
}

static void PutDword(std::vector<WORD>& w, DWORD v) {
  w.push_back(static_cast<WORD>(v & 0xFFFF));
  w.push_back(static_cast<WORD>(v >> 16));
}
// Packs bytes into words with the first byte in the low half. An odd last byte gets a zero
// partner: the bytes 41 42 43 (hex) become 0x4241 and 0x0043.
static void PutBytes(std::vector<WORD>& w, const void* data, size_t n) {
  const auto* b = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < n; i += 2) w.push_back(static_cast<WORD>(b[i] | (i + 1 < n ? b[i + 1] << 8 : 0)));
}

// A device-independent bitmap of pixels: 1 bit for monochrome, else 24 bits.
std::vector<uint8_t> PixelsToDib(const Pixels& px, const Box& b);

// Lays a region out as 11 header words followed by its scans; ParseRegion reads the same positions
// back. A region of one rectangle has a body of 6 words, so its size field is (11 + 6) * 2 = 34
// bytes.
static std::vector<WORD> RegionWords(const Region& r) {
  // Scans: bands of equal top and bottom, each with its left/right pairs.
  struct Scan {
    int top, bottom;
    std::vector<int> xs;
  };
  std::vector<Scan> scans;
  for (int i = 0; i < r.Count(); ++i) {
    Box b = r.Rect(i);
    // A box is compared with the latest scan alone, so boxes of one band must come one after
    // another to share a scan.
    if (scans.empty() || scans.back().top != b.top || scans.back().bottom != b.bottom)
      scans.push_back({b.top, b.bottom, {}});
    scans.back().xs.push_back(b.left);
    scans.back().xs.push_back(b.right);
  }
  std::vector<WORD> body;
  size_t maxScan = 0;
  for (auto& s : scans) {
    // The count of x values stands at both ends of a scan. Boxes from 0 to 10 and from 20 to 30 in
    // the band 0 to 5 give 4, 0, 5, 0, 10, 20, 30, 4.
    body.push_back(static_cast<WORD>(s.xs.size()));
    body.push_back(static_cast<WORD>(s.top));
    body.push_back(static_cast<WORD>(s.bottom));
    for (int x : s.xs) body.push_back(static_cast<WORD>(x));
    body.push_back(static_cast<WORD>(s.xs.size()));
    maxScan = std::max(maxScan, s.xs.size());
  }
  Box e = r.Empty() ? Box{0, 0, 0, 0} : r.Extents();
  std::vector<WORD> w{0, 6, 0, 0};  // nextInChain, type, object count
  // The 11 covers the four words above, this size, the two scan counts and the four extents. The
  // field is in bytes, hence the doubling.
  w.push_back(static_cast<WORD>((11 + body.size()) * 2));
  w.push_back(static_cast<WORD>(scans.size()));
  w.push_back(static_cast<WORD>(maxScan));
  for (int v : {e.left, e.top, e.right, e.bottom}) w.push_back(static_cast<WORD>(v));
  w.insert(w.end(), body.begin(), body.end());
  return w;
}

// Writes the CREATE... record of an object into a free slot; answers the slot.
static int EnsureSlot(Dc& dc, HGDIOBJ h) {
  Metafile& m = *dc.recorder;
  // An object that already has a slot needs no second CREATE record, however often it is selected.
  for (size_t i = 0; i < m.slots.size(); ++i)
    if (m.slots[i] == h) return static_cast<int>(i);
  Object* o = GetObj(h);
  if (!o) return -1;
  std::vector<WORD> w;
  WORD fn = 0;
  switch (o->kind) {
    case Kind::Pen: {
      const LOGPEN& lp = static_cast<PenObject*>(o)->lp;
      fn = META_CREATEPENINDIRECT;
      // Five words: style, width x, width y and the colour as two words, in the order that
      // playback reads them.
      w = {lp.lopnStyle, static_cast<WORD>(lp.lopnWidth.x), static_cast<WORD>(lp.lopnWidth.y)};
      PutDword(w, lp.lopnColor);
      break;
    }
    case Kind::Brush: {
      auto* b = static_cast<BrushObject*>(o);
      if (b->hasPattern) {
        fn = META_DIBCREATEPATTERNBRUSH;
        // These two words come before the DIB, so playback finds the bitmap at word 2.
        w = {BS_PATTERN, DIB_RGB_COLORS};
        Pixels px;
        // The brush keeps its pattern as 64 pixels, so they are put on a temporary 8 by 8 surface
        // for PixelsToDib to encode.
        px.width = px.height = 8;
        px.mono = b->monoPattern;
        px.surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 8, 8);
        cairo_surface_flush(px.surface);
        for (int y = 0; y < 8; ++y)
          for (int x = 0; x < 8; ++x) px.Row(y)[x] = b->pattern[y * 8 + x];
        std::vector<uint8_t> dib = PixelsToDib(px, {0, 0, 8, 8});
        // The DIB is a vector of its own, so the surface is no longer needed.
        cairo_surface_destroy(px.surface);
        PutBytes(w, dib.data(), dib.size());
      } else {
        fn = META_CREATEBRUSHINDIRECT;
        w = {b->lb.lbStyle};
        PutDword(w, b->lb.lbColor);
        w.push_back(static_cast<WORD>(b->lb.lbHatch));
      }
      break;
    }
    case Kind::Font:
      fn = META_CREATEFONTINDIRECT;
      PutBytes(w, &static_cast<FontObject*>(o)->lf, sizeof(LOGFONT));
      break;
    case Kind::Palette: {
      auto* p = static_cast<PaletteObject*>(o);
      fn = META_CREATEPALETTE;
      // Version and entry count, then the entries: the layout of a LOGPALETTE, which lets playback
      // copy the words straight into one.
      w = {0x300, static_cast<WORD>(p->entries.size())};
      PutBytes(w, p->entries.data(), p->entries.size() * sizeof(PALETTEENTRY));
      break;
    }
    case Kind::Region:
      fn = META_CREATEREGION;
      w = RegionWords(static_cast<RegionObject*>(o)->rgn);
      break;
    // Bitmaps get no slot, and nothing has been appended at this point.
    case Kind::Bitmap:
      return -1;
  }
  Append(m, fn, w);
  // The CREATE record does not carry its slot number. Playback puts each new object in its lowest
  // free entry, so the same choice has to be made here: with slots 0 to 2 in use and 1 deleted,
  // the next object gets 1 on both sides. Any other policy would make later records name the wrong
  // object.
  size_t slot = 0;
  while (slot < m.slots.size() && m.slots[slot]) ++slot;
  if (slot == m.slots.size()) m.slots.push_back(nullptr);
  m.slots[slot] = h;
  // Finish writes this peak into the header, where it sets the size of the playback table.
  m.maxObjects = std::max(m.maxObjects, m.slots.size());
  return static_cast<int>(slot);
}

// True means that the DC is a recorder and the call has been dealt with, even when nothing could
// be recorded; in that case previous stays null.
bool MfSelectObject(Dc& dc, HGDIOBJ h, HGDIOBJ* previous) {
  if (!dc.recorder) return false;
  Metafile& m = *dc.recorder;
  Object* o = GetObj(h);
  *previous = nullptr;
  if (!o || o->kind == Kind::Bitmap) return true;
  // May append the CREATE record, which therefore comes before the select record that names its
  // slot.
  int slot = EnsureSlot(dc, h);
  if (slot < 0) return true;
  switch (o->kind) {
    // Selecting a region answers a region type rather than a handle, so a constant is returned
    // here and no current region is tracked.
    case Kind::Region: Append(m, META_SELECTCLIPREGION, {static_cast<WORD>(slot)}); *previous = reinterpret_cast<HGDIOBJ>(uintptr_t(SIMPLEREGION)); return true;
    case Kind::Palette: Append(m, META_SELECTPALETTE, {static_cast<WORD>(slot)}); *previous = m.palette; m.palette = h; return true;
    default: break;
  }
  Append(m, META_SELECTOBJECT, {static_cast<WORD>(slot)});
  // Bitmaps, regions and palettes have been dealt with above, which leaves the font for the last
  // case.
  HGDIOBJ* cur = o->kind == Kind::Pen ? &m.pen : o->kind == Kind::Brush ? &m.brush : &m.font;
  *previous = *cur;
  *cur = h;
  return true;
}

// Goes through all recordings, since one object may hold a slot in several. Clearing the slot
// matters twice: it can be reused, and a new object that happens to get the same handle value is
// not mistaken for the old one.
void MfDeleteObject(HGDIOBJ h) {
  for (Dc* dc : Recorders()) {
    Metafile& m = *dc->recorder;
    for (size_t i = 0; i < m.slots.size(); ++i)
      if (m.slots[i] == h) {
        Append(m, META_DELETEOBJECT, {static_cast<WORD>(i)});
        m.slots[i] = nullptr;
      }
    // Mirrors playback, which puts the stock object back before deleting a selected one. It also
    // keeps a dead handle from being answered as the previous object.
    if (m.pen == h) m.pen = GetStockObject(BLACK_PEN);
    if (m.brush == h) m.brush = GetStockObject(WHITE_BRUSH);
    if (m.font == h) m.font = GetStockObject(SYSTEM_FONT);
  }
}

// FillRect and FrameRect record as Windows' own: the brush selected around PatBlt.
bool MfFillRect(Dc& dc, const RECT& r, HBRUSH brush) {
  if (!dc.recorder || !GetBrush(brush)) return false;
  HGDIOBJ prev = nullptr;
  MfSelectObject(dc, brush, &prev);
  // The raster operation as two words, then height, width, y and x: the reverse of the PatBlt
  // argument order.
  MfRecord(dc, META_PATBLT, {static_cast<int>(PATCOPY & 0xFFFF), static_cast<int>(PATCOPY >> 16),
                             r.bottom - r.top, r.right - r.left, r.top, r.left});
  HGDIOBJ dummy;
  // Puts the earlier brush back for the records that follow. If that brush has no slot yet, this
  // also writes its CREATE record.
  if (prev) MfSelectObject(dc, prev, &dummy);
  return true;
}
// Draws the frame as four PatBlt strips one unit thick. For a rectangle from (0, 0) to (10, 8) the
// top and bottom are 10 by 1 at y = 0 and 7, and the sides are 1 by 6 from y = 1, so no corner is
// painted twice.
bool MfFrameRect(Dc& dc, const RECT& r, HBRUSH brush) {
  if (!dc.recorder || !GetBrush(brush)) return false;
  HGDIOBJ prev = nullptr;
  MfSelectObject(dc, brush, &prev);
  int w = r.right - r.left, h = r.bottom - r.top;
  auto pat = [&](int x, int y, int cx, int cy) {
    MfRecord(dc, META_PATBLT, {static_cast<int>(PATCOPY & 0xFFFF), static_cast<int>(PATCOPY >> 16), cy, cx, y, x});
  };
  pat(r.left, r.top, w, 1);
  pat(r.left, r.bottom - 1, w, 1);
  pat(r.left, r.top + 1, 1, h - 2);
  pat(r.right - 1, r.top + 1, 1, h - 2);
  HGDIOBJ dummy;
  if (prev) MfSelectObject(dc, prev, &dummy);
  return true;
}

// Records the region calls. The brush is used for fill and frame, w and h for frame alone; other
// functions carry just the region's slot.
bool MfRegionOp(Dc& dc, WORD fn, HRGN rgn, HBRUSH brush, int w, int h) {
  if (!dc.recorder) return false;
  int r = EnsureSlot(dc, rgn);
  if (r < 0) return false;
  if (fn == META_FILLREGION) {
    // Each slot is obtained before the Append, so that the CREATE records come ahead of the record
    // using them.
    int b = EnsureSlot(dc, brush);
    Append(*dc.recorder, fn, {static_cast<WORD>(r), static_cast<WORD>(b)});
  } else if (fn == META_FRAMEREGION) {
    int b = EnsureSlot(dc, brush);
    Append(*dc.recorder, fn, {static_cast<WORD>(r), static_cast<WORD>(b), static_cast<WORD>(h), static_cast<WORD>(w)});
  } else {
    Append(*dc.recorder, fn, {static_cast<WORD>(r)});
  }
  return true;
}

// Records a blit together with the source pixels themselves, so playback does not depend on the
// source DC.
bool MfBlt(Dc& dc, int x, int y, int w, int h, Dc* src, int xs, int ys, int ws, int hs, DWORD rop) {
  if (!dc.recorder) return false;
  // A raster operation that ignores the source needs no pixels and becomes a plain PATBLT.
  if (!RopUsesSource(Rop3Index(rop)) || !src) {
    MfRecord(dc, META_PATBLT, {static_cast<int>(rop & 0xFFFF), static_cast<int>(rop >> 16), h, w, y, x});
    return true;
  }
  // Without a pixel surface behind the source DC there is nothing to store.
  if (!src->target) return false;
  // Both corners go from logical to device units and then by the DC's origin to positions on the
  // surface.
  int sx0 = XToDev(*src, xs) + src->originX, sx1 = XToDev(*src, xs + ws) + src->originX;
  int sy0 = YToDev(*src, ys) + src->originY, sy1 = YToDev(*src, ys + hs) + src->originY;
  // A mapping whose y axis points up puts ys + hs above ys on the surface, so the corners are
  // sorted to make a proper box.
  Box sb{std::min(sx0, sx1), std::min(sy0, sy1), std::max(sx0, sx1), std::max(sy0, sy1)};
  std::vector<uint8_t> dib = PixelsToDib(*src->target, sb);
  std::vector<WORD> p;
  PutDword(p, rop);
  // The DIB holds just the cut-out box, so the source offset is 0, 0. With the two words of rop
  // this makes ten words, and the DIB starts at word 10, where playback looks for it.
  for (int v : {sb.bottom - sb.top, sb.right - sb.left, 0, 0, h, w, y, x}) p.push_back(static_cast<WORD>(v));
  PutBytes(p, dib.data(), dib.size());
  Append(*dc.recorder, META_DIBSTRETCHBLT, p);
  return true;
}

size_t DibSize(const BITMAPINFO* info, UINT usage, UINT lines, size_t* headerBytes);

// Records a call that takes a DIB: the leading params in file order, then header and bits as one
// packed block. The caller keeps its buffers, as everything is copied.
bool MfDib(Dc& dc, WORD fn, const std::vector<int>& params, const BITMAPINFO* info, const void* bits, UINT usage,
           UINT lines) {
  if (!dc.recorder) return false;
  size_t head = 0;
  size_t total = DibSize(info, usage, lines, &head);
  // True although nothing is recorded: the DC is a recorder, and a DIB without a usable size has
  // nothing to store.
  if (!total) return true;
  std::vector<WORD> p;
  for (int v : params) p.push_back(static_cast<WORD>(v));
  std::vector<uint8_t> dib(total);
  // The header with its colours and the bits come from separate pointers and are joined here
  // without a gap.
  std::memcpy(dib.data(), info, head);
  std::memcpy(dib.data() + head, bits, total - head);
  PutBytes(p, dib.data(), dib.size());
  Append(*dc.recorder, fn, p);
  return true;
}

static void PutString(std::vector<WORD>& w, std::string_view s) { PutBytes(w, s.data(), s.size()); }

// The position follows the text, so where it stands depends on the length. For "abc" the words are
// 3, two words of text, y and x, and the whole record has size 8.
bool MfTextOut(Dc& dc, int x, int y, std::string_view text) {
  std::vector<WORD> w{static_cast<WORD>(text.size())};
  PutString(w, text);
  w.push_back(static_cast<WORD>(y));
  w.push_back(static_cast<WORD>(x));
  return MfRecordWords(dc, META_TEXTOUT, w);
}

// Writes y, x, count and options, then the optional rectangle, the text and the optional spacing.
// Playback tells from the option flags whether a rectangle is there, so the two flags are cleared
// when none is given.
bool MfExtTextOut(Dc& dc, int x, int y, UINT options, const RECT* rect, std::string_view text, const int* dx) {
  std::vector<WORD> w{static_cast<WORD>(y), static_cast<WORD>(x), static_cast<WORD>(text.size()),
                      static_cast<WORD>(rect ? options : (options & ~(ETO_OPAQUE | ETO_CLIPPED)))};
  if (rect && (options & (ETO_OPAQUE | ETO_CLIPPED)))
    for (int v : {rect->left, rect->top, rect->right, rect->bottom}) w.push_back(static_cast<WORD>(v));
  PutString(w, text);
  // One advance per character, not per word of text. Playback recognises them by the words left
  // over after the string.
  if (dx)
    for (size_t i = 0; i < text.size(); ++i) w.push_back(static_cast<WORD>(dx[i]));
  return MfRecordWords(dc, META_EXTTEXTOUT, w);
}

// Takes the DC off the recording list without freeing it. This has to happen while the address is
// still valid, or MfDeleteObject would follow a dangling pointer.
void DestroyMetafileDc(Dc& dc) {
  auto& r = Recorders();
  r.erase(std::remove(r.begin(), r.end(), &dc), r.end());
}

// Builds the complete metafile from a copy of the recorded words, leaving the recording unchanged.
// An empty recording gives 9 header words and 3 for the end record, 24 bytes in all.
static std::vector<uint8_t> Finish(const Metafile& m, WORD type) {
  std::vector<WORD> words = m.words;
  words.insert(words.end(), {3, 0, 0});
  METAHEADER h{};
  h.mtType = type;
  h.mtHeaderSize = 9;
  h.mtVersion = 0x0300;
  // In words, with both the header and the end record counted.
  h.mtSize = static_cast<DWORD>(9 + words.size());
  h.mtNoObjects = static_cast<WORD>(m.maxObjects);
  // The end record did not go through Append, so its three words are the minimum here.
  h.mtMaxRecord = std::max<DWORD>(m.maxRecord, 3);
  h.mtNoParameters = 0;
  std::vector<uint8_t> out(sizeof h + words.size() * 2);
  std::memcpy(out.data(), &h, sizeof h);
  for (size_t i = 0; i < words.size(); ++i) {
    out[sizeof h + 2 * i] = static_cast<uint8_t>(words[i] & 0xFF);
    out[sizeof h + 2 * i + 1] = static_cast<uint8_t>(words[i] >> 8);
  }
  return out;
}

// Checks a header and every record's size against the bytes; false for damage.
static bool Valid(const std::vector<uint8_t>& b) {
  if (b.size() < sizeof(METAHEADER)) return false;
  METAHEADER h;
  std::memcpy(&h, b.data(), sizeof h);
  // The product is formed in 64 bits because doubling a large mtSize would wrap in 32. Extra bytes
  // after the stated size are accepted.
  if ((h.mtType != 1 && h.mtType != 2) || h.mtHeaderSize != 9 || uint64_t(h.mtSize) * 2 > b.size()) return false;
  size_t pos = sizeof h, end = size_t(h.mtSize) * 2;
  // Six bytes are the size and function of a record, which must be present before they are read.
  while (pos + 6 <= end) {
    DWORD size;
    std::memcpy(&size, &b[pos], 4);
    WORD fn;
    std::memcpy(&fn, &b[pos + 4], 2);
    // A size below 3 cannot hold its own prefix, and a size of 0 would keep the loop on the same
    // spot for ever.
    if (size < 3 || pos + size_t(size) * 2 > end) return false;
    // Reaching the end record is the one way to succeed; running out of bytes first counts as
    // damage.
    if (fn == 0) return true;
    pos += size_t(size) * 2;
  }
  return false;
}

static bool WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes) {
  return ReplaceFileContents(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// Moves the bytes into a table entry that the handle owns. If the table gives no handle, the entry
// is deleted again and the caller gets null.
static HMETAFILE NewHandle(std::vector<uint8_t> bytes) {
  auto* d = new MetafileData{std::move(bytes)};
  HMETAFILE h = MfTable().Add(d);
  if (!h) delete d;
  return h;
}

// The table keeps ownership, so the pointer must not be used after the handle has been removed.
MetafileData* GetMetafile(HMETAFILE h) { return MfTable().Get(h); }

// ---- Playback ----
struct Reader {
  // Points at the parameters inside the record's own buffer, which must outlive the Reader.
  const WORD* p;
  size_t n;
  // Reads past the record give 0, so a short record yields zeros instead of words from the next
  // one. This form extends the sign, for coordinates; W does not, for counts, flags and slots.
  int S(size_t i) const { return i < n ? static_cast<SHORT>(p[i]) : 0; }
  WORD W(size_t i) const { return i < n ? p[i] : 0; }
  DWORD D(size_t i) const { return W(i) | (DWORD(W(i + 1)) << 16); }
  // Clamped to the end of the parameters, where ByteCount answers 0.
  const uint8_t* Bytes(size_t i) const { return reinterpret_cast<const uint8_t*>(p + std::min(i, n)); }
  size_t ByteCount(size_t i) const { return i < n ? (n - i) * 2 : 0; }
};

// Takes the first empty entry, the same rule by which EnsureSlot numbered the objects during
// recording.
static int FreeSlot(HANDLETABLE* t, UINT n) {
  for (UINT i = 0; i < n; ++i)
    if (!t->objectHandle[i]) return static_cast<int>(i);
  return -1;
}

HBITMAP DibToBitmap(const uint8_t* dib, size_t size, bool keepMono);
int StretchDibImpl(HDC hdc, int x, int y, int w, int h, int xs, int ys, int ws, int hs, const uint8_t* dib,
                   size_t size, DWORD rop);
int SelectClipRegion(Dc& dc, HRGN h);

// Rebuilds a region from the layout of RegionWords: the scan count is word 5 and the scans begin
// at word 11. A record that is cut short gives the boxes read so far.
static Region ParseRegion(const Reader& r) {
  Region out;
  size_t scans = r.W(5);
  size_t i = 11;
  for (size_t s = 0; s < scans && i + 3 <= r.n; ++s) {
    size_t count = r.W(i);
    int top = r.S(i + 1), bottom = r.S(i + 2);
    // Takes the x values in pairs. Both the stated count and the real record length limit the
    // loop, and an odd value left over is ignored.
    for (size_t k = 0; k + 1 < count && i + 3 + k + 1 < r.n; k += 2)
      out.Union(Region(Box{r.S(i + 3 + k), top, r.S(i + 4 + k), bottom}));
    // Steps over the count, top and bottom, the x values and the repeated count.
    i += 3 + count + 1;
  }
  return out;
}

// Carries out one record on a DC. Parameters are stored last first, so the highest index is
// usually the first argument, and object numbers are looked up in the table.
void PlayRecord(HDC hdc, HANDLETABLE* table, const METARECORD* rec, UINT nObjs) {
  Dc* dc = GetDc(hdc);
  // The size check also protects the subtraction below, which would wrap to a huge length for a
  // size under 3.
  if (!dc || !rec || rec->rdSize < 3) return;
  Reader r{rec->rdParm, size_t(rec->rdSize) - 3};
  // A slot number outside the table gives null, just like an empty slot.
  auto obj = [&](size_t i) -> HGDIOBJ { return r.W(i) < nObjs ? table->objectHandle[r.W(i)] : nullptr; };
  // Files a newly created object under the lowest free number. When the table is full the object
  // is deleted, as nothing could refer to it or free it later.
  auto store = [&](HGDIOBJ h) {
    int s = FreeSlot(table, nObjs);
    if (s >= 0) table->objectHandle[s] = h;
    else if (h) DeleteObject(h);
  };
  switch (rec->rdFunction) {
    case META_SETBKCOLOR: SetBkColor(hdc, r.D(0)); break;
    case META_SETBKMODE: SetBkMode(hdc, r.S(0)); break;
    case META_SETMAPMODE: SetMapMode(hdc, r.S(0)); break;
    case META_SETROP2: SetROP2(hdc, r.S(0)); break;
    case META_SETRELABS: break;
    case META_SETPOLYFILLMODE: SetPolyFillMode(hdc, r.S(0)); break;
    case META_SETSTRETCHBLTMODE: SetStretchBltMode(hdc, r.S(0)); break;
    case META_SETTEXTCHAREXTRA: SetTextCharacterExtra(hdc, r.S(0)); break;
    case META_SETTEXTCOLOR: SetTextColor(hdc, r.D(0)); break;
    case META_SETTEXTJUSTIFICATION: SetTextJustification(hdc, r.S(1), r.S(0)); break;
    // y is word 0 and x is word 1, as in the other records that hold a single point.
    case META_SETWINDOWORG: SetWindowOrg(hdc, r.S(1), r.S(0)); break;
    case META_SETWINDOWEXT: SetWindowExt(hdc, r.S(1), r.S(0)); break;
    case META_SETVIEWPORTORG: SetViewportOrg(hdc, r.S(1), r.S(0)); break;
    case META_SETVIEWPORTEXT: SetViewportExt(hdc, r.S(1), r.S(0)); break;
    case META_OFFSETWINDOWORG: OffsetWindowOrg(hdc, r.S(1), r.S(0)); break;
    case META_SCALEWINDOWEXT: ScaleWindowExt(hdc, r.S(3), r.S(2), r.S(1), r.S(0)); break;
    case META_OFFSETVIEWPORTORG: OffsetViewportOrg(hdc, r.S(1), r.S(0)); break;
    case META_SCALEVIEWPORTEXT: ScaleViewportExt(hdc, r.S(3), r.S(2), r.S(1), r.S(0)); break;
    case META_LINETO: LineTo(hdc, r.S(1), r.S(0)); break;
    case META_MOVETO: MoveTo(hdc, r.S(1), r.S(0)); break;
    case META_EXCLUDECLIPRECT: ExcludeClipRect(hdc, r.S(3), r.S(2), r.S(1), r.S(0)); break;
    case META_INTERSECTCLIPRECT: IntersectClipRect(hdc, r.S(3), r.S(2), r.S(1), r.S(0)); break;
    case META_ARC: Arc(hdc, r.S(7), r.S(6), r.S(5), r.S(4), r.S(3), r.S(2), r.S(1), r.S(0)); break;
    case META_PIE: Pie(hdc, r.S(7), r.S(6), r.S(5), r.S(4), r.S(3), r.S(2), r.S(1), r.S(0)); break;
    case META_CHORD: Chord(hdc, r.S(7), r.S(6), r.S(5), r.S(4), r.S(3), r.S(2), r.S(1), r.S(0)); break;
    case META_ELLIPSE: Ellipse(hdc, r.S(3), r.S(2), r.S(1), r.S(0)); break;
    case META_RECTANGLE: Rectangle(hdc, r.S(3), r.S(2), r.S(1), r.S(0)); break;
    case META_ROUNDRECT: RoundRect(hdc, r.S(5), r.S(4), r.S(3), r.S(2), r.S(1), r.S(0)); break;
    // The two words of the raster operation come first, so the height is word 2 and x is word 5.
    case META_PATBLT: PatBlt(hdc, r.S(5), r.S(4), r.S(3), r.S(2), r.D(0)); break;
    case META_SAVEDC: SaveDC(hdc); break;
    // Read with its sign, because a negative value counts back from the latest saved state.
    case META_RESTOREDC: RestoreDC(hdc, r.S(0)); break;
    case META_SETPIXEL: SetPixel(hdc, r.S(3), r.S(2), r.D(0)); break;
    case META_OFFSETCLIPRGN: OffsetClipRgn(hdc, r.S(1), r.S(0)); break;
    case META_TEXTOUT: {
      // Text is padded to whole words, so three characters take two words; y is then word 3 and x
      // word 4.
      size_t count = r.W(0), words = (count + 1) / 2;
      // The record is skipped unless the whole string and both coordinates are there, since
      // TextOut gets a raw pointer and the stated count.
      if (1 + words + 2 > r.n) break;
      TextOut(hdc, r.S(2 + words), r.S(1 + words), reinterpret_cast<const char*>(r.Bytes(1)), static_cast<int>(count));
      break;
    }
    case META_EXTTEXTOUT: {
      int y = r.S(0), x = r.S(1);
      size_t count = r.W(2);
      UINT opts = r.W(3);
      size_t i = 4;
      RECT rc{};
      // The rectangle has no marker of its own: these flags decide whether the text begins at word
      // 4 or word 8.
      bool hasRect = opts & (ETO_OPAQUE | ETO_CLIPPED);
      if (hasRect) {
        rc = {static_cast<SHORT>(r.S(4)), static_cast<SHORT>(r.S(5)), static_cast<SHORT>(r.S(6)), static_cast<SHORT>(r.S(7))};
        i = 8;
      }
      size_t words = (count + 1) / 2;
      if (i + words > r.n) break;
      std::vector<int> dx;
      // Spacing is used when there is an entry for every character. For "ab" without a rectangle
      // the text is word 4 and the advances are words 5 and 6, so seven words are needed.
      if (i + words + count <= r.n)
        for (size_t k = 0; k < count; ++k) dx.push_back(r.S(i + words + k));
      ExtTextOut(hdc, x, y, opts, hasRect ? &rc : nullptr, reinterpret_cast<const char*>(r.Bytes(i)),
                 static_cast<UINT>(count), dx.empty() ? nullptr : dx.data());
      break;
    }
    case META_POLYGON:
    case META_POLYLINE: {
      size_t count = r.W(0);
      // Checked before the vector is sized, so the count is known to match points that exist.
      if (1 + count * 2 > r.n) break;
      std::vector<POINT> pts(count);
      for (size_t k = 0; k < count; ++k) pts[k] = {static_cast<SHORT>(r.S(1 + 2 * k)), static_cast<SHORT>(r.S(2 + 2 * k))};
      if (rec->rdFunction == META_POLYGON) Polygon(hdc, pts.data(), static_cast<int>(count));
      else Polyline(hdc, pts.data(), static_cast<int>(count));
      break;
    }
    case META_POLYPOLYGON: {
      size_t polys = r.W(0), total = 0;
      std::vector<int> counts;
      // All the counts come before the first point. Two polygons of 3 and 4 points have their
      // points from word 3 on, 14 words of them, 17 in total.
      for (size_t k = 0; k < polys; ++k) counts.push_back(r.W(1 + k)), total += r.W(1 + k);
      size_t base = 1 + polys;
      if (base + total * 2 > r.n) break;
      std::vector<POINT> pts(total);
      for (size_t k = 0; k < total; ++k)
        pts[k] = {static_cast<SHORT>(r.S(base + 2 * k)), static_cast<SHORT>(r.S(base + 2 * k + 1))};
      PolyPolygon(hdc, pts.data(), counts.data(), static_cast<int>(polys));
      break;
    }
    case META_ESCAPE:
      // Recorded escapes are comments or device data; replaying job control or an
      // abort procedure (a code address) from a metafile's bytes would let outside
      // data drive the printer or run code, so none is passed on.
      break;
    case META_FILLREGION: FillRgn(hdc, reinterpret_cast<HRGN>(obj(0)), reinterpret_cast<HBRUSH>(obj(1))); break;
    case META_FRAMEREGION:
      FrameRgn(hdc, reinterpret_cast<HRGN>(obj(0)), reinterpret_cast<HBRUSH>(obj(1)), r.S(3), r.S(2));
      break;
    case META_INVERTREGION: InvertRgn(hdc, reinterpret_cast<HRGN>(obj(0))); break;
    case META_PAINTREGION: PaintRgn(hdc, reinterpret_cast<HRGN>(obj(0))); break;
    case META_SELECTCLIPREGION:
      // A null region drops the clip set by earlier records. The caller's clip still holds,
      // because EnumMetaFile has put it into the DC's vis.
      if (r.W(0) == 0 && !obj(0)) SelectClipRgn(hdc, nullptr);
      else SelectClipRgn(hdc, reinterpret_cast<HRGN>(obj(0)));
      break;
    case META_SELECTOBJECT:
      // An empty or invalid slot leaves the present object selected.
      if (HGDIOBJ h = obj(0)) SelectObject(hdc, h);
      break;
    case META_SETTEXTALIGN: SetTextAlign(hdc, r.W(0)); break;
    case META_SETMAPPERFLAGS: SetMapperFlags(hdc, r.D(0)); break;
    case META_SELECTPALETTE:
      if (HGDIOBJ h = obj(0)) SelectPalette(hdc, reinterpret_cast<HPALETTE>(h), FALSE);
      break;
    case META_REALIZEPALETTE: RealizePalette(hdc); break;
    case META_DELETEOBJECT:
      if (r.W(0) < nObjs && table->objectHandle[r.W(0)]) {
        HGDIOBJ h = table->objectHandle[r.W(0)];
        // A selected object goes back to the stock one first, so it can be freed.
        if (GetCurrentObject(hdc, OBJ_PEN) == h) SelectObject(hdc, GetStockObject(BLACK_PEN));
        if (GetCurrentObject(hdc, OBJ_BRUSH) == h) SelectObject(hdc, GetStockObject(WHITE_BRUSH));
        if (GetCurrentObject(hdc, OBJ_FONT) == h) SelectObject(hdc, GetStockObject(SYSTEM_FONT));
        DeleteObject(h);
        // The freed entry is what the next CREATE record will fill, in step with the slots of the
        // recording.
        table->objectHandle[r.W(0)] = nullptr;
      }
      break;
    case META_CREATEPENINDIRECT: {
      LOGPEN lp{r.W(0), {static_cast<SHORT>(r.S(1)), static_cast<SHORT>(r.S(2))}, r.D(3)};
      store(CreatePenIndirect(&lp));
      break;
    }
    case META_CREATEBRUSHINDIRECT: {
      LOGBRUSH lb{r.W(0), r.D(1), static_cast<SHORT>(r.S(3))};
      if (lb.lbStyle == BS_PATTERN) lb.lbStyle = BS_SOLID;  // no bitmap travels with it
      store(CreateBrushIndirect(&lb));
      break;
    }
    case META_CREATEFONTINDIRECT: {
      // Starts zeroed because a record may hold fewer bytes than a LOGFONT; the missing fields
      // then stay 0.
      LOGFONT lf{};
      std::memcpy(&lf, r.Bytes(0), std::min(sizeof lf, r.ByteCount(0)));
      // The name comes from the record and may lack its terminator.
      lf.lfFaceName[LF_FACESIZE - 1] = 0;
      store(CreateFontIndirect(&lf));
      break;
    }
    case META_CREATEPALETTE: {
      size_t count = r.W(1);
      if (2 + count * 2 > r.n || count == 0) {
        store(nullptr);
        break;
      }
      // Four bytes of version and count plus four per entry, the same length as the 2 + count * 2
      // words checked above. For 16 entries both come to 68 bytes.
      std::vector<uint8_t> buf(4 + count * 4);
      std::memcpy(buf.data(), r.Bytes(0), buf.size());
      store(CreatePalette(reinterpret_cast<LOGPALETTE*>(buf.data())));
      break;
    }
    case META_CREATEREGION: {
      // Made directly as an object, since the region is a union of boxes, and then filed like any
      // other created object.
      auto* o = new RegionObject;
      o->rgn = ParseRegion(r);
      store(AddObject(o));
      break;
    }
    case META_DIBCREATEPATTERNBRUSH: {
      HBITMAP bm = DibToBitmap(r.Bytes(2), r.ByteCount(2), true);
      // If the DIB cannot be used, a black brush takes its place. Leaving the slot empty would
      // shift the numbers of all objects created later.
      store(bm ? CreatePatternBrush(bm) : CreateSolidBrush(0));
      if (bm) DeleteObject(bm);
      break;
    }
    // The bitmap in this record is not read; the black brush is there to occupy the slot.
    case META_CREATEPATTERNBRUSH: store(CreateSolidBrush(0)); break;
    case META_DIBBITBLT: {
      bool hasDib = r.n > 8;
      if (!hasDib) {
        PatBlt(hdc, r.S(8), r.S(7), r.S(6), r.S(5), r.D(0));
        break;
      }
      // This record has one width and height, used for source and target alike, so the copy is not
      // scaled.
      StretchDibImpl(hdc, r.S(7), r.S(6), r.S(5), r.S(4), r.S(3), r.S(2), r.S(5), r.S(4), r.Bytes(8), r.ByteCount(8),
                     r.D(0));
      break;
    }
    case META_DIBSTRETCHBLT: {
      bool hasDib = r.n > 10;
      if (!hasDib) {
        PatBlt(hdc, r.S(9), r.S(8), r.S(7), r.S(6), r.D(0));
        break;
      }
      // The layout that MfBlt writes: target in words 6 to 9, source in words 2 to 5, DIB from
      // word 10.
      StretchDibImpl(hdc, r.S(9), r.S(8), r.S(7), r.S(6), r.S(5), r.S(4), r.S(3), r.S(2), r.Bytes(10),
                     r.ByteCount(10), r.D(0));
      break;
    }
    case META_STRETCHDIB:
      StretchDibImpl(hdc, r.S(10), r.S(9), r.S(8), r.S(7), r.S(6), r.S(5), r.S(4), r.S(3), r.Bytes(11),
                     r.ByteCount(11), r.D(0));
      break;
    case META_SETDIBTODEV:
      // Bands of a DIB at their place: drawn as a 1:1 stretch of the lines given.
      StretchDibImpl(hdc, r.S(8), r.S(7), r.S(6), r.S(5), r.S(4), r.S(3), r.S(6), r.S(5), r.Bytes(9), r.ByteCount(9),
                     SRCCOPY);
      break;
    default: break;  // records this layer does not draw (palettes animation, flood fills)
  }
}

}  // namespace win::gdi

using namespace win::gdi;

extern "C" {

// Starts a recording. With no file name, or an empty one, the result is a memory metafile.
HDC CreateMetaFile(LPCSTR file) {
  auto* dc = new Dc;
  dc->kind = DcKind::Metafile;
  Pixels& scr = Screen();
  // The DC takes the screen's dimensions as its device size.
  dc->dev.width = scr.width, dc->dev.height = scr.height;
  dc->recorder.reset(new Metafile);
  if (file) dc->recorder->file = file;
  InitDcState(*dc);
  // Must follow InitDcState, which sets the starting objects. They get no slot until a record
  // needs them.
  dc->recorder->pen = dc->s.pen, dc->recorder->brush = dc->s.brush, dc->recorder->font = dc->s.font;
  dc->recorder->palette = dc->s.palette;
  HDC h = AddDc(dc);
  if (h) Recorders().push_back(dc);
  return h;
}

// Ends the recording and turns it into a handle. The DC is gone afterwards, even when writing the
// file fails and the answer is null.
HMETAFILE CloseMetaFile(HDC hdc) {
  Dc* dc = GetDc(hdc);
  if (!dc || !dc->recorder) return nullptr;
  bool disk = !dc->recorder->file.empty();
  std::vector<uint8_t> bytes = Finish(*dc->recorder, disk ? 2 : 1);
  // The name and the finished bytes are taken out first, because dc must not be touched after
  // RemoveDc.
  std::string file = dc->recorder->file;
  RemoveDc(hdc);
  if (disk && !WriteFileAtomically(file, bytes)) return nullptr;
  return NewHandle(std::move(bytes));
}

// Frees the metafile in memory; a file on disk stays. An unknown handle answers FALSE.
BOOL DeleteMetaFile(HMETAFILE h) {
  MetafileData* d = MfTable().Remove(h);
  delete d;
  return d != nullptr;
}

// Loads the whole file into memory, so the file is not needed once the handle exists.
HMETAFILE GetMetaFile(LPCSTR file) {
  if (!file) return nullptr;
  std::ifstream in(file, std::ios::binary);
  if (!in) return nullptr;
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A placeable header (key 0x9AC6CDD7, 22 bytes) may precede the metafile.
  if (bytes.size() >= 22 && bytes[0] == 0xD7 && bytes[1] == 0xCD && bytes[2] == 0xC6 && bytes[3] == 0x9A)
    bytes.erase(bytes.begin(), bytes.begin() + 22);
  // Checked after the placeable header has been removed, since Valid expects the METAHEADER at
  // byte 0.
  if (!Valid(bytes)) return nullptr;
  return NewHandle(std::move(bytes));
}

HMETAFILE CopyMetaFile(HMETAFILE h, LPCSTR file) {
  MetafileData* d = MfTable().Get(h);
  if (!d) return nullptr;
  std::vector<uint8_t> bytes = d->bytes;
  if (file) {
    // Byte 0 is the low half of mtType: 2 marks a disk metafile, 1 a memory one. The high half is
    // already 0, as no other types get a handle.
    bytes[0] = 2;
    if (!WriteFileAtomically(file, bytes)) return nullptr;
  } else {
    bytes[0] = 1;
  }
  return NewHandle(std::move(bytes));
}

// Walks the records and either plays them or hands them to proc. Objects and vis are put back at
// the end; other settings made by records, such as map mode or text colour, stay on the DC.
BOOL EnumMetaFile(HDC hdc, HMETAFILE h, MFENUMPROC proc, LPARAM data) {
  MetafileData* d = MfTable().Get(h);
  Dc* dc = GetDc(hdc);
  if (!d || !dc || !Valid(d->bytes)) return FALSE;
  std::vector<uint8_t> bytes = d->bytes;  // records stay valid if the callback deletes the metafile
  METAHEADER hdr;
  std::memcpy(&hdr, bytes.data(), sizeof hdr);
  UINT n = hdr.mtNoObjects;
  // At least one entry, so that the table pointer is usable for a metafile without objects. The
  // count passed on is still 0 then.
  std::vector<HGDIOBJ> table(std::max<UINT>(n, 1), nullptr);
  auto* ht = reinterpret_cast<HANDLETABLE*>(table.data());
  HGDIOBJ pen = GetCurrentObject(hdc, OBJ_PEN), brush = GetCurrentObject(hdc, OBJ_BRUSH);
  HGDIOBJ font = GetCurrentObject(hdc, OBJ_FONT), pal = GetCurrentObject(hdc, OBJ_PAL);
  // The caller's clip confines whatever clipping the records do.
  bool hadVis = dc->hasVis;
  Region vis = dc->vis;
  // Records may replace the DC's own clip region, so the caller's clip is folded into vis, which
  // those records do not reset.
  if (dc->s.hasClip) {
    Region c = EffectiveClip(*dc);
    dc->vis = c;
    dc->hasVis = true;
  }
  size_t pos = sizeof hdr;
  BOOL result = TRUE;
  while (pos + 6 <= bytes.size()) {
    auto* rec = reinterpret_cast<METARECORD*>(&bytes[pos]);
    // Valid has already checked the sizes, but proc receives a writable record, so the size is
    // looked at again before it is used to advance.
    if (rec->rdFunction == 0 || rec->rdSize < 3) break;
    if (proc) {
      // The callback has to play the record itself, usually with PlayMetaFileRecord. Zero ends the
      // walk, and the cleanup below still runs.
      if (!proc(hdc, ht, rec, static_cast<int>(n), data)) {
        result = FALSE;
        break;
      }
    } else {
      PlayRecord(hdc, ht, rec, n);
    }
    pos += size_t(rec->rdSize) * 2;
  }
  // Looked up afresh because the callback may have deleted the DC, leaving dc dangling.
  if (Dc* again = GetDc(hdc)) {
    again->vis = vis;
    again->hasVis = hadVis;
  }
  // The caller's objects go back first, so that none of the metafile's objects is still selected
  // when the loop below deletes them.
  SelectObject(hdc, pen);
  SelectObject(hdc, brush);
  SelectObject(hdc, font);
  SelectPalette(hdc, reinterpret_cast<HPALETTE>(pal), FALSE);
  for (HGDIOBJ o : table)
    if (o) DeleteObject(o);
  return result;
}

// The bits move into a global block and the handle is no longer valid, as in
// Windows; SetMetaFileBits takes such a block back (and owns it from then on).
HGLOBAL GetMetaFileBits(HMETAFILE h) {
  MetafileData* d = MfTable().Get(h);
  if (!d) return nullptr;
  HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE | GMEM_SHARE, static_cast<DWORD>(d->bytes.size()));
  // On failure the metafile is untouched and its handle remains valid.
  if (!g) return nullptr;
  void* p = GlobalLock(g);
  std::memcpy(p, d->bytes.data(), d->bytes.size());
  GlobalUnlock(g);
  // Removed last, once the block holds a complete copy.
  delete MfTable().Remove(h);
  return g;
}

// Copies the block into a new metafile. The block is freed only on success; after a null answer it
// still belongs to the caller.
HMETAFILE SetMetaFileBits(HGLOBAL g) {
  DWORD size = GlobalSize(g);
  auto* p = static_cast<const uint8_t*>(GlobalLock(g));
  if (!p) return nullptr;
  std::vector<uint8_t> bytes(p, p + size);
  GlobalUnlock(g);
  if (!Valid(bytes)) return nullptr;
  METAHEADER h;
  std::memcpy(&h, bytes.data(), sizeof h);
  // A global block can be larger than was asked for, so the excess is cut. Valid has made sure
  // that mtSize is not beyond the data, so this never grows the vector.
  bytes.resize(size_t(h.mtSize) * 2);
  HMETAFILE mf = NewHandle(std::move(bytes));
  if (mf) GlobalFree(g);
  return mf;
}

// A null proc makes EnumMetaFile play each record itself.
BOOL PlayMetaFile(HDC hdc, HMETAFILE h) { return EnumMetaFile(hdc, h, nullptr, 0); }

// The call for enumeration callbacks: table and objects are the values that proc received, and
// objects limits the slot numbers a record may use.
void PlayMetaFileRecord(HDC hdc, HANDLETABLE* table, METARECORD* rec, UINT objects) {
  PlayRecord(hdc, table, rec, objects);
}

}  // extern "C"
