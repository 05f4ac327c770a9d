// The image list's own representation, shared by its drawing and its drag
// operation. Pixels are kept as 0x00RRGGBB (as DIB sections hold them) with
// one transparency flag per pixel.
#pragma once
#include <cstdint>
#include <vector>

#include "commctrl.h"

struct _IMAGELIST {
  struct Image {
    std::vector<DWORD> pixels_;       // cx * cy, row by row, 0x00RRGGBB
    std::vector<uint8_t> transparent_;  // cx * cy; 1 where the mask hides the pixel
  };

  int cx_ = 0;
  int cy_ = 0;
  UINT flags_ = 0;  // ILC_ creation flags
  int grow_ = 0;
  std::vector<Image> images_;
  COLORREF bk_ = CLR_NONE;  // background for masked pixels; CLR_NONE draws them transparently
  int overlays_[15];        // image index of overlay 1..15, -1 when unset
  HBITMAP info_image_ = nullptr;  // strips handed out by ImageList_GetImageInfo, rebuilt on demand
  HBITMAP info_mask_ = nullptr;
  bool info_stale_ = true;
};

namespace standin::controls {

// The list behind a handle, or null for a handle that is not a live list.
_IMAGELIST* image_list_of(HIMAGELIST himl);

// A new list holding one image: `back` at (0,0) with `front` drawn over it
// transparently at (dx,dy). Null on bad arguments.
HIMAGELIST merge_images(HIMAGELIST back, int back_index, HIMAGELIST front, int front_index, int dx, int dy);

}  // namespace standin::controls
