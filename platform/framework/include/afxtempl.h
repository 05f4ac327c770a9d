// The framework's collection templates: CArray, CList, CMap and the typed
// pointer wrappers.
//
// An index outside an array asserts (in debug units) and then throws
// CInvalidArgException, so a bad index is a catchable error, never a stray
// memory access. Map keys are kept and compared at full width: pointer keys
// are never truncated, the hash only picks the bucket.
#pragma once

#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>
#include "afx.h"

// ---------------------------------------------------------------------------
// Element helpers (overridable by specialisation)
// ---------------------------------------------------------------------------

template <class TYPE>
inline void AFXAPI ConstructElements(TYPE* pElements, INT_PTR nCount) {
  for (INT_PTR i = 0; i < nCount; ++i) ::new (static_cast<void*>(pElements + i)) TYPE();
}

template <class TYPE>
inline void AFXAPI DestructElements(TYPE* pElements, INT_PTR nCount) {
  for (INT_PTR i = 0; i < nCount; ++i) pElements[i].~TYPE();
}

template <class TYPE>
inline void AFXAPI CopyElements(TYPE* pDest, const TYPE* pSrc, INT_PTR nCount) {
  for (INT_PTR i = 0; i < nCount; ++i) pDest[i] = pSrc[i];
}

template <class TYPE, class ARG_TYPE>
inline BOOL AFXAPI CompareElements(const TYPE* pElement1, const ARG_TYPE* pElement2) {
  return *pElement1 == *pElement2;
}

// Whether T is a complete type (handles such as HTREEITEM point to types
// that are never defined).
template <class T, class = void>
struct AfxIsCompleteType : std::false_type {};
template <class T>
struct AfxIsCompleteType<T, std::void_t<decltype(sizeof(T))>> : std::true_type {};

// Default serialisation: values written as bytes, CObject pointers as
// objects, strings as strings.
template <class TYPE>
inline void AFXAPI SerializeElements(CArchive& ar, TYPE* pElements, INT_PTR nCount) {
  if constexpr (std::is_same_v<TYPE, CString>) {
    for (INT_PTR i = 0; i < nCount; ++i) {
      if (ar.IsStoring())
        ar << pElements[i];
      else
        ar >> pElements[i];
    }
  } else if constexpr (std::conjunction_v<
                           std::is_pointer<TYPE>, AfxIsCompleteType<std::remove_cv_t<std::remove_pointer_t<TYPE>>>,
                           std::is_base_of<CObject, std::remove_cv_t<std::remove_pointer_t<TYPE>>>>) {
    for (INT_PTR i = 0; i < nCount; ++i) {
      if (ar.IsStoring()) {
        ar << static_cast<const CObject*>(pElements[i]);
      } else {
        CObject* p = nullptr;
        ar >> p;
        pElements[i] = static_cast<TYPE>(p);
      }
    }
  } else if constexpr (!std::is_trivially_copyable_v<TYPE>) {
    // Types with their own copy semantics need a specialisation.
    (void)ar;
    (void)pElements;
    if (nCount > 0) AfxThrowNotSupportedException();
  } else {
    UINT_PTR bytes = static_cast<UINT_PTR>(nCount) * sizeof(TYPE);
    BYTE* p = reinterpret_cast<BYTE*>(pElements);
    while (bytes > 0) {
      UINT chunk = bytes > 0x10000000u ? 0x10000000u : static_cast<UINT>(bytes);
      if (ar.IsStoring()) {
        ar.Write(p, chunk);
      } else if (ar.Read(p, chunk) != chunk) {
        AfxThrowArchiveException(CArchiveException::endOfFile);
      }
      p += chunk;
      bytes -= chunk;
    }
  }
}

namespace standin {
// Folds a full-width integer into a hash value: in 16-byte units for addresses (the four low bits,
// zero in an address from the heap, rotate to the top, so that small integers keep distinct values).
inline UINT fold_hash(ULONGLONG v) {
  const auto low = static_cast<UINT>(v);
  return ((low >> 4) | (low << 28)) ^ static_cast<UINT>(v >> 32) ^ static_cast<UINT>(v >> 36);
}

// a % d for 32-bit a and d > 0, given mod_reciprocal(d): exact for every a (Lemire, Kaser and
// Kurz, "Faster remainder by direct computation", 2019).
inline ULONGLONG mod_reciprocal(UINT d) { return ~ULONGLONG{0} / d + 1; }
inline UINT fast_mod(UINT a, ULONGLONG reciprocal, UINT d) {
  const ULONGLONG low = reciprocal * a;
  return static_cast<UINT>((static_cast<unsigned __int128>(low) * d) >> 64);
}
// The bucket of a hash value among d, given mod_reciprocal(d). A bucket spans four consecutive hash
// values, 64 bytes of addresses: objects of that size or more that were made one after the other
// land in neighbouring buckets, so that a map filled in the order its keys were allocated walks its
// table instead of jumping about it (a cache miss per insertion once the table outgrows the cache).
// Keys that share a bucket this way still differ in the bucket's tag.
inline UINT bucket_of(UINT h, ULONGLONG reciprocal, UINT d) { return fast_mod(h >> 2, reciprocal, d); }
UINT hash_wide_string(LPCWSTR psz);
UINT hash_narrow_string(LPCSTR psz);
}  // namespace standin

