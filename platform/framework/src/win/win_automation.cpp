// Command targets' construction, reference counting and automation: the
// IDispatch a target hands to clients, which finds members by name in the
// dispatch maps and reads, writes or calls them.
#include "win_internal.h"

#if defined(WEX_FRAMEWORK_HAS_COM) && __has_include(<oleauto.h>)
// Automation is built only when COM is enabled and oleauto.h exists. Otherwise every map getter
// returns null and the dispatch type is an empty class.
#define WEX_AUTOMATION 1
#include "afxdisp.h"
#endif

// The base map holds only a terminating entry and has no base map. Lookups walking up the chain
// end here without a match.
const AFX_DISPMAP* PASCAL CCmdTarget::GetThisDispatchMap() {
#ifdef WEX_AUTOMATION
  static const AFX_DISPMAP_ENTRY entries[] = {{nullptr, VT_EMPTY, nullptr, nullptr, nullptr}};
  static const AFX_DISPMAP map = {nullptr, &entries[0]};
  return &map;
#else
  return nullptr;
#endif
}

const AFX_DISPMAP* CCmdTarget::GetDispatchMap() const {
  return GetThisDispatchMap();
}

// Same shape as the dispatch map: a single entry whose null piid ends the scan.
const AFX_INTERFACEMAP* PASCAL CCmdTarget::GetThisInterfaceMap() {
#ifdef WEX_AUTOMATION
  static const AFX_INTERFACEMAP_ENTRY entries[] = {{nullptr, nullptr}};
  static const AFX_INTERFACEMAP map = {nullptr, &entries[0]};
  return &map;
#else
  return nullptr;
#endif
}

const AFX_INTERFACEMAP* CCmdTarget::GetInterfaceMap() const {
  return GetThisInterfaceMap();
}

#ifdef WEX_AUTOMATION
namespace standin {

namespace {
// What the last CException thrown by a member said, for the caller's
// EXCEPINFO.
thread_local CString last_exception_text;
}  // namespace

// Runs a member and turns a thrown CException* into DISP_E_EXCEPTION. The message is saved for
// Invoke's EXCEPINFO and the exception is deleted. Other exception types pass through. A failed
// GetErrorMessage leaves the saved text empty.
HRESULT disp_guard_exception(void (*run)(void* context), void* context) {
  try {
    run(context);
    return S_OK;
  } catch (CException* e) {
    wchar_t text[256] = {0};
    if (!e->GetErrorMessage(text, 256)) text[0] = 0;
    last_exception_text = text;
    e->Delete();
    return DISP_E_EXCEPTION;
  }
}

// The IDispatch of one command target. Its references are the target's own
// external references, so the target lives as long as any client holds it.
class CmdTargetDispatch final : public IDispatch {
 public:
  // Holds the target without taking a reference.
  explicit CmdTargetDispatch(CCmdTarget* target) : target_(target) {}
  virtual ~CmdTargetDispatch() = default;

  CCmdTarget* target() const { return target_; }

  // QueryInterface, AddRef and Release forward to the target, so every interface shares one
  // reference count.
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    return static_cast<HRESULT>(target_->ExternalQueryInterface(&riid, ppv));
  }
  STDMETHODIMP_(ULONG) AddRef() override { return target_->ExternalAddRef(); }
  STDMETHODIMP_(ULONG) Release() override { return target_->ExternalRelease(); }

  // No type information is offered: the count is 0. GetTypeInfo rejects index 0 with E_NOTIMPL and
  // any other index as bad.
  STDMETHODIMP GetTypeInfoCount(UINT* pctinfo) override {
    if (pctinfo == nullptr) return E_POINTER;
    *pctinfo = 0;
    return S_OK;
  }
  STDMETHODIMP GetTypeInfo(UINT iTInfo, LCID, ITypeInfo** ppTInfo) override {
    if (ppTInfo == nullptr) return E_POINTER;
    *ppTInfo = nullptr;
    return iTInfo == 0 ? E_NOTIMPL : DISP_E_BADINDEX;
  }

