// The tree's index from link and node addresses to items: one flat table of key and item, searched
// from the key's home slot onwards. A tree holds two keys for each of its items, so the index is
// kept as small as a slot allows (16 bytes, no block or chain per key) and a lookup reads one or two
// neighbouring slots in one cache line instead of following a chain through the heap.
#pragma once

#include <afxwin.h>
#include <commctrl.h>

#include <cstdint>
#include <cstring>

#include "wexmi.h"

class WEXUI_API CWEXItemMap {
 public:
  CWEXItemMap() = default;
  ~CWEXItemMap() { delete[] m_pSlots; }
  CWEXItemMap(const CWEXItemMap&) = delete;
  CWEXItemMap& operator=(const CWEXItemMap&) = delete;

  INT_PTR GetCount() const { return static_cast<INT_PTR>(m_nCount); }

  // The item of a key; false (and rValue unchanged) when the key is not in the map. Key 0 never is.
  BOOL Lookup(DWORD_PTR key, HTREEITEM& rValue) const {
    if (key == 0 || m_nCount == 0) return FALSE;
    for (size_t i = Home(key);; i = (i + 1) & m_nMask) {
      const Slot& slot = m_pSlots[i];
      if (slot.key == key) {
        rValue = slot.value;
        return TRUE;
      }
      if (slot.key == 0) return FALSE;
    }
  }

  // Asks the processor to bring the key's home slot into the cache, for a SetAt or Lookup of the key
  // a little later: a tree being filled learns each key some work before it stores it, and the
  // table of a large tree is larger than the caches.
  void Prefetch(DWORD_PTR key) const {
    if (m_pSlots != nullptr) __builtin_prefetch(&m_pSlots[Home(key)], 1);
  }

  // Maps the key to the item, replacing the item it had; key 0 is not stored.
  void SetAt(DWORD_PTR key, HTREEITEM value);
  // False when the key was not in the map.
  BOOL RemoveKey(DWORD_PTR key);
  // Empties the map; the table keeps its size for the items that come next.
  void RemoveAll() {
    if (m_pSlots != nullptr) std::memset(static_cast<void*>(m_pSlots), 0, sizeof(Slot) * (m_nMask + 1));
    m_nCount = 0;
  }

 private:
  struct Slot {
    DWORD_PTR key;  // 0: free
    HTREEITEM value;
  };
  static_assert(sizeof(Slot) == 16);
  static constexpr size_t kFirstSize = 64;  // slots, a power of two

  // Multiplicative hashing: the high bits of the product mix every bit of an address, aligned or not.
  size_t Home(DWORD_PTR key) const {
    return static_cast<size_t>((static_cast<uint64_t>(key) * 0x9E3779B97F4A7C15ull) >> m_nShift);
  }
  void Grow();

  Slot* m_pSlots = nullptr;
  size_t m_nMask = 0;  // slots - 1
  int m_nShift = 64;   // 64 - log2(slots)
  size_t m_nCount = 0;
};