template <class ARG_KEY>
inline UINT AFXAPI HashKey(ARG_KEY key) {
  using K = std::remove_cv_t<std::remove_reference_t<ARG_KEY>>;
  if constexpr (std::is_same_v<K, LPCWSTR> || std::is_same_v<K, LPWSTR>) {
    return standin::hash_wide_string(key);
  } else if constexpr (std::is_same_v<K, LPCSTR> || std::is_same_v<K, LPSTR>) {
    return standin::hash_narrow_string(key);
  } else if constexpr (std::is_same_v<K, CString>) {
    return standin::hash_wide_string(key.GetString());
  } else if constexpr (std::is_pointer_v<K>) {
    return standin::fold_hash(static_cast<ULONGLONG>(reinterpret_cast<UINT_PTR>(key)));
  } else if constexpr (std::is_integral_v<K> || std::is_enum_v<K>) {
    return standin::fold_hash(static_cast<ULONGLONG>(key));
  } else {
    static_assert(std::is_integral_v<K>, "provide HashKey for this key type");
    return 0;
  }
}

// String keys compare by contents, not by address.
template <>
inline BOOL AFXAPI CompareElements<CString, LPCWSTR>(const CString* pElement1, const LPCWSTR* pElement2) {
  return pElement1->Compare(*pElement2) == 0;
}

// ---------------------------------------------------------------------------
// CArray
// ---------------------------------------------------------------------------

template <class TYPE, class ARG_TYPE = const TYPE&>
class CArray : public CObject {
 public:
  CArray() = default;
  ~CArray() override { RemoveAll(); }

  INT_PTR GetSize() const { return m_nSize; }
  INT_PTR GetCount() const { return m_nSize; }
  BOOL IsEmpty() const { return m_nSize == 0; }
  INT_PTR GetUpperBound() const { return m_nSize - 1; }
  // New elements are value-initialised; nGrowBy -1 keeps the current step.
  void SetSize(INT_PTR nNewSize, INT_PTR nGrowBy = -1);

  void FreeExtra();
  void RemoveAll() { SetSize(0, -1); }

  const TYPE& GetAt(INT_PTR nIndex) const { return m_pData[CheckIndex(nIndex)]; }
  TYPE& GetAt(INT_PTR nIndex) { return m_pData[CheckIndex(nIndex)]; }
  void SetAt(INT_PTR nIndex, ARG_TYPE newElement) { m_pData[CheckIndex(nIndex)] = newElement; }
  const TYPE& ElementAt(INT_PTR nIndex) const { return m_pData[CheckIndex(nIndex)]; }
  TYPE& ElementAt(INT_PTR nIndex) { return m_pData[CheckIndex(nIndex)]; }
  const TYPE* GetData() const { return m_pData; }
  TYPE* GetData() { return m_pData; }

  // Grows the array as needed.
  void SetAtGrow(INT_PTR nIndex, ARG_TYPE newElement);
  INT_PTR Add(ARG_TYPE newElement) {
    INT_PTR nIndex = m_nSize;
    SetAtGrow(nIndex, newElement);
    return nIndex;
  }
  INT_PTR Append(const CArray& src);
  void Copy(const CArray& src);

  const TYPE& operator[](INT_PTR nIndex) const { return GetAt(nIndex); }
  TYPE& operator[](INT_PTR nIndex) { return ElementAt(nIndex); }

  // An index past the end grows the array first.
  void InsertAt(INT_PTR nIndex, ARG_TYPE newElement, INT_PTR nCount = 1);
  void RemoveAt(INT_PTR nIndex, INT_PTR nCount = 1);
  void InsertAt(INT_PTR nStartIndex, const CArray* pNewArray);

  void Serialize(CArchive& ar) override;

 protected:
  INT_PTR CheckIndex(INT_PTR nIndex) const {
    ASSERT(nIndex >= 0 && nIndex < m_nSize);
    if (nIndex < 0 || nIndex >= m_nSize) AfxThrowInvalidArgException();
    return nIndex;
  }
  // Moves the elements to a block of nNewMax slots.
  void Reallocate(INT_PTR nNewMax);

  TYPE* m_pData = nullptr;
  INT_PTR m_nSize = 0;
  INT_PTR m_nMaxSize = 0;
  INT_PTR m_nGrowBy = 0;
};

template <class TYPE, class ARG_TYPE>
void CArray<TYPE, ARG_TYPE>::Reallocate(INT_PTR nNewMax) {
  TYPE* pNewData = nullptr;
  if (nNewMax > 0) {
    if (static_cast<size_t>(nNewMax) > SIZE_MAX / sizeof(TYPE)) AfxThrowMemoryException();
    pNewData = static_cast<TYPE*>(::operator new(static_cast<size_t>(nNewMax) * sizeof(TYPE), std::nothrow));
    if (pNewData == nullptr) AfxThrowMemoryException();
    for (INT_PTR i = 0; i < m_nSize; ++i) {
      ::new (static_cast<void*>(pNewData + i)) TYPE(std::move(m_pData[i]));
      m_pData[i].~TYPE();
    }
  }
  ::operator delete(m_pData);
  m_pData = pNewData;
  m_nMaxSize = nNewMax;
}

template <class TYPE, class ARG_TYPE>
void CArray<TYPE, ARG_TYPE>::SetSize(INT_PTR nNewSize, INT_PTR nGrowBy) {
  ASSERT(nNewSize >= 0);
  if (nNewSize < 0) AfxThrowInvalidArgException();
  if (nGrowBy >= 0) m_nGrowBy = nGrowBy;
  if (nNewSize == 0) {
    DestructElements(m_pData, m_nSize);
    ::operator delete(m_pData);
    m_pData = nullptr;
    m_nSize = m_nMaxSize = 0;
    return;
  }
  if (nNewSize <= m_nMaxSize) {
    if (nNewSize > m_nSize)
      ConstructElements(m_pData + m_nSize, nNewSize - m_nSize);
    else if (nNewSize < m_nSize)
      DestructElements(m_pData + nNewSize, m_nSize - nNewSize);
    m_nSize = nNewSize;
    return;
  }
  // The block grows by the step, or by an eighth of the size (4 to 1024).
  INT_PTR grow = m_nGrowBy;
  if (grow == 0) {
    grow = m_nSize / 8;
    grow = grow < 4 ? 4 : (grow > 1024 ? 1024 : grow);
  }
  INT_PTR nNewMax = m_nMaxSize + grow;
  if (nNewSize > nNewMax) nNewMax = nNewSize;
  Reallocate(nNewMax);
  ConstructElements(m_pData + m_nSize, nNewSize - m_nSize);
  m_nSize = nNewSize;
}