  // Searches the maps from the most derived upward, ignoring case. The id packs the level into the
  // high word and index + 1 into the low word. For example, the third entry of the base class's
  // map (level 1, index 2) gives 0x00010003. With extra names, rgDispId[0] is still set but the
  // call reports DISP_E_UNKNOWNNAME.
  STDMETHODIMP GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID, DISPID* rgDispId) override {
    if (!IsEqualIID(riid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
    if (cNames == 0) return S_OK;
    if (rgszNames == nullptr || rgDispId == nullptr) return E_POINTER;
    // Named parameters are not known: every name after the member's is unknown.
    for (UINT i = 0; i < cNames; ++i) rgDispId[i] = DISPID_UNKNOWN;
    if (rgszNames[0] == nullptr) return DISP_E_UNKNOWNNAME;
    int level = 0;
    for (const AFX_DISPMAP* map = target_->GetDispatchMap(); map != nullptr; ++level) {
      int index = 0;
      for (const AFX_DISPMAP_ENTRY* entry = map->lpEntries; entry->lpszName != nullptr; ++entry, ++index) {
        if (CString(entry->lpszName).CompareNoCase(rgszNames[0]) == 0) {
          rgDispId[0] =
              static_cast<DISPID>((static_cast<DWORD>(level) << 16) | static_cast<DWORD>(index + 1));
          return cNames == 1 ? S_OK : DISP_E_UNKNOWNNAME;
        }
      }
      map = map->pfnGetBaseMap != nullptr ? map->pfnGetBaseMap() : nullptr;
    }
    return DISP_E_UNKNOWNNAME;
  }

  // Chooses the handler from the flags. A property put is tried first, then pfnCall for a method
  // or property get, then pfnGet for a plain get.
  STDMETHODIMP Invoke(DISPID dispIdMember, REFIID riid, LCID, WORD wFlags, DISPPARAMS* pDispParams,
                      VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr) override {
    if (!IsEqualIID(riid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
    if (pDispParams == nullptr) return E_POINTER;
    if (pDispParams->cArgs > 0 && pDispParams->rgvarg == nullptr) return E_POINTER;
    const AFX_DISPMAP_ENTRY* entry = find_entry(dispIdMember);
    if (entry == nullptr) return DISP_E_MEMBERNOTFOUND;
    // The result starts as VT_EMPTY, so early returns from the handlers leave a defined value.
    if (pVarResult != nullptr) VariantInit(pVarResult);
    // Cleared so that an EXCEPINFO describes only this call's exception.
    last_exception_text.Empty();

    HRESULT hr;
    if ((wFlags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0) {
      if (entry->pfnPut == nullptr) return DISP_E_MEMBERNOTFOUND;
      if (pDispParams->cArgs != 1) return DISP_E_BADPARAMCOUNT;
      // A put may name only DISPID_PROPERTYPUT, and only once.
      if (pDispParams->cNamedArgs > 1 ||
          (pDispParams->cNamedArgs == 1 && pDispParams->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT))
        return DISP_E_NONAMEDARGS;
      hr = entry->pfnPut(target_, entry->vt, &pDispParams->rgvarg[0]);
      // A put has one argument, so a conversion failure always points at index 0.
      if (is_conversion_failure(hr) && puArgErr != nullptr) *puArgErr = 0;
    } else if (entry->pfnCall != nullptr && (wFlags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET)) != 0) {
      if (pDispParams->cNamedArgs != 0) return DISP_E_NONAMEDARGS;
      hr = entry->pfnCall(target_, entry->vt, pDispParams, pVarResult, puArgErr);
    } else if (entry->pfnGet != nullptr && (wFlags & DISPATCH_PROPERTYGET) != 0) {
      if (pDispParams->cArgs != 0) return DISP_E_BADPARAMCOUNT;
      if (pDispParams->cNamedArgs != 0) return DISP_E_NONAMEDARGS;
      // The value is read into a local first. On success the struct copy hands it to the caller;
      // on failure it is cleared so nothing leaks.
      VARIANT value;
      VariantInit(&value);
      hr = entry->pfnGet(target_, entry->vt, &value);
      if (SUCCEEDED(hr) && pVarResult != nullptr)
        *pVarResult = value;
      else
        VariantClear(&value);
    } else {
      return DISP_E_MEMBERNOTFOUND;
    }
    // The BSTR holds the text saved by disp_guard_exception and passes to the caller, who frees
    // it.
    if (hr == DISP_E_EXCEPTION && pExcepInfo != nullptr) {
      *pExcepInfo = EXCEPINFO{};
      pExcepInfo->scode = E_FAIL;
      pExcepInfo->bstrDescription = last_exception_text.AllocSysString();
    }
    return hr;
  }

 private:
  static bool is_conversion_failure(HRESULT hr) { return hr == DISP_E_TYPEMISMATCH || hr == DISP_E_OVERFLOW; }

  // The entry a member id names: the low word counts from 1 in the map that
  // the high word says is so many classes up from the most derived.
  const AFX_DISPMAP_ENTRY* find_entry(DISPID id) const {
    DWORD raw = static_cast<DWORD>(id);
    int index = static_cast<int>(raw & 0xFFFF) - 1;
    int level = static_cast<int>(raw >> 16);
    if (id <= 0 || index < 0) return nullptr;
    const AFX_DISPMAP* map = target_->GetDispatchMap();
    for (int i = 0; i < level && map != nullptr; ++i)
      map = map->pfnGetBaseMap != nullptr ? map->pfnGetBaseMap() : nullptr;
    if (map == nullptr) return nullptr;
    for (int i = 0; i < index; ++i)
      if (map->lpEntries[i].lpszName == nullptr) return nullptr;
    const AFX_DISPMAP_ENTRY* entry = &map->lpEntries[index];
    return entry->lpszName != nullptr ? entry : nullptr;
  }

  // This object does not add to the target's count.
  CCmdTarget* target_;  // the owner, which also deletes this object
};

}  // namespace standin
#else
namespace standin {
class CmdTargetDispatch {};
}  // namespace standin
#endif

// The count starts at 1, which is the creator's reference.
CCmdTarget::CCmdTarget() : m_dwRef(1), m_bAutomationEnabled(FALSE), dispatch_(nullptr) {}

CCmdTarget::~CCmdTarget() {
  delete dispatch_;
}

// The dispatch object is created on the first call only and reused after that.
void CCmdTarget::EnableAutomation() {
  m_bAutomationEnabled = TRUE;
#ifdef WEX_AUTOMATION
  if (dispatch_ == nullptr) dispatch_ = new standin::CmdTargetDispatch(this);
#endif
}

DWORD CCmdTarget::ExternalAddRef() {
  return static_cast<DWORD>(__atomic_add_fetch(&m_dwRef, 1, __ATOMIC_SEQ_CST));
}

// At zero the count is left as it is. Reaching zero calls OnFinalRelease, which here deletes the
// target and, through its destructor, the dispatch object.
DWORD CCmdTarget::ExternalRelease() {
  if (m_dwRef == 0) return 0;
  LONG lResult = __atomic_sub_fetch(&m_dwRef, 1, __ATOMIC_SEQ_CST);
  if (lResult == 0) OnFinalRelease();
  return static_cast<DWORD>(lResult);
}

void CCmdTarget::OnFinalRelease() {
  delete this;
}

// IUnknown resolves to the dispatch object if there is one, otherwise to the first part in any
// map. Other IIDs are searched in the map chain, and IDispatch is checked last.
IUnknown* CCmdTarget::GetInterface(const void* iid) {
#ifdef WEX_AUTOMATION
  if (iid == nullptr) return nullptr;
  const IID& wanted = *static_cast<const IID*>(iid);
  // IUnknown is the dispatch interface when there is one, else the first
  // part, so that every interface of the object answers the same identity.
  bool identity = IsEqualIID(wanted, IID_IUnknown);
  if (identity && dispatch_ != nullptr) return static_cast<IDispatch*>(dispatch_);
  for (const AFX_INTERFACEMAP* map = GetInterfaceMap(); map != nullptr;
       map = map->pfnGetBaseMap != nullptr ? map->pfnGetBaseMap() : nullptr) {
    for (const AFX_INTERFACEMAP_ENTRY* entry = map->pEntry; entry->piid != nullptr; ++entry) {
      if (identity || IsEqualIID(wanted, *entry->piid)) return entry->pfnGetPart(this);
    }
  }
  if (dispatch_ != nullptr && IsEqualIID(wanted, IID_IDispatch)) return static_cast<IDispatch*>(dispatch_);
  return nullptr;
#else
  (void)iid;
  return nullptr;
#endif
}

// *ppvObj is set even on failure, to null. A reference is added only when an interface was found.
DWORD CCmdTarget::ExternalQueryInterface(const void* iid, void** ppvObj) {
  if (ppvObj == nullptr) return static_cast<DWORD>(E_POINTER);
  IUnknown* found = GetInterface(iid);
  *ppvObj = found;
  if (found == nullptr) return static_cast<DWORD>(E_NOINTERFACE);
  ExternalAddRef();
  return static_cast<DWORD>(S_OK);
}

// With bAddRef the reference is taken on the target, so the caller must release it through the
// interface.
LPDISPATCH CCmdTarget::GetIDispatch(BOOL bAddRef) {
#ifdef WEX_AUTOMATION
  if (dispatch_ == nullptr) return nullptr;
  if (bAddRef) ExternalAddRef();
  return dispatch_;
#else
  (void)bAddRef;
  return nullptr;
#endif
}

// Only dispatch objects of this kind map back to a target. Any other IDispatch gives null.
CCmdTarget* PASCAL CCmdTarget::FromIDispatch(LPDISPATCH lpDispatch) {
#ifdef WEX_AUTOMATION
  auto* ours = dynamic_cast<standin::CmdTargetDispatch*>(lpDispatch);
  return ours != nullptr ? ours->target() : nullptr;
#else
  (void)lpDispatch;
  return nullptr;
#endif
}
