// The resource chain: strings are looked up in the current module first, then
// in each extension library in the order the libraries were loaded.
#include <afx.h>
#include <gtest/gtest.h>
#include <standin_loader.h>

#include "framework_test_util.h"

namespace {

// The application's own strings.
const standin::StringResource kAppStrings[] = {
    {100, L"application 100"},
    {400, L"\u00c9tat de l'application"},
};
// Runs during static initialisation, so the application's strings exist before any test runs.
const bool g_app_strings [[maybe_unused]] = standin::register_strings(kAppStrings, kAppStrings, 2);

CString load(UINT id) {
  CString s;
  if (!s.LoadString(id)) return CString(L"<none>");
  return s;
}

class ResourceChainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Loading A before B fixes the chain order: for ids that both libraries hold, A is searched
    // first. Each library's entry point joins the chain on load.
    a_ = LoadLibraryW(L"wexfw_test_res_a");
    ASSERT_NE(nullptr, a_);
    b_ = LoadLibraryW(L"wexfw_test_res_b");
    ASSERT_NE(nullptr, b_);
  }
  void TearDown() override {
    // Freed in reverse order. A test that frees a library itself sets its handle to null so it is
    // not freed a second time.
    if (b_ != nullptr) FreeLibrary(b_);
    if (a_ != nullptr) FreeLibrary(a_);
  }
  HMODULE a_ = nullptr;
  HMODULE b_ = nullptr;
};

TEST_F(ResourceChainTest, ApplicationFirstThenLibrariesInLoadOrder) {
  EXPECT_EQ(CString(L"application 100"), load(100));
  // Both libraries hold 200; A wins because it was loaded first.
  EXPECT_EQ(CString(L"library A 200"), load(200));
  EXPECT_EQ(CString(L"library A only"), load(300));
  EXPECT_EQ(CString(L"library B only"), load(301));
  EXPECT_EQ(CString(L"\u00c9tat de l'application"), load(400));
  EXPECT_EQ(CString(L"<none>"), load(999));
  // Strings are stored in blocks of 16, so id 300 lies in block 300 / 16 + 1 = 19, which only A
  // holds.
  EXPECT_EQ(a_, AfxFindResourceHandle(MAKEINTRESOURCEW(300 / 16 + 1), RT_STRING));
  // Block 100 / 16 + 1 = 7 is found in the application's own resources.
  EXPECT_EQ(AfxGetResourceHandle(), AfxFindResourceHandle(MAKEINTRESOURCEW(100 / 16 + 1), RT_STRING));
}

TEST_F(ResourceChainTest, UnloadedLibraryLeavesTheChain) {
  ASSERT_TRUE(FreeLibrary(a_));
  a_ = nullptr;
  EXPECT_EQ(CString(L"library B 200"), load(200));
  // Only A held 300, so once A leaves the chain nothing is found.
  EXPECT_EQ(CString(L"<none>"), load(300));
  EXPECT_EQ(CString(L"application 100"), load(100));
}

TEST_F(ResourceChainTest, CurrentResourceHandleComesFirst) {
  HINSTANCE app = AfxGetResourceHandle();
  AfxSetResourceHandle(b_);
  EXPECT_EQ(CString(L"library B 100"), load(100));
  EXPECT_EQ(CString(L"library B 200"), load(200));
  // What the current module lacks comes from the libraries; the
  // application's own module is not one of them.
  EXPECT_EQ(CString(L"library A only"), load(300));
  // 400 exists only in the application's module, which is not in the library chain, so it is not
  // found while B is current.
  EXPECT_EQ(CString(L"<none>"), load(400));
  AfxSetResourceHandle(app);
  EXPECT_EQ(CString(L"application 100"), load(100));
  // A second module state whose current resource handle is B; switching to it has the same effect
  // as AfxSetResourceHandle and ends with the scope.
  AFX_MODULE_STATE other(TRUE);
  other.m_hCurrentResourceHandle = b_;
  {
    AFX_MANAGE_STATE(&other);
    EXPECT_EQ(CString(L"library B 100"), load(100));
  }
  EXPECT_EQ(CString(L"application 100"), load(100));
}

TEST_F(ResourceChainTest, StringFormsLoadThroughTheChain) {
  // A MAKEINTRESOURCE value passed to the constructor loads string 301 instead of copying text.
  CString byId(MAKEINTRESOURCEW(301));
  EXPECT_EQ(CString(L"library B only"), byId);
  CString formatted;
  // The id is loaded and used as the format; the string has no specifiers, so it comes out
  // unchanged.
  formatted.Format(400u);
  EXPECT_EQ(CString(L"\u00c9tat de l'application"), formatted);
  WCHAR buffer[8];
  // A buffer of 8 holds 7 characters and the terminator; the return value is the number of
  // characters copied.
  EXPECT_EQ(7, AfxLoadString(100, buffer, 8));
  EXPECT_STREQ(L"applica", buffer);
  CString direct;
  // With an explicit module the lookup uses B and returns B's 100, not the application's.
  EXPECT_TRUE(direct.LoadString(b_, 100));
  EXPECT_EQ(CString(L"library B 100"), direct);
}

TEST_F(ResourceChainTest, LibraryClassesAndHandlesAreRecorded) {
  int count = 0;
  for (CDynLinkLibrary* lib = AfxGetAppModuleState()->m_pFirstLibrary; lib != nullptr;
       lib = lib->m_pNextDLL) {
    if (lib->m_hModule == a_ || lib->m_hModule == b_) ++count;
  }
  EXPECT_EQ(2, count);
  EXPECT_EQ(GetModuleHandleW(nullptr), AfxGetAppModuleState()->m_hCurrentInstanceHandle);
}

}  // namespace
