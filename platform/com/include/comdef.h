// The compiler's COM support: _com_error, the exception that carries a
// failing HRESULT, and the functions that raise it.
#pragma once

#include "comutil.h"
#include "oleauto.h"

class _com_error {
 public:
  explicit _com_error(HRESULT hr, IErrorInfo* perrinfo = nullptr, bool fAddRef = false) noexcept;
  _com_error(const _com_error& that) noexcept;
  _com_error& operator=(const _com_error& that) noexcept;
  virtual ~_com_error();

  HRESULT Error() const noexcept { return m_hresult; }
  // The dispatch exception code that the HRESULT stands for, or 0.
  WORD WCode() const noexcept { return HRESULTToWCode(m_hresult); }
  IErrorInfo* ErrorInfo() const noexcept;  // AddRef'd for the caller
  // The system's message for the HRESULT, "IDispatch error #n" for a dispatch
  // exception code, or "Unknown error 0x%08X". Kept with the exception.
  const TCHAR* ErrorMessage() const noexcept;

  // From the error object, if one came with the error; empty otherwise.
  _bstr_t Description() const;
  _bstr_t Source() const;
  _bstr_t HelpFile() const;
  DWORD HelpContext() const;
  ::GUID GUID() const;

  // Dispatch exception codes map onto the HRESULTs 0x80040200 to 0x8004FFFF.
  static HRESULT WCodeToHRESULT(WORD wCode) noexcept {
    return wCode >= 0xFE00 ? static_cast<HRESULT>(0x8004FFFFL) : static_cast<HRESULT>(0x80040200L + wCode);
  }
  static WORD HRESULTToWCode(HRESULT hr) noexcept {
    return (hr >= static_cast<HRESULT>(0x80040200L) && hr <= static_cast<HRESULT>(0x8004FFFFL))
               ? static_cast<WORD>(hr - static_cast<HRESULT>(0x80040200L))
               : 0;
  }

 private:
  HRESULT m_hresult;
  IErrorInfo* m_perrinfo;   // one reference, or null
  mutable TCHAR* m_pszMsg;  // message text, made on first use
};

// Raises hr: the installed handler is called, by default _com_raise_error,
// which throws _com_error.
void _com_issue_error(HRESULT hr);
void _com_issue_errorex(HRESULT hr, IUnknown* punk, REFIID riid);
[[noreturn]] void _com_raise_error(HRESULT hr, IErrorInfo* perrinfo = nullptr);
void _set_com_error_handler(void (*pHandler)(HRESULT hr, IErrorInfo* perrinfo));

namespace standin {
// The text the system gives for an HRESULT, or null if it has none.
const wchar_t* hresult_message(HRESULT hr);
}  // namespace standin
