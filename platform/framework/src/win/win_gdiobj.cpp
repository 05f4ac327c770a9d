// Graphics objects of the framework and the drawing members of CDC that
// hand out objects: the per-thread maps of owned and temporary graphics
// objects, object selection, and the composite fills.
#include <cwchar>
#include <cstdlib>

#include "win_internal.h"

// Wraps graphics handles in typed framework objects and keeps two per-thread maps from handle to
// object. Attach records an object in the permanent map, and Detach removes it. FromHandle answers
// from the permanent map first, then from the temporary map, and otherwise makes a temporary of
// the matching class, which DeleteTempMap frees without deleting the handle. Selecting into a
// context returns the replaced object through FromHandle, so callers often get temporaries. The
// CDC members draw on m_hDC and query m_hAttribDC.
IMPLEMENT_DYNCREATE(CGdiObject, CObject)
IMPLEMENT_DYNAMIC(CPen, CGdiObject)
IMPLEMENT_DYNAMIC(CBrush, CGdiObject)
IMPLEMENT_DYNAMIC(CFont, CGdiObject)
IMPLEMENT_DYNAMIC(CBitmap, CGdiObject)
IMPLEMENT_DYNAMIC(CRgn, CGdiObject)

// --- Handle maps ---------------------------------------------------------------------
namespace {

// A temporary of the class matching the handle's kind, so that a caller may
// use the typed FromHandle of each class on what it gets back.
CGdiObject* new_object_for(HGDIOBJ hObject) {
  // Extended pens also become CPen, and a handle of any other kind gets a plain CGdiObject.
  switch (::GetObjectType(hObject)) {
    case OBJ_PEN:
    case OBJ_EXTPEN:
      return new CPen;
    case OBJ_BRUSH:
      return new CBrush;
    case OBJ_FONT:
      return new CFont;
    case OBJ_BITMAP:
      return new CBitmap;
    case OBJ_REGION:
      return new CRgn;
    default:
      return new CGdiObject;
  }
}

// Gives a null handle for a null object, which the graphics calls then receive unchanged.
HDC hdc_of(const CDC* pDC) {
  return pDC != nullptr ? pDC->m_hDC : nullptr;
}
HGDIOBJ handle_of(const CGdiObject* pObject) {
  return pObject != nullptr ? pObject->m_hObject : nullptr;
}

}  // namespace

// The map is moved to a local and cleared, because a moved-from container is left in an
// unspecified state; the loop then walks only the local copy. Each handle is cleared before
// delete, so the destructor's DeleteObject returns FALSE and never deletes a handle it does not
// own.
void afx_delete_temporary_gdi_objects(CWndHandleMaps& maps) {
  auto objects = std::move(maps.temporary_gdi_objects_);
  maps.temporary_gdi_objects_.clear();
  for (auto& [handle, object] : objects) {
    object->m_hObject = nullptr;  // a temporary never owns its handle
    delete object;
  }
}

// For example, a handle attached to a CPen returns that CPen. An unattached brush handle gets a
// new CBrush in the temporary map, and later calls return that same object until DeleteTempMap
// runs.
CGdiObject* PASCAL CGdiObject::FromHandle(HGDIOBJ hObject) {
  if (hObject == nullptr) return nullptr;
  CWndHandleMaps& maps = afx_handle_maps();
  auto owned = maps.permanent_gdi_objects_.find(hObject);
  if (owned != maps.permanent_gdi_objects_.end()) return owned->second;
  auto tmp = maps.temporary_gdi_objects_.find(hObject);
  if (tmp != maps.temporary_gdi_objects_.end()) return tmp->second;
  CGdiObject* object = new_object_for(hObject);
  object->m_hObject = hObject;
  maps.temporary_gdi_objects_.emplace(hObject, object);
  return object;
}

// Pointers handed out by FromHandle for unattached handles are invalid after this call.
void PASCAL CGdiObject::DeleteTempMap() {
  afx_delete_temporary_gdi_objects(afx_handle_maps());
}

