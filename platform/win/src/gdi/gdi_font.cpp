// Fonts and text: the face mapper, font realisation with FreeType, text metrics,
// character widths and extents, TextOut/ExtTextOut/TabbedTextOut, and font
// enumeration.
//
// Realising a font happens in device units: a negative lfHeight is the em height
// (character height), a positive one the cell height (ascent + descent). The em
// height is rounded to whole device pixels, and every advance is the font file's
// unhinted advance scaled to that size and rounded to a whole device pixel; text
// is drawn glyph by glyph at exactly those advances. Logical answers are the
// device values converted once each: GetCharWidth per character, GetTextExtent
// over the device sum of the string. Faces come only from the Liberation files;
// fontconfig just finds where they are.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_ADVANCES_H
#include <cairo-ft.h>
#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/win/invariant.h"
#include "platform/win/src/gdi/gdi_internal.h"
#include "platform/win/win_cp1252.h"

namespace win::gdi {

// ---- Face mapping ----
enum class Family { Sans, Serif, Mono };

static const char* FamilyName(Family f) {
  return f == Family::Sans ? "Liberation Sans" : f == Family::Serif ? "Liberation Serif" : "Liberation Mono";
}

static Family MapFace(const LOGFONT& lf) {
  static const struct {
    const char* face;
    Family family;
  } kTable[] = {
      {"Arial", Family::Sans},           {"Helv", Family::Sans},
      {"Helvetica", Family::Sans},       {"MS Sans Serif", Family::Sans},
      {"System", Family::Sans},          {"Liberation Sans", Family::Sans},
      {"Times New Roman", Family::Serif}, {"Tms Rmn", Family::Serif},
      {"Times", Family::Serif},          {"MS Serif", Family::Serif},
      {"Liberation Serif", Family::Serif}, {"Courier New", Family::Mono},
      {"Courier", Family::Mono},         {"Terminal", Family::Mono},
      {"Fixedsys", Family::Mono},        {"Liberation Mono", Family::Mono},
  };
  char face[LF_FACESIZE + 1] = {};
  std::memcpy(face, lf.lfFaceName, LF_FACESIZE);
  if (face[0]) {
    for (const auto& e : kTable)
      if (strcasecmp(face, e.face) == 0) return e.family;
  }
  int family = lf.lfPitchAndFamily & 0xF0;
  if (family == FF_ROMAN) return Family::Serif;
  if (family == FF_MODERN || (lf.lfPitchAndFamily & 0x03) == FIXED_PITCH) return Family::Mono;
  return Family::Sans;
}

struct FaceFile {
  std::string path;
  FT_Face ft = nullptr;
  cairo_font_face_t* cairo = nullptr;
  // By glyph, the lowest code point the character map gives it (what cairo writes into a
  // PDF's text for a glyph drawn without text); made when first asked.
  std::vector<uint32_t> firstCodeOfGlyph;
};

static const std::vector<uint32_t>& FirstCodeOfGlyph(FaceFile& ff) {
  if (ff.firstCodeOfGlyph.empty()) {
    ff.firstCodeOfGlyph.assign(static_cast<size_t>(std::max<FT_Long>(1, ff.ft->num_glyphs)), UINT32_MAX);
    FT_UInt g = 0;
    for (FT_ULong code = FT_Get_First_Char(ff.ft, &g); g != 0; code = FT_Get_Next_Char(ff.ft, code, &g))
      if (g < ff.firstCodeOfGlyph.size() && ff.firstCodeOfGlyph[g] == UINT32_MAX)
        ff.firstCodeOfGlyph[g] = static_cast<uint32_t>(code);
  }
  return ff.firstCodeOfGlyph;
}

static FT_Library Ft() {
  static FT_Library lib = [] {
    FT_Library l = nullptr;
    FT_Init_FreeType(&l);
    return l;
  }();
  return lib;
}

static std::string LocateFile(Family f, bool bold, bool italic) {
  static const char* kFiles[3] = {"LiberationSans", "LiberationSerif", "LiberationMono"};
  std::string want = std::string(kFiles[static_cast<int>(f)]) + "-" +
                     (bold && italic ? "BoldItalic" : bold ? "Bold" : italic ? "Italic" : "Regular") + ".ttf";
  std::string found;
  if (FcInit()) {
    FcPattern* pat = FcPatternCreate();
    FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(FamilyName(f)));
    FcObjectSet* os = FcObjectSetBuild(FC_FILE, nullptr);
    FcFontSet* fs = FcFontList(nullptr, pat, os);
    for (int i = 0; fs && i < fs->nfont; ++i) {
      FcChar8* file = nullptr;
      if (FcPatternGetString(fs->fonts[i], FC_FILE, 0, &file) == FcResultMatch) {
        std::string p = reinterpret_cast<const char*>(file);
        if (p.size() >= want.size() && p.compare(p.size() - want.size(), want.size(), want) == 0) {
          found = p;
          break;
        }
      }
    }
    if (fs) FcFontSetDestroy(fs);
    FcObjectSetDestroy(os);
    FcPatternDestroy(pat);
  }
  if (found.empty()) found = "/usr/share/fonts/truetype/liberation/" + want;
  return found;
}

