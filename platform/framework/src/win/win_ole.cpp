// OLE drag and drop of the framework: data source, data object, drop source
// and drop target over the platform's IDataObject, IDropSource, IDropTarget.
#include <cstring>

#include "afxole.h"
#include "afxview_.h"

IMPLEMENT_DYNAMIC(COleDropSource, CCmdTarget)
IMPLEMENT_DYNAMIC(COleDataSource, CCmdTarget)
IMPLEMENT_DYNAMIC(COleDropTarget, CCmdTarget)

namespace {

FORMATETC global_format(CLIPFORMAT cf) {
  FORMATETC f = {};
  f.cfFormat = cf;
  f.dwAspect = DVASPECT_CONTENT;
  f.lindex = -1;
  f.tymed = TYMED_HGLOBAL;
  return f;
}

HGLOBAL copy_global(HGLOBAL from) {
  const SIZE_T size = GlobalSize(from);
  HGLOBAL to = GlobalAlloc(GMEM_MOVEABLE, size);
  if (!to) return nullptr;
  const void* src = GlobalLock(from);
  void* dst = GlobalLock(to);
  if (src && dst && size) std::memcpy(dst, src, size);
  GlobalUnlock(to);
  GlobalUnlock(from);
  return to;
}

// The one effect a drop would have: the first of move, copy, link that both
// the target proposes and the source allows; the scroll bit passes through.
DROPEFFECT filter_effect(DROPEFFECT proposed, DWORD allowed) {
  const DROPEFFECT scroll = proposed & DROPEFFECT_SCROLL;
  const DROPEFFECT both = proposed & allowed;
  if (both & DROPEFFECT_MOVE) return scroll | DROPEFFECT_MOVE;
  if (both & DROPEFFECT_COPY) return scroll | DROPEFFECT_COPY;
  if (both & DROPEFFECT_LINK) return scroll | DROPEFFECT_LINK;
  return scroll;
}

// Formats of a data source, for EnumFormatEtc.
class FormatEnumerator final : public IEnumFORMATETC {
 public:
  explicit FormatEnumerator(std::vector<FORMATETC> formats) : formats_(std::move(formats)) {}
  STDMETHODIMP QueryInterface(REFIID riid, void** pp) override {
    if (!pp) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IEnumFORMATETC)) {
      *pp = static_cast<IEnumFORMATETC*>(this);
      AddRef();
      return S_OK;
    }
    *pp = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
  STDMETHODIMP_(ULONG) Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  STDMETHODIMP Next(ULONG celt, FORMATETC* rgelt, ULONG* fetched) override {
    if (!rgelt) return E_POINTER;
    ULONG n = 0;
    while (n < celt && next_ < formats_.size()) rgelt[n++] = formats_[next_++];
    if (fetched) *fetched = n;
    return n == celt ? S_OK : S_FALSE;
  }
  STDMETHODIMP Skip(ULONG celt) override {
    next_ += celt;
    if (next_ <= formats_.size()) return S_OK;
    next_ = formats_.size();
    return S_FALSE;
  }
  STDMETHODIMP Reset() override {
    next_ = 0;
    return S_OK;
  }
  STDMETHODIMP Clone(IEnumFORMATETC** pp) override {
    if (!pp) return E_POINTER;
    auto* copy = new FormatEnumerator(formats_);
    copy->next_ = next_;
    *pp = copy;
    return S_OK;
  }

 private:
  ~FormatEnumerator() = default;
  std::vector<FORMATETC> formats_;
  size_t next_ = 0;
  ULONG refs_ = 1;
};

}  // namespace

// --- COleDataObject ------------------------------------------------------------

COleDataObject::COleDataObject() : m_lpDataObject(nullptr), m_lpEnumerator(nullptr), m_bAutoRelease(TRUE) {}

COleDataObject::~COleDataObject() {
  Release();
}

void COleDataObject::Attach(LPDATAOBJECT lpDataObject, BOOL bAutoRelease) {
  Release();
  m_lpDataObject = lpDataObject;
  m_bAutoRelease = bAutoRelease;
}

LPDATAOBJECT COleDataObject::Detach() {
  LPDATAOBJECT detached = m_lpDataObject;
  m_lpDataObject = nullptr;
  if (m_lpEnumerator) {
    m_lpEnumerator->Release();
    m_lpEnumerator = nullptr;
  }
  return detached;
}