// --- CGdiObject ------------------------------------------------------------------------
CGdiObject::~CGdiObject() {
  DeleteObject();
  // An object the graphics interface would not delete (still selected)
  // stays alive, but no map keeps pointing at this object.
  Detach();
}

// Fails if the handle is null or this object already holds one. An existing map entry for the
// handle is overwritten.
BOOL CGdiObject::Attach(HGDIOBJ hObject) {
  if (hObject == nullptr || m_hObject != nullptr) return FALSE;
  // Shared handles (stock objects, system-colour brushes) may be attached to
  // several objects; the map answers with the latest.
  afx_handle_maps().permanent_gdi_objects_[hObject] = this;
  m_hObject = hObject;
  return TRUE;
}

// The entry is erased only if it still points at this object. When two objects attached the same
// shared handle, detaching the older one leaves the newer one's entry in place.
HGDIOBJ CGdiObject::Detach() {
  HGDIOBJ hObject = m_hObject;
  if (hObject != nullptr) {
    CWndHandleMaps& maps = afx_handle_maps();
    auto it = maps.permanent_gdi_objects_.find(hObject);
    if (it != maps.permanent_gdi_objects_.end() && it->second == this) maps.permanent_gdi_objects_.erase(it);
  }
  m_hObject = nullptr;
  return hObject;
}

// Returns FALSE both when nothing is attached and when the graphics interface refuses the
// deletion.
BOOL CGdiObject::DeleteObject() {
  if (m_hObject == nullptr) return FALSE;
  // Deleted first, detached after: an object still selected stays attached
  // so that it can be deleted once it is deselected.
  if (!::DeleteObject(m_hObject)) return FALSE;
  Detach();
  return TRUE;
}

// Returns 0 when nothing is attached; otherwise returns what GetObjectW reports.
int CGdiObject::GetObject(int nCount, LPVOID lpObject) const {
  if (m_hObject == nullptr) return 0;
  return ::GetObjectW(m_hObject, nCount, lpObject);
}

UINT CGdiObject::GetObjectType() const {
  return m_hObject != nullptr ? static_cast<UINT>(::GetObjectType(m_hObject)) : 0;
}

BOOL CGdiObject::CreateStockObject(int nIndex) {
  return Attach(::GetStockObject(nIndex));
}

// --- Kinds of objects ----------------------------------------------------------------------
CPen::CPen(int nPenStyle, int nWidth, COLORREF crColor) {
  // These constructors throw instead of leaving an object with no handle.
  if (!CreatePen(nPenStyle, nWidth, crColor)) AfxThrowResourceException();
}

CBrush::CBrush(COLORREF crColor) {
  if (!CreateSolidBrush(crColor)) AfxThrowResourceException();
}

CBrush::CBrush(int nIndex, COLORREF crColor) {
  if (!CreateHatchBrush(nIndex, crColor)) AfxThrowResourceException();
}

CBrush::CBrush(CBitmap* pBitmap) {
  if (!CreatePatternBrush(pBitmap)) AfxThrowResourceException();
}

// A null or empty bitmap returns FALSE without asking for a brush.
BOOL CBrush::CreatePatternBrush(CBitmap* pBitmap) {
  HBITMAP hBitmap = static_cast<HBITMAP>(handle_of(pBitmap));
  if (hBitmap == nullptr) return FALSE;
  return Attach(::CreatePatternBrush(hBitmap));
}

BOOL CFont::CreateFont(int nHeight, int nWidth, int nEscapement, int nOrientation, int nWeight, BYTE bItalic,
                       BYTE bUnderline, BYTE cStrikeOut, BYTE nCharSet, BYTE nOutPrecision,
                       BYTE nClipPrecision, BYTE nQuality, BYTE nPitchAndFamily, LPCWSTR lpszFacename) {
  return Attach(::CreateFontW(nHeight, nWidth, nEscapement, nOrientation, nWeight, bItalic, bUnderline,
                              cStrikeOut, nCharSet, nOutPrecision, nClipPrecision, nQuality, nPitchAndFamily,
                              lpszFacename));
}