static FaceFile* OpenFace(Family f, bool bold, bool italic) {
  static auto& faces = *new std::map<int, FaceFile>;  // open for the process
  int key = static_cast<int>(f) * 4 + (bold ? 2 : 0) + (italic ? 1 : 0);
  auto it = faces.find(key);
  if (it != faces.end()) return it->second.ft ? &it->second : nullptr;
  FaceFile& ff = faces[key];
  ff.path = LocateFile(f, bold, italic);
  if (FT_New_Face(Ft(), ff.path.c_str(), 0, &ff.ft) != 0) {
    ff.ft = nullptr;
    return nullptr;
  }
  FT_Select_Charmap(ff.ft, FT_ENCODING_UNICODE);
  ff.cairo = cairo_ft_font_face_create_for_ft_face(ff.ft, FT_LOAD_NO_HINTING);
  return &ff;
}

static int Scale(long units, double ppem, int upem) {
  return static_cast<int>(std::lround(units * ppem / upem));
}

// The average width as the original TrueType definition weighs it: lower-case
// letters and the blank by their frequency in English text. Newer font files
// store an average over all glyphs instead, which would make every face look
// wider than the faces it stands in for.
static long WeightedAverageWidth(FT_Face face) {
  static const int kWeights[27] = {64, 14, 27, 35, 100, 20, 14, 42, 63, 3, 6, 35, 20, 56,
                                   56, 17, 4,  49, 56,  71, 31, 10, 18, 3, 18, 2, 166};
  long sum = 0;
  for (int i = 0; i < 27; ++i) {
    FT_Fixed adv = 0;
    FT_Get_Advance(face, FT_Get_Char_Index(face, i < 26 ? 'a' + i : ' '), FT_LOAD_NO_SCALE, &adv);
    sum += adv * kWeights[i];
  }
  return (sum + 500) / 1000;
}

static RealizedFont MakeDeviceCellFont() {
  RealizedFont rf;
  rf.device = true;
  rf.face = "Courier";
  rf.fixed = true;
  rf.ppem = 1;
  rf.ascent = 1, rf.descent = 0;
  rf.aveWidth = rf.maxWidth = 1;
  rf.pitchAndFamily = FF_MODERN | TMPF_DEVICE;
  rf.advance.fill(1);
  return rf;
}

static std::shared_ptr<const RealizedFont> RealizeUncached(Dc& dc);

const RealizedFont& Realize(Dc& dc) {
  const Transform& t = dc.s.xf;
  FontObject* fo = GetFont(dc.s.font);
  uint64_t serial = fo ? fo->serial : 0;
  if (dc.realized && dc.realizedSerial == serial && dc.realizedWex == t.wex && dc.realizedVex == t.vex &&
      dc.realizedWey == t.wey && dc.realizedVey == t.vey)
    return *dc.realized;
  dc.realizedHeld = RealizeUncached(dc);
  const RealizedFont& rf = *dc.realizedHeld;
  dc.realized = &rf;
  dc.realizedSerial = serial;
  dc.realizedWex = t.wex, dc.realizedVex = t.vex, dc.realizedWey = t.wey, dc.realizedVey = t.vey;
  return rf;
}

namespace {
struct KeptFont {
  std::shared_ptr<RealizedFont> font;
  uint64_t lastUse = 0;
};
std::map<std::string, KeptFont>& FontCache() {
  static auto& cache = *new std::map<std::string, KeptFont>;
  return cache;
}
uint64_t nextFontSerial = 0;
// Fonts are freed only through this, which lets the glyph cache forget them first (it
// knows them by address).
std::shared_ptr<RealizedFont> NewRealizedFont() {
  auto* f = new RealizedFont;
  f->serial = ++nextFontSerial;
  return std::shared_ptr<RealizedFont>(f, [](RealizedFont* gone) {
    ForgetFontGlyphs(gone);
    delete gone;
  });
}
}  // namespace

size_t RealizedFontsHeld() { return FontCache().size(); }

static std::shared_ptr<RealizedFont> RealizeFor(Family fam, const LOGFONT& lf, int devH, bool cell, int devW);