void COleDataObject::Release() {
  LPDATAOBJECT detached = Detach();
  if (detached && m_bAutoRelease) detached->Release();
}

BOOL COleDataObject::IsDataAvailable(CLIPFORMAT cfFormat, LPFORMATETC lpFormatEtc) {
  if (!m_lpDataObject) return FALSE;
  FORMATETC f = lpFormatEtc ? *lpFormatEtc : global_format(cfFormat);
  f.cfFormat = cfFormat;
  return m_lpDataObject->QueryGetData(&f) == S_OK;
}

BOOL COleDataObject::GetData(CLIPFORMAT cfFormat, LPSTGMEDIUM lpStgMedium, LPFORMATETC lpFormatEtc) {
  if (!m_lpDataObject || !lpStgMedium) return FALSE;
  FORMATETC f = lpFormatEtc ? *lpFormatEtc : global_format(cfFormat);
  f.cfFormat = cfFormat;
  std::memset(lpStgMedium, 0, sizeof(*lpStgMedium));
  return m_lpDataObject->GetData(&f, lpStgMedium) == S_OK;
}

HGLOBAL COleDataObject::GetGlobalData(CLIPFORMAT cfFormat, LPFORMATETC lpFormatEtc) {
  FORMATETC f = lpFormatEtc ? *lpFormatEtc : global_format(cfFormat);
  f.tymed = TYMED_HGLOBAL;
  STGMEDIUM medium;
  if (!GetData(cfFormat, &medium, &f)) return nullptr;
  if (medium.tymed != TYMED_HGLOBAL || !medium.hGlobal) {
    ReleaseStgMedium(&medium);
    return nullptr;
  }
  // A block the object keeps (it names a releaser) is copied; one given away is ours.
  if (!medium.pUnkForRelease) return medium.hGlobal;
  HGLOBAL copy = copy_global(medium.hGlobal);
  ReleaseStgMedium(&medium);
  return copy;
}

void COleDataObject::BeginEnumFormats() {
  if (m_lpEnumerator) {
    m_lpEnumerator->Release();
    m_lpEnumerator = nullptr;
  }
  if (m_lpDataObject) m_lpDataObject->EnumFormatEtc(DATADIR_GET, &m_lpEnumerator);
}

BOOL COleDataObject::GetNextFormat(LPFORMATETC lpFormatEtc) {
  if (!m_lpEnumerator || !lpFormatEtc) return FALSE;
  ULONG fetched = 0;
  return m_lpEnumerator->Next(1, lpFormatEtc, &fetched) == S_OK && fetched == 1;
}

// --- COleDropSource -------------------------------------------------------------

UINT COleDropSource::nDragMinDist = DD_DEFDRAGMINDIST;
UINT COleDropSource::nDragDelay = DD_DEFDRAGDELAY;

BEGIN_INTERFACE_MAP(COleDropSource, CCmdTarget)
  INTERFACE_PART(COleDropSource, IID_IDropSource, DropSource)
END_INTERFACE_MAP()

COleDropSource::COleDropSource()
    : m_bDragStarted(FALSE),
      m_dwButtonCancel(MK_RBUTTON),
      m_dwButtonDrop(MK_LBUTTON),
      m_rectStartDrag(0, 0, 0, 0) {}

SCODE COleDropSource::QueryContinueDrag(BOOL bEscapePressed, DWORD dwKeyState) {
  if (bEscapePressed || (dwKeyState & m_dwButtonCancel)) return DRAGDROP_S_CANCEL;
  if (!(dwKeyState & m_dwButtonDrop)) return m_bDragStarted ? DRAGDROP_S_DROP : DRAGDROP_S_CANCEL;
  return S_OK;
}

SCODE COleDropSource::GiveFeedback(DROPEFFECT) {
  return DRAGDROP_S_USEDEFAULTCURSORS;
}

