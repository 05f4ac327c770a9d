// The stand-in's own observation points for the common controls, for tests
// and the demo. Not part of the real platform's API.
#pragma once
#include "commctrl.h"

namespace standin {

// Where the image-list drag operation stands, as ImageList_BeginDrag,
// DragEnter, DragMove, DragShowNolock, DragLeave and EndDrag left it.
struct DragImageState {
  bool dragging;          // between BeginDrag and EndDrag
  bool shown;             // the image is currently drawn
  HWND lock_window;       // the window given to DragEnter (null: the desktop)
  POINT position;         // last point given to DragEnter/DragMove, relative to lock_window's window rect
  POINT hotspot;          // hotspot of the drag image (with any cursor image combined)
  HIMAGELIST image_list;  // the list ImageList_GetDragImage returns (a copy of the tracked image)
  int image_count;        // images in that list
};
DragImageState drag_image_state();

}  // namespace standin
