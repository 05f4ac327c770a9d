// An ordered array of interface pointers that owns one reference on every
// element it stores. Storing takes a reference, dropping an element (remove,
// replace, clear, destruction) gives it back. Null elements are allowed and
// hold nothing. An index outside the array reads as null.
#pragma once

#include <unknwn.h>

#include <utility>
#include <vector>

template <class T>
class CVroSafeInterfacePtrArray {
 public:
  CVroSafeInterfacePtrArray() = default;
  CVroSafeInterfacePtrArray(const CVroSafeInterfacePtrArray& other) : m_aItems(other.m_aItems) {
    for (T* p : m_aItems) AddRefItem(p);
  }
  CVroSafeInterfacePtrArray(CVroSafeInterfacePtrArray&& other) noexcept
      : m_aItems(std::move(other.m_aItems)) {
    other.m_aItems.clear();
  }
  CVroSafeInterfacePtrArray& operator=(const CVroSafeInterfacePtrArray& other) {
    if (this != &other) {
      std::vector<T*> copy(other.m_aItems);
      for (T* p : copy) AddRefItem(p);
      ReleaseAll(std::exchange(m_aItems, std::move(copy)));
    }
    return *this;
  }
  CVroSafeInterfacePtrArray& operator=(CVroSafeInterfacePtrArray&& other) noexcept {
    if (this != &other) {
      std::vector<T*> taken(std::move(other.m_aItems));
      other.m_aItems.clear();
      ReleaseAll(std::exchange(m_aItems, std::move(taken)));
    }
    return *this;
  }
  ~CVroSafeInterfacePtrArray() { RemoveAll(); }

  INT_PTR GetSize() const { return static_cast<INT_PTR>(m_aItems.size()); }
  INT_PTR GetCount() const { return GetSize(); }
  BOOL IsEmpty() const { return m_aItems.empty(); }
  INT_PTR GetUpperBound() const { return GetSize() - 1; }

  // The element at nIndex without a new reference; null outside the array.
  T* GetAt(INT_PTR nIndex) const { return InRange(nIndex) ? m_aItems[static_cast<size_t>(nIndex)] : nullptr; }
  T* operator[](INT_PTR nIndex) const { return GetAt(nIndex); }

  // Appends p (taking a reference) and returns its index.
  INT_PTR Add(T* p) {
    AddRefItem(p);
    m_aItems.push_back(p);
    return GetSize() - 1;
  }
  // Inserts p before nIndex (nIndex == GetSize() appends). FALSE outside 0..GetSize().
  BOOL InsertAt(INT_PTR nIndex, T* p) {
    if (nIndex < 0 || nIndex > GetSize()) return FALSE;
    AddRefItem(p);
    m_aItems.insert(m_aItems.begin() + nIndex, p);
    return TRUE;
  }
  // Replaces the element at nIndex; the old element's reference is given back. FALSE outside the array.
  BOOL SetAt(INT_PTR nIndex, T* p) {
    if (!InRange(nIndex)) return FALSE;
    AddRefItem(p);  // before the release, so that storing the same pointer again is safe
    T* old = std::exchange(m_aItems[static_cast<size_t>(nIndex)], p);
    ReleaseItem(old);
    return TRUE;
  }
  // Removes nCount elements from nIndex on (clipped to the array). FALSE when nIndex is outside it.
  BOOL RemoveAt(INT_PTR nIndex, INT_PTR nCount = 1) {
    if (!InRange(nIndex) || nCount < 0) return FALSE;
    if (nCount > GetSize() - nIndex) nCount = GetSize() - nIndex;
    std::vector<T*> dropped(m_aItems.begin() + nIndex, m_aItems.begin() + nIndex + nCount);
    m_aItems.erase(m_aItems.begin() + nIndex, m_aItems.begin() + nIndex + nCount);
    ReleaseAll(std::move(dropped));
    return TRUE;
  }
  void RemoveAll() { ReleaseAll(std::exchange(m_aItems, {})); }

  // Index of the first element at or after nStart that is the same pointer as p; -1 when none.
  INT_PTR Find(const T* p, INT_PTR nStart = 0) const {
    for (INT_PTR i = nStart < 0 ? 0 : nStart; i < GetSize(); ++i)
      if (m_aItems[static_cast<size_t>(i)] == p) return i;
    return -1;
  }

  typename std::vector<T*>::const_iterator begin() const { return m_aItems.begin(); }
  typename std::vector<T*>::const_iterator end() const { return m_aItems.end(); }

 private:
  bool InRange(INT_PTR nIndex) const { return nIndex >= 0 && nIndex < GetSize(); }
  static void AddRefItem(T* p) {
    if (p) p->AddRef();
  }
  static void ReleaseItem(T* p) {
    if (p) p->Release();
  }
  // Releases after the array has already forgotten the elements, so that a
  // release that re-enters the array sees it in its final state.
  static void ReleaseAll(std::vector<T*> dropped) {
    for (T* p : dropped) ReleaseItem(p);
  }

  std::vector<T*> m_aItems;  // the elements, each holding one reference (or null)
};
