// _com_error, the raising of failed HRESULTs, and the system's messages for
// the statuses of this platform.
#include <cstdio>
#include <cstdlib>
#include <cwchar>

#include "comdef.h"

namespace {

// One entry of the table that hresult_message scans from the top; the first entry whose code
// matches wins.
struct Message {
  HRESULT hr;
  const wchar_t* text;
};

const Message kMessages[] = {
    {S_OK, L"The operation completed successfully."},
    {S_FALSE, L"Incorrect function."},
    {E_UNEXPECTED, L"Catastrophic failure"},
    {E_NOTIMPL, L"Not implemented"},
    {E_OUTOFMEMORY, L"Not enough memory resources are available to complete this operation."},
    {E_INVALIDARG, L"The parameter is incorrect."},
    {E_NOINTERFACE, L"No such interface supported"},
    {E_POINTER, L"Invalid pointer"},
    {E_HANDLE, L"The handle is invalid."},
    {E_ABORT, L"Operation aborted"},
    {E_FAIL, L"Unspecified error"},
    {E_ACCESSDENIED, L"Access is denied."},
    {E_PENDING, L"The data necessary to complete this operation is not yet available."},
    {CLASS_E_NOAGGREGATION, L"Class does not support aggregation (or class object is remote)"},
    {CLASS_E_CLASSNOTAVAILABLE, L"ClassFactory cannot supply requested class"},
    {REGDB_E_CLASSNOTREG, L"Class not registered"},
    {REGDB_E_IIDNOTREG, L"Interface not registered"},
    {CO_E_NOTINITIALIZED, L"CoInitialize has not been called."},
    {CO_E_ALREADYINITIALIZED, L"CoInitialize has already been called."},
    {CO_E_CLASSSTRING, L"Invalid class string"},
    {CO_E_IIDSTRING, L"Invalid interface string"},
    {CO_E_OBJISREG, L"Object is already registered"},
    {CO_E_OBJNOTREG, L"Object is not registered"},
    {RPC_E_CHANGED_MODE, L"Cannot change thread mode after it is set."},
    {RPC_E_WRONG_THREAD, L"The application called an interface that was marshalled for a different thread."},
    {DISP_E_UNKNOWNINTERFACE, L"Unknown interface."},
    {DISP_E_MEMBERNOTFOUND, L"Member not found."},
    {DISP_E_PARAMNOTFOUND, L"Parameter not found."},
    {DISP_E_TYPEMISMATCH, L"Type mismatch."},
    {DISP_E_UNKNOWNNAME, L"Unknown name."},
    {DISP_E_NONAMEDARGS, L"No named arguments."},
    {DISP_E_BADVARTYPE, L"Bad variable type."},
    {DISP_E_EXCEPTION, L"Exception occurred."},
    {DISP_E_OVERFLOW, L"Out of present range."},
    {DISP_E_BADINDEX, L"Invalid index."},
    {DISP_E_BADPARAMCOUNT, L"Invalid number of parameters."},
    {DISP_E_PARAMNOTOPTIONAL, L"Parameter not optional."},
    {DISP_E_DIVBYZERO, L"Division by zero."},
    {OLE_E_NOCONNECTION, L"There is no connection for this connection ID"},
    {OLE_E_NOTRUNNING, L"Object is not running"},
    {DRAGDROP_E_NOTREGISTERED, L"Trying to revoke a drop target that has not been registered"},
    {DRAGDROP_E_ALREADYREGISTERED, L"This window has already been registered as a drop target"},
    {DRAGDROP_E_INVALIDHWND, L"Invalid window handle"},
};

// Set by _set_com_error_handler; _com_issue_error and _com_issue_errorex call it instead of
// throwing whenever it is not null.
void (*g_handler)(HRESULT, IErrorInfo*) = nullptr;  // null: _com_raise_error

}  // namespace

const wchar_t* standin::hresult_message(HRESULT hr) {
  for (const Message& m : kMessages) {
    if (m.hr == hr) return m.text;
  }
  // Codes missing from the table give null, and ErrorMessage then builds its own text.
  return nullptr;
}

// With fAddRef false the object takes over a reference the caller already holds; the destructor
// releases it in either case.
_com_error::_com_error(HRESULT hr, IErrorInfo* perrinfo, bool fAddRef) noexcept
    : m_hresult(hr), m_perrinfo(perrinfo), m_pszMsg(nullptr) {
  if (m_perrinfo != nullptr && fAddRef) m_perrinfo->AddRef();
}

// The copy shares the error object through a new reference but not the cached message text, which
// it rebuilds on demand.
_com_error::_com_error(const _com_error& that) noexcept
    : m_hresult(that.m_hresult), m_perrinfo(that.m_perrinfo), m_pszMsg(nullptr) {
  if (m_perrinfo != nullptr) m_perrinfo->AddRef();
}

