// The tree's index from link and node addresses to items.
#include "wexitemmap.h"

namespace {
// The table doubles before more than four fifths of its slots are taken: beyond that, a search for a
// key that is not there reads ever longer runs of taken slots.
constexpr size_t kLoadNumerator = 4, kLoadDenominator = 5;
}  // namespace

void CWEXItemMap::SetAt(DWORD_PTR key, HTREEITEM value) {
  if (key == 0) return;
  if (m_pSlots == nullptr || (m_nCount + 1) * kLoadDenominator > (m_nMask + 1) * kLoadNumerator) Grow();
  for (size_t i = Home(key);; i = (i + 1) & m_nMask) {
    Slot& slot = m_pSlots[i];
    if (slot.key == key) {
      slot.value = value;
      return;
    }
    if (slot.key == 0) {
      slot = Slot{key, value};
      ++m_nCount;
      return;
    }
  }
}

BOOL CWEXItemMap::RemoveKey(DWORD_PTR key) {
  if (key == 0 || m_nCount == 0) return FALSE;
  size_t hole = Home(key);
  while (m_pSlots[hole].key != key) {
    if (m_pSlots[hole].key == 0) return FALSE;
    hole = (hole + 1) & m_nMask;
  }
  // The keys after the hole that could have taken it move back into it, so that every key stays
  // reachable from its home slot without a gap and no slot is marked as once used.
  for (size_t next = (hole + 1) & m_nMask; m_pSlots[next].key != 0; next = (next + 1) & m_nMask) {
    const size_t home = Home(m_pSlots[next].key);
    if (((next - home) & m_nMask) >= ((next - hole) & m_nMask)) {
      m_pSlots[hole] = m_pSlots[next];
      hole = next;
    }
  }
  m_pSlots[hole] = Slot{0, nullptr};
  --m_nCount;
  return TRUE;
}

void CWEXItemMap::Grow() {
  const size_t oldSize = m_pSlots != nullptr ? m_nMask + 1 : 0;
  const size_t newSize = oldSize == 0 ? kFirstSize : oldSize * 2;
  Slot* slots = new Slot[newSize]();
  Slot* old = m_pSlots;
  m_pSlots = slots;
  m_nMask = newSize - 1;
  int bits = 0;
  while ((size_t{1} << bits) < newSize) ++bits;
  m_nShift = 64 - bits;
  for (size_t k = 0; k < oldSize; ++k) {
    if (old[k].key == 0) continue;
    size_t i = Home(old[k].key);
    while (m_pSlots[i].key != 0) i = (i + 1) & m_nMask;
    m_pSlots[i] = old[k];
  }
  delete[] old;
}