BOOL COleDropSource::OnBeginDrag(CWnd* pWnd) {
  m_bDragStarted = FALSE;
  if (GetKeyState(VK_LBUTTON) < 0) {
    m_dwButtonDrop = MK_LBUTTON;
    m_dwButtonCancel = MK_RBUTTON;
  } else if (GetKeyState(VK_RBUTTON) < 0) {
    m_dwButtonDrop = MK_RBUTTON;
    m_dwButtonCancel = MK_LBUTTON;
  } else {
    return FALSE;  // no button held: nothing to drag with
  }
  const WORD drop_vk = m_dwButtonDrop == MK_LBUTTON ? VK_LBUTTON : VK_RBUTTON;
  const UINT drop_up = m_dwButtonDrop == MK_LBUTTON ? WM_LBUTTONUP : WM_RBUTTONUP;
  HWND hwnd = pWnd ? pWnd->GetSafeHwnd() : nullptr;
  if (hwnd) SetCapture(hwnd);
  // A thread timer wakes the wait when the delay has passed with the mouse still.
  const DWORD start = GetTickCount();
  UINT_PTR timer = SetTimer(nullptr, 0, nDragDelay, nullptr);
  BOOL ended = FALSE;
  while (!ended) {
    if (GetTickCount() - start >= nDragDelay) {
      m_bDragStarted = TRUE;
      break;
    }
    MSG msg;
    if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      WaitMessage();
      continue;
    }
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    if (msg.message == WM_MOUSEMOVE || msg.message == WM_NCMOUSEMOVE) {
      if (!m_rectStartDrag.PtInRect(msg.pt)) m_bDragStarted = TRUE;
      ended = m_bDragStarted || GetKeyState(drop_vk) >= 0;
    } else if (msg.message == drop_up || (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE)) {
      ended = TRUE;
    } else if (msg.message == WM_TIMER && msg.hwnd == nullptr && msg.wParam == timer) {
      // the loop head tests the delay
    } else if ((msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST) ||
               (msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST)) {
      // other input belongs to the gesture
    } else {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  KillTimer(nullptr, timer);
  if (hwnd && GetCapture() == hwnd) ReleaseCapture();
  return m_bDragStarted;
}

ULONG COleDropSource::XDropSource::AddRef() {
  METHOD_PROLOGUE(COleDropSource, DropSource)
  return pThis->ExternalAddRef();
}
ULONG COleDropSource::XDropSource::Release() {
  METHOD_PROLOGUE(COleDropSource, DropSource)
  return pThis->ExternalRelease();
}
HRESULT COleDropSource::XDropSource::QueryInterface(REFIID iid, LPVOID* ppvObj) {
  METHOD_PROLOGUE(COleDropSource, DropSource)
  return static_cast<HRESULT>(pThis->ExternalQueryInterface(&iid, ppvObj));
}
HRESULT COleDropSource::XDropSource::QueryContinueDrag(BOOL fEscapePressed, DWORD grfKeyState) {
  METHOD_PROLOGUE(COleDropSource, DropSource)
  return pThis->QueryContinueDrag(fEscapePressed, grfKeyState);
}
HRESULT COleDropSource::XDropSource::GiveFeedback(DWORD dwEffect) {
  METHOD_PROLOGUE(COleDropSource, DropSource)
  return pThis->GiveFeedback(dwEffect);
}

// --- COleDataSource ---------------------------------------------------------------

BEGIN_INTERFACE_MAP(COleDataSource, CCmdTarget)
  INTERFACE_PART(COleDataSource, IID_IDataObject, DataObject)
END_INTERFACE_MAP()

COleDataSource::COleDataSource() = default;

COleDataSource::~COleDataSource() {
  Empty();
}

void COleDataSource::Empty() {
  for (Entry& e : cache_) GlobalFree(e.data);
  cache_.clear();
}

void COleDataSource::CacheGlobalData(CLIPFORMAT cfFormat, HGLOBAL hGlobal, LPFORMATETC lpFormatEtc) {
  FORMATETC f = lpFormatEtc ? *lpFormatEtc : global_format(cfFormat);
  f.cfFormat = cfFormat;
  f.tymed = TYMED_HGLOBAL;
  for (Entry& e : cache_) {
    if (e.format.cfFormat == cfFormat && e.format.dwAspect == f.dwAspect) {
      if (e.data != hGlobal) GlobalFree(e.data);
      e.data = hGlobal;
      return;
    }
  }
  cache_.push_back(Entry{f, hGlobal});
}

const COleDataSource::Entry* COleDataSource::find(const FORMATETC* wanted) const {
  if (!wanted) return nullptr;
  for (const Entry& e : cache_) {
    if (e.format.cfFormat == wanted->cfFormat && (wanted->tymed & TYMED_HGLOBAL) &&
        (wanted->dwAspect == 0 || wanted->dwAspect == e.format.dwAspect))
      return &e;
  }
  return nullptr;
}

DROPEFFECT COleDataSource::DoDragDrop(DWORD dwEffects, LPCRECT lpRectStartDrag, COleDropSource* pDropSource) {
  COleDropSource default_source;
  COleDropSource* source = pDropSource ? pDropSource : &default_source;
  if (lpRectStartDrag) {
    source->m_rectStartDrag = *lpRectStartDrag;
  } else {
    POINT cursor;
    GetCursorPos(&cursor);
    source->m_rectStartDrag.SetRect(cursor.x, cursor.y, cursor.x + 1, cursor.y + 1);
  }
  source->m_rectStartDrag.InflateRect(static_cast<int>(COleDropSource::nDragMinDist),
                                      static_cast<int>(COleDropSource::nDragMinDist));
  if (!source->OnBeginDrag(CWnd::FromHandle(GetCapture() ? GetCapture() : GetFocus())))
    return DROPEFFECT_NONE;
  auto* data = static_cast<IDataObject*>(GetInterface(&IID_IDataObject));
  auto* drop_source = static_cast<IDropSource*>(source->GetInterface(&IID_IDropSource));
  DWORD effect = DROPEFFECT_NONE;
  const HRESULT hr = ::DoDragDrop(data, drop_source, dwEffects, &effect);
  return hr == DRAGDROP_S_DROP ? effect : DROPEFFECT_NONE;
}

ULONG COleDataSource::XDataObject::AddRef() {
  METHOD_PROLOGUE(COleDataSource, DataObject)
  return pThis->ExternalAddRef();
}
ULONG COleDataSource::XDataObject::Release() {
  METHOD_PROLOGUE(COleDataSource, DataObject)
  return pThis->ExternalRelease();
}
HRESULT COleDataSource::XDataObject::QueryInterface(REFIID iid, LPVOID* ppvObj) {
  METHOD_PROLOGUE(COleDataSource, DataObject)
  return static_cast<HRESULT>(pThis->ExternalQueryInterface(&iid, ppvObj));
}
HRESULT COleDataSource::XDataObject::GetData(FORMATETC* pformatetcIn, STGMEDIUM* pmedium) {
  METHOD_PROLOGUE(COleDataSource, DataObject)
  if (!pformatetcIn || !pmedium) return E_POINTER;
  const Entry* e = pThis->find(pformatetcIn);
  if (!e) return DV_E_FORMATETC;
  // The receiver gets its own copy and frees it with ReleaseStgMedium.
  HGLOBAL copy = copy_global(e->data);
  if (!copy) return E_OUTOFMEMORY;
  pmedium->tymed = TYMED_HGLOBAL;
  pmedium->hGlobal = copy;
  pmedium->pUnkForRelease = nullptr;
  return S_OK;
}
HRESULT COleDataSource::XDataObject::GetDataHere(FORMATETC*, STGMEDIUM*) {
  return E_NOTIMPL;
}
HRESULT COleDataSource::XDataObject::QueryGetData(FORMATETC* pformatetc) {
  METHOD_PROLOGUE(COleDataSource, DataObject)
  if (!pformatetc) return E_POINTER;
  return pThis->find(pformatetc) ? S_OK : DV_E_FORMATETC;
}
HRESULT COleDataSource::XDataObject::GetCanonicalFormatEtc(FORMATETC*, FORMATETC* pformatetcOut) {
  if (pformatetcOut) pformatetcOut->ptd = nullptr;
  return DATA_S_SAMEFORMATETC;
}
HRESULT COleDataSource::XDataObject::SetData(FORMATETC*, STGMEDIUM*, BOOL) {
  return E_NOTIMPL;
}
HRESULT COleDataSource::XDataObject::EnumFormatEtc(DWORD dwDirection, IEnumFORMATETC** ppenumFormatEtc) {
  METHOD_PROLOGUE(COleDataSource, DataObject)
  if (!ppenumFormatEtc) return E_POINTER;
  *ppenumFormatEtc = nullptr;
  if (dwDirection != DATADIR_GET) return E_NOTIMPL;
  std::vector<FORMATETC> formats;
  for (const Entry& e : pThis->cache_) formats.push_back(e.format);
  *ppenumFormatEtc = new FormatEnumerator(std::move(formats));
  return S_OK;
}
HRESULT COleDataSource::XDataObject::DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) {
  return OLE_E_ADVISENOTSUPPORTED;
}
HRESULT COleDataSource::XDataObject::DUnadvise(DWORD) {
  return OLE_E_ADVISENOTSUPPORTED;
}
HRESULT COleDataSource::XDataObject::EnumDAdvise(IEnumSTATDATA**) {
  return OLE_E_ADVISENOTSUPPORTED;
}