template <class TYPE, class ARG_TYPE>
void CArray<TYPE, ARG_TYPE>::FreeExtra() {
  if (m_nSize != m_nMaxSize) Reallocate(m_nSize);
}

template <class TYPE, class ARG_TYPE>
void CArray<TYPE, ARG_TYPE>::SetAtGrow(INT_PTR nIndex, ARG_TYPE newElement) {
  ASSERT(nIndex >= 0);
  if (nIndex < 0) AfxThrowInvalidArgException();
  if (nIndex == m_nSize && m_nSize < m_nMaxSize) {
    // One more at the end, within the block: nothing moves.
    ::new (static_cast<void*>(m_pData + nIndex)) TYPE(newElement);
    ++m_nSize;
    return;
  }
  if (nIndex >= m_nSize) {
    // The element may live in this array: copy it before the block moves.
    TYPE copy(newElement);
    SetSize(nIndex + 1, -1);
    m_pData[nIndex] = std::move(copy);
    return;
  }
  m_pData[nIndex] = newElement;
}

template <class TYPE, class ARG_TYPE>
INT_PTR CArray<TYPE, ARG_TYPE>::Append(const CArray& src) {
  if (this == &src) {
    CArray copy;
    copy.Copy(src);
    return Append(copy);
  }
  INT_PTR nOldSize = m_nSize;
  SetSize(m_nSize + src.m_nSize);
  CopyElements(m_pData + nOldSize, src.m_pData, src.m_nSize);
  return nOldSize;
}

template <class TYPE, class ARG_TYPE>
void CArray<TYPE, ARG_TYPE>::Copy(const CArray& src) {
  if (this == &src) return;
  SetSize(src.m_nSize);
  CopyElements(m_pData, src.m_pData, src.m_nSize);
}

template <class TYPE, class ARG_TYPE>
void CArray<TYPE, ARG_TYPE>::InsertAt(INT_PTR nIndex, ARG_TYPE newElement, INT_PTR nCount) {
  ASSERT(nIndex >= 0 && nCount > 0);
  if (nIndex < 0 || nCount <= 0) AfxThrowInvalidArgException();
  TYPE copy(newElement);
  if (nIndex >= m_nSize) {
    SetSize(nIndex + nCount, -1);
  } else {
    INT_PTR nOldSize = m_nSize;
    SetSize(m_nSize + nCount, -1);
    for (INT_PTR i = nOldSize - 1; i >= nIndex; --i) m_pData[i + nCount] = std::move(m_pData[i]);
  }
  for (INT_PTR i = 0; i < nCount; ++i) m_pData[nIndex + i] = copy;
}

template <class TYPE, class ARG_TYPE>
void CArray<TYPE, ARG_TYPE>::InsertAt(INT_PTR nStartIndex, const CArray* pNewArray) {
  ASSERT(pNewArray != nullptr && nStartIndex >= 0);
  if (pNewArray == nullptr || nStartIndex < 0) AfxThrowInvalidArgException();
  if (pNewArray->GetSize() == 0) return;
  CArray copy;
  copy.Copy(*pNewArray);
  InsertAt(nStartIndex, copy.GetAt(0), copy.GetSize());
  for (INT_PTR i = 0; i < copy.GetSize(); ++i) SetAt(nStartIndex + i, copy.GetAt(i));
}

template <class TYPE, class ARG_TYPE>
void CArray<TYPE, ARG_TYPE>::RemoveAt(INT_PTR nIndex, INT_PTR nCount) {
  ASSERT(nIndex >= 0 && nCount >= 0 && nIndex + nCount <= m_nSize);
  if (nIndex < 0 || nCount < 0 || nIndex + nCount > m_nSize) AfxThrowInvalidArgException();
  if (nCount == 0) return;
  for (INT_PTR i = nIndex + nCount; i < m_nSize; ++i) m_pData[i - nCount] = std::move(m_pData[i]);
  DestructElements(m_pData + m_nSize - nCount, nCount);
  m_nSize -= nCount;
}

template <class TYPE, class ARG_TYPE>
void CArray<TYPE, ARG_TYPE>::Serialize(CArchive& ar) {
  CObject::Serialize(ar);
  if (ar.IsStoring()) {
    ar.WriteCount(static_cast<DWORD_PTR>(m_nSize));
  } else {
    SetSize(static_cast<INT_PTR>(ar.ReadCount()), -1);
  }
  SerializeElements<TYPE>(ar, m_pData, m_nSize);
}

// ---------------------------------------------------------------------------
// CList
// ---------------------------------------------------------------------------

template <class TYPE, class ARG_TYPE = const TYPE&>
class CList : public CObject {
 protected:
  struct CNode {
    CNode* pNext;
    CNode* pPrev;
    TYPE data;
  };

 public:
  explicit CList(INT_PTR nBlockSize = 10) { (void)nBlockSize; }
  ~CList() override { RemoveAll(); }

  INT_PTR GetCount() const { return m_nCount; }
  INT_PTR GetSize() const { return m_nCount; }
  BOOL IsEmpty() const { return m_nCount == 0; }

  // Head and tail of an empty list assert and throw CInvalidArgException.
  TYPE& GetHead() { return NonEmpty(m_pNodeHead)->data; }
  const TYPE& GetHead() const { return NonEmpty(m_pNodeHead)->data; }
  TYPE& GetTail() { return NonEmpty(m_pNodeTail)->data; }
  const TYPE& GetTail() const { return NonEmpty(m_pNodeTail)->data; }
  TYPE RemoveHead();
  TYPE RemoveTail();

