// Device contexts of the framework: CDC wraps a display context handle;
// CPaintDC, CClientDC and CWindowDC get and release one for a window's
// painting, client area or whole window. Only the drawing calls of the
// windowing system are wrapped here; the graphics objects come with the
// graphics interface's classes.
#pragma once

#include "afxwin.h"

class CDC : public CObject {
  DECLARE_DYNCREATE(CDC)
 public:
  CDC();
  ~CDC() override;

  HDC m_hDC;        // the context drawn into
  HDC m_hAttribDC;  // the context queried for attributes (the same here)
  operator HDC() const { return AfxIsNullObject(this) ? nullptr : m_hDC; }
  HDC GetSafeHdc() const { return AfxIsNullObject(this) ? nullptr : m_hDC; }

  BOOL Attach(HDC hDC);
  HDC Detach();
  // A temporary object for hDC (freed with the thread's other temporaries).
  static CDC* PASCAL FromHandle(HDC hDC);
  CWnd* GetWindow() const;

  void FillRect(LPCRECT lpRect, HBRUSH hBrush) { ::FillRect(m_hDC, lpRect, hBrush); }
  void FrameRect(LPCRECT lpRect, HBRUSH hBrush) { ::FrameRect(m_hDC, lpRect, hBrush); }
  void InvertRect(LPCRECT lpRect) { ::InvertRect(m_hDC, lpRect); }
  void DrawFocusRect(LPCRECT lpRect) { ::DrawFocusRect(m_hDC, lpRect); }
  BOOL DrawEdge(LPRECT lpRect, UINT nEdge, UINT nFlags) { return ::DrawEdge(m_hDC, lpRect, nEdge, nFlags); }
  int DrawText(LPCWSTR lpszString, int nCount, LPRECT lpRect, UINT nFormat) {
    return ::DrawTextW(m_hDC, lpszString, nCount, lpRect, nFormat);
  }
  int DrawText(const CString& str, LPRECT lpRect, UINT nFormat) {
    return ::DrawTextW(m_hDC, str.GetString(), str.GetLength(), lpRect, nFormat);
  }
};

// BeginPaint on construction, EndPaint on destruction.
class CPaintDC : public CDC {
  DECLARE_DYNAMIC(CPaintDC)
 public:
  explicit CPaintDC(CWnd* pWnd);
  ~CPaintDC() override;
  PAINTSTRUCT m_ps;

 protected:
  HWND m_hWnd;
};

// GetDC of the client area on construction, ReleaseDC on destruction.
class CClientDC : public CDC {
  DECLARE_DYNAMIC(CClientDC)
 public:
  explicit CClientDC(CWnd* pWnd);
  ~CClientDC() override;

 protected:
  HWND m_hWnd;
};

// GetWindowDC on construction, ReleaseDC on destruction.
class CWindowDC : public CDC {
  DECLARE_DYNAMIC(CWindowDC)
 public:
  explicit CWindowDC(CWnd* pWnd);
  ~CWindowDC() override;

 protected:
  HWND m_hWnd;
};