static std::shared_ptr<const RealizedFont> RealizeUncached(Dc& dc) {
  static uint64_t uses = 0;
  static const auto kCell = [] {
    std::shared_ptr<RealizedFont> f = NewRealizedFont();
    uint64_t serial = f->serial;
    *f = MakeDeviceCellFont();
    f->serial = serial;
    return std::shared_ptr<const RealizedFont>(f);
  }();
  FontObject* fo = GetFont(dc.s.font);
  LOGFONT lf = fo ? fo->lf : LOGFONT{};
  if (dc.kind == DcKind::TextPrinter) return kCell;
  Family fam = MapFace(lf);
  bool bold = lf.lfWeight > 550, italic = lf.lfItalic != 0;
  int devH = lf.lfHeight == 0 ? MulDiv(12, dc.dev.dpiY, 72) : std::max(1, HToDev(dc, std::abs(lf.lfHeight)));
  bool cell = lf.lfHeight > 0;
  int devW = lf.lfWidth == 0 ? 0 : std::max(1, WToDev(dc, std::abs(lf.lfWidth)));
  std::string key = std::to_string(static_cast<int>(fam)) + (bold ? "b" : "") + (italic ? "i" : "") +
                    (lf.lfUnderline ? "u" : "") + (lf.lfStrikeOut ? "s" : "") + (cell ? "c" : "e") +
                    std::to_string(devH) + "w" + std::to_string(devW) + "x" + std::to_string(dc.dev.dpiX);
  std::map<std::string, KeptFont>& cache = FontCache();
  auto it = cache.find(key);
  if (it != cache.end()) {
    it->second.lastUse = ++uses;
    return it->second.font;
  }
  if (cache.size() >= kRealizedFontsKept) {
    auto oldest = cache.begin();
    for (auto k = cache.begin(); k != cache.end(); ++k)
      if (k->second.lastUse < oldest->second.lastUse) oldest = k;
    cache.erase(oldest);  // DCs that still use it keep it
  }
  KeptFont& kept = cache[key];
  kept.lastUse = ++uses;
  kept.font = RealizeFor(fam, lf, devH, cell, devW);
  return kept.font;
}

static std::shared_ptr<RealizedFont> RealizeFor(Family fam, const LOGFONT& lf, int devH, bool cell, int devW) {
  bool bold = lf.lfWeight > 550, italic = lf.lfItalic != 0;
  std::shared_ptr<RealizedFont> rf = NewRealizedFont();
  rf->face = FamilyName(fam);
  rf->bold = bold, rf->italic = italic, rf->underline = lf.lfUnderline, rf->strike = lf.lfStrikeOut;
  rf->fixed = fam == Family::Mono;
  rf->weight = bold ? FW_BOLD : FW_NORMAL;
  rf->charSet = lf.lfCharSet == OEM_CHARSET ? OEM_CHARSET : ANSI_CHARSET;
  int familyBits = fam == Family::Sans ? FF_SWISS : fam == Family::Serif ? FF_ROMAN : FF_MODERN;
  rf->pitchAndFamily = static_cast<BYTE>(familyBits | TMPF_TRUETYPE | TMPF_VECTOR | (rf->fixed ? 0 : TMPF_FIXED_PITCH));
  FaceFile* ff = OpenFace(fam, bold, italic);
  if (!ff) {
    // Without the font files text still measures: a fixed cell of the size asked.
    rf->ppem = devH;
    rf->ascent = devH * 4 / 5, rf->descent = devH - rf->ascent;
    rf->aveWidth = rf->maxWidth = std::max(1, devH / 2);
    rf->advance.fill(rf->aveWidth);
    return rf;
  }
  FT_Face face = ff->ft;
  rf->file = ff->path;
  rf->cairoFace = ff->cairo;
  int upem = face->units_per_EM;
  auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
  long winA = os2 ? os2->usWinAscent : face->ascender, winD = os2 ? os2->usWinDescent : -face->descender;
  if (cell) {
    rf->ppem = std::max(1, static_cast<int>(std::lround(double(devH) * upem / (winA + winD))));
    rf->ascent = static_cast<int>(std::lround(double(devH) * winA / (winA + winD)));
    rf->descent = devH - rf->ascent;
  } else {
    rf->ppem = devH;
    rf->ascent = Scale(winA, rf->ppem, upem);
    rf->descent = Scale(winD, rf->ppem, upem);
  }
  rf->internalLeading = std::max(0, rf->ascent + rf->descent - rf->ppem);
  long gap = hhea ? hhea->Line_Gap + hhea->Ascender - hhea->Descender - (winA + winD) : 0;
  rf->externalLeading = std::max(0, Scale(gap, rf->ppem, upem));
  long avg = WeightedAverageWidth(face);
  double natAvg = double(avg) * rf->ppem / upem;
  rf->xScale = devW > 0 && natAvg > 0 ? devW / natAvg : 1.0;
  double sx = rf->ppem * rf->xScale;
  rf->aveWidth = devW > 0 ? devW : Scale(avg, rf->ppem, upem);
  rf->maxWidth = Scale(hhea ? hhea->advance_Width_Max : upem, sx, upem);
  const std::vector<uint32_t>& firstCode = FirstCodeOfGlyph(*ff);
  for (int c = 0; c < 256; ++c) {
    uint32_t cp = cp1252::ToUnicode(static_cast<unsigned char>(c));
    FT_UInt g = FT_Get_Char_Index(face, cp);
    if (g == 0 && c >= 0x20) g = FT_Get_Char_Index(face, 0x25A1);
    rf->glyph[c] = g;
    rf->readsBack[c] = g != 0 && g < firstCode.size() && firstCode[g] == cp;
    FT_Fixed adv = 0;
    FT_Get_Advance(face, g, FT_LOAD_NO_SCALE, &adv);
    rf->advance[c] = Scale(adv, sx, upem);
    rf->designAdvance[c] = double(adv) * sx / upem;
  }
  rf->underlineThickness = std::max(1, Scale(face->underline_thickness, rf->ppem, upem));
  rf->underlinePos = std::max(1, Scale(-face->underline_position, rf->ppem, upem));
  rf->strikePos = os2 ? Scale(os2->yStrikeoutPosition, rf->ppem, upem) : rf->ascent / 3;
  return rf;
}

