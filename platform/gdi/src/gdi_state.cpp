// The object table, the stock objects, the screen surface and the screen
// side of the contract with the window manager.
#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "gdi_internal.h"

namespace standin::gdi {
namespace {

struct Table {
  std::unordered_map<uintptr_t, GdiObject> objects_;
  std::unordered_map<uintptr_t, DeviceContext> dcs_;
  uintptr_t next_ = 0x00A10000;  // handles are never reused
  HGDIOBJ stock_[DC_PEN + 1] = {};
  HGDIOBJ default_bitmap_ = nullptr;
};

Table& table() {
  static Table t;
  return t;
}

HGDIOBJ make_stock_pen(int style, COLORREF c) {
  GdiObject o;
  o.type_ = OBJ_PEN;
  o.stock_ = true;
  o.pen_.log_ = LOGPEN{static_cast<UINT>(style), POINT{1, 0}, c};
  return add_object(std::move(o));
}

HGDIOBJ make_stock_brush(UINT style, COLORREF c) {
  GdiObject o;
  o.type_ = OBJ_BRUSH;
  o.stock_ = true;
  o.brush_.log_ = LOGBRUSH{style, c, 0};
  return add_object(std::move(o));
}

HGDIOBJ make_stock_font(LONG height, LONG weight, BYTE pitch, const wchar_t* face) {
  GdiObject o;
  o.type_ = OBJ_FONT;
  o.stock_ = true;
  LOGFONTW& lf = o.font_.log_;
  memset(&lf, 0, sizeof(lf));
  lf.lfHeight = height;
  lf.lfWeight = weight;
  lf.lfPitchAndFamily = pitch;
  wcsncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
  return add_object(std::move(o));
}

void make_stock_objects(Table& t) {
  t.stock_[WHITE_BRUSH] = make_stock_brush(BS_SOLID, RGB(255, 255, 255));
  t.stock_[LTGRAY_BRUSH] = make_stock_brush(BS_SOLID, RGB(192, 192, 192));
  t.stock_[GRAY_BRUSH] = make_stock_brush(BS_SOLID, RGB(128, 128, 128));
  t.stock_[DKGRAY_BRUSH] = make_stock_brush(BS_SOLID, RGB(64, 64, 64));
  t.stock_[BLACK_BRUSH] = make_stock_brush(BS_SOLID, RGB(0, 0, 0));
  t.stock_[NULL_BRUSH] = make_stock_brush(BS_NULL, 0);
  t.stock_[WHITE_PEN] = make_stock_pen(PS_SOLID, RGB(255, 255, 255));
  t.stock_[BLACK_PEN] = make_stock_pen(PS_SOLID, RGB(0, 0, 0));
  t.stock_[NULL_PEN] = make_stock_pen(PS_NULL, 0);
  // The platform's interface fonts all resolve to DejaVu Sans (Mono for the
  // fixed ones); negative heights are character heights, positive ones cells.
  t.stock_[OEM_FIXED_FONT] = make_stock_font(12, FW_NORMAL, FIXED_PITCH | FF_MODERN, L"Terminal");
  t.stock_[ANSI_FIXED_FONT] = make_stock_font(12, FW_NORMAL, FIXED_PITCH | FF_MODERN, L"Courier");
  t.stock_[ANSI_VAR_FONT] = make_stock_font(12, FW_NORMAL, VARIABLE_PITCH | FF_SWISS, L"MS Sans Serif");
  t.stock_[SYSTEM_FONT] = make_stock_font(16, FW_BOLD, VARIABLE_PITCH | FF_SWISS, L"System");
  t.stock_[DEVICE_DEFAULT_FONT] = make_stock_font(16, FW_BOLD, VARIABLE_PITCH | FF_SWISS, L"System");
  t.stock_[SYSTEM_FIXED_FONT] = make_stock_font(15, FW_NORMAL, FIXED_PITCH | FF_MODERN, L"Fixedsys");
  t.stock_[DEFAULT_GUI_FONT] = make_stock_font(-11, FW_NORMAL, VARIABLE_PITCH | FF_SWISS, L"MS Shell Dlg");
  // The DC brush and pen take their colour from the DC they are selected in.
  t.stock_[DC_BRUSH] = make_stock_brush(BS_SOLID, RGB(255, 255, 255));
  t.stock_[DC_PEN] = make_stock_pen(PS_SOLID, RGB(0, 0, 0));
  // A memory DC starts with a one-pixel monochrome bitmap selected.
  GdiObject bm;
  bm.type_ = OBJ_BITMAP;
  bm.stock_ = true;
  bm.bitmap_.surface_ = std::make_shared<Surface>();
  bm.bitmap_.surface_->mono_ = true;
  bm.bitmap_.surface_->bits_pixel_ = 1;
  bm.bitmap_.surface_->allocate(1, 1, 0);
  t.default_bitmap_ = add_object(std::move(bm));
}

Table& ready_table() {
  Table& t = table();
  if (!t.stock_[WHITE_BRUSH]) make_stock_objects(t);
  return t;
}

}  // namespace

std::recursive_mutex& gdi_mutex() {
  static std::recursive_mutex m;
  return m;
}

void Surface::allocate(int cx, int cy, uint32_t fill) {
  width_ = std::max(cx, 0);
  height_ = std::max(cy, 0);
  own_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_) + 1, fill);
  base_ = own_.data();
  stride_ = width_;
}

