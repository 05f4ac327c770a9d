// Global memory: fixed blocks whose handle is their address and moveable blocks reached through a
// handle and locked to get their address. Every handle is checked against the table, so a stale or
// foreign handle gives the documented failure instead of a crash.
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "winbase.h"

namespace {

struct Block {
  void* data = nullptr;
  SIZE_T size = 0;
  UINT flags = 0;
  UINT locks = 0;
  void* token = nullptr;  // identity of a moveable block's handle
};

struct Heap {
  std::mutex mutex;
  std::map<HGLOBAL, Block> blocks;
  std::map<const void*, HGLOBAL> by_address;
};

Heap& heap() {
  static Heap* h = new Heap;
  return *h;
}

Block* lookup(Heap& h, HGLOBAL hMem) {
  auto it = h.blocks.find(hMem);
  return it == h.blocks.end() ? nullptr : &it->second;
}

}  // namespace

extern "C" {

HGLOBAL GlobalAlloc(UINT uFlags, SIZE_T dwBytes) {
  Heap& h = heap();
  // A zero-byte block still gets storage so that its address is unique.
  void* data = std::calloc(1, dwBytes ? dwBytes : 1);
  if (data == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  std::lock_guard<std::mutex> lock(h.mutex);
  Block b;
  b.data = data;
  b.size = dwBytes;
  b.flags = uFlags;
  HGLOBAL handle = data;
  if (uFlags & GMEM_MOVEABLE) {
    b.token = std::malloc(1);
    handle = b.token;
  }
  h.blocks[handle] = b;
  h.by_address[data] = handle;
  return handle;
}

HGLOBAL GlobalReAlloc(HGLOBAL hMem, SIZE_T dwBytes, UINT uFlags) {
  Heap& h = heap();
  std::lock_guard<std::mutex> lock(h.mutex);
  Block* b = lookup(h, hMem);
  if (b == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (uFlags & GMEM_MODIFY) {
    return hMem;  // only the discardable attribute would change; the stand-in has none
  }
  const bool moveable = b->token != nullptr;
  // A block may move unless it is fixed without permission to move, or moveable but locked. Such a
  // block can still shrink (or keep its size) in place.
  const bool pinned = (!moveable && !(uFlags & GMEM_MOVEABLE)) || (moveable && b->locks > 0);
  if (pinned) {
    if (dwBytes > b->size) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    b->size = dwBytes;
    return hMem;
  }
  void* data = std::realloc(b->data, dwBytes ? dwBytes : 1);
  if (data == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  if ((uFlags & GMEM_ZEROINIT) && dwBytes > b->size)
    std::memset(static_cast<char*>(data) + b->size, 0, dwBytes - b->size);
  Block moved = *b;
  h.by_address.erase(b->data);
  moved.data = data;
  moved.size = dwBytes;
  HGLOBAL handle = hMem;
  if (!moveable) {
    h.blocks.erase(hMem);
    handle = data;
  }
  h.blocks[handle] = moved;
  h.by_address[data] = handle;
  return handle;
}

LPVOID GlobalLock(HGLOBAL hMem) {
  Heap& h = heap();
  std::lock_guard<std::mutex> lock(h.mutex);
  Block* b = lookup(h, hMem);
  if (b == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (b->token && b->locks < GMEM_LOCKCOUNT) ++b->locks;
  return b->data;
}

BOOL GlobalUnlock(HGLOBAL hMem) {
  Heap& h = heap();
  std::lock_guard<std::mutex> lock(h.mutex);
  Block* b = lookup(h, hMem);
  if (b == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (b->token == nullptr) return TRUE;
  if (b->locks == 0) {
    SetLastError(ERROR_NOT_LOCKED);
    return FALSE;
  }
  --b->locks;
  if (b->locks == 0) SetLastError(NO_ERROR);
  return b->locks > 0;
}

SIZE_T GlobalSize(HGLOBAL hMem) {
  Heap& h = heap();
  std::lock_guard<std::mutex> lock(h.mutex);
  Block* b = lookup(h, hMem);
  if (b == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return b->size;
}

UINT GlobalFlags(HGLOBAL hMem) {
  Heap& h = heap();
  std::lock_guard<std::mutex> lock(h.mutex);
  Block* b = lookup(h, hMem);
  if (b == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return GMEM_INVALID_HANDLE;
  }
  return b->locks & GMEM_LOCKCOUNT;
}

HGLOBAL GlobalHandle(LPCVOID pMem) {
  Heap& h = heap();
  std::lock_guard<std::mutex> lock(h.mutex);
  auto it = h.by_address.find(pMem);
  if (it == h.by_address.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return it->second;
}

HGLOBAL GlobalFree(HGLOBAL hMem) {
  if (hMem == nullptr) return nullptr;
  Heap& h = heap();
  std::lock_guard<std::mutex> lock(h.mutex);
  Block* b = lookup(h, hMem);
  if (b == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return hMem;
  }
  h.by_address.erase(b->data);
  std::free(b->data);
  std::free(b->token);
  h.blocks.erase(hMem);
  return nullptr;
}

HLOCAL LocalAlloc(UINT uFlags, SIZE_T uBytes) {
  return GlobalAlloc(uFlags, uBytes);
}
HLOCAL LocalFree(HLOCAL hMem) {
  return GlobalFree(hMem);
}

}  // extern "C"