// nPointSize is in tenths of a point and passes through lfHeight to the conversion. The zeroed
// LOGFONTW and the copy limit of LF_FACESIZE - 1 keep the face name terminated.
BOOL CFont::CreatePointFont(int nPointSize, LPCWSTR lpszFaceName, CDC* pDC) {
  LOGFONTW lf = {};
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfHeight = nPointSize;
  if (lpszFaceName != nullptr) wcsncpy(lf.lfFaceName, lpszFaceName, LF_FACESIZE - 1);
  return CreatePointFontIndirect(&lf, pDC);
}

// Uses the caller's attribute context, or borrows the screen context and releases it afterwards.
// For example, at 96 pixels per inch a size of 120 gives MulDiv(96, 120, 720) = 16. Under the
// default mapping DPtoLP leaves that at 16, so lfHeight becomes -16. Both points are converted and
// subtracted so that any origin offset cancels, and the absolute value covers mappings where y
// grows upward.
BOOL CFont::CreatePointFontIndirect(const LOGFONTW* lpLogFont, CDC* pDC) {
  if (lpLogFont == nullptr) return FALSE;
  HDC hdc = pDC != nullptr ? pDC->m_hAttribDC : ::GetDC(nullptr);
  if (hdc == nullptr) return FALSE;
  // Tenths of a point to device pixels, then to the context's logical units;
  // a negative height asks for the character height rather than the cell.
  POINT size[2] = {{0, 0}, {0, MulDiv(::GetDeviceCaps(hdc, LOGPIXELSY), lpLogFont->lfHeight, 720)}};
  ::DPtoLP(hdc, size, 2);
  if (pDC == nullptr) ::ReleaseDC(nullptr, hdc);
  LOGFONTW lf = *lpLogFont;
  lf.lfHeight = -std::abs(size[1].y - size[0].y);
  return CreateFontIndirect(&lf);
}

BOOL CBitmap::LoadBitmap(LPCWSTR lpszResourceName) {
  HINSTANCE hInst = AfxFindResourceHandle(lpszResourceName, RT_BITMAP);
  return Attach(::LoadBitmapW(hInst, lpszResourceName));
}

BOOL CBitmap::CreateCompatibleBitmap(CDC* pDC, int nWidth, int nHeight) {
  return Attach(::CreateCompatibleBitmap(hdc_of(pDC), nWidth, nHeight));
}

// --- CDC: the context and its objects ----------------------------------------------------
void PASCAL CDC::DeleteTempMap() {
  CWndHandleMaps& maps = afx_handle_maps();
  auto dcs = std::move(maps.temporary_dcs_);
  maps.temporary_dcs_.clear();
  for (auto& [hdc, dc] : dcs) {
    dc->m_hDC = dc->m_hAttribDC = nullptr;
    delete dc;
  }
}

// Refuses when this object already holds a context. The new context is deleted by DeleteDC or by
// the destructor.
BOOL CDC::CreateCompatibleDC(CDC* pDC) {
  if (m_hDC != nullptr) return FALSE;
  HDC hdc = ::CreateCompatibleDC(hdc_of(pDC));
  if (hdc == nullptr) return FALSE;
  return Attach(hdc);
}

BOOL CDC::DeleteDC() {
  if (m_hDC == nullptr) return FALSE;
  return ::DeleteDC(Detach());
}

namespace {

// Selects pObject and returns what it replaced, typed as the caller's kind.
template <typename T>
T* select_into(HDC hdc, CGdiObject* pObject) {
  // Returns null without selecting anything if either the context or the object is missing.
  // SelectObject swaps out the object of the same kind, so the replaced handle is usually wrapped
  // by new_object_for as the matching class. That result may be a temporary.
  HGDIOBJ hObject = handle_of(pObject);
  if (hdc == nullptr || hObject == nullptr) return nullptr;
  return static_cast<T*>(CGdiObject::FromHandle(::SelectObject(hdc, hObject)));
}

}  // namespace

