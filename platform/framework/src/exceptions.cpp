// The framework's exception classes, their descriptions and the functions
// that throw them.
#include <afx.h>

#include <cerrno>
#include <cstdio>
#include <cwchar>

#if __has_include(<winuser.h>)
#include <winuser.h>
// Only when winuser.h is present does ReportError show a message box; otherwise it writes to
// stderr.
#define WEX_HAVE_MESSAGE_BOX 1
#endif

// These registrations build the hierarchy that IsKindOf walks in COleException::Process;
// CArchiveException and CFileException derive directly from CException.
IMPLEMENT_DYNAMIC(CException, CObject)
IMPLEMENT_DYNAMIC(CSimpleException, CException)
IMPLEMENT_DYNAMIC(CMemoryException, CSimpleException)
IMPLEMENT_DYNAMIC(CNotSupportedException, CSimpleException)
IMPLEMENT_DYNAMIC(CInvalidArgException, CSimpleException)
IMPLEMENT_DYNAMIC(CResourceException, CSimpleException)
IMPLEMENT_DYNAMIC(CUserException, CSimpleException)
IMPLEMENT_DYNAMIC(CArchiveException, CException)
IMPLEMENT_DYNAMIC(CFileException, CException)
IMPLEMENT_DYNAMIC(COleException, CException)

CException::CException() : m_bAutoDelete(TRUE) {}
// With bAutoDelete FALSE, Delete leaves the object alive.
CException::CException(BOOL bAutoDelete) : m_bAutoDelete(bAutoDelete) {}

void CException::Delete() {
  if (m_bAutoDelete) delete this;
}

// Sets the help context to 0, then copies at most nMaxError-1 characters and terminates. Returns
// TRUE only when text was copied: null text leaves an empty string and FALSE, and a null or
// zero-sized buffer writes nothing. Example: 30 characters into 10 copies 9.
BOOL CException::CopyMessage(LPCWSTR lpszText, LPWSTR lpszError, UINT nMaxError, UINT* pnHelpContext) {
  if (pnHelpContext != nullptr) *pnHelpContext = 0;
  if (lpszError == nullptr || nMaxError == 0) return FALSE;
  if (lpszText == nullptr) {
    lpszError[0] = L'\0';
    return FALSE;
  }
  size_t n = wcslen(lpszText);
  if (n >= nMaxError) n = nMaxError - 1;
  wmemcpy(lpszError, lpszText, n);
  lpszError[n] = L'\0';
  return TRUE;
}

// Writes an empty message and returns FALSE, which makes ReportError fall back.
BOOL CException::GetErrorMessage(LPWSTR lpszError, UINT nMaxError, UINT* pnHelpContext) const {
  CopyMessage(nullptr, lpszError, nMaxError, pnHelpContext);
  return FALSE;
}

int CException::ReportError(UINT nType, UINT nMessageID) const {
  WCHAR text[512];
  if (!GetErrorMessage(text, 512, nullptr)) {
    CString fallback;
    // The fallback is the string resource nMessageID if it loads, else a generic sentence.
    if (nMessageID == 0 || !fallback.LoadString(nMessageID))
      fallback = L"An unsupported operation was attempted.";
    CopyMessage(fallback, text, 512, nullptr);
  }
#ifdef WEX_HAVE_MESSAGE_BOX
  return MessageBoxW(NULL, text, AfxGetAppName(), nType);
#else
  (void)nType;
  // Without a message box the text goes to stderr and 1 is returned.
  fwprintf(stderr, L"%ls\n", text);
  return 1;
#endif
}

BOOL CMemoryException::GetErrorMessage(LPWSTR lpszError, UINT nMaxError, UINT* pnHelpContext) const {
  return CopyMessage(L"Out of memory.", lpszError, nMaxError, pnHelpContext);
}
BOOL CNotSupportedException::GetErrorMessage(LPWSTR lpszError, UINT nMaxError, UINT* pnHelpContext) const {
  return CopyMessage(L"An unsupported operation was attempted.", lpszError, nMaxError, pnHelpContext);
}
BOOL CInvalidArgException::GetErrorMessage(LPWSTR lpszError, UINT nMaxError, UINT* pnHelpContext) const {
  return CopyMessage(L"Encountered an improper argument.", lpszError, nMaxError, pnHelpContext);
}
BOOL CResourceException::GetErrorMessage(LPWSTR lpszError, UINT nMaxError, UINT* pnHelpContext) const {
  return CopyMessage(L"A required resource was unavailable.", lpszError, nMaxError, pnHelpContext);
}

CArchiveException::CArchiveException(int cause, LPCWSTR lpszArchiveName) : m_cause(cause) {
  if (lpszArchiveName != nullptr) m_strFileName = lpszArchiveName;
}

BOOL CArchiveException::GetErrorMessage(LPWSTR lpszError, UINT nMaxError, UINT* pnHelpContext) const {
  static const LPCWSTR kTexts[] = {
      L"No error occurred.",
      L"An unknown error occurred while accessing %ls.",
      L"An attempt was made to write to the reading %ls.",
      L"An attempt was made to access %ls past its end.",
      L"An attempt was made to read from the writing %ls.",
      L"%ls has a bad format.",
      L"%ls contained an unexpected object.",
      L"%ls contains an incorrect schema.",
      L"The buffer of %ls is full.",
  };
  // The cause indexes kTexts directly; values outside the table use genericException's text.
  // Example: a cause of 42 reports the unknown-error sentence.
  int cause =
      (m_cause >= 0 && m_cause < (int)(sizeof(kTexts) / sizeof(kTexts[0]))) ? m_cause : genericException;
  CString text;
  // An empty file name is reported as "an unnamed file".
  text.Format(kTexts[cause], m_strFileName.IsEmpty() ? L"an unnamed file" : m_strFileName.GetString());
  return CopyMessage(text, lpszError, nMaxError, pnHelpContext);
}

