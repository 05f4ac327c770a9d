// Extension libraries: their classes leave the application's list for the
// library's record and are found again through the library once it joins.
#include <afx.h>
#include <gtest/gtest.h>

#include "extlib/ext_classes.h"

namespace {

// The module handle of the library that holds an address.
HMODULE module_holding(const void* p) {
  HMODULE h = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     static_cast<LPCWSTR>(p), &h);
  return h;
}

TEST(ExtensionLibraryTest, ClassesMoveToTheLibraryAndAreFoundThroughIt) {
  HMODULE library = module_holding(ext_library_address());
  ASSERT_NE(nullptr, library);
  // Loaded with the program: registered with the application for now.
  EXPECT_EQ(RUNTIME_CLASS(CExtGadget), CRuntimeClass::FromName("CExtGadget"));

  static AFX_EXTENSION_MODULE record = {};
  ASSERT_TRUE(AfxInitExtensionModule(record, library));
  EXPECT_TRUE(record.bInitialized);
  EXPECT_EQ(library, record.hModule);
  EXPECT_EQ(library, record.hResource);
  int listed = 0;
  for (CRuntimeClass* p = record.pFirstSharedClass; p != nullptr; p = p->m_pNextClass) {
    EXPECT_TRUE(p == RUNTIME_CLASS(CExtGadget) || p == RUNTIME_CLASS(CExtWidget)) << p->m_lpszClassName;
    ++listed;
  }
  EXPECT_EQ(2, listed);
  // The application keeps its own classes, the framework's included.
  EXPECT_EQ(nullptr, CRuntimeClass::FromName("CExtGadget"));
  EXPECT_NE(nullptr, CRuntimeClass::FromName("CStringArray"));

  CDynLinkLibrary* joined = new CDynLinkLibrary(record, FALSE);
  EXPECT_EQ(RUNTIME_CLASS(CExtWidget), CRuntimeClass::FromName(L"CExtWidget"));
  CObject* created = CRuntimeClass::CreateObject("CExtGadget");
  ASSERT_NE(nullptr, created);
  EXPECT_EQ(12, static_cast<CExtGadget*>(created)->m_nSize);
  delete created;

  // An archive written with a library class reads back through the library.
  CMemFile file;
  {
    CExtWidget widget;
    widget.m_nSize = 99;
    CArchive ar(&file, CArchive::store);
    ar << &widget;
  }
  file.SeekToBegin();
  {
    CArchive ar(&file, CArchive::load);
    CExtGadget* loaded = nullptr;
    ar >> loaded;
    ASSERT_NE(nullptr, loaded);
    EXPECT_TRUE(loaded->IsKindOf(RUNTIME_CLASS(CExtWidget)));
    EXPECT_EQ(99, loaded->m_nSize);
    delete loaded;
  }

  // Ending the library removes its objects and its classes with them.
  (void)joined;
  AfxTermExtensionModule(record, FALSE);
  EXPECT_FALSE(record.bInitialized);
  EXPECT_EQ(nullptr, CRuntimeClass::FromName("CExtWidget"));
  EXPECT_EQ(nullptr, AfxGetAppModuleState()->m_pFirstLibrary);
}

TEST(ExtensionLibraryTest, ForcedInitialisationFailureReportsFalseOnce) {
  HMODULE library = module_holding(ext_library_address());
  AFX_EXTENSION_MODULE record = {};
  standin::fail_next_extension_init();
  EXPECT_FALSE(AfxInitExtensionModule(record, library));
  EXPECT_FALSE(record.bInitialized);
  EXPECT_TRUE(AfxInitExtensionModule(record, library));
  EXPECT_TRUE(record.bInitialized);
  AfxTermExtensionModule(record, FALSE);
}

TEST(ExtensionLibraryTest, LibrariesJoinInLoadOrderAndLeaveOnDestruction) {
  HINSTANCE first = reinterpret_cast<HINSTANCE>(0x1000);
  HINSTANCE second = reinterpret_cast<HINSTANCE>(0x2000);
  CDynLinkLibrary* a = new CDynLinkLibrary(first, first);
  CDynLinkLibrary* b = new CDynLinkLibrary(second, second);
  AFX_MODULE_STATE* app = AfxGetAppModuleState();
  ASSERT_EQ(a, app->m_pFirstLibrary);
  ASSERT_EQ(b, a->m_pNextDLL);
  delete a;
  EXPECT_EQ(b, app->m_pFirstLibrary);
  AFX_EXTENSION_MODULE all = {};
  AfxTermExtensionModule(all, TRUE);
  EXPECT_EQ(nullptr, app->m_pFirstLibrary);
}

}  // namespace