HGDIOBJ add_object(GdiObject obj) {
  Table& t = table();
  t.next_ += 4;
  t.objects_.emplace(t.next_, std::move(obj));
  return reinterpret_cast<HGDIOBJ>(t.next_);
}

GdiObject* find_object(HGDIOBJ h, DWORD type) {
  Table& t = ready_table();
  auto it = t.objects_.find(reinterpret_cast<uintptr_t>(h));
  if (it == t.objects_.end()) return nullptr;
  if (type && it->second.type_ != type) return nullptr;
  return &it->second;
}

void remove_object(HGDIOBJ h) {
  table().objects_.erase(reinterpret_cast<uintptr_t>(h));
}

DeviceContext* find_dc(HDC hdc) {
  Table& t = ready_table();
  auto it = t.dcs_.find(reinterpret_cast<uintptr_t>(hdc));
  return it == t.dcs_.end() ? nullptr : &it->second;
}

HGDIOBJ stock_object(int index) {
  Table& t = ready_table();
  if (index < 0 || index > DC_PEN || index == 9 || index == DEFAULT_PALETTE) return nullptr;
  return t.stock_[index];
}

HDC add_dc(DeviceContext dc) {
  Table& t = ready_table();
  dc.state_.pen_ = static_cast<HPEN>(t.stock_[BLACK_PEN]);
  dc.state_.brush_ = static_cast<HBRUSH>(t.stock_[WHITE_BRUSH]);
  dc.state_.font_ = static_cast<HFONT>(t.stock_[SYSTEM_FONT]);
  if (!dc.screen_) dc.state_.bitmap_ = static_cast<HBITMAP>(t.default_bitmap_);
  t.next_ += 4;
  t.dcs_.emplace(t.next_, std::move(dc));
  return reinterpret_cast<HDC>(t.next_);
}

bool remove_dc(HDC hdc) {
  Table& t = table();
  auto it = t.dcs_.find(reinterpret_cast<uintptr_t>(hdc));
  if (it == t.dcs_.end()) return false;
  if (GdiObject* bm = find_object(it->second.state_.bitmap_, OBJ_BITMAP)) bm->bitmap_.selected_in_ = nullptr;
  t.dcs_.erase(it);
  return true;
}

// Whether any DC (current or saved state) holds the object.
bool object_in_use(HGDIOBJ h) {
  for (auto& [handle, dc] : table().dcs_) {
    auto holds = [h](const DcState& s) {
      return s.pen_ == h || s.brush_ == h || s.font_ == h || s.bitmap_ == h;
    };
    if (holds(dc.state_)) return true;
    for (const DcState& s : dc.saved_)
      if (holds(s)) return true;
  }
  return false;
}

HBITMAP default_bitmap() {
  return static_cast<HBITMAP>(ready_table().default_bitmap_);
}