  POSITION AddHead(ARG_TYPE newElement) { return InsertBefore(ToPos(m_pNodeHead), newElement); }
  POSITION AddTail(ARG_TYPE newElement) { return InsertAfter(ToPos(m_pNodeTail), newElement); }
  void AddHead(CList* pNewList);
  void AddTail(CList* pNewList);
  void RemoveAll();

  POSITION GetHeadPosition() const { return ToPos(m_pNodeHead); }
  POSITION GetTailPosition() const { return ToPos(m_pNodeTail); }
  TYPE& GetNext(POSITION& rPosition) {
    CNode* p = Node(rPosition);
    rPosition = ToPos(p->pNext);
    return p->data;
  }
  const TYPE& GetNext(POSITION& rPosition) const {
    CNode* p = Node(rPosition);
    rPosition = ToPos(p->pNext);
    return p->data;
  }
  TYPE& GetPrev(POSITION& rPosition) {
    CNode* p = Node(rPosition);
    rPosition = ToPos(p->pPrev);
    return p->data;
  }
  const TYPE& GetPrev(POSITION& rPosition) const {
    CNode* p = Node(rPosition);
    rPosition = ToPos(p->pPrev);
    return p->data;
  }
  TYPE& GetAt(POSITION position) { return Node(position)->data; }
  const TYPE& GetAt(POSITION position) const { return Node(position)->data; }
  void SetAt(POSITION pos, ARG_TYPE newElement) { Node(pos)->data = newElement; }
  void RemoveAt(POSITION position);

  // A null position inserts at the head (InsertBefore) or the tail (InsertAfter).
  POSITION InsertBefore(POSITION position, ARG_TYPE newElement);
  POSITION InsertAfter(POSITION position, ARG_TYPE newElement);

  POSITION Find(ARG_TYPE searchValue, POSITION startAfter = NULL) const;
  POSITION FindIndex(INT_PTR nIndex) const;

  void Serialize(CArchive& ar) override;

 protected:
  static POSITION ToPos(CNode* p) { return reinterpret_cast<POSITION>(p); }
  static CNode* Node(POSITION pos) {
    ASSERT(pos != NULL);
    if (pos == NULL) AfxThrowInvalidArgException();
    return reinterpret_cast<CNode*>(pos);
  }
  static CNode* NonEmpty(CNode* p) {
    ASSERT(p != nullptr);
    if (p == nullptr) AfxThrowInvalidArgException();
    return p;
  }

  CNode* m_pNodeHead = nullptr;
  CNode* m_pNodeTail = nullptr;
  INT_PTR m_nCount = 0;
};

template <class TYPE, class ARG_TYPE>
POSITION CList<TYPE, ARG_TYPE>::InsertBefore(POSITION position, ARG_TYPE newElement) {
  CNode* next = reinterpret_cast<CNode*>(position);
  if (next == nullptr) next = m_pNodeHead;
  CNode* node = new CNode{nullptr, nullptr, TYPE(newElement)};
  node->pNext = next;
  node->pPrev = next != nullptr ? next->pPrev : m_pNodeTail;
  if (node->pPrev != nullptr)
    node->pPrev->pNext = node;
  else
    m_pNodeHead = node;
  if (next != nullptr)
    next->pPrev = node;
  else
    m_pNodeTail = node;
  ++m_nCount;
  return ToPos(node);
}

template <class TYPE, class ARG_TYPE>
POSITION CList<TYPE, ARG_TYPE>::InsertAfter(POSITION position, ARG_TYPE newElement) {
  CNode* prev = reinterpret_cast<CNode*>(position);
  if (prev == nullptr) prev = m_pNodeTail;
  CNode* node = new CNode{nullptr, nullptr, TYPE(newElement)};
  node->pPrev = prev;
  node->pNext = prev != nullptr ? prev->pNext : m_pNodeHead;
  if (node->pNext != nullptr)
    node->pNext->pPrev = node;
  else
    m_pNodeTail = node;
  if (prev != nullptr)
    prev->pNext = node;
  else
    m_pNodeHead = node;
  ++m_nCount;
  return ToPos(node);
}

template <class TYPE, class ARG_TYPE>
void CList<TYPE, ARG_TYPE>::RemoveAt(POSITION position) {
  CNode* node = Node(position);
  if (node->pPrev != nullptr)
    node->pPrev->pNext = node->pNext;
  else
    m_pNodeHead = node->pNext;
  if (node->pNext != nullptr)
    node->pNext->pPrev = node->pPrev;
  else
    m_pNodeTail = node->pPrev;
  delete node;
  --m_nCount;
}

template <class TYPE, class ARG_TYPE>
TYPE CList<TYPE, ARG_TYPE>::RemoveHead() {
  CNode* node = NonEmpty(m_pNodeHead);
  TYPE value(std::move(node->data));
  RemoveAt(ToPos(node));
  return value;
}

template <class TYPE, class ARG_TYPE>
TYPE CList<TYPE, ARG_TYPE>::RemoveTail() {
  CNode* node = NonEmpty(m_pNodeTail);
  TYPE value(std::move(node->data));
  RemoveAt(ToPos(node));
  return value;
}

template <class TYPE, class ARG_TYPE>
void CList<TYPE, ARG_TYPE>::AddHead(CList* pNewList) {
  ASSERT(pNewList != nullptr);
  if (pNewList == nullptr) AfxThrowInvalidArgException();
  // Walk backwards so that the other list keeps its order at our head.
  POSITION pos = pNewList->GetTailPosition();
  INT_PTR n = pNewList->GetCount();
  for (INT_PTR i = 0; i < n && pos != NULL; ++i) AddHead(pNewList->GetPrev(pos));
}

