// The stand-in's own control surface for the graphics interface: the virtual
// screen that every window paints into. Not part of the real platform's API;
// the windowing system and the test harness use it.
#pragma once
#include <cstddef>
#include <vector>

#include "windef.h"

namespace standin {

// Size of the virtual desktop surface in pixels (default 1280 x 1024).
SIZE screen_size();
void set_screen_size(int cx, int cy);

// A device context that draws onto the screen surface. Logical (0,0) maps to
// the screen point `origin`; output is clipped to `clip` (screen coordinates).
// The windowing system creates these for GetDC/BeginPaint and frees them with
// delete_screen_dc when the DC is released.
HDC create_screen_dc(POINT origin, const RECT& clip);
void delete_screen_dc(HDC hdc);

// Pixels of the screen surface, 0x00RRGGBB, row-major.
DWORD screen_pixel(int x, int y);

// What changed on the screen, for whoever shows it: the areas drawn on since the last call (screen
// coordinates; they may overlap, none lies inside another). Every output through a screen DC adds
// the part of the DC's clip it may have touched; resizing the screen adds all of it. Taking them
// empties the list, so one presenter reads them.
std::vector<RECT> take_screen_damage();
// Copies a part of the screen (clipped to it) into an image the size of the screen: screen pixel
// (x, y) goes to image[y * stride + x]. False when nothing of the area is on the screen.
bool copy_screen_area(const RECT& area, DWORD* image, ptrdiff_t stride);

// Save a part of the screen (screen coordinates) as a PNG file. Returns false
// if the file cannot be written.
bool save_screen_png(const wchar_t* path, const RECT& area);

}  // namespace standin
