// The image lists' drag operation: one drag image at a time, drawn onto the
// lock window (or the screen) over the pixels it hides, which are saved and
// put back when it moves or is hidden.
//
// Known gap: DragEnter does not lock the window's updates; a window that
// repaints under a shown drag image paints over it until the next move.
#include <algorithm>

#include "imagelist_internal.h"
#include "standin_controls.h"

namespace standin::controls {
namespace {

struct DragState {
  bool dragging_ = false;
  bool shown_ = false;
  HWND lock_ = nullptr;
  POINT pos_{};  // relative to the lock window's window rect
  HIMAGELIST tracked_ = nullptr;  // a copy of the tracked image
  POINT tracked_hotspot_{};
  HIMAGELIST combined_ = nullptr;  // tracked image merged with the cursor image, if any
  POINT combined_hotspot_{};
  HBITMAP saved_ = nullptr;  // pixels under the shown image
  POINT saved_at_{};
  SIZE saved_size_{};
};

DragState& drag() {
  static DragState d;
  return d;
}

HIMAGELIST current_image(const DragState& d) { return d.combined_ ? d.combined_ : d.tracked_; }
POINT current_hotspot(const DragState& d) { return d.combined_ ? d.combined_hotspot_ : d.tracked_hotspot_; }

HDC lock_dc(const DragState& d) { return d.lock_ ? GetWindowDC(d.lock_) : GetDC(nullptr); }

void hide(DragState& d) {
  if (!d.shown_) return;
  d.shown_ = false;
  if (!d.saved_) return;
  HDC dc = lock_dc(d);
  if (dc) {
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, d.saved_);
    BitBlt(dc, d.saved_at_.x, d.saved_at_.y, d.saved_size_.cx, d.saved_size_.cy, mem, 0, 0, SRCCOPY);
    SelectObject(mem, old);
    DeleteDC(mem);
    ReleaseDC(d.lock_, dc);
  }
  DeleteObject(d.saved_);
  d.saved_ = nullptr;
}

void show(DragState& d) {
  if (d.shown_ || !d.dragging_) return;
  HIMAGELIST image = current_image(d);
  int cx = 0, cy = 0;
  ImageList_GetIconSize(image, &cx, &cy);
  POINT hot = current_hotspot(d);
  d.saved_at_ = POINT{d.pos_.x - hot.x, d.pos_.y - hot.y};
  d.saved_size_ = SIZE{cx, cy};
  HDC dc = lock_dc(d);
  if (dc) {
    d.saved_ = CreateCompatibleBitmap(dc, cx, cy);
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, d.saved_);
    BitBlt(mem, 0, 0, cx, cy, dc, d.saved_at_.x, d.saved_at_.y, SRCCOPY);
    SelectObject(mem, old);
    DeleteDC(mem);
    ImageList_Draw(image, 0, dc, d.saved_at_.x, d.saved_at_.y, ILD_TRANSPARENT);
    ReleaseDC(d.lock_, dc);
  }
  d.shown_ = true;
}

void end(DragState& d) {
  hide(d);
  if (d.combined_) ImageList_Destroy(d.combined_);
  if (d.tracked_) ImageList_Destroy(d.tracked_);
  d = DragState{};
}

}  // namespace
}  // namespace standin::controls

namespace standin {

DragImageState drag_image_state() {
  const controls::DragState& d = controls::drag();
  HIMAGELIST image = controls::current_image(d);
  return DragImageState{d.dragging_, d.shown_, d.lock_, d.pos_, controls::current_hotspot(d), image,
                        ImageList_GetImageCount(image)};
}

}  // namespace standin

using standin::controls::drag;

extern "C" {

BOOL WINAPI ImageList_BeginDrag(HIMAGELIST himl, int i, int dx, int dy) {
  _IMAGELIST* l = standin::controls::image_list_of(himl);
  if (!l || i < 0 || i >= ImageList_GetImageCount(himl)) return FALSE;
  auto& d = drag();
  standin::controls::end(d);
  // A copy of the one image, so the caller may change or destroy its list.
  HIMAGELIST copy = ImageList_Create(l->cx_, l->cy_, l->flags_, 1, 0);
  standin::controls::image_list_of(copy)->images_.push_back(l->images_[static_cast<size_t>(i)]);
  d.dragging_ = true;
  d.tracked_ = copy;
  d.tracked_hotspot_ = POINT{dx, dy};
  return TRUE;
}

BOOL WINAPI ImageList_DragEnter(HWND lock, int x, int y) {
  auto& d = drag();
  if (!d.dragging_) return FALSE;
  standin::controls::hide(d);
  d.lock_ = lock;
  d.pos_ = POINT{x, y};
  standin::controls::show(d);
  return TRUE;
}

BOOL WINAPI ImageList_DragMove(int x, int y) {
  auto& d = drag();
  if (!d.dragging_) return FALSE;
  bool was_shown = d.shown_;
  standin::controls::hide(d);
  d.pos_ = POINT{x, y};
  if (was_shown) standin::controls::show(d);
  return TRUE;
}

BOOL WINAPI ImageList_DragLeave(HWND) {
  auto& d = drag();
  if (!d.dragging_) return FALSE;
  standin::controls::hide(d);
  d.lock_ = nullptr;
  return TRUE;
}

void WINAPI ImageList_EndDrag(void) { standin::controls::end(drag()); }

BOOL WINAPI ImageList_DragShowNolock(BOOL show) {
  auto& d = drag();
  if (!d.dragging_) return FALSE;
  if (show)
    standin::controls::show(d);
  else
    standin::controls::hide(d);
  return TRUE;
}

// Combines the cursor image with the tracked image so that the cursor's
// hotspot falls on the drag position.
BOOL WINAPI ImageList_SetDragCursorImage(HIMAGELIST himl, int i, int dx, int dy) {
  auto& d = drag();
  if (!d.dragging_) return FALSE;
  int ox = d.tracked_hotspot_.x - dx, oy = d.tracked_hotspot_.y - dy;
  HIMAGELIST merged = standin::controls::merge_images(d.tracked_, 0, himl, i, ox, oy);
  if (!merged) return FALSE;
  bool was_shown = d.shown_;
  standin::controls::hide(d);
  if (d.combined_) ImageList_Destroy(d.combined_);
  d.combined_ = merged;
  d.combined_hotspot_ = POINT{d.tracked_hotspot_.x - std::min(0, ox), d.tracked_hotspot_.y - std::min(0, oy)};
  if (was_shown) standin::controls::show(d);
  return TRUE;
}

HIMAGELIST WINAPI ImageList_GetDragImage(POINT* pt, POINT* hotspot) {
  auto& d = drag();
  if (!d.dragging_) return nullptr;
  if (pt) *pt = d.pos_;
  if (hotspot) *hotspot = standin::controls::current_hotspot(d);
  return standin::controls::current_image(d);
}

}  // extern "C"