static void FillTextMetric(Dc& dc, const RealizedFont& rf, TEXTMETRIC* tm) {
  std::memset(tm, 0, sizeof(*tm));
  tm->tmHeight = static_cast<SHORT>(HToLog(dc, rf.ascent + rf.descent));
  tm->tmAscent = static_cast<SHORT>(HToLog(dc, rf.ascent));
  tm->tmDescent = static_cast<SHORT>(HToLog(dc, rf.descent));
  tm->tmInternalLeading = static_cast<SHORT>(HToLog(dc, rf.internalLeading));
  tm->tmExternalLeading = static_cast<SHORT>(HToLog(dc, rf.externalLeading));
  tm->tmAveCharWidth = static_cast<SHORT>(WToLog(dc, rf.aveWidth));
  tm->tmMaxCharWidth = static_cast<SHORT>(WToLog(dc, rf.maxWidth));
  tm->tmWeight = static_cast<SHORT>(rf.weight);
  tm->tmItalic = rf.italic;
  tm->tmUnderlined = rf.underline;
  tm->tmStruckOut = rf.strike;
  tm->tmFirstChar = rf.device ? 0x20 : 0x1E;
  tm->tmLastChar = 0xFF;
  tm->tmDefaultChar = rf.device ? 0x20 : 0x1F;
  tm->tmBreakChar = 0x20;
  tm->tmPitchAndFamily = rf.pitchAndFamily;
  tm->tmCharSet = rf.charSet;
  tm->tmOverhang = 0;
  tm->tmDigitizedAspectX = static_cast<SHORT>(dc.dev.dpiX);
  tm->tmDigitizedAspectY = static_cast<SHORT>(dc.dev.dpiY);
}

// Device advances of a string with character extra and justification applied.
// Into a buffer the caller keeps: text output and extents run per cell of every screen.
// The width of a run without character extra or justification, as DeviceAdvances sums.
static int PlainWidth(const RealizedFont& rf, std::string_view text) {
  int w = 0;
  for (unsigned char c : text) w += rf.advance[c];
  return w;
}

void DeviceAdvances(Dc& dc, const RealizedFont& rf, std::string_view text, std::vector<int>& adv) {
  adv.resize(text.size());
  int extra = dc.s.charExtra ? static_cast<int>(RoundDiv(int64_t(dc.s.charExtra) * dc.s.xf.vex, dc.s.xf.wex)) : 0;
  int breakDev = dc.s.breakCount > 0 ? WToDev(dc, dc.s.breakExtra) : 0;
  int breaks = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    adv[i] = rf.advance[c] + extra;
    if (breakDev && c == ' ') {
      int share = breakDev / dc.s.breakCount + (breaks < breakDev % dc.s.breakCount ? 1 : 0);
      adv[i] += share;
      ++breaks;
    }
  }
}

// The run's colour as the context's source, unless it is that already (each new source
// is a pattern kept with the page's every drawing).
static void SetSourceColor(cairo_t* cr, uint32_t color) {
  double r = ((color >> 16) & 0xFF) / 255.0, g = ((color >> 8) & 0xFF) / 255.0, b = (color & 0xFF) / 255.0;
  double r0, g0, b0, a0;
  if (cairo_pattern_get_rgba(cairo_get_source(cr), &r0, &g0, &b0, &a0) == CAIRO_STATUS_SUCCESS && r0 == r &&
      g0 == g && b0 == b && a0 == 1)
    return;
  cairo_set_source_rgb(cr, r, g, b);
}

void FlushVectorText(Dc& dc) {
  if (dc.pendingGlyphs.empty()) return;
  ORVEK_INVARIANT(dc.vector && dc.vectorFont, "waiting text has its page and the font set on it");
  SetSourceColor(dc.vector, dc.pendingColor);
  cairo_show_glyphs(dc.vector, dc.pendingGlyphs.data(), static_cast<int>(dc.pendingGlyphs.size()));
  dc.pendingGlyphs.clear();
}

