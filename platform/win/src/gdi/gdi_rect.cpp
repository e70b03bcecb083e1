// MulDiv and the rectangle helpers. Rectangles are half-open: right and bottom
// lie outside, so an empty rectangle has right <= left or bottom <= top.
#include <algorithm>
#include <cstdint>

#include "platform/win/win_gdi.h"

extern "C" {

// Provides 16-bit style scaling and arithmetic on half-open rectangles for callers that may pass
// null pointers. Results built by SetRect, directly or through the inflate, offset and union
// helpers, are cut to 16 bits, while copies and intersections keep the fields as they are.
int MulDiv(int a, int b, int c) {
  if (c == 0) return -32768;
  int64_t num = int64_t(a) * b;
  int64_t den = c;
  // With the divisor positive, one rounding rule serves both signs, halves going away from zero: 5
  // * 3 / 2 gives (15 + 1) / 2 = 8, and -15 / 2 gives -8.
  if (den < 0) num = -num, den = -den;
  int64_t q = num >= 0 ? (num + den / 2) / den : -((-num + den / 2) / den);
  // -32768 stands for overflow and division by zero, but can also be a true quotient.
  if (q > 32767 || q < -32768) return -32768;
  return static_cast<int>(q);
}

void SetRect(RECT* r, int l, int t, int rt, int b) {
  if (!r) return;
  // Values beyond 16 bits wrap: 40000 becomes -25536.
  r->left = static_cast<SHORT>(l), r->top = static_cast<SHORT>(t);
  r->right = static_cast<SHORT>(rt), r->bottom = static_cast<SHORT>(b);
}
void SetRectEmpty(RECT* r) { SetRect(r, 0, 0, 0, 0); }
void CopyRect(RECT* d, const RECT* s) {
  if (d && s) *d = *s;
}
void InflateRect(RECT* r, int dx, int dy) {
  if (r) SetRect(r, r->left - dx, r->top - dy, r->right + dx, r->bottom + dy);
}
void OffsetRect(RECT* r, int dx, int dy) {
  if (r) SetRect(r, r->left + dx, r->top + dy, r->right + dx, r->bottom + dy);
}
BOOL IsRectEmpty(const RECT* r) { return !r || r->right <= r->left || r->bottom <= r->top; }
BOOL IntersectRect(RECT* d, const RECT* a, const RECT* b) {
  if (!d || !a || !b) return FALSE;
  // Worked out here rather than through the exported helpers: paints ask it per box.
  const RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
               std::min(a->bottom, b->bottom)};
  if (r.right <= r.left || r.bottom <= r.top) {
    *d = RECT{0, 0, 0, 0};
    return FALSE;
  }
  *d = r;
  return TRUE;
}
BOOL UnionRect(RECT* d, const RECT* a, const RECT* b) {
  if (!d || !a || !b) return FALSE;
  bool ea = IsRectEmpty(a), eb = IsRectEmpty(b);
  if (ea && eb) {
    SetRectEmpty(d);
    return FALSE;
  }
  // An empty rectangle adds nothing, wherever its corners lie.
  if (ea) *d = *b;
  else if (eb) *d = *a;
  else
    SetRect(d, std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
            std::max(a->bottom, b->bottom));
  return TRUE;
}
BOOL EqualRect(const RECT* a, const RECT* b) {
  return a && b && a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}
BOOL PtInRect(const RECT* r, POINT p) {
  return r && p.x >= r->left && p.x < r->right && p.y >= r->top && p.y < r->bottom;
}

}  // extern "C"
