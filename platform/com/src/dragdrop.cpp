// OLE drag and drop: the registry of drop targets by window and the modal
// drag loop.
//
// The loop polls the drop source and the target under the cursor on every
// mouse message, on every key press or release, and on a 50 ms timer of its
// tracking window, so that a cursor held still keeps receiving DragOver (for
// auto-scrolling) as on the real platform. Input is consumed by the loop; all
// other messages are dispatched. While the loop runs, an idle hook stops the
// poll timer as soon as the user has nothing more to do (a script run dry):
// the idle rule then ends the drag with its Escape instead of jumping the
// clock from poll to poll.
//
// Data objects are plain in-process objects: there is no marshalling, so a
// data object (and whatever addresses its data carries) never reaches another
// process.
#include <map>
#include <memory>
#include <mutex>

#include "ole2.h"
#include "standin_win.h"
#include "windows.h"

namespace standin {
namespace {

constexpr UINT_PTR kPollTimer = 1;
constexpr UINT kPollInterval = 50;  // ms of the virtual clock

// Registered targets by window; each entry holds one reference. Every thread registers and revokes
// the targets of its own windows, and a drag on any thread looks them up: the table is guarded.
struct TargetTable {
  std::mutex mutex;
  std::map<HWND, IDropTarget*> map;
};
TargetTable& targets() {
  static TargetTable table;
  return table;
}

bool is_registered(HWND hwnd) {
  TargetTable& t = targets();
  std::lock_guard<std::mutex> lock(t.mutex);
  return t.map.count(hwnd) != 0;
}

// The window's target with a reference for the caller, or null.
IDropTarget* registered_target(HWND hwnd) {
  TargetTable& t = targets();
  std::lock_guard<std::mutex> lock(t.mutex);
  auto it = t.map.find(hwnd);
  if (it == t.map.end()) return nullptr;
  it->second->AddRef();
  return it->second;
}

LRESULT CALLBACK tracker_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  return DefWindowProcW(hwnd, msg, wp, lp);
}

const wchar_t* tracker_class() {
  static const wchar_t* name = [] {
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = tracker_proc;
    wc.lpszClassName = L"WexOleDragTracker";
    RegisterClassExW(&wc);
    return L"WexOleDragTracker";
  }();
  return name;
}

DWORD key_state() {
  DWORD state = 0;
  if (GetKeyState(VK_LBUTTON) < 0) state |= MK_LBUTTON;
  if (GetKeyState(VK_RBUTTON) < 0) state |= MK_RBUTTON;
  if (GetKeyState(VK_MBUTTON) < 0) state |= MK_MBUTTON;
  if (GetKeyState(VK_SHIFT) < 0) state |= MK_SHIFT;
  if (GetKeyState(VK_CONTROL) < 0) state |= MK_CONTROL;
  if (GetKeyState(VK_MENU) < 0) state |= MK_ALT;
  return state;
}

// The registered window at or above the window under `pt`.
HWND target_window_at(POINT pt) {
  for (HWND w = WindowFromPoint(pt); w; w = GetAncestor(w, GA_PARENT)) {
    if (is_registered(w)) return w;
  }
  return nullptr;
}

// One drag: the target being visited and the last effect it gave.
class DragLoop {
 public:
  DragLoop(IDataObject* data, IDropSource* source, DWORD ok) : data_(data), source_(source), ok_(ok) {}
  ~DragLoop() { leave(); }