// On a vector page every drawing costs cairo the same again whatever its size (kept, then
// analysed and written at the page's end): text runs in one font and colour with no clip,
// which read back without a text of their own, wait and go as one.
void DrawGlyphRun(Dc& dc, const RealizedFont& rf, int x, int baseline, std::string_view text,
                  const std::vector<int>& adv, uint32_t color) {
  if (!rf.cairoFace || text.empty() || (!dc.vector && !dc.target)) return;
  if (DrawCachedGlyphRun(dc, rf, x, baseline, text, adv, color)) return;
  bool design = dc.vector != nullptr, readsBack = dc.vector != nullptr;
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    design = design && adv[i] == rf.advance[c];
    readsBack = readsBack && rf.readsBack[c];
  }
  // A page with no clip of its own needs no clip path (cairo keeps to the page).
  bool clipped = !dc.vector || dc.s.hasClip || dc.hasVis;
  bool waits = dc.vector && !clipped && readsBack;
  if (dc.vector) {
    bool joins = waits && dc.vectorFont == rf.serial && dc.pendingColor == color;
    MarkDrawn(dc, joins);
  } else {
    SettleRasterWrites();
  }
  cairo_t* cr = dc.vector ? dc.vector : cairo_create(dc.target->surface);
  if (clipped) {
    cairo_save(cr);
    Region clip = EffectiveClip(dc);
    cairo_reset_clip(cr);
    for (int i = 0; i < clip.Count(); ++i) {
      Box b = clip.Rect(i);
      cairo_rectangle(cr, b.left, b.top, b.right - b.left, b.bottom - b.top);
    }
    if (clip.Count() == 0) cairo_rectangle(cr, 0, 0, 0, 0);
    cairo_clip(cr);
  }
  if (clipped || dc.vectorFont != rf.serial) {
    cairo_set_font_face(cr, rf.cairoFace);
    cairo_matrix_t m;
    cairo_matrix_init(&m, rf.ppem * rf.xScale, 0, 0, rf.ppem, 0, 0);
    cairo_set_font_matrix(cr, &m);
    cairo_font_options_t* fo = cairo_font_options_create();
    cairo_font_options_set_hint_style(fo, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(fo, CAIRO_HINT_METRICS_OFF);
    bool mono = dc.target && dc.target->mono;
    cairo_font_options_set_antialias(fo, mono ? CAIRO_ANTIALIAS_NONE : CAIRO_ANTIALIAS_GRAY);
    cairo_set_font_options(cr, fo);
    cairo_font_options_destroy(fo);
    dc.vectorFont = dc.vector && !clipped ? rf.serial : 0;
  }
  // Buffers kept across runs: text output does not nest.
  static std::vector<cairo_glyph_t> runGlyphs;
  std::vector<cairo_glyph_t>& glyphs = waits ? dc.pendingGlyphs : runGlyphs;
  if (!waits) glyphs.clear();
  // A glyph of a run at the font's own advances on a vector page goes where the design
  // advances put it while that lies within half a device unit of its device position, else
  // back at the device position: the page looks as drawn at device advances, and a reader
  // needs a position of its own for a glyph only there, not for nearly every one.
  double pen = x;
  int device = x;
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (!design || std::abs(pen - device) > 0.5) pen = device;
    glyphs.push_back({rf.glyph[c], pen, static_cast<double>(baseline)});
    pen += rf.designAdvance[c];
    device += adv[i];
  }
  if (waits) {
    dc.pendingColor = color;
    return;
  }
  SetSourceColor(cr, color);
  if (dc.vector) {
    // Clusters let PDF readers extract the text as written where the glyphs alone would
    // read back otherwise.
    static std::string utf8;
    static std::vector<cairo_text_cluster_t> clusters;
    utf8.clear();
    clusters.resize(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
      size_t before = utf8.size();
      cp1252::AppendUtf8(utf8, cp1252::ToUnicode(static_cast<unsigned char>(text[i])));
      clusters[i] = {static_cast<int>(utf8.size() - before), 1};
    }
    cairo_show_text_glyphs(cr, utf8.data(), static_cast<int>(utf8.size()), glyphs.data(),
                           static_cast<int>(glyphs.size()), clusters.data(), static_cast<int>(clusters.size()),
                           cairo_text_cluster_flags_t(0));
  } else {
    cairo_show_glyphs(cr, glyphs.data(), static_cast<int>(glyphs.size()));
  }
  if (clipped) cairo_restore(cr);
  if (!dc.vector) {
    cairo_destroy(cr);
    cairo_surface_flush(dc.target->surface);
  }
}

static int Sum(const std::vector<int>& v) {
  int s = 0;
  for (int a : v) s += a;
  return s;
}