CPen* CDC::SelectObject(CPen* pPen) {
  return select_into<CPen>(m_hDC, pPen);
}
CBrush* CDC::SelectObject(CBrush* pBrush) {
  return select_into<CBrush>(m_hDC, pBrush);
}
CFont* CDC::SelectObject(CFont* pFont) {
  return select_into<CFont>(m_hDC, pFont);
}
CBitmap* CDC::SelectObject(CBitmap* pBitmap) {
  return select_into<CBitmap>(m_hDC, pBitmap);
}
CGdiObject* CDC::SelectObject(CGdiObject* pObject) {
  return select_into<CGdiObject>(m_hDC, pObject);
}

// Returns SelectClipRgn's region-kind code, not an object. A null region passes a null handle.
int CDC::SelectObject(CRgn* pRgn) {
  return ::SelectClipRgn(m_hDC, static_cast<HRGN>(handle_of(pRgn)));
}

CGdiObject* CDC::SelectStockObject(int nIndex) {
  HGDIOBJ hStock = ::GetStockObject(nIndex);
  if (m_hDC == nullptr || hStock == nullptr) return nullptr;
  return CGdiObject::FromHandle(::SelectObject(m_hDC, hStock));
}

// These getters go through FromHandle, so they return temporaries for objects the framework did
// not attach.
CPen* CDC::GetCurrentPen() const {
  return static_cast<CPen*>(CGdiObject::FromHandle(::GetCurrentObject(m_hDC, OBJ_PEN)));
}
CBrush* CDC::GetCurrentBrush() const {
  return static_cast<CBrush*>(CGdiObject::FromHandle(::GetCurrentObject(m_hDC, OBJ_BRUSH)));
}
CFont* CDC::GetCurrentFont() const {
  return static_cast<CFont*>(CGdiObject::FromHandle(::GetCurrentObject(m_hDC, OBJ_FONT)));
}
CBitmap* CDC::GetCurrentBitmap() const {
  return static_cast<CBitmap*>(CGdiObject::FromHandle(::GetCurrentObject(m_hDC, OBJ_BITMAP)));
}

// --- CDC: coordinates -----------------------------------------------------------------------
CPoint CDC::SetViewportOrg(int x, int y) {
  // Setters change m_hDC, while getters read m_hAttribDC. If the call fails, the returned old
  // value stays (0, 0).
  POINT old = {0, 0};
  ::SetViewportOrgEx(m_hDC, x, y, &old);
  return old;
}

CPoint CDC::OffsetViewportOrg(int nWidth, int nHeight) {
  POINT old = {0, 0};
  ::OffsetViewportOrgEx(m_hDC, nWidth, nHeight, &old);
  return old;
}

CPoint CDC::GetViewportOrg() const {
  POINT org = {0, 0};
  ::GetViewportOrgEx(m_hAttribDC, &org);
  return org;
}

CPoint CDC::SetWindowOrg(int x, int y) {
  POINT old = {0, 0};
  ::SetWindowOrgEx(m_hDC, x, y, &old);
  return old;
}

CPoint CDC::GetWindowOrg() const {
  POINT org = {0, 0};
  ::GetWindowOrgEx(m_hAttribDC, &org);
  return org;
}

CPoint CDC::SetBrushOrg(int x, int y) {
  POINT old = {0, 0};
  ::SetBrushOrgEx(m_hDC, x, y, &old);
  return old;
}

// --- CDC: drawing ------------------------------------------------------------------------------
CPoint CDC::MoveTo(int x, int y) {
  POINT old = {0, 0};
  ::MoveToEx(m_hDC, x, y, &old);
  return old;
}

CPoint CDC::GetCurrentPosition() const {
  POINT pos = {0, 0};
  ::GetCurrentPositionEx(m_hAttribDC, &pos);
  return pos;
}

