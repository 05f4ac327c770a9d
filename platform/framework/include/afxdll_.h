// Extension libraries: shared libraries built on the framework that add
// classes and resources to the application. A library records itself with
// AfxInitExtensionModule in its entry point and joins the application's
// resource chain and class lookup by creating a CDynLinkLibrary.
#pragma once

#include "afxstat_.h"

class COleObjectFactory;

struct AFX_EXTENSION_MODULE {
  BOOL bInitialized;
  HMODULE hModule;
  HMODULE hResource;
  CRuntimeClass* pFirstSharedClass;  // the library's serialisable classes
  COleObjectFactory* pFirstSharedFactory;
};

// Records the library: its module and resource handles, and its classes,
// which leave the application's class list for the record. FALSE when
// hModule is not a loaded module.
BOOL AFXAPI AfxInitExtensionModule(AFX_EXTENSION_MODULE& state, HMODULE hModule);
// Ends the library: deletes the CDynLinkLibrary objects made for it (for
// every extension library when bAll is TRUE) and clears the record.
void AFXAPI AfxTermExtensionModule(AFX_EXTENSION_MODULE& state, BOOL bAll = FALSE);

class CDynLinkLibrary : public CObject {
  DECLARE_DYNAMIC(CDynLinkLibrary)
 public:
  // Joins the application's library list (at its end) with the record's
  // handles and classes.
  explicit CDynLinkLibrary(AFX_EXTENSION_MODULE& state, BOOL bSystem = FALSE);
  CDynLinkLibrary(HINSTANCE hModule, HINSTANCE hResource);
  // Leaves the library list.
  ~CDynLinkLibrary() override;

  HMODULE m_hModule;
  HMODULE m_hResource;
  CRuntimeClassList m_classList;
  BOOL m_bSystem;
  CDynLinkLibrary* m_pNextDLL;

 private:
  void Join();
};

namespace standin {
// Makes the next AfxInitExtensionModule call fail (for testing a library
// whose initialisation fails).
void fail_next_extension_init();
}  // namespace standin