_com_error& _com_error::operator=(const _com_error& that) noexcept {
  if (this != &that) {
    // AddRef comes before Release so that assigning an error holding the same error object never
    // drops that object's count to zero in between. The cached text is dropped because it belonged
    // to the old status.
    if (that.m_perrinfo != nullptr) that.m_perrinfo->AddRef();
    if (m_perrinfo != nullptr) m_perrinfo->Release();
    m_perrinfo = that.m_perrinfo;
    m_hresult = that.m_hresult;
    std::free(m_pszMsg);
    m_pszMsg = nullptr;
  }
  return *this;
}

_com_error::~_com_error() {
  if (m_perrinfo != nullptr) m_perrinfo->Release();
  std::free(m_pszMsg);
}

// Returns a new reference that the caller must release, or null when there is no error object.
IErrorInfo* _com_error::ErrorInfo() const noexcept {
  if (m_perrinfo != nullptr) m_perrinfo->AddRef();
  return m_perrinfo;
}

const TCHAR* _com_error::ErrorMessage() const noexcept {
  // The text is built once and cached in m_pszMsg, which the destructor and assignment free.
  if (m_pszMsg != nullptr) return m_pszMsg;
  wchar_t buf[64];
  const wchar_t* text = standin::hresult_message(m_hresult);
  // For a status missing from the table: a nonzero WCode gives "IDispatch error #n"; otherwise the
  // hex form is used, so with WCode zero, 0x80000123 gives "Unknown error 0x80000123".
  if (text == nullptr) {
    WORD code = WCode();
    if (code != 0)
      std::swprintf(buf, 64, L"IDispatch error #%u", static_cast<unsigned>(code));
    else
      std::swprintf(buf, 64, L"Unknown error 0x%08X", static_cast<unsigned>(m_hresult));
    text = buf;
  }
  size_t n = std::wcslen(text) + 1;
  m_pszMsg = static_cast<TCHAR*>(std::malloc(n * sizeof(TCHAR)));
  // On allocation failure an empty literal is returned and nothing is cached, so the next call
  // tries again.
  if (m_pszMsg == nullptr) return L"";
  // Copies n wide characters, terminator included, into the TCHAR buffer, so this depends on TCHAR
  // being wchar_t.
  std::wmemcpy(m_pszMsg, text, n);
  return m_pszMsg;
}

_bstr_t _com_error::Description() const {
  BSTR s = nullptr;
  // The error object hands out a string the caller owns, so _bstr_t takes it without copying. With
  // no error object, or if the call leaves s null, the result is an empty _bstr_t.
  if (m_perrinfo != nullptr) m_perrinfo->GetDescription(&s);
  return _bstr_t(s, false);
}

_bstr_t _com_error::Source() const {
  BSTR s = nullptr;
  if (m_perrinfo != nullptr) m_perrinfo->GetSource(&s);
  return _bstr_t(s, false);
}

_bstr_t _com_error::HelpFile() const {
  BSTR s = nullptr;
  if (m_perrinfo != nullptr) m_perrinfo->GetHelpFile(&s);
  return _bstr_t(s, false);
}

DWORD _com_error::HelpContext() const {
  DWORD c = 0;
  // Stays 0 when there is no error object.
  if (m_perrinfo != nullptr) m_perrinfo->GetHelpContext(&c);
  return c;
}

::GUID _com_error::GUID() const {
  ::GUID g = GUID_NULL;
  if (m_perrinfo != nullptr) m_perrinfo->GetGUID(&g);
  return g;
}

void _com_raise_error(HRESULT hr, IErrorInfo* perrinfo) {
  // Always throws; the exception takes its own reference to perrinfo.
  throw _com_error(hr, perrinfo);
}

void _set_com_error_handler(void (*pHandler)(HRESULT hr, IErrorInfo* perrinfo)) {
  g_handler = pHandler;
}

void _com_issue_error(HRESULT hr) {
  // A handler gets no error information from this path.
  if (g_handler != nullptr)
    g_handler(hr, nullptr);
  else
    _com_raise_error(hr, nullptr);
}

// Takes the thread's error object along when the object says it supports
// error information for riid.
void _com_issue_errorex(HRESULT hr, IUnknown* punk, REFIID riid) {
  IErrorInfo* info = nullptr;
  if (punk != nullptr) {
    ISupportErrorInfo* support = nullptr;
    if (SUCCEEDED(punk->QueryInterface(IID_ISupportErrorInfo, reinterpret_cast<void**>(&support)))) {
      // Only S_OK counts as support. GetErrorInfo returns S_FALSE when the thread has no error
      // object, and info is reset to null in every result except S_OK.
      if (support->InterfaceSupportsErrorInfo(riid) == S_OK && GetErrorInfo(0, &info) != S_OK) info = nullptr;
      support->Release();
    }
  }
  // The exception takes over the reference from GetErrorInfo.
  if (g_handler != nullptr) {
    g_handler(hr, info);
    // The handler only borrows info; it must AddRef it to keep it past this release.
    if (info != nullptr) info->Release();
  } else {
    throw _com_error(hr, info, false);
  }
}
