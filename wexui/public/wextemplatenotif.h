// A window class joined with the object model's change-notification sink.
// CWEXWnd<T> subscribes to the notification server when it is built (before
// its window exists) and turns every change notification into a synchronous
// WM_WEXTREEMODIF to its own window, so that changes are always applied on
// the window's thread. It also gives the menu code the text and the prompt
// of a command item.
#pragma once

#include <afxcmn.h>
#include <afxwin.h>
#include <atlbase.h>
#include <vroclientgenerictemplate.h>
#include <vroobjects.h>

#include "wexmi.h"

// A change notification entering the tree window: wParam the change code, lParam the change record.
#define WM_WEXTREEMODIF 0x65AF

#define WEX_TEMPLATENOTIF_UNIT L"wexui/public/wextemplatenotif"

using CWEXNotifySink = CVroClientTemplate<_IVroNotifyEvents, &IID__IVroNotifyEvents, &CLSID_VroNotify>;

template <class T>
class CWEXWnd : public T, public CWEXNotifySink {
 public:
  // The data part (a virtual base) is built first and creates the server, then the window class,
  // then the sink part, which subscribes with its events closed: another thread's notification must
  // not call into an object still being built. They open when the object is bound to its window
  // (the whole object is built by then) and close when the window goes, as a notification that
  // arrives without a window is dropped anyway.
  CWEXWnd() : CWEXNotifySink(false) {}
  // Unsubscribes while the window part is whole, so that a notification under way on another thread
  // ends before any of it goes.
  ~CWEXWnd() override {
    try {
      this->Unadvise();
    } catch (...) {
    }
  }

  // The command item's text: its own text, else the string of its command id, else the string of its
  // text id, else "0". strText is left as it was when a raised status ends the operation.
  void LoadItemText(IVroCmdItem* pItem, CString& strText);
  // The command item's prompt: its own prompt, else the string of its prompt id, else its text.
  void LoadItemPrompt(IVroCmdItem* pItem, CString& strPrompt);

 protected:
  void PreSubclassWindow() override {
    this->SetEventsOpen(true);
    T::PreSubclassWindow();
  }
  // Closed as the window's last message arrives, before the object lets its handle go (which a
  // notification under way on another thread reads), and again before a derived class's
  // PostNcDestroy, which may delete the object.
  // Every message of the window passes here: the closing stays out of its way.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_NCDESTROY) [[unlikely]]
      CloseEvents();
    return T::WindowProc(message, wParam, lParam);
  }
#if defined(__GNUC__)
  __attribute__((noinline))
#endif
  void
  CloseEvents() {
    this->SetEventsOpen(false);
  }
  void PostNcDestroy() override {
    this->SetEventsOpen(false);
    T::PostNcDestroy();
  }

  // Applies the change on the window's thread and waits for it; dropped while there is no window.
  STDMETHOD(OnNotifyModif)(WORD code, UpdateTreeStruct* pInfo) override {
    AFX_MANAGE_STATE(AfxGetAppModuleState());
    WEX_TRY {
      if (::IsWindow(this->m_hWnd))
        ::SendMessageW(this->m_hWnd, WM_WEXTREEMODIF, static_cast<WPARAM>(code),
                       reinterpret_cast<LPARAM>(pInfo));
    }
    WEX_CATCH(WEX_TEMPLATENOTIF_UNIT)
    return S_OK;
  }
};

template <class T>
void CWEXWnd<T>::LoadItemText(IVroCmdItem* pItem, CString& strText) {
  AFX_MANAGE_STATE(AfxGetAppModuleState());
  WEX_TRY {
    CString text;
    CComPtr<IVroCmdItem> spItem(pItem);
    if (spItem != nullptr) {
      CComBSTR bstrText;
      WEXCheckStatus(spItem->GetText(&bstrText));
      if (bstrText.m_str != nullptr) text = bstrText.m_str;
      if (text.IsEmpty()) {
        WORD id = 0;
        WEXCheckStatus(spItem->GetId(&id));
        if (id != 0) {
          text.LoadString(id);
        } else {
          WORD textId = 0;
          WEXCheckStatus(spItem->GetTextId(&textId));
          if (textId != 0)
            text.LoadString(textId);
          else
            text.Format(L"%u", static_cast<unsigned>(id));
        }
      }
    }
    strText = text;
  }
  WEX_CATCH(WEX_TEMPLATENOTIF_UNIT)
}

template <class T>
void CWEXWnd<T>::LoadItemPrompt(IVroCmdItem* pItem, CString& strPrompt) {
  AFX_MANAGE_STATE(AfxGetAppModuleState());
  WEX_TRY {
    CString prompt;
    CComPtr<IVroCmdItem> spItem(pItem);
    if (spItem != nullptr) {
      CComBSTR bstrPrompt;
      WEXCheckStatus(spItem->GetPrompt(&bstrPrompt));
      if (bstrPrompt.m_str != nullptr) prompt = bstrPrompt.m_str;
      if (prompt.IsEmpty()) {
        WORD promptId = 0;
        WEXCheckStatus(spItem->GetPromptId(&promptId));
        if (promptId != 0)
          prompt.LoadString(promptId);
        else
          LoadItemText(spItem, prompt);
      }
    }
    strPrompt = prompt;
  }
  WEX_CATCH(WEX_TEMPLATENOTIF_UNIT)
}

// The module's one combination, instantiated and exported by the module: a host's tree uses these.
extern template class CVroClientTemplate<_IVroNotifyEvents, &IID__IVroNotifyEvents, &CLSID_VroNotify>;
extern template class CWEXWnd<CTreeCtrl>;
