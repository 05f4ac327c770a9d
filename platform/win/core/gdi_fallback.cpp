// Fallbacks for the graphics interface's side of the screen contract, used
// only when the graphics library is not linked into the platform: they keep
// the window manager usable (device contexts exist, nothing is drawn). The
// graphics library's own definitions take precedence over these weak ones.
#include <atomic>

#include "standin_gdi.h"
#include "windows.h"

namespace standin {
namespace {
std::atomic<int> g_cx{1280}, g_cy{1024};
std::atomic<uintptr_t> g_next_dc{0x70000};
}  // namespace

__attribute__((weak)) SIZE screen_size() {
  return SIZE{g_cx.load(), g_cy.load()};
}
__attribute__((weak)) void set_screen_size(int cx, int cy) {
  g_cx = cx;
  g_cy = cy;
}
__attribute__((weak)) HDC create_screen_dc(POINT, const RECT&) {
  return reinterpret_cast<HDC>(g_next_dc += 4);
}
__attribute__((weak)) void delete_screen_dc(HDC) {}
__attribute__((weak)) DWORD screen_pixel(int, int) {
  return 0;
}
__attribute__((weak)) bool save_screen_png(const wchar_t*, const RECT&) {
  return false;
}

}  // namespace standin

extern "C" {
__attribute__((weak)) int WINAPI FillRect(HDC, const RECT*, HBRUSH) {
  return 1;
}
__attribute__((weak)) HBRUSH WINAPI GetSysColorBrush(int index) {
  return reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(0x60000 + index * 4));
}
}