CFileException::CFileException(int cause, LONG lOsError, LPCWSTR lpszArchiveName)
    : m_cause(cause), m_lOsError(lOsError) {
  if (lpszArchiveName != nullptr) m_strFileName = lpszArchiveName;
}

BOOL CFileException::GetErrorMessage(LPWSTR lpszError, UINT nMaxError, UINT* pnHelpContext) const {
  static const LPCWSTR kTexts[] = {
      L"No error occurred.",
      L"An unknown error occurred while accessing %ls.",
      L"%ls was not found.",
      L"%ls contains an incorrect path.",
      L"%ls could not be opened because there are too many open files.",
      L"Access to %ls was denied.",
      L"An incorrect file handle was associated with %ls.",
      L"%ls could not be removed because it is the current directory.",
      L"%ls could not be created because the directory is full.",
      L"Seek failed on %ls.",
      L"A hardware I/O error was reported while accessing %ls.",
      L"A sharing violation occurred while accessing %ls.",
      L"A locking violation occurred while accessing %ls.",
      L"Disk full while accessing %ls.",
      L"An attempt was made to access %ls past its end.",
  };
  // Same bounds rule as for archive causes, over the fifteen file texts.
  int cause =
      (m_cause >= 0 && m_cause < (int)(sizeof(kTexts) / sizeof(kTexts[0]))) ? m_cause : genericException;
  CString text;
  text.Format(kTexts[cause], m_strFileName.IsEmpty() ? L"an unnamed file" : m_strFileName.GetString());
  return CopyMessage(text, lpszError, nMaxError, pnHelpContext);
}

// Unlisted errno values become genericException; ESPIPE and EINVAL count as seek failures and
// EISDIR as access denied.
int PASCAL CFileException::ErrnoToException(int nErrno) {
  switch (nErrno) {
    case 0:
      return none;
    case ENOENT:
      return fileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
      return badPath;
    case EMFILE:
    case ENFILE:
      return tooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      return accessDenied;
    case EBADF:
      return invalidFile;
    case EBUSY:
      return sharingViolation;
    case ENOSPC:
      return diskFull;
    case ESPIPE:
    case EINVAL:
      return badSeek;
    case EIO:
      return hardIO;
    default:
      return genericException;
  }
}

void PASCAL CFileException::ThrowErrno(int nErrno, LPCWSTR lpszFileName) {
  // The errno value is kept as the OS error alongside the mapped cause.
  AfxThrowFileException(ErrnoToException(nErrno), nErrno, lpszFileName);
}

BOOL COleException::GetErrorMessage(LPWSTR lpszError, UINT nMaxError, UINT* pnHelpContext) const {
  CString text;
  text.Format(L"The component runtime reported the status 0x%08X.", static_cast<unsigned>(m_sc));
  return CopyMessage(text, lpszError, nMaxError, pnHelpContext);
}

// Turns any framework exception into an SCODE: OLE exceptions keep their code, three kinds map to
// matching HRESULTs, and null or anything else gives E_UNEXPECTED.
SCODE PASCAL COleException::Process(const CException* pAnyException) {
  if (pAnyException == nullptr) return E_UNEXPECTED;
  if (pAnyException->IsKindOf(RUNTIME_CLASS(COleException)))
    return static_cast<const COleException*>(pAnyException)->m_sc;
  if (pAnyException->IsKindOf(RUNTIME_CLASS(CMemoryException))) return E_OUTOFMEMORY;
  if (pAnyException->IsKindOf(RUNTIME_CLASS(CNotSupportedException))) return E_NOTIMPL;
  if (pAnyException->IsKindOf(RUNTIME_CLASS(CInvalidArgException))) return E_INVALIDARG;
  return E_UNEXPECTED;
}

// Exceptions are thrown as heap pointers; a catcher disposes of them with Delete, as CArchive's
// destructor does.
void AFXAPI AfxThrowMemoryException() {
  throw new CMemoryException;
}
void AFXAPI AfxThrowNotSupportedException() {
  throw new CNotSupportedException;
}
void AFXAPI AfxThrowInvalidArgException() {
  throw new CInvalidArgException;
}
void AFXAPI AfxThrowResourceException() {
  throw new CResourceException;
}
void AFXAPI AfxThrowUserException() {
  throw new CUserException;
}
void AFXAPI AfxThrowArchiveException(int cause, LPCWSTR lpszArchiveName) {
  throw new CArchiveException(cause, lpszArchiveName);
}
void AFXAPI AfxThrowFileException(int cause, LONG lOsError, LPCWSTR lpszFileName) {
  throw new CFileException(cause, lOsError, lpszFileName);
}
void AFXAPI AfxThrowOleException(SCODE sc) {
  COleException* e = new COleException;
  // The status is set after construction, before the throw.
  e->m_sc = sc;
  throw e;
}