template <class TYPE, class ARG_TYPE>
void CList<TYPE, ARG_TYPE>::AddTail(CList* pNewList) {
  ASSERT(pNewList != nullptr);
  if (pNewList == nullptr) AfxThrowInvalidArgException();
  POSITION pos = pNewList->GetHeadPosition();
  INT_PTR n = pNewList->GetCount();
  for (INT_PTR i = 0; i < n && pos != NULL; ++i) AddTail(pNewList->GetNext(pos));
}

template <class TYPE, class ARG_TYPE>
void CList<TYPE, ARG_TYPE>::RemoveAll() {
  CNode* node = m_pNodeHead;
  while (node != nullptr) {
    CNode* next = node->pNext;
    delete node;
    node = next;
  }
  m_pNodeHead = m_pNodeTail = nullptr;
  m_nCount = 0;
}

template <class TYPE, class ARG_TYPE>
POSITION CList<TYPE, ARG_TYPE>::Find(ARG_TYPE searchValue, POSITION startAfter) const {
  CNode* node = startAfter != NULL ? reinterpret_cast<CNode*>(startAfter)->pNext : m_pNodeHead;
  using Arg = std::remove_cv_t<std::remove_reference_t<ARG_TYPE>>;
  const Arg value = searchValue;
  for (; node != nullptr; node = node->pNext) {
    if (CompareElements<TYPE, Arg>(&node->data, &value)) return ToPos(node);
  }
  return NULL;
}

template <class TYPE, class ARG_TYPE>
POSITION CList<TYPE, ARG_TYPE>::FindIndex(INT_PTR nIndex) const {
  if (nIndex < 0 || nIndex >= m_nCount) return NULL;
  CNode* node = m_pNodeHead;
  while (nIndex-- > 0) node = node->pNext;
  return ToPos(node);
}

template <class TYPE, class ARG_TYPE>
void CList<TYPE, ARG_TYPE>::Serialize(CArchive& ar) {
  CObject::Serialize(ar);
  if (ar.IsStoring()) {
    ar.WriteCount(static_cast<DWORD_PTR>(m_nCount));
    for (CNode* node = m_pNodeHead; node != nullptr; node = node->pNext)
      SerializeElements<TYPE>(ar, &node->data, 1);
  } else {
    DWORD_PTR n = ar.ReadCount();
    while (n-- > 0) {
      TYPE value{};
      SerializeElements<TYPE>(ar, &value, 1);
      AddTail(value);
    }
  }
}

// ---------------------------------------------------------------------------
// CMap
// ---------------------------------------------------------------------------

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
class CMap : public CObject {
 public:
  // The public face of an association (key and value).
  class CPair {
   public:
    const KEY key;
    VALUE value;

   protected:
    explicit CPair(ARG_KEY keyval) : key(keyval), value() {}
  };

 protected:
  class CAssoc : public CPair {
   public:
    explicit CAssoc(ARG_KEY keyval) : CPair(keyval) {}
    CAssoc* pNext = nullptr;
    UINT nHashValue = 0;
  };

 public:
  // Associations are carved out of blocks of nBlockSize; a removed one is reused by the next
  // insertion, and the blocks go back to the heap when the map is emptied.
  explicit CMap(INT_PTR nBlockSize = 10) : m_nBlockSize(nBlockSize > 0 ? nBlockSize : 10) {}
  ~CMap() override { RemoveAll(); }

  INT_PTR GetCount() const { return m_nCount; }
  INT_PTR GetSize() const { return m_nCount; }
  BOOL IsEmpty() const { return m_nCount == 0; }

  BOOL Lookup(ARG_KEY key, VALUE& rValue) const {
    const CAssoc* assoc = Find(key);
    if (assoc == nullptr) return FALSE;
    rValue = assoc->value;
    return TRUE;
  }
  const CPair* PLookup(ARG_KEY key) const { return Find(key); }
  CPair* PLookup(ARG_KEY key) { return const_cast<CAssoc*>(Find(key)); }

  // The value for the key, inserted (value-initialised) when missing.
  VALUE& operator[](ARG_KEY key);
  void SetAt(ARG_KEY key, ARG_VALUE newValue) { (*this)[key] = newValue; }
  BOOL RemoveKey(ARG_KEY key);
  void RemoveAll();

  // Iteration in bucket order; GetNextAssoc sets the position to null after
  // the last association.
  POSITION GetStartPosition() const { return m_nCount == 0 ? NULL : BEFORE_START_POSITION; }
  void GetNextAssoc(POSITION& rNextPosition, KEY& rKey, VALUE& rValue) const;
  const CPair* PGetFirstAssoc() const { return FirstFrom(0); }
  CPair* PGetFirstAssoc() { return const_cast<CAssoc*>(FirstFrom(0)); }
  const CPair* PGetNextAssoc(const CPair* pAssocRet) const;
  CPair* PGetNextAssoc(const CPair* pAssocRet) {
    return const_cast<CPair*>(static_cast<const CMap*>(this)->PGetNextAssoc(pAssocRet));
  }

  UINT GetHashTableSize() const { return m_nHashTableSize; }
  // Sets the number of buckets (used once the map is next empty).
  void InitHashTable(UINT hashSize, BOOL bAllocNow = TRUE);

  void Serialize(CArchive& ar) override;

 protected:
  const CAssoc* Find(ARG_KEY key) const {
    if (m_pHashTable == nullptr) return nullptr;
    return FindIn(HashKey<ARG_KEY>(key), key);
  }
  const CAssoc* FindIn(UINT h, ARG_KEY key) const {
    const UINT_PTR bucket = m_pHashTable[Bucket(h)];
    if (bucket == 0 || Excludes(bucket, h)) return nullptr;
    for (const CAssoc* a = Head(bucket); a != nullptr; a = a->pNext) {
      if (a->nHashValue == h && SameKey(a->key, key)) return a;
    }
    return nullptr;
  }

