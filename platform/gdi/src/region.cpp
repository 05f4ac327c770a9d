// Regions as lists of disjoint rectangles, and the region API.
#include <algorithm>

#include "gdi_internal.h"

namespace standin::gdi {
namespace {

bool empty(const RECT& r) {
  return r.right <= r.left || r.bottom <= r.top;
}

RECT normalized(int x1, int y1, int x2, int y2) {
  return RECT{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

// The parts of `a` outside `b`: at most four rectangles.
void subtract(const RECT& a, const RECT& b, std::vector<RECT>& out) {
  RECT i;
  if (!IntersectRect(&i, &a, &b)) {
    out.push_back(a);
    return;
  }
  if (a.top < i.top) out.push_back(RECT{a.left, a.top, a.right, i.top});
  if (i.bottom < a.bottom) out.push_back(RECT{a.left, i.bottom, a.right, a.bottom});
  if (a.left < i.left) out.push_back(RECT{a.left, i.top, i.left, i.bottom});
  if (i.right < a.right) out.push_back(RECT{i.right, i.top, a.right, i.bottom});
}

std::vector<RECT> difference(const std::vector<RECT>& a, const std::vector<RECT>& b) {
  std::vector<RECT> cur = a;
  for (const RECT& cut : b) {
    std::vector<RECT> next;
    for (const RECT& r : cur) subtract(r, cut, next);
    cur.swap(next);
  }
  return cur;
}

// Joins rectangles that share a whole edge, so that a region that is one
// rectangle reports itself as simple.
void coalesce(std::vector<RECT>& rects) {
  bool merged = true;
  while (merged) {
    merged = false;
    for (size_t i = 0; i < rects.size() && !merged; ++i) {
      for (size_t j = i + 1; j < rects.size() && !merged; ++j) {
        RECT& a = rects[i];
        const RECT& b = rects[j];
        if (a.top == b.top && a.bottom == b.bottom && (a.right == b.left || b.right == a.left)) {
          a.left = std::min(a.left, b.left);
          a.right = std::max(a.right, b.right);
          merged = true;
        } else if (a.left == b.left && a.right == b.right && (a.bottom == b.top || b.bottom == a.top)) {
          a.top = std::min(a.top, b.top);
          a.bottom = std::max(a.bottom, b.bottom);
          merged = true;
        }
        if (merged) rects.erase(rects.begin() + static_cast<ptrdiff_t>(j));
      }
    }
  }
}

GdiObject* region_object(HRGN h) {
  return find_object(h, OBJ_REGION);
}

}  // namespace

RECT Region::box() const {
  RECT b{0, 0, 0, 0};
  for (const RECT& r : rects_) {
    if (IsRectEmpty(&b))
      b = r;
    else
      UnionRect(&b, &b, &r);
  }
  return b;
}

bool Region::contains(int x, int y) const {
  for (const RECT& r : rects_)
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
  return false;
}

void Region::offset(int dx, int dy) {
  for (RECT& r : rects_) OffsetRect(&r, dx, dy);
}

void Region::add_disjoint(const RECT& r) {
  if (empty(r)) return;
  std::vector<RECT> add = difference({r}, rects_);
  rects_.insert(rects_.end(), add.begin(), add.end());
  coalesce(rects_);
}

Region Region::combine(const Region& a, const Region& b, int mode) {
  Region out;
  switch (mode) {
    case RGN_AND:
      for (const RECT& ra : a.rects_)
        for (const RECT& rb : b.rects_) {
          RECT i;
          if (IntersectRect(&i, &ra, &rb)) out.rects_.push_back(i);
        }
      break;
    case RGN_OR: {
      out.rects_ = a.rects_;
      std::vector<RECT> add = difference(b.rects_, a.rects_);
      out.rects_.insert(out.rects_.end(), add.begin(), add.end());
      break;
    }
    case RGN_XOR: {
      out.rects_ = difference(a.rects_, b.rects_);
      std::vector<RECT> add = difference(b.rects_, a.rects_);
      out.rects_.insert(out.rects_.end(), add.begin(), add.end());
      break;
    }
    case RGN_DIFF:
      out.rects_ = difference(a.rects_, b.rects_);
      break;
    default:
      out.rects_ = a.rects_;
      break;
  }
  coalesce(out.rects_);
  return out;
}

}  // namespace standin::gdi

using namespace standin::gdi;

extern "C" {

HRGN WINAPI CreateRectRgn(int x1, int y1, int x2, int y2) {
  Lock lock(gdi_mutex());
  GdiObject o;
  o.type_ = OBJ_REGION;
  RECT r = normalized(x1, y1, x2, y2);
  if (!empty(r)) o.region_.rects_.push_back(r);
  return static_cast<HRGN>(add_object(std::move(o)));
}

HRGN WINAPI CreateRectRgnIndirect(const RECT* r) {
  if (!r) return nullptr;
  return CreateRectRgn(r->left, r->top, r->right, r->bottom);
}

BOOL WINAPI SetRectRgn(HRGN h, int left, int top, int right, int bottom) {
  Lock lock(gdi_mutex());
  GdiObject* o = region_object(h);
  if (!o) return FALSE;
  o->region_.rects_.clear();
  RECT r = normalized(left, top, right, bottom);
  if (!empty(r)) o->region_.rects_.push_back(r);
  return TRUE;
}

int WINAPI CombineRgn(HRGN dst, HRGN src1, HRGN src2, int mode) {
  Lock lock(gdi_mutex());
  GdiObject* d = region_object(dst);
  GdiObject* a = region_object(src1);
  GdiObject* b = mode == RGN_COPY ? a : region_object(src2);
  if (!d || !a || !b || mode < RGN_MIN || mode > RGN_MAX) return ERROR;
  Region result = Region::combine(a->region_, b->region_, mode);
  d->region_ = std::move(result);
  return d->region_.complexity();
}

int WINAPI OffsetRgn(HRGN h, int x, int y) {
  Lock lock(gdi_mutex());
  GdiObject* o = region_object(h);
  if (!o) return ERROR;
  o->region_.offset(x, y);
  return o->region_.complexity();
}

BOOL WINAPI PtInRegion(HRGN h, int x, int y) {
  Lock lock(gdi_mutex());
  GdiObject* o = region_object(h);
  return o && o->region_.contains(x, y);
}

BOOL WINAPI RectInRegion(HRGN h, const RECT* r) {
  Lock lock(gdi_mutex());
  GdiObject* o = region_object(h);
  if (!o || !r) return FALSE;
  RECT n = normalized(r->left, r->top, r->right, r->bottom);
  for (const RECT& x : o->region_.rects_) {
    RECT i;
    if (IntersectRect(&i, &x, &n)) return TRUE;
  }
  return FALSE;
}

BOOL WINAPI EqualRgn(HRGN h1, HRGN h2) {
  Lock lock(gdi_mutex());
  GdiObject* a = region_object(h1);
  GdiObject* b = region_object(h2);
  if (!a || !b) return FALSE;
  return Region::combine(a->region_, b->region_, RGN_XOR).rects_.empty();
}

int WINAPI GetRgnBox(HRGN h, LPRECT out) {
  Lock lock(gdi_mutex());
  GdiObject* o = region_object(h);
  if (!o || !out) return ERROR;
  *out = o->region_.box();
  return o->region_.complexity();
}

}  // extern "C"
