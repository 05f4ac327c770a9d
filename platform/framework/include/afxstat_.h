// Module states: the per-module record of the framework (instance and
// resource handles, application object, registered classes and loaded
// extension libraries). Each thread has a current module state, the
// application's unless AFX_MANAGE_STATE switched it for a scope.
#pragma once

#include "afx.h"

class CWinApp;
class CDynLinkLibrary;

// A singly linked list threaded through a member of its elements; used for
// the class list (through CRuntimeClass::m_pNextClass) and the library list.
template <typename TYPE, TYPE* TYPE::*NEXT>
class CIntrusiveList {
 public:
  TYPE* GetHead() const { return head_; }
  static TYPE* GetNext(TYPE* p) { return p->*NEXT; }
  bool IsEmpty() const { return head_ == nullptr; }
  void AddHead(TYPE* p) {
    p->*NEXT = head_;
    head_ = p;
  }
  void AddTail(TYPE* p) {
    p->*NEXT = nullptr;
    TYPE** link = &head_;
    while (*link != nullptr) link = &((*link)->*NEXT);
    *link = p;
  }
  // Unlinks p; FALSE when it was not in the list.
  bool Remove(TYPE* p) {
    for (TYPE** link = &head_; *link != nullptr; link = &((*link)->*NEXT)) {
      if (*link == p) {
        *link = p->*NEXT;
        p->*NEXT = nullptr;
        return true;
      }
    }
    return false;
  }
  void RemoveAll() { head_ = nullptr; }
  // Takes over an existing chain as the whole list.
  void SetHead(TYPE* pFirst) { head_ = pFirst; }

 private:
  TYPE* head_ = nullptr;
};

typedef CIntrusiveList<CRuntimeClass, &CRuntimeClass::m_pNextClass> CRuntimeClassList;

class AFX_MODULE_STATE {
 public:
  explicit AFX_MODULE_STATE(BOOL bDLL);
  ~AFX_MODULE_STATE();
  AFX_MODULE_STATE(const AFX_MODULE_STATE&) = delete;
  AFX_MODULE_STATE& operator=(const AFX_MODULE_STATE&) = delete;

  CWinApp* m_pCurrentWinApp;
  HINSTANCE m_hCurrentInstanceHandle;
  HINSTANCE m_hCurrentResourceHandle;
  LPCWSTR m_lpszCurrentAppName;
  BYTE m_bDLL;                       // the state of a library rather than of the application
  BYTE m_bSystem;                    // the state of a framework-supplied module
  CRuntimeClassList m_classList;     // serialisable classes registered in this module
  CDynLinkLibrary* m_pFirstLibrary;  // extension libraries in load order (application state only)
};

// The thread's current module state (the application's when none is set).
AFX_MODULE_STATE* AFXAPI AfxGetModuleState();
// The application's module state.
AFX_MODULE_STATE* AFXAPI AfxGetAppModuleState();
// Makes pNewState the thread's current state; returns the previous one.
// Null restores the default (the application's).
AFX_MODULE_STATE* AFXAPI AfxSetModuleState(AFX_MODULE_STATE* pNewState);

// Switches the thread's module state for the lifetime of the object.
class AFX_MAINTAIN_STATE2 {
 public:
  explicit AFX_MAINTAIN_STATE2(AFX_MODULE_STATE* pModuleState);
  ~AFX_MAINTAIN_STATE2();
  AFX_MAINTAIN_STATE2(const AFX_MAINTAIN_STATE2&) = delete;
  AFX_MAINTAIN_STATE2& operator=(const AFX_MAINTAIN_STATE2&) = delete;

 protected:
  AFX_MODULE_STATE* m_pPrevModuleState;
};
typedef AFX_MAINTAIN_STATE2 AFX_MAINTAIN_STATE;

#define AFX_MANAGE_STATE(p) AFX_MAINTAIN_STATE2 _ctlState(p)

// Handles and names of the current module state.
HINSTANCE AFXAPI AfxGetInstanceHandle();
HINSTANCE AFXAPI AfxGetResourceHandle();
void AFXAPI AfxSetResourceHandle(HINSTANCE hInstResource);
LPCWSTR AFXAPI AfxGetAppName();

// The module that holds a resource: the current module's resources first,
// then each extension library in load order; the current resource handle
// when none has it.
HINSTANCE AFXAPI AfxFindResourceHandle(LPCWSTR lpszName, LPCWSTR lpszType);
// Loads string nIDResource through the resource chain into the buffer;
// returns the number of characters copied (0: not found).
int AFXAPI AfxLoadString(UINT nIDResource, LPWSTR lpszBuf, UINT nMaxBuf = 256);

#include "afxdll_.h"