// --- COleDropTarget -----------------------------------------------------------------

int COleDropTarget::nScrollInset = DD_DEFSCROLLINSET;
UINT COleDropTarget::nScrollDelay = DD_DEFSCROLLDELAY;
UINT COleDropTarget::nScrollInterval = DD_DEFSCROLLINTERVAL;

BEGIN_INTERFACE_MAP(COleDropTarget, CCmdTarget)
  INTERFACE_PART(COleDropTarget, IID_IDropTarget, DropTarget)
END_INTERFACE_MAP()

COleDropTarget::COleDropTarget()
    : m_hWnd(nullptr),
      m_lpDataObject(nullptr),
      m_nTimerID(0xFFFF),
      m_dwLastTick(0),
      m_nScrollDelay(nScrollDelay) {}

COleDropTarget::~COleDropTarget() {
  // Not virtual dispatch: a derived part is already gone here.
  if (m_hWnd) COleDropTarget::Revoke();
  if (m_lpDataObject) {
    m_lpDataObject->Release();
    m_lpDataObject = nullptr;
  }
}

BOOL COleDropTarget::Register(CWnd* pWnd) {
  HWND hwnd = pWnd ? pWnd->GetSafeHwnd() : nullptr;
  if (!hwnd || m_hWnd) return FALSE;
  if (FAILED(RegisterDragDrop(hwnd, static_cast<IDropTarget*>(GetInterface(&IID_IDropTarget))))) return FALSE;
  m_hWnd = hwnd;
  return TRUE;
}

