// CFile over an operating-system file descriptor (kept in m_hFile).
#include <afx.h>

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include "standin_win.h"

IMPLEMENT_DYNAMIC(CFile, CObject)

const HANDLE CFile::hFileNull = INVALID_HANDLE_VALUE;

namespace {
int fd_of(HANDLE h) {
  return h == CFile::hFileNull ? -1 : static_cast<int>(reinterpret_cast<INT_PTR>(h));
}
HANDLE handle_of(int fd) {
  return reinterpret_cast<HANDLE>(static_cast<INT_PTR>(fd));
}

std::string to_utf8(LPCWSTR s) { return standin::to_utf8(s); }
}  // namespace

CFile::CFile() : m_hFile(hFileNull), m_bCloseOnDelete(FALSE) {}

// Wraps an existing handle without taking ownership: m_bCloseOnDelete stays FALSE, so the
// destructor leaves that descriptor open.
CFile::CFile(HANDLE hFile) : m_hFile(hFile), m_bCloseOnDelete(FALSE) {}

CFile::CFile(LPCWSTR lpszFileName, UINT nOpenFlags) : m_hFile(hFileNull), m_bCloseOnDelete(FALSE) {
  // Open reports failure through error, and the constructor turns that into a thrown exception
  // carrying the cause and errno, since a constructor cannot return FALSE.
  CFileException error;
  if (!Open(lpszFileName, nOpenFlags, &error))
    AfxThrowFileException(error.m_cause, error.m_lOsError, lpszFileName);
}

CFile::~CFile() {
  // Only a descriptor this object opened is closed here; Abort ignores close errors, whereas Close
  // would throw out of the destructor.
  if (m_hFile != hFileNull && m_bCloseOnDelete) Abort();
}

BOOL CFile::Open(LPCWSTR lpszFileName, UINT nOpenFlags, CFileException* pError) {
  if (lpszFileName == nullptr) {
    if (pError != nullptr) pError->m_cause = CFileException::badPath;
    return FALSE;
  }
  int flags = O_CLOEXEC;
  // The low two bits select the access mode; any value there other than modeWrite or modeReadWrite
  // opens read-only.
  switch (nOpenFlags & 3) {
    case modeWrite:
      flags |= O_WRONLY;
      break;
    case modeReadWrite:
      flags |= O_RDWR;
      break;
    default:
      flags |= O_RDONLY;
      break;
  }
  // Without modeCreate a missing file makes open fail; with it an existing file is truncated
  // unless modeNoTruncate is also set.
  if (nOpenFlags & modeCreate) {
    flags |= O_CREAT;
    if (!(nOpenFlags & modeNoTruncate)) flags |= O_TRUNC;
  }
  // The name is stored before the call, so it stays set even when open fails and FALSE is
  // returned.
  m_strFileName = lpszFileName;
  // The 0666 mode only matters when the file is created and is further reduced by the process
  // umask.
  int fd = ::open(to_utf8(lpszFileName).c_str(), flags, 0666);
  if (fd < 0) {
    if (pError != nullptr) {
      pError->m_cause = CFileException::ErrnoToException(errno);
      pError->m_lOsError = errno;
      pError->m_strFileName = lpszFileName;
    }
    return FALSE;
  }
  m_hFile = handle_of(fd);
  // From here the object owns the descriptor and the destructor closes it.
  m_bCloseOnDelete = TRUE;
  return TRUE;
}

ULONGLONG CFile::GetPosition() const {
  off_t pos = ::lseek(fd_of(m_hFile), 0, SEEK_CUR);
  if (pos < 0) CFileException::ThrowErrno(errno, m_strFileName);
  return static_cast<ULONGLONG>(pos);
}

ULONGLONG CFile::Seek(LONGLONG lOff, UINT nFrom) {
  // Any nFrom other than current or end is treated as a seek from the beginning.
  int whence = nFrom == current ? SEEK_CUR : (nFrom == end ? SEEK_END : SEEK_SET);
  off_t pos = ::lseek(fd_of(m_hFile), static_cast<off_t>(lOff), whence);
  if (pos < 0) CFileException::ThrowErrno(errno, m_strFileName);
  return static_cast<ULONGLONG>(pos);
}

void CFile::SetLength(ULONGLONG dwNewLen) {
  if (::ftruncate(fd_of(m_hFile), static_cast<off_t>(dwNewLen)) != 0)
    CFileException::ThrowErrno(errno, m_strFileName);
}

ULONGLONG CFile::GetLength() const {
  struct stat st;
  if (::fstat(fd_of(m_hFile), &st) != 0) CFileException::ThrowErrno(errno, m_strFileName);
  return static_cast<ULONGLONG>(st.st_size);
}

UINT CFile::Read(void* lpBuf, UINT nCount) {
  if (nCount == 0) return 0;
  if (lpBuf == nullptr) AfxThrowInvalidArgException();
  UINT total = 0;
  // Read may return fewer bytes than asked, so it loops: EINTR retries, and 0 (end of file) stops
  // early, so asking 100 with 40 left returns 40.
  while (total < nCount) {
    ssize_t n = ::read(fd_of(m_hFile), static_cast<BYTE*>(lpBuf) + total, nCount - total);
    if (n < 0) {
      if (errno == EINTR) continue;
      CFileException::ThrowErrno(errno, m_strFileName);
    }
    if (n == 0) break;
    total += static_cast<UINT>(n);
  }
  return total;
}

void CFile::Write(const void* lpBuf, UINT nCount) {
  if (nCount == 0) return;
  if (lpBuf == nullptr) AfxThrowInvalidArgException();
  UINT total = 0;
  while (total < nCount) {
    // Partial writes continue from where the last one stopped, and interrupted ones are retried,
    // until all nCount bytes are out or an error throws.
    ssize_t n = ::write(fd_of(m_hFile), static_cast<const BYTE*>(lpBuf) + total, nCount - total);
    if (n < 0) {
      if (errno == EINTR) continue;
      CFileException::ThrowErrno(errno, m_strFileName);
    }
    total += static_cast<UINT>(n);
  }
}

void CFile::Flush() {
  // The result of fsync is not checked, so Flush never throws.
  if (m_hFile != hFileNull) ::fsync(fd_of(m_hFile));
}

void CFile::Close() {
  int err = 0;
  // errno is saved before the members are reset, and the object is marked closed before the throw,
  // so a failed Close still leaves it closed.
  if (m_hFile != hFileNull && ::close(fd_of(m_hFile)) != 0) err = errno;
  m_hFile = hFileNull;
  m_bCloseOnDelete = FALSE;
  m_strFileName.Empty();
  if (err != 0) CFileException::ThrowErrno(err);
}

void CFile::Abort() {
  if (m_hFile != hFileNull) ::close(fd_of(m_hFile));
  m_hFile = hFileNull;
  m_bCloseOnDelete = FALSE;
  m_strFileName.Empty();
}

CString CFile::GetFileName() const {
  // Returns the text after the last '/', or the whole stored name when there is none: "/tmp/a.txt"
  // gives "a.txt".
  int slash = m_strFileName.ReverseFind(L'/');
  return slash < 0 ? m_strFileName : m_strFileName.Mid(slash + 1);
}

UINT CFile::GetBufferPtr(UINT, UINT, void**, void**) {
  return 0;
}