bool TextOutImpl(Dc& dc, int x, int y, UINT options, const RECT* rect, std::string_view text, const int* dx) {
  const RealizedFont& rf = Realize(dc);
  bool updateCp = dc.s.textAlign & TA_UPDATECP;
  if (updateCp) x = dc.s.curX, y = dc.s.curY;
  static std::vector<int> adv;  // text output does not nest
  int width = -1;  // summed below unless known
  if (dx && dc.s.xf.vex == dc.s.xf.wex && dc.s.xf.wex != 0) {
    // Unscaled: each logical width is its device advance (as the conversion below gives).
    adv.assign(dx, dx + text.size());
  } else if (dx) {
    // Cumulative conversion keeps the run's end where the logical widths put it.
    adv.resize(text.size());
    int logPos = 0, prev = 0;
    for (size_t i = 0; i < text.size(); ++i) {
      logPos += dx[i];
      int dev = static_cast<int>(RoundDiv(int64_t(logPos) * dc.s.xf.vex, dc.s.xf.wex));
      if (dc.s.xf.vex * dc.s.xf.wex < 0) dev = -dev;
      adv[i] = dev - prev;
      prev = dev;
    }
  } else if (!dc.s.charExtra && dc.s.breakCount <= 0) {
    adv.resize(text.size());  // the font's own advances, summed on the way
    int w = 0;
    for (size_t i = 0; i < text.size(); ++i) w += adv[i] = rf.advance[static_cast<unsigned char>(text[i])];
    width = w;
  } else {
    DeviceAdvances(dc, rf, text, adv);
  }
  if (width < 0) width = Sum(adv);
  int sx = XToDev(dc, x) + dc.originX, sy = YToDev(dc, y) + dc.originY;
  UINT h = dc.s.textAlign & (TA_CENTER | TA_RIGHT | TA_LEFT);
  int start = h == TA_CENTER ? sx - width / 2 : h == TA_RIGHT ? sx - width : sx;
  UINT v = dc.s.textAlign & TA_BASELINE;
  int baseline = v == TA_BASELINE ? sy : v == TA_BOTTOM ? sy - rf.descent : sy + rf.ascent;
  if (updateCp) {
    int logW = WToLog(dc, width);
    int sign = dc.s.xf.vex * dc.s.xf.wex < 0 ? -1 : 1;
    if (h == TA_LEFT) dc.s.curX = x + sign * logW;
    else if (h == TA_RIGHT) dc.s.curX = x - sign * logW;
  }
  if (dc.infoOnly) return true;
  if (dc.kind == DcKind::TextPrinter) {
    TextPrinterPut(dc, start, baseline - rf.ascent, text);
    return true;
  }
  Box rbox{0, 0, 0, 0};
  if (rect) {
    rbox = LogRectToDev(dc, rect->left, rect->top, rect->right, rect->bottom);
    rbox.left += dc.originX, rbox.right += dc.originX, rbox.top += dc.originY, rbox.bottom += dc.originY;
  }
  const uint32_t fg = ColorToPixel(dc, dc.s.text);
  if (rect && (options & ETO_OPAQUE)) FillBoxSolid(dc, rbox, ColorToPixel(dc, dc.s.bk));
  bool clipped = rect && (options & ETO_CLIPPED);
  // On raster surfaces the clip rectangle is met box by box; the DC's clip region is
  // narrowed only for what cairo itself draws.
  const bool boxClip = clipped && dc.target && !dc.vector;
  auto inside = [&](Box b) { return boxClip ? Meet(b, rbox) : b; };
  std::unique_ptr<Region> savedClip;
  bool savedHas = dc.s.hasClip;
  auto narrowClip = [&] {
    savedClip = std::make_unique<Region>(dc.s.clip);
    Box rel{rbox.left - dc.originX, rbox.top - dc.originY, rbox.right - dc.originX, rbox.bottom - dc.originY};
    if (!dc.s.hasClip) {
      dc.s.clip = Region(rel);
      dc.s.hasClip = true;
    } else {
      dc.s.clip.Intersect(Region(rel));
    }
  };
  if (clipped && !boxClip) narrowClip();
  if (dc.s.bkMode == OPAQUE && !(rect && (options & ETO_OPAQUE)))
    FillBoxSolid(dc, inside({start, baseline - rf.ascent, start + width, baseline + rf.descent}), ColorToPixel(dc, dc.s.bk));
  if (!text.empty() && dc.target) {
    // The run's ink may reach past its cell by a bearing or an overhang; an em on each
    // side holds it.
    NoteWrite(*dc.target, inside({std::min(start, start + width) - rf.ppem, baseline - rf.ascent - rf.ppem,
                                  std::max(start, start + width) + rf.ppem, baseline + rf.descent + rf.ppem}));
  }
  if (!text.empty()) {
    if (!boxClip) {
      DrawGlyphRun(dc, rf, start, baseline, text, adv, fg);
    } else if (!DrawCachedGlyphRun(dc, rf, start, baseline, text, adv, fg, &rbox)) {
      narrowClip();
      DrawGlyphRun(dc, rf, start, baseline, text, adv, fg);
    }
  }
  if (rf.underline)
    FillBoxSolid(dc,
                 inside({start, baseline + rf.underlinePos, start + width,
                         baseline + rf.underlinePos + rf.underlineThickness}),
                 fg);
  if (rf.strike)
    FillBoxSolid(dc,
                 inside({start, baseline - rf.strikePos, start + width,
                         baseline - rf.strikePos + rf.underlineThickness}),
                 fg);
  if (savedClip) {
    dc.s.clip = *savedClip;
    dc.s.hasClip = savedHas;
  }
  return true;
}

bool MfTextOut(Dc& dc, int x, int y, std::string_view text);
bool MfExtTextOut(Dc& dc, int x, int y, UINT options, const RECT* rect, std::string_view text, const int* dx);

static const char* kEnumFaces[] = {"Liberation Sans", "Liberation Serif", "Liberation Mono", "Arial",
                                   "Times New Roman", "Courier New", "MS Sans Serif", "Helv",
                                   "Tms Rmn", "Courier", "System"};

FontObject::FontObject() : Object(Kind::Font) {
  static uint64_t next = 0;
  serial = ++next;
}

}  // namespace win::gdi

using namespace win::gdi;

