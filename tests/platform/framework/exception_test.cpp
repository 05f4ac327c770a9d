// Framework exceptions: throwing as pointers, the TRY / CATCH macros and
// the descriptions.
#include <afx.h>
#include <gtest/gtest.h>

#include "framework_test_util.h"

#include <cerrno>

namespace {

// Counts CCountedException objects currently alive; the tests read it to see when the framework
// deletes a thrown exception.
int g_live_exceptions = 0;

// Adds only the counting to CUserException, so handlers for CUserException or CException still
// match it.
class CCountedException : public CUserException {
 public:
  CCountedException() { ++g_live_exceptions; }
  ~CCountedException() override { --g_live_exceptions; }
};

class ExceptionTest : public ::testing::Test {
 protected:
  // Resets the counter before each test so that a leak in one test cannot shift the expected
  // counts of the next.
  void SetUp() override { g_live_exceptions = 0; }
};

TEST_F(ExceptionTest, CatchDeletesTheExceptionWhenTheHandlerEnds) {
  bool caught = false;
  TRY {
    throw new CCountedException;
  }
  CATCH(CUserException, e) {
    caught = true;
    // Inside the handler the thrown object still exists, so the count is 1.
    EXPECT_EQ(1, g_live_exceptions);
    EXPECT_TRUE(e->IsKindOf(RUNTIME_CLASS(CUserException)));
  }
  END_CATCH
  EXPECT_TRUE(caught);
  // The count is 0 after END_CATCH, so the end of the handler deleted the object; e must not be
  // used past END_CATCH.
  EXPECT_EQ(0, g_live_exceptions);
}

TEST_F(ExceptionTest, ThrowLastPassesTheSameObjectOutward) {
  CException* outer = nullptr;
  CException* inner = nullptr;
  // The inner handler rethrows with THROW_LAST, so the object has to outlive the inner END_CATCH
  // for the outer CATCH_ALL to receive it.
  TRY{TRY{throw new CCountedException;
}
CATCH(CException, e) {
  inner = e;
  THROW_LAST();
}
END_CATCH
}  // namespace
// The count is still 1 here, so the end of the inner handler did not delete the rethrown object.
CATCH_ALL(e) {
  outer = e;
  EXPECT_EQ(1, g_live_exceptions);
}
END_CATCH_ALL
EXPECT_EQ(inner, outer);
EXPECT_EQ(0, g_live_exceptions);
}

TEST_F(ExceptionTest, AndCatchPicksTheFirstMatchingHandler) {
  int handler = 0;
  TRY {
    AfxThrowArchiveException(CArchiveException::endOfFile, L"data.bin");
  }
  // A CArchiveException does not match CFileException, so control moves on to the AND_CATCH below.
  CATCH(CFileException, e) {
    handler = 1;
  }
  AND_CATCH(CArchiveException, e) {
    handler = 2;
    EXPECT_EQ(CArchiveException::endOfFile, e->m_cause);
    EXPECT_EQ(CString(L"data.bin"), e->m_strFileName);
  }
  // Not reached, because the archive handler above matches first; handler stays 2.
  AND_CATCH_ALL(e) {
    handler = 3;
  }
  END_CATCH_ALL
  EXPECT_EQ(2, handler);
}

TEST_F(ExceptionTest, ThrowFunctionsRaiseTheirClasses) {
  struct Case {
    void (*thrower)();
    CRuntimeClass* expected;
  };
  // Each thrower is a captureless lambda converted to a plain function pointer. The check compares
  // GetRuntimeClass, so it tests the exact class and not only its kind.
  const Case cases[] = {
      {[] { AfxThrowMemoryException(); }, RUNTIME_CLASS(CMemoryException)},
      {[] { AfxThrowNotSupportedException(); }, RUNTIME_CLASS(CNotSupportedException)},
      {[] { AfxThrowInvalidArgException(); }, RUNTIME_CLASS(CInvalidArgException)},
      {[] { AfxThrowResourceException(); }, RUNTIME_CLASS(CResourceException)},
      {[] { AfxThrowUserException(); }, RUNTIME_CLASS(CUserException)},
      {[] { AfxThrowFileException(CFileException::fileNotFound, 2, L"x"); }, RUNTIME_CLASS(CFileException)},
      {[] { AfxThrowOleException(E_NOINTERFACE); }, RUNTIME_CLASS(COleException)},
  };
  for (const Case& c : cases) {
    CRuntimeClass* got = nullptr;
    try {
      c.thrower();
    } catch (CException* e) {
      got = e->GetRuntimeClass();
      // The catch clause owns the pointer; without Delete every case would leak its exception.
      e->Delete();
    }
    // got stays null if the thrower returns without throwing; the message names the expected
    // class.
    EXPECT_EQ(c.expected, got) << c.expected->m_lpszClassName;
  }
}

TEST_F(ExceptionTest, OleExceptionCarriesItsStatus) {
  try {
    AfxThrowOleException(E_NOINTERFACE);
  } catch (COleException* e) {
    EXPECT_EQ(E_NOINTERFACE, e->m_sc);
    EXPECT_EQ(E_NOINTERFACE, COleException::Process(e));
    e->Delete();
  }
  CMemoryException memory;
  // A CMemoryException is not an OLE exception, and Process maps it to E_OUTOFMEMORY. It lives on
  // the stack and is not deleted.
  EXPECT_EQ(E_OUTOFMEMORY, COleException::Process(&memory));
}

TEST_F(ExceptionTest, ErrorMessageIsTruncatedToTheBuffer) {
  CFileException e(CFileException::fileNotFound, 2, L"report.txt");
  WCHAR text[256];
  UINT help = 99;
  ASSERT_TRUE(e.GetErrorMessage(text, 256, &help));
  EXPECT_NE(nullptr, wcsstr(text, L"report.txt"));
  // The call overwrites the 99 with 0.
  EXPECT_EQ(0u, help);
  WCHAR small[5];
  ASSERT_TRUE(e.GetErrorMessage(small, 5));
  // A 5-character buffer holds 4 characters plus the terminator.
  EXPECT_EQ(4u, wcslen(small));
  CUserException user;
  // CUserException has no message text: the call returns FALSE and still leaves an empty string in
  // the buffer.
  EXPECT_FALSE(user.GetErrorMessage(text, 256));
  EXPECT_EQ(L'\0', text[0]);
}

TEST_F(ExceptionTest, DeleteLeavesObjectsThatAreNotAutoDeleted) {
  CCountedException* e = new CCountedException;
  e->m_bAutoDelete = FALSE;
  // With auto-delete off, Delete leaves the object alive and the count stays 1.
  e->Delete();
  EXPECT_EQ(1, g_live_exceptions);
  e->m_bAutoDelete = TRUE;
  e->Delete();
  EXPECT_EQ(0, g_live_exceptions);
}

TEST_F(ExceptionTest, ErrnoMapsToFileCauses) {
  EXPECT_EQ(CFileException::fileNotFound, CFileException::ErrnoToException(ENOENT));
  EXPECT_EQ(CFileException::accessDenied, CFileException::ErrnoToException(EACCES));
  EXPECT_EQ(CFileException::diskFull, CFileException::ErrnoToException(ENOSPC));
  CFile file;
  CFileException error;
  // Given an error object, Open reports failure through it instead of throwing; a missing path
  // maps to fileNotFound.
  EXPECT_FALSE(file.Open(L"/nonexistent-dir/none.bin", CFile::modeRead, &error));
  EXPECT_EQ(CFileException::fileNotFound, error.m_cause);
}

}  // namespace
