// CMemFile: a file in one memory block that grows in fixed steps.
#include <afx.h>

#include <cstdlib>
#include <cstring>

IMPLEMENT_DYNAMIC(CMemFile, CFile)

CMemFile::CMemFile(UINT nGrowBytes)
    : m_nGrowBytes(nGrowBytes),
      m_nPosition(0),
      m_nBufferSize(0),
      m_nFileSize(0),
      m_lpBuffer(nullptr),
      m_bAutoDelete(TRUE) {}

// Delegating to the growth-only constructor initializes every member before Attach looks at
// m_lpBuffer and m_bAutoDelete.
CMemFile::CMemFile(BYTE* lpBuffer, UINT nBufferSize, UINT nGrowBytes) : CMemFile(nGrowBytes) {
  Attach(lpBuffer, nBufferSize, nGrowBytes);
}

CMemFile::~CMemFile() {
  // A block handed in through Attach is not freed here, because Attach clears m_bAutoDelete.
  if (m_lpBuffer != nullptr && m_bAutoDelete) Free(m_lpBuffer);
  m_lpBuffer = nullptr;
}

void CMemFile::Attach(BYTE* lpBuffer, UINT nBufferSize, UINT nGrowBytes) {
  if (m_lpBuffer != nullptr && m_bAutoDelete) Free(m_lpBuffer);
  m_lpBuffer = lpBuffer;
  m_nBufferSize = lpBuffer != nullptr ? nBufferSize : 0;
  // A fixed block holds a file of its size; a growable one starts empty.
  m_nFileSize = nGrowBytes == 0 ? m_nBufferSize : 0;
  m_nGrowBytes = nGrowBytes;
  m_nPosition = 0;
  // The caller keeps ownership of an attached block; Detach and Close set auto-deletion back on
  // for blocks the object later allocates itself.
  m_bAutoDelete = FALSE;
}

BYTE* CMemFile::Detach() {
  // The block passes to the caller, who must free it with the allocator that made it; the object
  // is left empty.
  BYTE* block = m_lpBuffer;
  m_lpBuffer = nullptr;
  m_nBufferSize = m_nFileSize = m_nPosition = 0;
  m_bAutoDelete = TRUE;
  return block;
}

BYTE* CMemFile::Alloc(SIZE_T nBytes) {
  return static_cast<BYTE*>(std::malloc(nBytes));
}
BYTE* CMemFile::Realloc(BYTE* lpMem, SIZE_T nBytes) {
  return static_cast<BYTE*>(std::realloc(lpMem, nBytes));
}
void CMemFile::Free(BYTE* lpMem) {
  std::free(lpMem);
}

void CMemFile::GrowFile(SIZE_T dwNewLen) {
  if (dwNewLen <= m_nBufferSize) return;
  if (m_nGrowBytes == 0) AfxThrowMemoryException();  // a fixed block cannot grow
  // Rounds the request up to whole steps: with m_nGrowBytes 1024, a length of 1500 becomes 2048.
  SIZE_T newSize = ((dwNewLen + m_nGrowBytes - 1) / m_nGrowBytes) * m_nGrowBytes;
  BYTE* block = m_lpBuffer == nullptr ? Alloc(newSize) : Realloc(m_lpBuffer, newSize);
  // On failure m_lpBuffer and m_nBufferSize still describe the old block when the exception
  // leaves.
  if (block == nullptr) AfxThrowMemoryException();
  m_lpBuffer = block;
  m_nBufferSize = newSize;
}

ULONGLONG CMemFile::Seek(LONGLONG lOff, UINT nFrom) {
  // Positions past the end are allowed and only a negative result throws; end with -10 on a
  // 100-byte file gives 90.
  LONGLONG base = nFrom == current ? static_cast<LONGLONG>(m_nPosition)
                                   : (nFrom == end ? static_cast<LONGLONG>(m_nFileSize) : 0);
  LONGLONG pos = base + lOff;
  if (pos < 0) AfxThrowFileException(CFileException::badSeek, -1, m_strFileName);
  m_nPosition = static_cast<SIZE_T>(pos);
  return m_nPosition;
}

void CMemFile::SetLength(ULONGLONG dwNewLen) {
  if (dwNewLen > m_nBufferSize) GrowFile(static_cast<SIZE_T>(dwNewLen));
  // Shrinking below the position pulls the position back to the new end.
  if (dwNewLen < m_nPosition) m_nPosition = static_cast<SIZE_T>(dwNewLen);
  m_nFileSize = static_cast<SIZE_T>(dwNewLen);
}

UINT CMemFile::Read(void* lpBuf, UINT nCount) {
  if (nCount == 0 || m_nPosition >= m_nFileSize) return 0;
  if (lpBuf == nullptr) AfxThrowInvalidArgException();
  // Copies only what lies between the position and the file size, so a short count signals the end
  // of the data.
  SIZE_T n = m_nFileSize - m_nPosition;
  if (n > nCount) n = nCount;
  std::memcpy(lpBuf, m_lpBuffer + m_nPosition, n);
  m_nPosition += n;
  return static_cast<UINT>(n);
}

void CMemFile::Write(const void* lpBuf, UINT nCount) {
  if (nCount == 0) return;
  if (lpBuf == nullptr) AfxThrowInvalidArgException();
  SIZE_T end = m_nPosition + nCount;
  // Growing happens before any copy, so the memset and memmove below use the reallocated block.
  if (end > m_nBufferSize) GrowFile(end);
  // A seek past the end leaves a gap that reads as zeros.
  if (m_nPosition > m_nFileSize) std::memset(m_lpBuffer + m_nFileSize, 0, m_nPosition - m_nFileSize);
  // memmove rather than memcpy allows a source that lies inside this file's own block.
  std::memmove(m_lpBuffer + m_nPosition, lpBuf, nCount);
  m_nPosition = end;
  // Writing inside the data keeps the size; writing past it extends the size to the new position.
  if (end > m_nFileSize) m_nFileSize = end;
}

void CMemFile::Close() {
  if (m_lpBuffer != nullptr && m_bAutoDelete) Free(m_lpBuffer);
  m_lpBuffer = nullptr;
  m_nBufferSize = m_nFileSize = m_nPosition = 0;
  m_bAutoDelete = TRUE;
}

UINT CMemFile::GetBufferPtr(UINT, UINT, void**, void**) {
  // Archives copy through Read and Write; direct buffering is not offered.
  return 0;
}
