// The per-thread error object and the standard error-object implementation.
#include "atlcom.h"

namespace {

// One object serves both sides: it is filled through ICreateErrorInfo and read back through
// IErrorInfo, which a QueryInterface on the same object gives.
class ErrorObject : public CComObjectRoot, public IErrorInfo, public ICreateErrorInfo {
 public:
  BEGIN_COM_MAP(ErrorObject)
  COM_INTERFACE_ENTRY(IErrorInfo)
  COM_INTERFACE_ENTRY(ICreateErrorInfo)
  END_COM_MAP()

  ErrorObject() : guid_(GUID_NULL), help_context_(0) {}

  STDMETHOD(GetGUID)(GUID* pGUID) override {
    if (pGUID == nullptr) return E_INVALIDARG;
    *pGUID = guid_;
    return S_OK;
  }
  // CopyTo hands the caller a new string of its own to free.
  STDMETHOD(GetSource)(BSTR* p) override { return source_.CopyTo(p); }
  STDMETHOD(GetDescription)(BSTR* p) override { return description_.CopyTo(p); }
  STDMETHOD(GetHelpFile)(BSTR* p) override { return help_file_.CopyTo(p); }
  STDMETHOD(GetHelpContext)(DWORD* p) override {
    if (p == nullptr) return E_INVALIDARG;
    *p = help_context_;
    return S_OK;
  }

  STDMETHOD(SetGUID)(REFGUID rguid) override {
    guid_ = rguid;
    return S_OK;
  }
  // The text is copied, so the caller's string need not outlive the call.
  STDMETHOD(SetSource)(LPOLESTR s) override {
    source_ = s;
    return S_OK;
  }
  STDMETHOD(SetDescription)(LPOLESTR s) override {
    description_ = s;
    return S_OK;
  }
  STDMETHOD(SetHelpFile)(LPOLESTR s) override {
    help_file_ = s;
    return S_OK;
  }
  STDMETHOD(SetHelpContext)(DWORD c) override {
    help_context_ = c;
    return S_OK;
  }

 private:
  GUID guid_;             // interface that defined the error
  CComBSTR source_;       // program id of the source
  CComBSTR description_;  // text for the user
  CComBSTR help_file_;
  DWORD help_context_;
};

// Released when the thread ends.
struct CurrentError {
  IErrorInfo* info = nullptr;
  ~CurrentError() {
    if (info != nullptr) info->Release();
  }
};
// Each thread has its own slot, so an error set on one thread is not seen on another.
thread_local CurrentError t_error;

}  // namespace

extern "C" {

HRESULT SetErrorInfo(ULONG dwReserved, IErrorInfo* perrinfo) {
  if (dwReserved != 0) return E_INVALIDARG;
  // The new object is referenced before the old one is released, so setting the object already
  // held does not destroy it. A null clears the slot.
  if (perrinfo != nullptr) perrinfo->AddRef();
  IErrorInfo* old = t_error.info;
  t_error.info = perrinfo;
  if (old != nullptr) old->Release();
  return S_OK;
}

// Hands over the thread's error object and clears it; S_FALSE when none.
HRESULT GetErrorInfo(ULONG dwReserved, IErrorInfo** pperrinfo) {
  // The slot's reference passes to the caller without an AddRef, so a second call in a row answers
  // S_FALSE with a null.
  if (dwReserved != 0 || pperrinfo == nullptr) return E_INVALIDARG;
  *pperrinfo = t_error.info;
  t_error.info = nullptr;
  return *pperrinfo != nullptr ? S_OK : S_FALSE;
}

HRESULT CreateErrorInfo(ICreateErrorInfo** pperrinfo) {
  if (pperrinfo == nullptr) return E_INVALIDARG;
  // The new object starts with GUID_NULL, empty strings and help context 0.
  return CreateComObject<ErrorObject>(IID_ICreateErrorInfo, reinterpret_cast<void**>(pperrinfo));
}

}  // extern "C"