  HRESULT run(DWORD* effect) {
    HWND tracker =
        CreateWindowExW(0, tracker_class(), L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    if (tracker) {
      SetCapture(tracker);
      SetTimer(tracker, kPollTimer, kPollInterval, nullptr);
    }
    auto previous = std::make_shared<IdleHook>();
    *previous = set_idle_hook([previous, tracker]() -> bool {
      if (*previous && (*previous)()) return true;
      if (tracker) KillTimer(tracker, kPollTimer);
      return false;
    });
    HRESULT hr = poll(false);
    bool quit = false;
    WPARAM quit_code = 0;
    while (hr == S_OK) {
      MSG msg;
      if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        WaitMessage();
        continue;
      }
      if (msg.message == WM_QUIT) {
        quit = true;
        quit_code = msg.wParam;
        hr = DRAGDROP_S_CANCEL;
        break;
      }
      const UINT m = msg.message;
      if ((m >= WM_MOUSEFIRST && m <= WM_MOUSELAST) || m == WM_NCMOUSEMOVE) {
        hr = poll(false);
      } else if (m == WM_KEYDOWN || m == WM_SYSKEYDOWN || m == WM_KEYUP || m == WM_SYSKEYUP) {
        hr = poll((m == WM_KEYDOWN || m == WM_SYSKEYDOWN) && msg.wParam == VK_ESCAPE);
      } else if (m == WM_TIMER && msg.hwnd == tracker && msg.wParam == kPollTimer) {
        hr = poll(false);
      } else if (m == WM_CHAR || m == WM_SYSCHAR || m == WM_DEADCHAR || m == WM_SYSDEADCHAR) {
        // Characters of keys the drag consumed go nowhere.
      } else {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
    }
    if (hr == DRAGDROP_S_DROP) {
      hr = drop(effect);
    } else {
      leave();
      *effect = DROPEFFECT_NONE;
      if (SUCCEEDED(hr)) hr = DRAGDROP_S_CANCEL;
    }
    set_idle_hook(std::move(*previous));
    if (tracker) {
      KillTimer(tracker, kPollTimer);
      if (GetCapture() == tracker) ReleaseCapture();
      DestroyWindow(tracker);
    }
    if (quit) PostQuitMessage(static_cast<int>(quit_code));
    return hr;
  }

 private:
  // Asks the source whether to go on and, if so, updates the target under
  // the cursor and the feedback. Gives S_OK to go on, or the source's answer.
  HRESULT poll(bool escape) {
    const DWORD keys = key_state();
    HRESULT hr = source_->QueryContinueDrag(escape, keys);
    if (hr != S_OK) return hr;
    POINT pt;
    GetCursorPos(&pt);
    point_ = {pt.x, pt.y};
    HWND hwnd = target_window_at(pt);
    if (hwnd != window_ || (window_ && !IsWindow(window_))) {
      leave();
      if (hwnd && (target_ = registered_target(hwnd)) != nullptr) {
        window_ = hwnd;
        DWORD e = ok_;
        if (FAILED(target_->DragEnter(data_, keys, point_, &e))) e = DROPEFFECT_NONE;
        effect_ = e & ok_;
      }
    } else if (target_) {
      DWORD e = ok_;
      if (FAILED(target_->DragOver(keys, point_, &e))) e = DROPEFFECT_NONE;
      effect_ = e & ok_;
    } else {
      effect_ = DROPEFFECT_NONE;
    }
    if (source_->GiveFeedback(effect_) == DRAGDROP_S_USEDEFAULTCURSORS)
      SetCursor(LoadCursorW(nullptr, (effect_ & ~DROPEFFECT_SCROLL) ? IDC_ARROW : IDC_NO));
    return S_OK;
  }

  HRESULT drop(DWORD* effect) {
    if (!target_ || (effect_ & ~DROPEFFECT_SCROLL) == DROPEFFECT_NONE) {
      leave();
      *effect = DROPEFFECT_NONE;
      return DRAGDROP_S_CANCEL;
    }
    IDropTarget* target = target_;
    target_ = nullptr;
    window_ = nullptr;
    DWORD e = ok_;
    HRESULT hr = target->Drop(data_, key_state(), point_, &e);
    target->Release();
    if (FAILED(hr)) {
      *effect = DROPEFFECT_NONE;
      return hr;
    }
    *effect = e & ok_;
    return DRAGDROP_S_DROP;
  }

  void leave() {
    if (!target_) return;
    IDropTarget* target = target_;
    target_ = nullptr;
    window_ = nullptr;
    effect_ = DROPEFFECT_NONE;
    target->DragLeave();
    target->Release();
  }

  IDataObject* data_;
  IDropSource* source_;
  DWORD ok_;                        // effects the source allows
  HWND window_ = nullptr;           // window of the target being visited
  IDropTarget* target_ = nullptr;   // its target, referenced
  DWORD effect_ = DROPEFFECT_NONE;  // the target's last answer, narrowed to ok_
  POINTL point_ = {0, 0};
};

}  // namespace
}  // namespace standin

extern "C" {

HRESULT RegisterDragDrop(HWND hwnd, IDropTarget* pDropTarget) {
  if (!IsWindow(hwnd)) return DRAGDROP_E_INVALIDHWND;
  if (!pDropTarget) return E_INVALIDARG;
  standin::TargetTable& t = standin::targets();
  std::lock_guard<std::mutex> lock(t.mutex);
  if (!t.map.emplace(hwnd, pDropTarget).second) return DRAGDROP_E_ALREADYREGISTERED;
  pDropTarget->AddRef();
  return S_OK;
}

HRESULT RevokeDragDrop(HWND hwnd) {
  // A window destroyed without revoking keeps its entry until it is revoked,
  // so that the reference is released exactly once.
  IDropTarget* target = nullptr;
  {
    standin::TargetTable& t = standin::targets();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.map.find(hwnd);
    if (it != t.map.end()) {
      target = it->second;
      t.map.erase(it);
    }
  }
  if (target == nullptr) return IsWindow(hwnd) ? DRAGDROP_E_NOTREGISTERED : DRAGDROP_E_INVALIDHWND;
  target->Release();  // outside the lock: the target's last release may revoke or register others
  return S_OK;
}

HRESULT DoDragDrop(IDataObject* pDataObj, IDropSource* pDropSource, DWORD dwOKEffects, DWORD* pdwEffect) {
  if (!pDataObj || !pDropSource || !pdwEffect) return E_INVALIDARG;
  *pdwEffect = DROPEFFECT_NONE;
  if ((dwOKEffects & ~DROPEFFECT_SCROLL) == 0) return E_INVALIDARG;
  pDataObj->AddRef();
  pDropSource->AddRef();
  HRESULT hr;
  {
    standin::DragLoop loop(pDataObj, pDropSource, dwOKEffects);
    hr = loop.run(pdwEffect);
  }
  pDropSource->Release();
  pDataObj->Release();
  return hr;
}

void ReleaseStgMedium(STGMEDIUM* pmedium) {
  if (!pmedium) return;
  if (pmedium->pUnkForRelease) {
    pmedium->pUnkForRelease->Release();
  } else if (pmedium->tymed == TYMED_HGLOBAL && pmedium->hGlobal) {
    GlobalFree(pmedium->hGlobal);
  }
  pmedium->tymed = TYMED_NULL;
  pmedium->hGlobal = nullptr;
  pmedium->pUnkForRelease = nullptr;
}

}  // extern "C"
