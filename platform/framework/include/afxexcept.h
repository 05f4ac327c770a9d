// The framework's exceptions. They are C++ exceptions thrown as pointers to
// heap objects (throw new CMemoryException), caught as pointers and released
// with Delete(). The AfxThrow... functions build and throw them; the TRY /
// CATCH macros delete the caught object at the end of the handler unless it
// is passed on with THROW_LAST.
#pragma once

#include "afx.h"

#ifndef _SCODE_DEFINED
#define _SCODE_DEFINED
typedef LONG SCODE;
#endif

class CException : public CObject {
  DECLARE_DYNAMIC(CException)
 public:
  CException();
  explicit CException(BOOL bAutoDelete);
  ~CException() override = default;

  // Deletes the object if it lives on the heap (auto-delete), else does nothing.
  void Delete();

  // Copies a readable description (truncated to nMaxError characters with
  // its terminator) and sets *pnHelpContext to 0; FALSE when there is none.
  virtual BOOL GetErrorMessage(LPWSTR lpszError, UINT nMaxError, UINT* pnHelpContext = NULL) const;
  // Shows the description in a message box when the windowing system is
  // present, else writes it to standard error; returns the box's answer.
  virtual int ReportError(UINT nType = 0, UINT nMessageID = 0) const;

  BOOL m_bAutoDelete;

 protected:
  // Fills the caller's buffer from a description.
  static BOOL CopyMessage(LPCWSTR lpszText, LPWSTR lpszError, UINT nMaxError, UINT* pnHelpContext);
};

class CSimpleException : public CException {
  DECLARE_DYNAMIC(CSimpleException)
 public:
  CSimpleException() = default;
  explicit CSimpleException(BOOL bAutoDelete) : CException(bAutoDelete) {}
};

class CMemoryException : public CSimpleException {
  DECLARE_DYNAMIC(CMemoryException)
 public:
  CMemoryException() = default;
  explicit CMemoryException(BOOL bAutoDelete) : CSimpleException(bAutoDelete) {}
  BOOL GetErrorMessage(LPWSTR lpszError, UINT nMaxError, UINT* pnHelpContext = NULL) const override;
};

class CNotSupportedException : public CSimpleException {
  DECLARE_DYNAMIC(CNotSupportedException)
 public:
  CNotSupportedException() = default;
  explicit CNotSupportedException(BOOL bAutoDelete) : CSimpleException(bAutoDelete) {}
  BOOL GetErrorMessage(LPWSTR lpszError, UINT nMaxError, UINT* pnHelpContext = NULL) const override;
};

class CInvalidArgException : public CSimpleException {
  DECLARE_DYNAMIC(CInvalidArgException)
 public:
  CInvalidArgException() = default;
  explicit CInvalidArgException(BOOL bAutoDelete) : CSimpleException(bAutoDelete) {}
  BOOL GetErrorMessage(LPWSTR lpszError, UINT nMaxError, UINT* pnHelpContext = NULL) const override;
};

class CResourceException : public CSimpleException {
  DECLARE_DYNAMIC(CResourceException)
 public:
  CResourceException() = default;
  explicit CResourceException(BOOL bAutoDelete) : CSimpleException(bAutoDelete) {}
  BOOL GetErrorMessage(LPWSTR lpszError, UINT nMaxError, UINT* pnHelpContext = NULL) const override;
};

class CUserException : public CSimpleException {
  DECLARE_DYNAMIC(CUserException)
 public:
  CUserException() = default;
  explicit CUserException(BOOL bAutoDelete) : CSimpleException(bAutoDelete) {}
};

class CArchiveException : public CException {
  DECLARE_DYNAMIC(CArchiveException)
 public:
  enum { none, genericException, readOnly, endOfFile, writeOnly, badIndex, badClass, badSchema, bufferFull };
  explicit CArchiveException(int cause = CArchiveException::none, LPCWSTR lpszArchiveName = NULL);
  BOOL GetErrorMessage(LPWSTR lpszError, UINT nMaxError, UINT* pnHelpContext = NULL) const override;

  int m_cause;
  CString m_strFileName;
};

class CFileException : public CException {
  DECLARE_DYNAMIC(CFileException)
 public:
  enum {
    none,
    genericException,
    fileNotFound,
    badPath,
    tooManyOpenFiles,
    accessDenied,
    invalidFile,
    removeCurrentDir,
    directoryFull,
    badSeek,
    hardIO,
    sharingViolation,
    lockViolation,
    diskFull,
    endOfFile
  };
  explicit CFileException(int cause = CFileException::none, LONG lOsError = -1,
                          LPCWSTR lpszArchiveName = NULL);
  BOOL GetErrorMessage(LPWSTR lpszError, UINT nMaxError, UINT* pnHelpContext = NULL) const override;
  // The cause that matches a C library errno value.
  static int PASCAL ErrnoToException(int nErrno);
  static void PASCAL ThrowErrno(int nErrno, LPCWSTR lpszFileName = NULL);

  int m_cause;
  LONG m_lOsError;
  CString m_strFileName;
};

class COleException : public CException {
  DECLARE_DYNAMIC(COleException)
 public:
  COleException() : m_sc(0) {}
  BOOL GetErrorMessage(LPWSTR lpszError, UINT nMaxError, UINT* pnHelpContext = NULL) const override;
  // The status an exception stands for (E_OUTOFMEMORY for a memory exception,
  // E_UNEXPECTED for others).
  static SCODE PASCAL Process(const CException* pAnyException);

  SCODE m_sc;
};

[[noreturn]] void AFXAPI AfxThrowMemoryException();
[[noreturn]] void AFXAPI AfxThrowNotSupportedException();
[[noreturn]] void AFXAPI AfxThrowInvalidArgException();
[[noreturn]] void AFXAPI AfxThrowResourceException();
[[noreturn]] void AFXAPI AfxThrowUserException();
[[noreturn]] void AFXAPI AfxThrowArchiveException(int cause, LPCWSTR lpszArchiveName = NULL);
[[noreturn]] void AFXAPI AfxThrowFileException(int cause, LONG lOsError = -1, LPCWSTR lpszFileName = NULL);
[[noreturn]] void AFXAPI AfxThrowOleException(SCODE sc);

namespace standin {
// Deletes a caught framework exception when its handler ends, unless the
// handler passed it on.
class CaughtException {
 public:
  explicit CaughtException(CException* e) : e_(e) {}
  ~CaughtException() {
    if (e_ != nullptr) e_->Delete();
  }
  void release() { e_ = nullptr; }
  CaughtException(const CaughtException&) = delete;
  CaughtException& operator=(const CaughtException&) = delete;

 private:
  CException* e_;
};
}  // namespace standin

#define TRY try {
#define CATCH(class_name, e)                             \
  }                                                      \
  catch (class_name * e) {                               \
    ::standin::CaughtException _afx_caught_exception(e); \
    (void)e;
#define AND_CATCH(class_name, e) CATCH(class_name, e)
#define END_CATCH }
#define CATCH_ALL(e) CATCH(CException, e)
#define AND_CATCH_ALL(e) CATCH(CException, e)
#define END_CATCH_ALL }
#define THROW(e) throw e
#define THROW_LAST()                 \
  do {                               \
    _afx_caught_exception.release(); \
    throw;                           \
  } while (0)