  // A bucket is one word: the first association of its chain and, where the address leaves room,
  // a tag of that association's hash value and whether more follow. A key that is not in the map
  // is then told apart without reading the chain in most cases: in a large map every such read
  // is a cache miss on an old association.
  //   bits 48-63  tag of the head's hash value (tagged buckets only)
  //   bits  3-47  the head's address (all of bits 3-63 in untagged buckets)
  //   bit 1       untagged: the address needs the high bits; the chain is always walked
  //   bit 0       more than one association in the chain, or the tag is not known (the head was
  //               removed: its successor is an old association, and reading it for its hash value
  //               would cost the miss the tag saves; the next insertion there sets it again)
  static constexpr UINT_PTR kMore = 1, kUntagged = 2, kLowBits = 7;
  static constexpr int kTagShift = 48;
  static UINT_PTR TagOf(UINT h) { return static_cast<UINT_PTR>((h ^ (h >> 16)) & 0xFFFFu); }
  static CAssoc* Head(UINT_PTR bucket) {
    const UINT_PTR address = (bucket & kUntagged) != 0 ? bucket & ~kLowBits
                                                         : bucket & ((UINT_PTR{1} << kTagShift) - 1) & ~kLowBits;
    return reinterpret_cast<CAssoc*>(address);
  }
  // True when the bucket certainly holds no association of hash value h.
  static bool Excludes(UINT_PTR bucket, UINT h) {
    return (bucket & (kMore | kUntagged)) == 0 && (bucket >> kTagShift) != TagOf(h);
  }
  static UINT_PTR Encode(CAssoc* head, UINT_PTR flags, UINT_PTR tag) {
    static_assert(alignof(CAssoc) > kLowBits, "the low bits of an association's address are flags");
    const UINT_PTR address = reinterpret_cast<UINT_PTR>(head);
    if constexpr (sizeof(UINT_PTR) == 8) {
      if ((address >> kTagShift) == 0) return address | flags | (tag << kTagShift);
    }
    return address | flags | kUntagged;
  }
  static UINT_PTR MakeBucket(CAssoc* head) {
    if (head == nullptr) return 0;
    return Encode(head, head->pNext != nullptr ? kMore : 0, TagOf(head->nHashValue));
  }
  // A bucket whose head is an association not read now: its tag is left unknown.
  static UINT_PTR MakeUntoldBucket(CAssoc* head) { return head == nullptr ? 0 : Encode(head, kMore, 0); }
  // Puts an association at the head of a bucket.
  static void Push(UINT_PTR& bucket, CAssoc* a) {
    a->pNext = Head(bucket);
    bucket = MakeBucket(a);
  }
  // The bucket of a hash value: h modulo the table size, by a multiplication with the size's
  // reciprocal (a division costs tens of cycles, and every lookup needs one).
  UINT Bucket(UINT h) const { return standin::bucket_of(h, m_nHashReciprocal, m_nHashTableSize); }
  void SetTableSize(UINT n) {
    m_nHashTableSize = n;
    m_nHashReciprocal = standin::mod_reciprocal(n);
  }
  const CAssoc* FirstFrom(UINT bucket) const {
    if (m_pHashTable == nullptr) return nullptr;
    for (UINT b = bucket; b < m_nHashTableSize; ++b)
      if (m_pHashTable[b] != 0) return Head(m_pHashTable[b]);
    return nullptr;
  }
  void Rehash(UINT nNewSize);
  static BOOL SameKey(const KEY& stored, ARG_KEY key) {
    using Arg = std::remove_cv_t<std::remove_reference_t<ARG_KEY>>;
    const Arg value = key;
    return CompareElements<KEY, Arg>(&stored, &value);
  }

  // A slot of a block that holds no association: a link in the free list.
  struct CFreeSlot {
    CFreeSlot* pNext;
  };
  union CSlot {
    CFreeSlot free;
    alignas(CAssoc) unsigned char assoc[sizeof(CAssoc)];
  };
  struct CBlock {
    CBlock* pNext;
    CSlot slots[1];  // m_nBlockSize of them
  };

  CAssoc* NewAssoc(ARG_KEY key) {
    if (m_pFreeList == nullptr) {
      const size_t bytes = offsetof(CBlock, slots) + sizeof(CSlot) * static_cast<size_t>(m_nBlockSize);
      CBlock* block = static_cast<CBlock*>(::operator new(bytes));
      block->pNext = m_pBlocks;
      m_pBlocks = block;
      // Chained back to front, so that the block is used from its start.
      for (INT_PTR i = m_nBlockSize - 1; i >= 0; --i) {
        CFreeSlot* slot = &block->slots[i].free;
        slot->pNext = m_pFreeList;
        m_pFreeList = slot;
      }
    }
    CFreeSlot* slot = m_pFreeList;
    m_pFreeList = slot->pNext;
    try {
      return ::new (static_cast<void*>(slot)) CAssoc(key);
    } catch (...) {
      slot->pNext = m_pFreeList;
      m_pFreeList = slot;
      throw;
    }
  }
  void FreeAssoc(CAssoc* a) {
    a->~CAssoc();
    CFreeSlot* slot = reinterpret_cast<CFreeSlot*>(a);
    slot->pNext = m_pFreeList;
    m_pFreeList = slot;
  }
  // Gives every block back; only when no association is left.
  void FreeBlocks() {
    while (m_pBlocks != nullptr) {
      CBlock* next = m_pBlocks->pNext;
      ::operator delete(m_pBlocks);
      m_pBlocks = next;
    }
    m_pFreeList = nullptr;
  }

