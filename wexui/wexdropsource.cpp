// The drop source of a tree drag: packs the payload, shows the drag image over
// every window while the platform's modal loop runs, and keeps the top-level
// frame's status bar in step.
#include <afxadv.h>

#include "wexdragdrop.h"

namespace {

constexpr LPCWSTR kUnit = L"wexui/wexdragdrop";
// Effects offered whatever the tree's rules are: the target narrows them.
constexpr DWORD kOfferedEffects = DROPEFFECT_SCROLL | DROPEFFECT_MOVE | DROPEFFECT_COPY;
const CPoint kImageHotSpot(0, 8);

}  // namespace

IMPLEMENT_DYNCREATE(CWEXDropSource, COleDropSource)

CWEXDropSource::CWEXDropSource(CImageList* pImage) : m_pDragImage(nullptr), m_pSourceWnd(nullptr) {
  AFX_MANAGE_STATE(AfxGetAppModuleState());
  WEX_TRY {
    m_strNoDropPrompt.LoadString(IDS_WEXDRAG_NODROP);
    SetDragImage(pImage);
  }
  WEX_CATCH(kUnit)
}

CWEXDropSource::~CWEXDropSource() {
  AFX_MANAGE_STATE(AfxGetAppModuleState());
  WEX_TRY {
    if (m_pDragImage != nullptr) {
      DragImageEnd();
      delete m_pDragImage;
      m_pDragImage = nullptr;
    }
    m_strNoDropPrompt.Empty();
    m_pSourceWnd = nullptr;
  }
  WEX_CATCH(kUnit)
}

void CWEXDropSource::SetDragImage(CImageList* pImage) {
  if (m_pDragImage != nullptr && m_pDragImage != pImage) delete m_pDragImage;
  m_pDragImage = pImage;
}

BOOL CWEXDropSource::DragImageBegin(CPoint hotSpot) {
  if (m_pDragImage == nullptr) return FALSE;
  return m_pDragImage->BeginDrag(0, hotSpot);
}

BOOL CWEXDropSource::DragImageEnter(CWnd* pLockWnd, CPoint pt) {
  if (m_pDragImage == nullptr) return FALSE;
  ::ImageList_DragEnter(pLockWnd != nullptr ? pLockWnd->GetSafeHwnd() : nullptr, pt.x, pt.y);
  return TRUE;
}

BOOL CWEXDropSource::DragImageLeave(CWnd* pLockWnd) {
  if (m_pDragImage == nullptr) return FALSE;
  ::ImageList_DragLeave(pLockWnd != nullptr ? pLockWnd->GetSafeHwnd() : nullptr);
  return TRUE;
}

BOOL CWEXDropSource::DragImageLock(BOOL bShow) {
  if (m_pDragImage == nullptr) return FALSE;
  return ::ImageList_DragShowNolock(bShow);
}

BOOL CWEXDropSource::DragImageMove(CPoint pt) {
  if (m_pDragImage == nullptr) return FALSE;
  return ::ImageList_DragMove(pt.x, pt.y);
}

BOOL CWEXDropSource::DragImageEnd() {
  if (m_pDragImage == nullptr) return FALSE;
  ::ImageList_EndDrag();
  return TRUE;
}

BOOL CWEXDropSource::IsOnSourceWindow(CWnd* pWnd) {
  return pWnd == m_pSourceWnd;
}

BOOL CWEXDropSource::OnBeginDrag(CWnd* pWnd) {
  return COleDropSource::OnBeginDrag(pWnd);
}

SCODE CWEXDropSource::QueryContinueDrag(BOOL bEscapePressed, DWORD dwKeyState) {
  AFX_MANAGE_STATE(AfxGetAppModuleState());
  SCODE result = S_OK;
  WEX_TRY {
    CPoint pt;
    ::GetCursorPos(&pt);
    DragImageMove(pt);
    result = COleDropSource::QueryContinueDrag(bEscapePressed, dwKeyState);
  }
  WEX_CATCH(kUnit)
  return result;
}

SCODE CWEXDropSource::GiveFeedback(DROPEFFECT dropEffect) {
  AFX_MANAGE_STATE(AfxGetAppModuleState());
  SCODE result = DRAGDROP_S_USEDEFAULTCURSORS;
  WEX_TRY {
    if (dropEffect == DROPEFFECT_NONE && m_pSourceWnd != nullptr) {
      if (CFrameWnd* pFrame = m_pSourceWnd->GetTopLevelFrame()) pFrame->SetMessageText(m_strNoDropPrompt);
    }
    result = COleDropSource::GiveFeedback(dropEffect);
  }
  WEX_CATCH(kUnit)
  return result;
}

BOOL CWEXDropSource::StartDrag(CWnd* pWnd, CPoint point, UINT nFormat, CRect rect, CWEXDragData* pData) {
  AFX_MANAGE_STATE(AfxGetAppModuleState());
  WEX_TRY {
    CPoint ptScreen = point;
    COleDataSource source;
    CString strIdle;
    strIdle.LoadString(AFX_IDS_IDLEMESSAGE);
    m_pSourceWnd = pWnd;
    if (pWnd != nullptr) {
      ::ClientToScreen(pWnd->GetSafeHwnd(), &ptScreen);
      pWnd->ClientToScreen(&rect);
    }
    WEXCacheDragData(source, nFormat, pData);
    DragImageBegin(kImageHotSpot);
    // Locked to the desktop, the image moves over every window.
    DragImageEnter(CWnd::FromHandle(::GetDesktopWindow()), ptScreen);
    source.DoDragDrop(kOfferedEffects, &rect, this);
    DragImageEnd();
    if (m_pSourceWnd != nullptr) {
      if (CFrameWnd* pFrame = m_pSourceWnd->GetTopLevelFrame()) pFrame->SetMessageText(strIdle);
    }
    m_pSourceWnd = nullptr;
  }
  WEX_CATCH(kUnit)
  // A drag that failed part-way does not leave targets believing it still runs.
  m_pSourceWnd = nullptr;
  return TRUE;
}
