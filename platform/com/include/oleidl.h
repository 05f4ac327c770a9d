// OLE drag and drop: the drop source that a drag asks whether to go on and
// for its feedback, and the drop target that a window registers.
#pragma once

#include "objidl.h"
#include "windef.h"

typedef DWORD DROPEFFECT;
#define DROPEFFECT_NONE 0
#define DROPEFFECT_COPY 1
#define DROPEFFECT_MOVE 2
#define DROPEFFECT_LINK 4
#define DROPEFFECT_SCROLL 0x80000000u

// Key-state bit that drag and drop adds to the mouse's MK_ flags.
#define MK_ALT 0x0020

// Drag-scroll and drag-start defaults.
#define DD_DEFSCROLLINSET 11
#define DD_DEFSCROLLDELAY 50
#define DD_DEFSCROLLINTERVAL 50
#define DD_DEFDRAGDELAY 200
#define DD_DEFDRAGMINDIST 2

typedef struct _POINTL {
  LONG x;
  LONG y;
} POINTL, *PPOINTL;

WEX_DEFINE_IID(IDropSource, "00000121-0000-0000-C000-000000000046");
WEX_DEFINE_IID(IDropTarget, "00000122-0000-0000-C000-000000000046");

struct IDropSource : public IUnknown {
  STDMETHOD(QueryContinueDrag)(BOOL fEscapePressed, DWORD grfKeyState) = 0;
  STDMETHOD(GiveFeedback)(DWORD dwEffect) = 0;

 protected:
  ~IDropSource() = default;
};
typedef IDropSource* LPDROPSOURCE;

struct IDropTarget : public IUnknown {
  STDMETHOD(DragEnter)(IDataObject* pDataObj, DWORD grfKeyState, POINTL pt, DWORD* pdwEffect) = 0;
  STDMETHOD(DragOver)(DWORD grfKeyState, POINTL pt, DWORD* pdwEffect) = 0;
  STDMETHOD(DragLeave)() = 0;
  STDMETHOD(Drop)(IDataObject* pDataObj, DWORD grfKeyState, POINTL pt, DWORD* pdwEffect) = 0;

 protected:
  ~IDropTarget() = default;
};
typedef IDropTarget* LPDROPTARGET;

#ifdef __cplusplus
extern "C" {
#endif
// Registers `pDropTarget` (AddRef'd) for `hwnd`; DRAGDROP_E_ALREADYREGISTERED
// when the window has one, DRAGDROP_E_INVALIDHWND for no window.
HRESULT RegisterDragDrop(HWND hwnd, IDropTarget* pDropTarget);
// Releases the window's drop target; DRAGDROP_E_NOTREGISTERED without one.
HRESULT RevokeDragDrop(HWND hwnd);
// Runs the modal drag loop until the source drops or cancels. Answers
// DRAGDROP_S_DROP with the target's effect, DRAGDROP_S_CANCEL with
// DROPEFFECT_NONE, or E_INVALIDARG for a missing argument or no effect.
HRESULT DoDragDrop(IDataObject* pDataObj, IDropSource* pDropSource, DWORD dwOKEffects, DWORD* pdwEffect);
#ifdef __cplusplus
}
#endif