extern "C" {

HFONT CreateFontIndirect(const LOGFONT* lf) {
  if (!lf) return nullptr;
  auto* f = new FontObject;
  f->lf = *lf;
  return reinterpret_cast<HFONT>(AddObject(f));
}

HFONT CreateFont(int height, int width, int esc, int orient, int weight, BYTE italic, BYTE underline,
                 BYTE strike, BYTE charset, BYTE outPrec, BYTE clipPrec, BYTE quality, BYTE pitch, LPCSTR face) {
  LOGFONT lf{};
  lf.lfHeight = static_cast<SHORT>(height);
  lf.lfWidth = static_cast<SHORT>(width);
  lf.lfEscapement = static_cast<SHORT>(esc);
  lf.lfOrientation = static_cast<SHORT>(orient);
  lf.lfWeight = static_cast<SHORT>(weight);
  lf.lfItalic = italic, lf.lfUnderline = underline, lf.lfStrikeOut = strike, lf.lfCharSet = charset;
  lf.lfOutPrecision = outPrec, lf.lfClipPrecision = clipPrec, lf.lfQuality = quality;
  lf.lfPitchAndFamily = pitch;
  if (face) std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
  return CreateFontIndirect(&lf);
}

int GetTextFace(HDC hdc, int size, LPSTR out) {
  Dc* dc = GetDc(hdc);
  if (!dc || !out || size <= 0) return 0;
  const RealizedFont& rf = Realize(*dc);
  int n = std::min<int>(size - 1, static_cast<int>(rf.face.size()));
  std::memcpy(out, rf.face.data(), static_cast<size_t>(n));
  out[n] = 0;
  return n;
}

BOOL GetTextMetrics(HDC hdc, TEXTMETRIC* tm) {
  Dc* dc = GetDc(hdc);
  if (!dc || !tm) return FALSE;
  FillTextMetric(*dc, Realize(*dc), tm);
  return TRUE;
}

BOOL GetCharWidth(HDC hdc, UINT first, UINT last, int* widths) {
  Dc* dc = GetDc(hdc);
  if (!dc || !widths || first > last || last > 255) return FALSE;
  const RealizedFont& rf = Realize(*dc);
  for (UINT c = first; c <= last; ++c) widths[c - first] = WToLog(*dc, rf.advance[c]);
  return TRUE;
}

BOOL GetTextExtentPoint(HDC hdc, LPCSTR text, int count, SIZE* size) {
  Dc* dc = GetDc(hdc);
  if (!dc || !size || count < 0 || (!text && count)) return FALSE;
  const RealizedFont& rf = Realize(*dc);
  std::string_view run(text ? text : "", static_cast<size_t>(count));
  int width;
  if (!dc->s.charExtra && dc->s.breakCount <= 0) {
    width = PlainWidth(rf, run);
  } else {
    static std::vector<int> adv;
    DeviceAdvances(*dc, rf, run, adv);
    width = Sum(adv);
  }
  size->cx = static_cast<SHORT>(WToLog(*dc, width));
  size->cy = static_cast<SHORT>(HToLog(*dc, rf.ascent + rf.descent));
  return TRUE;
}

DWORD GetTextExtent(HDC hdc, LPCSTR text, int count) {
  SIZE s{};
  if (!GetTextExtentPoint(hdc, text, count, &s)) return 0;
  return static_cast<DWORD>(MAKELONG(s.cx, s.cy));
}

BOOL ExtTextOut(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT count, const int* dx) {
  Dc* dc = GetDc(hdc);
  if (!dc || (!text && count)) return FALSE;
  std::string_view s(text ? text : "", count);
  if (dc->recorder) return MfExtTextOut(*dc, x, y, options, rect, s, dx);
  return TextOutImpl(*dc, x, y, options, rect, s, dx);
}

BOOL TextOut(HDC hdc, int x, int y, LPCSTR text, int count) {
  Dc* dc = GetDc(hdc);
  if (!dc || count < 0 || (!text && count)) return FALSE;
  std::string_view s(text ? text : "", static_cast<size_t>(count));
  if (dc->recorder) return MfTextOut(*dc, x, y, s);
  return TextOutImpl(*dc, x, y, 0, nullptr, s, nullptr);
}

// Tab stops in logical units from tabOrigin; none means every 8 average widths,
// one means every that many units.
static int NextTab(int pos, int origin, int nTabs, const int* tabs, int aveWidth) {
  int rel = pos - origin;
  if (nTabs <= 1 || !tabs) {
    int step = (nTabs == 1 && tabs && tabs[0] > 0) ? tabs[0] : 8 * std::max(1, aveWidth);
    return origin + (rel / step + 1) * step;
  }
  for (int i = 0; i < nTabs; ++i)
    if (tabs[i] > rel) return origin + tabs[i];
  return pos;
}

static DWORD TabbedImpl(HDC hdc, int x, int y, LPCSTR text, int count, int nTabs, const int* tabs, int origin,
                        bool draw) {
  Dc* dc = GetDc(hdc);
  if (!dc || !text || count < 0) return 0;
  TEXTMETRIC tm;
  GetTextMetrics(hdc, &tm);
  int pos = x;
  int start = 0;
  for (int i = 0; i <= count; ++i) {
    if (i == count || text[i] == '\t') {
      int n = i - start;
      SIZE s{};
      GetTextExtentPoint(hdc, text + start, n, &s);
      if (draw && n > 0) {
        UINT align = dc->s.textAlign;
        dc->s.textAlign = align & ~(TA_UPDATECP | TA_CENTER);
        if (dc->recorder) MfTextOut(*dc, pos, y, std::string_view(text + start, static_cast<size_t>(n)));
        else TextOutImpl(*dc, pos, y, 0, nullptr, std::string_view(text + start, static_cast<size_t>(n)), nullptr);
        dc->s.textAlign = align;
      }
      pos += s.cx;
      if (i < count) pos = NextTab(pos, origin, nTabs, tabs, tm.tmAveCharWidth);
      start = i + 1;
    }
  }
  return static_cast<DWORD>(MAKELONG(pos - x, tm.tmHeight));
}

LONG TabbedTextOut(HDC hdc, int x, int y, LPCSTR text, int count, int nTabs, const int* tabs, int origin) {
  return static_cast<LONG>(TabbedImpl(hdc, x, y, text, count, nTabs, tabs, origin, true));
}
DWORD GetTabbedTextExtent(HDC hdc, LPCSTR text, int count, int nTabs, const int* tabs) {
  return TabbedImpl(hdc, 0, 0, text, count, nTabs, tabs, 0, false);
}

// One call per face (face NULL) or per style of the face; the device's own
// faces, then the Windows names that map onto them.
static int EnumImpl(HDC hdc, LPCSTR face, bool families, FONTENUMPROC proc, FONTFAMPROC famProc, LPARAM data) {
  Dc* dc = GetDc(hdc);
  if (!dc || (!proc && !famProc)) return 0;
  std::vector<std::string> faces;
  bool textPrinter = dc->kind == DcKind::TextPrinter;
  if (textPrinter) faces.push_back("Courier");
  else for (const char* f : kEnumFaces) faces.push_back(f);
  int result = 1;
  for (const std::string& name : faces) {
    if (face && strcasecmp(face, name.c_str()) != 0) continue;
    static const char* kStyles[4] = {"Regular", "Bold", "Italic", "Bold Italic"};
    int styles = face && !textPrinter ? 4 : 1;
    for (int st = 0; st < styles; ++st) {
      ENUMLOGFONT elf{};
      LOGFONT& lf = elf.elfLogFont;
      int emDev = MulDiv(12, dc->dev.dpiY, 72);
      lf.lfHeight = static_cast<SHORT>(-std::max(1, HToLog(*dc, emDev)));
      lf.lfWeight = (st & 1) ? FW_BOLD : FW_NORMAL;
      lf.lfItalic = (st & 2) ? 1 : 0;
      lf.lfCharSet = ANSI_CHARSET;
      lf.lfOutPrecision = textPrinter ? OUT_DEVICE_PRECIS : OUT_TT_PRECIS;
      lf.lfQuality = PROOF_QUALITY;
      std::strncpy(lf.lfFaceName, name.c_str(), LF_FACESIZE - 1);
      HFONT f = CreateFontIndirect(&lf);
      HGDIOBJ old = SelectObject(hdc, f);
      NEWTEXTMETRIC ntm{};
      GetTextMetrics(hdc, &ntm.tm);
      SelectObject(hdc, old);
      DeleteObject(f);
      lf.lfHeight = ntm.tm.tmHeight;
      lf.lfWidth = ntm.tm.tmAveCharWidth;
      BYTE pitch = (ntm.tm.tmPitchAndFamily & TMPF_FIXED_PITCH) ? VARIABLE_PITCH : FIXED_PITCH;
      lf.lfPitchAndFamily = static_cast<BYTE>((ntm.tm.tmPitchAndFamily & 0xF0) | pitch);
      ntm.ntmFlags = (st & 1 ? 0x20 : 0) | (st & 2 ? 0x01 : 0) | (st == 0 ? 0x40 : 0);
      ntm.ntmSizeEM = 2048;
      ntm.ntmCellHeight = static_cast<WORD>(ntm.tm.tmHeight);
      ntm.ntmAvgWidth = static_cast<WORD>(ntm.tm.tmAveCharWidth);
      std::snprintf(elf.elfFullName, sizeof elf.elfFullName, "%s%s%s", name.c_str(), st ? " " : "",
                    st ? kStyles[st] : "");
      std::strncpy(elf.elfStyle, kStyles[st], LF_FACESIZE - 1);
      int type = textPrinter ? DEVICE_FONTTYPE : TRUETYPE_FONTTYPE;
      result = families ? famProc(&elf, &ntm, type, data) : proc(&elf.elfLogFont, &ntm.tm, type, data);
      if (result == 0) return 0;
    }
  }
  return result;
}

int EnumFonts(HDC hdc, LPCSTR face, FONTENUMPROC proc, LPARAM data) {
  return EnumImpl(hdc, face, false, proc, nullptr, data);
}
int EnumFontFamilies(HDC hdc, LPCSTR family, FONTFAMPROC proc, LPARAM data) {
  return EnumImpl(hdc, family, true, nullptr, proc, data);
}

}  // extern "C"