  UINT_PTR* m_pHashTable = nullptr;  // buckets, see MakeBucket
  UINT m_nHashTableSize = 17;
  ULONGLONG m_nHashReciprocal = standin::mod_reciprocal(17);
  INT_PTR m_nCount = 0;
  INT_PTR m_nBlockSize;
  CFreeSlot* m_pFreeList = nullptr;
  CBlock* m_pBlocks = nullptr;
};

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
void CMap<KEY, ARG_KEY, VALUE, ARG_VALUE>::InitHashTable(UINT hashSize, BOOL bAllocNow) {
  ASSERT(hashSize > 0);
  if (hashSize == 0) AfxThrowInvalidArgException();
  if (m_nCount > 0) {
    Rehash(hashSize);
    return;
  }
  delete[] m_pHashTable;
  m_pHashTable = nullptr;
  SetTableSize(hashSize);
  if (bAllocNow) m_pHashTable = new UINT_PTR[hashSize]();
}

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
void CMap<KEY, ARG_KEY, VALUE, ARG_VALUE>::Rehash(UINT nNewSize) {
  UINT_PTR* table = new UINT_PTR[nNewSize]();
  const ULONGLONG reciprocal = standin::mod_reciprocal(nNewSize);
  if (m_pHashTable != nullptr) {
    for (UINT b = 0; b < m_nHashTableSize; ++b) {
      CAssoc* a = Head(m_pHashTable[b]);
      while (a != nullptr) {
        CAssoc* next = a->pNext;
        Push(table[standin::bucket_of(a->nHashValue, reciprocal, nNewSize)], a);
        a = next;
      }
    }
  }
  delete[] m_pHashTable;
  m_pHashTable = table;
  SetTableSize(nNewSize);
}

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
VALUE& CMap<KEY, ARG_KEY, VALUE, ARG_VALUE>::operator[](ARG_KEY key) {
  const UINT h = HashKey<ARG_KEY>(key);
  if (m_pHashTable == nullptr) {
    m_pHashTable = new UINT_PTR[m_nHashTableSize]();
  } else if (CAssoc* found = const_cast<CAssoc*>(FindIn(h, key))) {
    return found->value;
  }
  // Keep chains short: the table doubles once it holds as many associations as buckets.
  if (static_cast<UINT_PTR>(m_nCount) >= m_nHashTableSize) Rehash(m_nHashTableSize * 2 + 1);
  CAssoc* a = NewAssoc(key);
  a->nHashValue = h;
  Push(m_pHashTable[Bucket(h)], a);
  ++m_nCount;
  return a->value;
}

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
BOOL CMap<KEY, ARG_KEY, VALUE, ARG_VALUE>::RemoveKey(ARG_KEY key) {
  if (m_pHashTable == nullptr) return FALSE;
  UINT h = HashKey<ARG_KEY>(key);
  UINT_PTR& bucket = m_pHashTable[Bucket(h)];
  if (bucket == 0 || Excludes(bucket, h)) return FALSE;
  CAssoc* head = Head(bucket);
  for (CAssoc** link = &head; *link != nullptr; link = &(*link)->pNext) {
    CAssoc* a = *link;
    if (a->nHashValue == h && SameKey(a->key, key)) {
      *link = a->pNext;
      // The head was read on the way unless it is the one removed.
      bucket = link == &head ? MakeUntoldBucket(head) : MakeBucket(head);
      FreeAssoc(a);
      if (--m_nCount == 0) FreeBlocks();
      return TRUE;
    }
  }
  return FALSE;
}

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
void CMap<KEY, ARG_KEY, VALUE, ARG_VALUE>::RemoveAll() {
  if (m_pHashTable != nullptr) {
    for (UINT b = 0; b < m_nHashTableSize; ++b) {
      CAssoc* a = Head(m_pHashTable[b]);
      while (a != nullptr) {
        CAssoc* next = a->pNext;
        a->~CAssoc();
        a = next;
      }
    }
  }
  FreeBlocks();
  delete[] m_pHashTable;
  m_pHashTable = nullptr;
  m_nCount = 0;
}

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
const typename CMap<KEY, ARG_KEY, VALUE, ARG_VALUE>::CPair*
CMap<KEY, ARG_KEY, VALUE, ARG_VALUE>::PGetNextAssoc(const CPair* pAssocRet) const {
  if (pAssocRet == nullptr) return nullptr;
  const CAssoc* a = static_cast<const CAssoc*>(pAssocRet);
  if (a->pNext != nullptr) return a->pNext;
  return FirstFrom(Bucket(a->nHashValue) + 1);
}

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
void CMap<KEY, ARG_KEY, VALUE, ARG_VALUE>::GetNextAssoc(POSITION& rNextPosition, KEY& rKey,
                                                        VALUE& rValue) const {
  ASSERT(rNextPosition != NULL);
  if (rNextPosition == NULL) AfxThrowInvalidArgException();
  const CAssoc* a =
      rNextPosition == BEFORE_START_POSITION ? FirstFrom(0) : reinterpret_cast<const CAssoc*>(rNextPosition);
  if (a == nullptr) AfxThrowInvalidArgException();
  const CPair* next = PGetNextAssoc(a);
  rNextPosition = reinterpret_cast<POSITION>(const_cast<CPair*>(next));
  rKey = a->key;
  rValue = a->value;
}

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
void CMap<KEY, ARG_KEY, VALUE, ARG_VALUE>::Serialize(CArchive& ar) {
  CObject::Serialize(ar);
  if (ar.IsStoring()) {
    ar.WriteCount(static_cast<DWORD_PTR>(m_nCount));
    for (const CPair* p = PGetFirstAssoc(); p != nullptr; p = PGetNextAssoc(p)) {
      KEY k = p->key;
      VALUE v = p->value;
      SerializeElements<KEY>(ar, &k, 1);
      SerializeElements<VALUE>(ar, &v, 1);
    }
  } else {
    DWORD_PTR n = ar.ReadCount();
    while (n-- > 0) {
      KEY k{};
      VALUE v{};
      SerializeElements<KEY>(ar, &k, 1);
      SerializeElements<VALUE>(ar, &v, 1);
      SetAt(k, v);
    }
  }
}