void COleDropTarget::Revoke() {
  if (!m_hWnd) return;
  RevokeDragDrop(m_hWnd);
  m_hWnd = nullptr;
}

DROPEFFECT COleDropTarget::OnDragEnter(CWnd*, COleDataObject*, DWORD, CPoint) {
  return DROPEFFECT_NONE;
}
DROPEFFECT COleDropTarget::OnDragOver(CWnd*, COleDataObject*, DWORD, CPoint) {
  return DROPEFFECT_NONE;
}
BOOL COleDropTarget::OnDrop(CWnd*, COleDataObject*, DROPEFFECT, CPoint) {
  return FALSE;
}
DROPEFFECT COleDropTarget::OnDropEx(CWnd*, COleDataObject*, DROPEFFECT, DROPEFFECT, CPoint) {
  return static_cast<DROPEFFECT>(-1);
}
void COleDropTarget::OnDragLeave(CWnd*) {}
DROPEFFECT COleDropTarget::OnDragScroll(CWnd*, DWORD, CPoint) {
  return DROPEFFECT_NONE;
}

namespace {

// The registered window as the framework knows it, and the point in its client coordinates.
CWnd* target_window(HWND hwnd, POINTL pt, CPoint* client) {
  CWnd* wnd = IsWindow(hwnd) ? CWnd::FromHandlePermanent(hwnd) : nullptr;
  POINT p = {pt.x, pt.y};
  if (wnd) ScreenToClient(hwnd, &p);
  *client = CPoint(p.x, p.y);
  return wnd;
}

}  // namespace

ULONG COleDropTarget::XDropTarget::AddRef() {
  METHOD_PROLOGUE(COleDropTarget, DropTarget)
  return pThis->ExternalAddRef();
}
ULONG COleDropTarget::XDropTarget::Release() {
  METHOD_PROLOGUE(COleDropTarget, DropTarget)
  return pThis->ExternalRelease();
}
HRESULT COleDropTarget::XDropTarget::QueryInterface(REFIID iid, LPVOID* ppvObj) {
  METHOD_PROLOGUE(COleDropTarget, DropTarget)
  return static_cast<HRESULT>(pThis->ExternalQueryInterface(&iid, ppvObj));
}

