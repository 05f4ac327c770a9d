// CSharedFile: a memory file whose block is movable global memory, kept
// locked while the file uses it.
#include <afxadv.h>

#include <winbase.h>

IMPLEMENT_DYNAMIC(CSharedFile, CMemFile)

CSharedFile::CSharedFile(UINT nAllocFlags, UINT nGrowBytes)
    : CMemFile(nGrowBytes), m_nAllocFlags(nAllocFlags), m_hGlobalMemory(nullptr), m_bAllowGrow(TRUE) {}

CSharedFile::~CSharedFile() {
  if (m_lpBuffer != nullptr) {
    Free(m_lpBuffer);
    m_lpBuffer = nullptr;
  }
}

BYTE* CSharedFile::Alloc(SIZE_T nBytes) {
  HGLOBAL h = GlobalAlloc(m_nAllocFlags, nBytes);
  if (h == nullptr) return nullptr;
  BYTE* p = static_cast<BYTE*>(GlobalLock(h));
  if (p == nullptr) {
    GlobalFree(h);
    return nullptr;
  }
  m_hGlobalMemory = h;
  return p;
}

BYTE* CSharedFile::Realloc(BYTE* lpMem, SIZE_T nBytes) {
  if (lpMem == nullptr || m_hGlobalMemory == nullptr) return Alloc(nBytes);
  GlobalUnlock(m_hGlobalMemory);
  HGLOBAL h = GlobalReAlloc(m_hGlobalMemory, nBytes, m_nAllocFlags);
  if (h == nullptr) {
    // The old block is still valid: lock it again for the caller's error path.
    GlobalLock(m_hGlobalMemory);
    return nullptr;
  }
  m_hGlobalMemory = h;
  return static_cast<BYTE*>(GlobalLock(h));
}

void CSharedFile::Free(BYTE* lpMem) {
  (void)lpMem;
  if (m_hGlobalMemory == nullptr) return;
  GlobalUnlock(m_hGlobalMemory);
  GlobalFree(m_hGlobalMemory);
  m_hGlobalMemory = nullptr;
}

HGLOBAL CSharedFile::Detach() {
  HGLOBAL h = m_hGlobalMemory;
  if (h != nullptr) GlobalUnlock(h);
  m_hGlobalMemory = nullptr;
  m_lpBuffer = nullptr;
  m_nBufferSize = m_nFileSize = m_nPosition = 0;
  return h;
}

void CSharedFile::SetHandle(HGLOBAL hGlobalMemory, BOOL bAllowGrow) {
  if (m_lpBuffer != nullptr) Free(m_lpBuffer);
  m_lpBuffer = nullptr;
  m_nBufferSize = m_nFileSize = m_nPosition = 0;
  if (hGlobalMemory == nullptr) return;
  BYTE* p = static_cast<BYTE*>(GlobalLock(hGlobalMemory));
  if (p == nullptr) AfxThrowInvalidArgException();
  m_hGlobalMemory = hGlobalMemory;
  m_lpBuffer = p;
  m_nBufferSize = m_nFileSize = GlobalSize(hGlobalMemory);
  m_bAllowGrow = bAllowGrow;
  m_bAutoDelete = TRUE;
  // Without growth a write past the block's end throws.
  if (!bAllowGrow) m_nGrowBytes = 0;
}