// ---------------------------------------------------------------------------
// Typed pointer wrappers
// ---------------------------------------------------------------------------

template <class BASE_CLASS, class TYPE>
class CTypedPtrArray : public BASE_CLASS {
 public:
  TYPE GetAt(INT_PTR nIndex) const { return static_cast<TYPE>(BASE_CLASS::GetAt(nIndex)); }
  TYPE& ElementAt(INT_PTR nIndex) { return reinterpret_cast<TYPE&>(BASE_CLASS::ElementAt(nIndex)); }
  void SetAt(INT_PTR nIndex, TYPE ptr) { BASE_CLASS::SetAt(nIndex, ptr); }
  void SetAtGrow(INT_PTR nIndex, TYPE newElement) { BASE_CLASS::SetAtGrow(nIndex, newElement); }
  INT_PTR Add(TYPE newElement) { return BASE_CLASS::Add(newElement); }
  INT_PTR Append(const CTypedPtrArray& src) { return BASE_CLASS::Append(src); }
  void Copy(const CTypedPtrArray& src) { BASE_CLASS::Copy(src); }
  void InsertAt(INT_PTR nIndex, TYPE newElement, INT_PTR nCount = 1) {
    BASE_CLASS::InsertAt(nIndex, newElement, nCount);
  }
  TYPE* GetData() { return reinterpret_cast<TYPE*>(BASE_CLASS::GetData()); }
  TYPE operator[](INT_PTR nIndex) const { return GetAt(nIndex); }
  TYPE& operator[](INT_PTR nIndex) { return ElementAt(nIndex); }
};

template <class BASE_CLASS, class TYPE>
class CTypedPtrList : public BASE_CLASS {
 public:
  explicit CTypedPtrList(INT_PTR nBlockSize = 10) : BASE_CLASS(nBlockSize) {}
  TYPE& GetHead() { return reinterpret_cast<TYPE&>(BASE_CLASS::GetHead()); }
  TYPE GetHead() const { return static_cast<TYPE>(BASE_CLASS::GetHead()); }
  TYPE& GetTail() { return reinterpret_cast<TYPE&>(BASE_CLASS::GetTail()); }
  TYPE GetTail() const { return static_cast<TYPE>(BASE_CLASS::GetTail()); }
  TYPE RemoveHead() { return static_cast<TYPE>(BASE_CLASS::RemoveHead()); }
  TYPE RemoveTail() { return static_cast<TYPE>(BASE_CLASS::RemoveTail()); }
  POSITION AddHead(TYPE newElement) { return BASE_CLASS::AddHead(newElement); }
  POSITION AddTail(TYPE newElement) { return BASE_CLASS::AddTail(newElement); }
  TYPE& GetNext(POSITION& rPosition) { return reinterpret_cast<TYPE&>(BASE_CLASS::GetNext(rPosition)); }
  TYPE GetNext(POSITION& rPosition) const { return static_cast<TYPE>(BASE_CLASS::GetNext(rPosition)); }
  TYPE& GetPrev(POSITION& rPosition) { return reinterpret_cast<TYPE&>(BASE_CLASS::GetPrev(rPosition)); }
  TYPE GetPrev(POSITION& rPosition) const { return static_cast<TYPE>(BASE_CLASS::GetPrev(rPosition)); }
  TYPE& GetAt(POSITION position) { return reinterpret_cast<TYPE&>(BASE_CLASS::GetAt(position)); }
  TYPE GetAt(POSITION position) const { return static_cast<TYPE>(BASE_CLASS::GetAt(position)); }
  void SetAt(POSITION pos, TYPE newElement) { BASE_CLASS::SetAt(pos, newElement); }
  POSITION InsertBefore(POSITION position, TYPE newElement) {
    return BASE_CLASS::InsertBefore(position, newElement);
  }
  POSITION InsertAfter(POSITION position, TYPE newElement) {
    return BASE_CLASS::InsertAfter(position, newElement);
  }
  POSITION Find(TYPE searchValue, POSITION startAfter = NULL) const {
    return BASE_CLASS::Find(searchValue, startAfter);
  }
};

template <class BASE_CLASS, class KEY, class VALUE>
class CTypedPtrMap : public BASE_CLASS {
 public:
  explicit CTypedPtrMap(INT_PTR nBlockSize = 10) : BASE_CLASS(nBlockSize) {}
  BOOL Lookup(KEY key, VALUE& rValue) const {
    typename BASE_CLASS::BaseValue v{};
    BOOL found = BASE_CLASS::Lookup(key, v);
    if (found) rValue = static_cast<VALUE>(v);
    return found;
  }
  VALUE& operator[](KEY key) { return reinterpret_cast<VALUE&>(BASE_CLASS::operator[](key)); }
  void SetAt(KEY key, VALUE newValue) { BASE_CLASS::SetAt(key, newValue); }
  BOOL RemoveKey(KEY key) { return BASE_CLASS::RemoveKey(key); }
  void GetNextAssoc(POSITION& rPosition, KEY& rKey, VALUE& rValue) const {
    typename BASE_CLASS::BaseKey k{};
    typename BASE_CLASS::BaseValue v{};
    BASE_CLASS::GetNextAssoc(rPosition, k, v);
    rKey = static_cast<KEY>(k);
    rValue = static_cast<VALUE>(v);
  }
};