HRESULT COleDropTarget::XDropTarget::DragEnter(IDataObject* pDataObj, DWORD grfKeyState, POINTL pt,
                                               DWORD* pdwEffect) {
  METHOD_PROLOGUE(COleDropTarget, DropTarget)
  if (!pdwEffect) return E_POINTER;
  if (pDataObj) pDataObj->AddRef();
  if (pThis->m_lpDataObject) pThis->m_lpDataObject->Release();
  pThis->m_lpDataObject = pDataObj;
  pThis->m_nTimerID = 0xFFFF;
  CPoint point;
  CWnd* wnd = target_window(pThis->m_hWnd, pt, &point);
  if (!wnd || !pDataObj) {
    *pdwEffect = DROPEFFECT_NONE;
    return S_OK;
  }
  COleDataObject data;
  data.Attach(pDataObj, FALSE);
  DROPEFFECT effect = pThis->OnDragScroll(wnd, grfKeyState, point);
  if (!(effect & DROPEFFECT_SCROLL)) effect = pThis->OnDragEnter(wnd, &data, grfKeyState, point);
  *pdwEffect = filter_effect(effect, *pdwEffect);
  return S_OK;
}

HRESULT COleDropTarget::XDropTarget::DragOver(DWORD grfKeyState, POINTL pt, DWORD* pdwEffect) {
  METHOD_PROLOGUE(COleDropTarget, DropTarget)
  if (!pdwEffect) return E_POINTER;
  CPoint point;
  CWnd* wnd = target_window(pThis->m_hWnd, pt, &point);
  if (!wnd || !pThis->m_lpDataObject) {
    *pdwEffect = DROPEFFECT_NONE;
    return S_OK;
  }
  COleDataObject data;
  data.Attach(pThis->m_lpDataObject, FALSE);
  DROPEFFECT effect = pThis->OnDragScroll(wnd, grfKeyState, point);
  if (!(effect & DROPEFFECT_SCROLL)) effect = pThis->OnDragOver(wnd, &data, grfKeyState, point);
  *pdwEffect = filter_effect(effect, *pdwEffect);
  return S_OK;
}

HRESULT COleDropTarget::XDropTarget::DragLeave() {
  METHOD_PROLOGUE(COleDropTarget, DropTarget)
  CWnd* wnd = IsWindow(pThis->m_hWnd) ? CWnd::FromHandlePermanent(pThis->m_hWnd) : nullptr;
  pThis->m_nTimerID = 0xFFFF;
  pThis->OnDragLeave(wnd);
  if (pThis->m_lpDataObject) {
    pThis->m_lpDataObject->Release();
    pThis->m_lpDataObject = nullptr;
  }
  return S_OK;
}

HRESULT COleDropTarget::XDropTarget::Drop(IDataObject* pDataObj, DWORD grfKeyState, POINTL pt,
                                          DWORD* pdwEffect) {
  METHOD_PROLOGUE(COleDropTarget, DropTarget)
  if (!pdwEffect) return E_POINTER;
  CPoint point;
  CWnd* wnd = target_window(pThis->m_hWnd, pt, &point);
  DROPEFFECT result = DROPEFFECT_NONE;
  if (wnd && pDataObj) {
    COleDataObject data;
    data.Attach(pDataObj, FALSE);
    // The effect the drop would have is what the target says over this point now.
    const DROPEFFECT list = *pdwEffect;
    const DROPEFFECT chosen =
        filter_effect(pThis->OnDragOver(wnd, &data, grfKeyState, point), list) & ~DROPEFFECT_SCROLL;
    result = pThis->OnDropEx(wnd, &data, chosen, list, point);
    if (result == static_cast<DROPEFFECT>(-1))
      result = pThis->OnDrop(wnd, &data, chosen, point) ? chosen : DROPEFFECT_NONE;
  }
  if (pThis->m_lpDataObject) {
    pThis->m_lpDataObject->Release();
    pThis->m_lpDataObject = nullptr;
  }
  *pdwEffect = result;
  return S_OK;
}
