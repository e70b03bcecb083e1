// Update regions: invalidation, validation, WM_PAINT generation and the seam that GDI's
// BeginPaint uses.
//
// A window's update region is kept as its bounding rectangle in client coordinates,
// with an erase flag and a separate "frame needs drawing" flag. Hidden windows collect
// nothing (showing a window invalidates all of it). Invalidating a window without
// WS_CLIPCHILDREN also invalidates the areas of its visible children that lie in the
// area, as Windows does; since the box joins every area asked for, a paint of such a
// window may reach children that were in none of them, so the box a paint takes is
// passed on to every descendant under it. WM_PAINT goes to windows in z-order, parents
// before children.
//
// Where a window's DC may paint (VisibleArea) is kept from the last walks of the windows,
// up to eight (window, client, clipChildren) at once, and the window last placed on the
// screen (ClientRectOnScreen): both hold while UserState::treeGeneration is the one they
// were made at, and every writer of what they read moves the generation on. With the
// invariant checks on, every kept answer is compared with a walk made now.
#include <algorithm>

#include "platform/win/invariant.h"
#include "platform/win/src/user/user_internal.h"
#include "platform/win/win_gdi.h"

namespace win::detail {

static Rect ClientArea(const Window* w) { return {0, 0, w->client.Width(), w->client.Height()}; }

void AddUpdate(Window* w, const Rect& client, bool erase) {
  Rect r = Intersect(client, ClientArea(w));
  if (r.Empty()) return;
  w->update = w->updatePending ? Union(w->update, r) : r;
  w->updatePending = true;
  NotePaintMayBePending(w->hwnd);
  if (erase) w->erase = true;
}

static void InvalidateArea(Window* w, const Rect& area, bool erase) {
  if (IsReallyVisible(w->hwnd)) AddUpdate(w, area, erase);
}

void InvalidateSubtree(HWND hwnd, bool erase) {
  Window* w = GetWindowPtr(hwnd);
  if (!w || !IsReallyVisible(hwnd)) return;
  w->framePending = true;
  AddUpdate(w, ClientArea(w), erase);
  for (HWND h : w->children) InvalidateSubtree(h, erase);
}

void InvalidateScreenArea(const Rect& screen, HWND except) {
  ForEachWindow([&](HWND h, Window* w) {
    if (IsDesktop(h) || !IsReallyVisible(h)) return;
    for (Window* a = w; a; a = GetWindowPtr(a->parent))
      if (a->hwnd == except) return;
    Rect wr = WindowOnScreen(w);
    if (Intersect(wr, screen).Empty()) return;
    Rect cr = ClientOnScreen(w);
    Rect part = Intersect(cr, screen);
    if (!part.Empty()) AddUpdate(w, part.Offset(-cr.left, -cr.top), true);
    if (part.left != wr.left || part.top != wr.top || part.right != wr.right ||
        part.bottom != wr.bottom)
      w->framePending = true;
  });
}

static HWND FindPaintIn(HWND hwnd, HWND filter) {
  Window* w = GetWindowPtr(hwnd);
  if (!w || !(w->style & WS_VISIBLE)) return nullptr;
  if (!IsDesktop(hwnd) && (w->updatePending || w->internalPaint) &&
      (!filter || filter == hwnd))
    return hwnd;
  for (HWND c : w->children)
    if (HWND found = FindPaintIn(c, filter)) return found;
  return nullptr;
}

void NotePaintMayBePending() {
  UserState& s = State();
  s.paintMayBePending = true;
  s.paintSearchAll = true;
}

void NotePaintMayBePending(HWND hwnd) {
  UserState& s = State();
  if (!s.paintMayBePending) {
    s.paintMayBePending = true;
    s.paintSearchAll = false;
    s.paintCandidates.clear();
  }
  if (s.paintSearchAll) return;
  auto& c = s.paintCandidates;
  if (std::find(c.begin(), c.end(), hwnd) != c.end()) return;
  if (c.size() < UserState::kPaintCandidates) c.push_back(hwnd);
  else s.paintSearchAll = true;
}

static bool PaintDue(HWND hwnd) {
  Window* w = GetWindowPtr(hwnd);
  return w && !IsDesktop(hwnd) && (w->updatePending || w->internalPaint) && IsReallyVisible(hwnd);
}

HWND FindPaintWindow(HWND filter) {
  UserState& s = State();
  if (!s.paintMayBePending) return nullptr;
  // A window of the filter's alone: its own state says, and nothing of the others.
  if (filter) return PaintDue(filter) ? filter : nullptr;
  if (!s.paintSearchAll) {
    // The candidates still due; one is the answer, several need the tree's order.
    auto& c = s.paintCandidates;
    if (c.size() == 1) {  // one window invalidated, as mostly
      if (PaintDue(c.front())) return c.front();
      c.clear();
    }
    std::erase_if(c, [](HWND h) { return !PaintDue(h); });
    if (c.empty()) {
      s.paintMayBePending = false;
      return nullptr;
    }
    if (c.size() == 1) return c.front();
  }
  HWND found = FindPaintIn(s.desktop, nullptr);
  if (!found) {
    s.paintMayBePending = false;
    s.paintSearchAll = false;
    s.paintCandidates.clear();
  }
  return found;
}

// `area` (client coordinates of `w`) is about to be painted by `w` or an ancestor whose
// paint does not clip them: every visible descendant under it paints it again, its frame
// too where the area reaches past its client area.
static void RepaintDescendantsUnder(Window* w, const Rect& area) {
  for (HWND h : w->children) {
    Window* c = GetWindowPtr(h);
    if (!c || !(c->style & WS_VISIBLE) || Intersect(area, c->rect).Empty()) continue;
    Rect cc = c->client.Offset(c->rect.left, c->rect.top);
    Rect part = Intersect(area, cc);
    if (!(part == Intersect(area, c->rect))) {
      c->framePending = true;
      c->internalPaint = true;  // a paint comes for the frame alone too
      NotePaintMayBePending(h);
    }
    if (part.Empty()) continue;
    Rect local = part.Offset(-cc.left, -cc.top);
    AddUpdate(c, local, true);
    RepaintDescendantsUnder(c, local);
  }
}

bool TakeUpdateRegion(HWND hwnd, RECT* update, bool* erase) {
  Window* w = GetWindowPtr(hwnd);
  if (!w) return false;
  bool pending = w->updatePending;
  // The box may reach past what was invalidated (it joins every area asked for), and a
  // window without WS_CLIPCHILDREN paints over its children wherever it reaches.
  if (pending && !(w->style & WS_CLIPCHILDREN) && !w->children.empty()) RepaintDescendantsUnder(w, w->update);
  if (update) *update = (pending ? w->update : Rect{}).ToRECT();
  if (erase) *erase = pending && w->erase;
  w->updatePending = false;
  w->internalPaint = false;
  w->update = {};
  w->erase = false;
  return pending;
}

void PaintFrameIfPending(HWND hwnd) {
  Window* w = GetWindowPtr(hwnd);
  if (!w || !w->framePending) return;
  w->framePending = false;
  if (!IsReallyVisible(hwnd)) return;
  SendMessage(hwnd, WM_NCPAINT, 1, 0);
}

// What a walk of the parents now places the window at.
static bool PlacedAsWalked(HWND hwnd, const Rect& window, const Rect& client) {
  Window* w = GetWindowPtr(hwnd);
  return w && WindowOnScreen(w) == window && ClientOnScreen(w) == client;
}

// The last window asked about, while the tree's generation holds: a window DC is aimed
// at the same window paint after paint.
static bool RectsOnScreen(HWND hwnd, Rect* window, Rect* client) {
  static struct {
    HWND hwnd = nullptr;
    uint64_t generation = 0;
    Rect window, client;
  } kept;
  const uint64_t generation = State().treeGeneration;
  if (!hwnd || kept.hwnd != hwnd || kept.generation != generation) {
    Window* w = GetWindowPtr(hwnd);
    if (!w) return false;
    kept.hwnd = hwnd, kept.generation = generation;
    kept.window = WindowOnScreen(w);
    kept.client = w->client.Offset(kept.window.left, kept.window.top);
  }
  ORVEK_INVARIANT(PlacedAsWalked(hwnd, kept.window, kept.client), "a kept place is what a walk of the parents finds");
  if (window) *window = kept.window;
  if (client) *client = kept.client;
  return true;
}

bool ClientRectOnScreen(HWND hwnd, RECT* rc) {
  Rect r;
  if (!rc || !RectsOnScreen(hwnd, nullptr, &r)) return false;
  *rc = r.ToRECT();
  return true;
}

bool WindowRectOnScreen(HWND hwnd, RECT* rc) {
  Rect r;
  if (!rc || !RectsOnScreen(hwnd, &r, nullptr)) return false;
  *rc = r.ToRECT();
  return true;
}

static bool Overlap(const Rect& a, const Rect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// The walk, in the window layer's own coordinates: `cuts` are the windows above that
// reach into `area`.
static bool WalkVisible(HWND hwnd, bool client, bool clipChildren, const Rect* limit, Rect* area,
                        std::vector<Rect>* cuts) {
  cuts->clear();
  Window* w = GetWindowPtr(hwnd);
  if (!w || IsDesktop(hwnd) || !WalkReallyVisible(hwnd)) return false;
  // Subtracting the windows above and intersecting with the ancestors' client areas
  // commute, so the area is one box and the cuts are the boxes that reach into it.
  Rect screen = WindowOnScreen(w);
  Rect box = client ? w->client.Offset(screen.left, screen.top) : screen;
  if (limit) box = Intersect(box, *limit);
  static auto& above = *new std::vector<Window*>;  // whose window rectangles are cut away
  above.clear();
  auto cutSiblingsAbove = [&](Window* parent, HWND of) {
    for (HWND s : parent->children) {
      if (s == of) break;
      if (Window* sw = GetWindowPtr(s); sw && (sw->style & WS_VISIBLE)) above.push_back(sw);
    }
  };
  if (client && clipChildren && (w->style & WS_CLIPCHILDREN))
    for (HWND c : w->children)
      if (Window* cw = GetWindowPtr(c); cw && (cw->style & WS_VISIBLE)) above.push_back(cw);
  for (Window* a = w; a && !IsDesktop(a->hwnd);) {
    Window* parent = GetWindowPtr(a->parent);
    if (!parent) break;
    bool top = !(a->style & WS_CHILD) || IsDesktop(parent->hwnd);
    if (!top) box = Intersect(box, ClientOnScreen(parent));
    if (top || (a->style & WS_CLIPSIBLINGS)) cutSiblingsAbove(parent, a->hwnd);
    if (top) break;
    a = parent;
  }
  if (box.Empty()) return false;
  for (Window* o : above)
    if (Rect r = WindowOnScreen(o); Overlap(r, box)) cuts->push_back(r);
  *area = box;
  return true;
}

static void ToRects(const Rect& box, const std::vector<Rect>& boxes, RECT* area, std::vector<RECT>* cuts) {
  *area = box.ToRECT();
  cuts->clear();
  for (const Rect& c : boxes) cuts->push_back(c.ToRECT());
}

bool WalkVisibleArea(HWND hwnd, bool client, bool clipChildren, const RECT* limit, RECT* area, std::vector<RECT>* cuts) {
  static auto& boxes = *new std::vector<Rect>;
  Rect box, limitBox = limit ? Rect::From(*limit) : Rect{};
  cuts->clear();
  if (!WalkVisible(hwnd, client, clipChildren, limit ? &limitBox : nullptr, &box, &boxes)) return false;
  ToRects(box, boxes, area, cuts);
  return true;
}

// The last walks of the tree, unlimited, for the generation they were made at. A limit
// narrows a kept walk to the answer a limited walk gives: the area is a chain of
// intersections, which the limit joins in any order, and the cuts are the windows above
// that reach into the area, of which those reaching into the narrower area remain, in
// their order.
namespace {
struct KeptWalk {
  HWND hwnd = nullptr;
  bool client = false, clipChildren = false;
  bool visible = false;
  Rect area;
  std::vector<Rect> cuts;
};
struct KeptWalks {
  static constexpr size_t kSize = 8;
  uint64_t generation = 0;
  size_t used = 0, next = 0;  // entries filled; the one to replace when all are
  size_t last = 0;            // the last answer: a window repainting asks again
  KeptWalk walks[kSize];
};
KeptWalks& Walks() {
  static auto& walks = *new KeptWalks;  // for the process, as the window layer's state
  return walks;
}

bool SameAsWalk(HWND hwnd, bool client, bool clipChildren, const RECT* limit, bool visible, const RECT& area,
                const std::vector<RECT>& cuts) {
  static auto& walked = *new std::vector<RECT>;
  RECT walkedArea{};
  if (WalkVisibleArea(hwnd, client, clipChildren, limit, &walkedArea, &walked) != visible) return false;
  if (!visible) return true;
  auto same = [](const RECT& a, const RECT& b) { return Rect::From(a) == Rect::From(b); };
  return same(walkedArea, area) && std::equal(walked.begin(), walked.end(), cuts.begin(), cuts.end(), same);
}
}  // namespace

bool VisibleArea(HWND hwnd, bool client, bool clipChildren, const RECT* limit, RECT* area, std::vector<RECT>* cuts) {
  KeptWalks& k = Walks();
  const uint64_t generation = State().treeGeneration;
  if (k.generation != generation) k.generation = generation, k.used = 0, k.next = 0;
  auto kept = [&](const KeptWalk& e) { return e.hwnd == hwnd && e.client == client && e.clipChildren == clipChildren; };
  KeptWalk* walk = nullptr;
  if (k.last < k.used && kept(k.walks[k.last])) {
    walk = &k.walks[k.last];
  } else {
    for (size_t i = 0; i < k.used && !walk; ++i)
      if (kept(k.walks[i])) walk = &k.walks[k.last = i];
  }
  if (!walk) {
    walk = &k.walks[k.last = k.next];
    k.next = (k.next + 1) % KeptWalks::kSize;
    if (k.used < KeptWalks::kSize) ++k.used;
    walk->hwnd = hwnd, walk->client = client, walk->clipChildren = clipChildren;
    walk->visible = WalkVisible(hwnd, client, clipChildren, nullptr, &walk->area, &walk->cuts);
  }
  cuts->clear();
  bool visible = false;
  if (walk->visible) {
    Rect box = walk->area;
    if (limit) {
      box.left = std::max<int>(box.left, limit->left), box.top = std::max<int>(box.top, limit->top);
      box.right = std::min<int>(box.right, limit->right), box.bottom = std::min<int>(box.bottom, limit->bottom);
    }
    if ((visible = !box.Empty())) {
      *area = {static_cast<SHORT>(box.left), static_cast<SHORT>(box.top), static_cast<SHORT>(box.right),
               static_cast<SHORT>(box.bottom)};
      for (const Rect& c : walk->cuts)
        if (!limit || Overlap(c, box)) cuts->push_back(c.ToRECT());
    }
  }
  ORVEK_INVARIANT(SameAsWalk(hwnd, client, clipChildren, limit, visible, *area, *cuts),
                  "a kept visible area is what a walk of the windows finds");
  return visible;
}

static void VisitBottomUp(HWND hwnd, const std::function<void(HWND)>& f) {
  Window* w = GetWindowPtr(hwnd);
  if (!w || !(w->style & WS_VISIBLE)) return;
  f(hwnd);
  std::vector<HWND> children = w->children;
  for (auto it = children.rbegin(); it != children.rend(); ++it) VisitBottomUp(*it, f);
}

void ForEachVisibleWindowBottomUp(const std::function<void(HWND)>& f) {
  Window* d = GetWindowPtr(State().desktop);
  std::vector<HWND> top = d->children;
  for (auto it = top.rbegin(); it != top.rend(); ++it) VisitBottomUp(*it, f);
}

static bool RegionBox(HRGN rgn, Rect* box) {
  RECT r;
  if (GetRgnBox(rgn, &r) == 0) return false;  // ERROR
  *box = Rect::From(r);
  return true;
}

static void Validate(Window* w, const Rect* area) {
  if (!w->updatePending) return;
  if (!area || (area->left <= w->update.left && area->top <= w->update.top &&
                area->right >= w->update.right && area->bottom >= w->update.bottom)) {
    w->updatePending = false;
    w->update = {};
    w->erase = false;
    return;
  }
  // A rectangle that covers the whole width or height shrinks the box; any other
  // rectangle leaves it (the box stays a superset of what is invalid).
  Rect& u = w->update;
  if (area->left <= u.left && area->right >= u.right) {
    if (area->top <= u.top && area->bottom > u.top) u.top = area->bottom;
    else if (area->bottom >= u.bottom && area->top < u.bottom) u.bottom = area->top;
  } else if (area->top <= u.top && area->bottom >= u.bottom) {
    if (area->left <= u.left && area->right > u.left) u.left = area->right;
    else if (area->right >= u.right && area->left < u.right) u.right = area->left;
  }
  if (u.Empty()) {
    w->updatePending = false;
    w->update = {};
    w->erase = false;
  }
}

static void RedrawImpl(HWND hwnd, const Rect* area, UINT flags);

}  // namespace win::detail

using namespace win::detail;

void InvalidateRect(HWND hwnd, const RECT* rc, BOOL erase) {
  UINT flags = RDW_INVALIDATE | (erase ? RDW_ERASE : 0);
  // Asking again for all of a window that has all of it pending (a status line told of
  // every row fetched) changes nothing, when it has no children to pass it on to.
  if (Window* w = hwnd && !rc ? GetWindowPtr(hwnd) : nullptr;
      w && w->updatePending && (w->erase || !erase) && w->children.empty()) {
    Rect whole = ClientArea(w);
    const Rect& u = w->update;
    if (u.left == whole.left && u.top == whole.top && u.right == whole.right && u.bottom == whole.bottom) return;
  }
  // A window with no children to pass it on to takes it alone, as RedrawWindow would.
  if (Window* w = hwnd ? GetWindowPtr(hwnd) : nullptr; w && w->children.empty() && !IsDesktop(hwnd)) {
    Rect whole = ClientArea(w);
    if (IsReallyVisible(hwnd)) AddUpdate(w, rc ? Intersect(Rect::From(*rc), whole) : whole, erase);
    return;
  }
  if (!hwnd) {
    // Every window on the screen.
    for (HWND h : GetWindowPtr(State().desktop)->children)
      RedrawWindow(h, nullptr, nullptr, flags | RDW_ALLCHILDREN | RDW_FRAME);
    return;
  }
  RedrawWindow(hwnd, rc, nullptr, flags);
}

void InvalidateRgn(HWND hwnd, HRGN rgn, BOOL erase) {
  Rect box;
  if (rgn && RegionBox(rgn, &box)) {
    RECT r = box.ToRECT();
    InvalidateRect(hwnd, &r, erase);
  } else {
    InvalidateRect(hwnd, nullptr, erase);
  }
}

void ValidateRect(HWND hwnd, const RECT* rc) {
  if (!hwnd) hwnd = State().desktop;
  RedrawWindow(hwnd, rc, nullptr, RDW_VALIDATE);
}

void ValidateRgn(HWND hwnd, HRGN rgn) {
  Rect box;
  if (rgn && RegionBox(rgn, &box)) {
    RECT r = box.ToRECT();
    ValidateRect(hwnd, &r);
  } else {
    ValidateRect(hwnd, nullptr);
  }
}

// The background is erased by BeginPaint, which has the DC; asking to erase here leaves
// the erase pending for it.
BOOL GetUpdateRect(HWND hwnd, RECT* rc, BOOL) {
  Window* w = GetWindowPtr(hwnd);
  if (!w) return FALSE;
  bool pending = w->updatePending;
  if (rc) *rc = (pending ? w->update : Rect{}).ToRECT();
  return pending ? TRUE : FALSE;
}

void UpdateWindow(HWND hwnd) { RedrawWindow(hwnd, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN); }

namespace win::detail {
static void UpdateNow(HWND hwnd, bool children) {
  Window* w = GetWindowPtr(hwnd);
  if (!w || !IsReallyVisible(hwnd)) return;
  if (w->updatePending || w->internalPaint) {
    SendMessage(hwnd, WM_PAINT, 0, 0);
    if (!(w = GetWindowPtr(hwnd))) return;
  }
  if (!children) return;
  std::vector<HWND> kids = w->children;
  for (HWND c : kids) UpdateNow(c, true);
}

static void RedrawImpl(HWND hwnd, const Rect* area, UINT flags) {
  Window* w = GetWindowPtr(hwnd);
  if (!w) return;
  bool children = (flags & RDW_ALLCHILDREN) ||
                  (!(flags & RDW_NOCHILDREN) && !(w->style & WS_CLIPCHILDREN));
  Rect whole = ClientArea(w);
  Rect r = area ? Intersect(*area, whole) : whole;
  if (flags & RDW_INVALIDATE) {
    if (flags & RDW_FRAME) w->framePending = true;
    if (!IsDesktop(hwnd)) {
      InvalidateArea(w, r, flags & RDW_ERASE);
    }
    if (children)
      for (HWND h : w->children) {
        Window* c = GetWindowPtr(h);
        if (!c || !(c->style & WS_VISIBLE)) continue;
        Rect cc = c->client.Offset(c->rect.left, c->rect.top);
        Rect part = Intersect(r, cc);
        if (!Intersect(r, c->rect).Empty() && (flags & RDW_FRAME)) c->framePending = true;
        if (part.Empty()) continue;
        Rect local = part.Offset(-cc.left, -cc.top);
        RedrawImpl(h, &local, (flags & ~RDW_UPDATENOW & ~RDW_ERASENOW) |
                                  ((flags & RDW_ALLCHILDREN) ? RDW_ALLCHILDREN : 0));
      }
  }
  if (flags & RDW_INTERNALPAINT) {
    w->internalPaint = true;
    NotePaintMayBePending(hwnd);
  }
  if (flags & RDW_NOINTERNALPAINT) w->internalPaint = false;
  if (flags & RDW_VALIDATE) {
    if (flags & RDW_NOFRAME) w->framePending = false;
    Validate(w, area ? &r : nullptr);
    if (flags & RDW_NOERASE) w->erase = false;
    if (children)
      for (HWND h : w->children) {
        Window* c = GetWindowPtr(h);
        if (!c) continue;
        Rect cc = c->client.Offset(c->rect.left, c->rect.top);
        Rect part = Intersect(r, cc);
        if (part.Empty()) continue;
        Rect local = part.Offset(-cc.left, -cc.top);
        RedrawImpl(h, &local, flags & ~(RDW_UPDATENOW | RDW_ERASENOW | RDW_INVALIDATE));
      }
  }
}
}  // namespace win::detail

BOOL RedrawWindow(HWND hwnd, const RECT* rc, HRGN rgn, UINT flags) {
  if (!hwnd) hwnd = State().desktop;
  Window* w = GetWindowPtr(hwnd);
  if (!w) return FALSE;
  // A paint asked for without an area (a status line told of every row read) touches
  // no update region and no child: the window's flag alone.
  if (flags == RDW_INTERNALPAINT) {
    w->internalPaint = true;
    NotePaintMayBePending(hwnd);
    return TRUE;
  }
  Rect area;
  const Rect* ap = nullptr;
  if (rc) {
    area = Rect::From(*rc);
    ap = &area;
  } else if (rgn && RegionBox(rgn, &area)) {
    ap = &area;
  }
  RedrawImpl(hwnd, ap, flags);
  if (flags & RDW_UPDATENOW)
    UpdateNow(hwnd, (flags & RDW_ALLCHILDREN) || !(flags & RDW_NOCHILDREN));
  else if (flags & RDW_ERASENOW)
    UpdateNow(hwnd, false);
  return TRUE;
}