void CDC::FillRect(LPCRECT lpRect, CBrush* pBrush) {
  ::FillRect(m_hDC, lpRect, static_cast<HBRUSH>(handle_of(pBrush)));
}

void CDC::FrameRect(LPCRECT lpRect, CBrush* pBrush) {
  ::FrameRect(m_hDC, lpRect, static_cast<HBRUSH>(handle_of(pBrush)));
}

BOOL CDC::FillRgn(CRgn* pRgn, CBrush* pBrush) {
  return ::FillRgn(m_hDC, static_cast<HRGN>(handle_of(pRgn)), static_cast<HBRUSH>(handle_of(pBrush)));
}

// A null rectangle draws nothing. Otherwise the width and height come from the rectangle's edges.
void CDC::FillSolidRect(LPCRECT lpRect, COLORREF clr) {
  if (lpRect == nullptr) return;
  FillSolidRect(lpRect->left, lpRect->top, lpRect->right - lpRect->left, lpRect->bottom - lpRect->top, clr);
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF clr) {
  // An opaque text output of no characters fills with the background colour,
  // which is why that colour stays changed.
  ::SetBkColor(m_hDC, clr);
  // Normalizing lets negative sizes fill too. For example, x = 10 with cx = -4 gives a rectangle
  // from 6 to 10.
  CRect rect(x, y, x + cx, y + cy);
  rect.NormalizeRect();
  ::ExtTextOutW(m_hDC, 0, 0, ETO_OPAQUE, &rect, nullptr, 0, nullptr);
}

void CDC::Draw3dRect(LPCRECT lpRect, COLORREF clrTopLeft, COLORREF clrBottomRight) {
  if (lpRect == nullptr) return;
  Draw3dRect(lpRect->left, lpRect->top, lpRect->right - lpRect->left, lpRect->bottom - lpRect->top,
             clrTopLeft, clrBottomRight);
}

// For x = 0, y = 0, cx = 4, cy = 3, the top edge is 3×1 at (0,0) and the left edge is 1×2 at
// (0,0), both in the top-left colour. The right edge is 1×3 at (3,0) and the bottom edge is 4×1 at
// (0,2), both in the bottom-right colour, so the two outer corners take the second colour.
void CDC::Draw3dRect(int x, int y, int cx, int cy, COLORREF clrTopLeft, COLORREF clrBottomRight) {
  FillSolidRect(x, y, cx - 1, 1, clrTopLeft);
  FillSolidRect(x, y, 1, cy - 1, clrTopLeft);
  FillSolidRect(x + cx - 1, y, 1, cy, clrBottomRight);
  FillSolidRect(x, y + cy - 1, cx, 1, clrBottomRight);
}

// A null source object passes a null source context.
BOOL CDC::BitBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, DWORD dwRop) {
  return ::BitBlt(m_hDC, x, y, nWidth, nHeight, hdc_of(pSrcDC), xSrc, ySrc, dwRop);
}

BOOL CDC::StretchBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, int nSrcWidth,
                     int nSrcHeight, DWORD dwRop) {
  return ::StretchBlt(m_hDC, x, y, nWidth, nHeight, hdc_of(pSrcDC), xSrc, ySrc, nSrcWidth, nSrcHeight, dwRop);
}

// --- CDC: text ------------------------------------------------------------------------------------
CSize CDC::GetTextExtent(LPCWSTR lpszString, int nCount) const {
  // A null string gives a 0×0 extent without calling the graphics interface.
  SIZE size = {0, 0};
  if (lpszString != nullptr) ::GetTextExtentPoint32W(m_hAttribDC, lpszString, nCount, &size);
  return size;
}

// The zeroed buffer makes a failed call yield an empty string. The return value is whatever
// GetTextFaceW reports.
int CDC::GetTextFace(CString& rString) const {
  wchar_t face[LF_FACESIZE] = {};
  int n = ::GetTextFaceW(m_hAttribDC, LF_FACESIZE, face);
  rString = face;
  return n;
}