Surface& screen() {
  static Surface s;
  if (!s.base_) s.allocate(1280, 1024, to_pixel(GetSysColor(COLOR_DESKTOP)));
  return s;
}

Surface* dc_surface(DeviceContext& dc) {
  if (dc.screen_) return &screen();
  GdiObject* bm = find_object(dc.state_.bitmap_, OBJ_BITMAP);
  return bm ? bm->bitmap_.surface_.get() : nullptr;
}

namespace {

// The screen areas drawn on since the presenter last took them: disjoint from containment (no
// rectangle lies inside another), at most kMaxDamage of them, beyond which they merge into one.
std::vector<RECT>& screen_damage() {
  static std::vector<RECT> damage;
  return damage;
}
constexpr size_t kMaxDamage = 64;

void add_damage(const RECT& r) {
  if (r.right <= r.left || r.bottom <= r.top) return;
  std::vector<RECT>& damage = screen_damage();
  auto inside = [](const RECT& a, const RECT& b) {
    return a.left >= b.left && a.top >= b.top && a.right <= b.right && a.bottom <= b.bottom;
  };
  for (const RECT& d : damage)
    if (inside(r, d)) return;
  std::erase_if(damage, [&](const RECT& d) { return inside(d, r); });
  damage.push_back(r);
  if (damage.size() <= kMaxDamage) return;
  RECT all = damage.front();
  for (const RECT& d : damage) UnionRect(&all, &all, &d);
  damage.assign(1, all);
}

}  // namespace

Surface* dc_output(DeviceContext& dc) {
  if (!dc.screen_) return dc_surface(dc);
  Surface& s = screen();
  RECT bounds{0, 0, s.width_, s.height_}, area;
  if (!IntersectRect(&area, &dc.base_clip_, &bounds)) return &s;
  if (dc.state_.has_clip_) {
    RECT box = dc.state_.clip_.box();
    OffsetRect(&box, dc.origin_.x, dc.origin_.y);
    if (!IntersectRect(&area, &area, &box)) return &s;
  }
  add_damage(area);
  return &s;
}

}  // namespace standin::gdi

namespace standin {

using namespace gdi;

SIZE screen_size() {
  Lock lock(gdi_mutex());
  Surface& s = screen();
  return SIZE{s.width_, s.height_};
}

void set_screen_size(int cx, int cy) {
  Lock lock(gdi_mutex());
  Surface& s = screen();
  s.allocate(std::max(cx, 1), std::max(cy, 1), to_pixel(GetSysColor(COLOR_DESKTOP)));
  screen_damage().assign(1, RECT{0, 0, s.width_, s.height_});
}

HDC create_screen_dc(POINT origin, const RECT& clip) {
  Lock lock(gdi_mutex());
  DeviceContext dc;
  dc.screen_ = true;
  dc.origin_ = origin;
  Surface& s = screen();
  RECT bounds{0, 0, s.width_, s.height_};
  IntersectRect(&dc.base_clip_, &clip, &bounds);
  return add_dc(std::move(dc));
}

void delete_screen_dc(HDC hdc) {
  Lock lock(gdi_mutex());
  DeviceContext* dc = find_dc(hdc);
  if (dc && dc->screen_) remove_dc(hdc);
}

DWORD screen_pixel(int x, int y) {
  Lock lock(gdi_mutex());
  Surface& s = screen();
  return s.contains(x, y) ? s.get(x, y) : 0;
}

std::vector<RECT> take_screen_damage() {
  Lock lock(gdi_mutex());
  std::vector<RECT> out;
  out.swap(screen_damage());
  return out;
}

bool copy_screen_area(const RECT& area, DWORD* image, ptrdiff_t stride) {
  Lock lock(gdi_mutex());
  Surface& s = screen();
  RECT bounds{0, 0, s.width_, s.height_}, r;
  if (!image || !IntersectRect(&r, &area, &bounds)) return false;
  const size_t n = static_cast<size_t>(r.right - r.left) * sizeof(DWORD);
  for (int y = r.top; y < r.bottom; ++y) memcpy(image + stride * y + r.left, s.row(y) + r.left, n);
  return true;
}

}  // namespace standin
