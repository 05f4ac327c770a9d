// Debug diagnostics: a failed assertion is reported and the program goes on
// to the framework's well-defined fallback. Built as its own program with
// _DEBUG defined, so that no other unit sees the debug forms of the macros.
#define _DEBUG 1
#include <afx.h>
#include <afxcoll.h>
#include <gtest/gtest.h>

namespace {

std::vector<int> g_lines;
void record(const char*, int line) {
  g_lines.push_back(line);
}

class AssertTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_lines.clear();
    previous_ = standin::set_assert_handler(record);
  }
  void TearDown() override { standin::set_assert_handler(previous_); }
  standin::AssertHandler previous_ = nullptr;
};

TEST_F(AssertTest, FailedAssertionReportsItsLineAndContinues) {
  long before = standin::assert_failure_count();
  bool reached = false;
  int line = __LINE__ + 1;
  ASSERT(1 + 1 == 3);
  reached = true;
  EXPECT_TRUE(reached);
  ASSERT_EQ(1u, g_lines.size());
  EXPECT_EQ(line, g_lines[0]);
  EXPECT_EQ(before + 1, standin::assert_failure_count());
  ASSERT(true);
  EXPECT_EQ(1u, g_lines.size());
}

TEST_F(AssertTest, VerifyEvaluatesItsExpressionOnce) {
  int calls = 0;
  VERIFY(++calls == 1);
  EXPECT_EQ(1, calls);
  EXPECT_TRUE(g_lines.empty());
}

TEST_F(AssertTest, ArrayIndexOutsideAssertsThenThrows) {
  CUIntArray a;
  a.Add(3);
  bool thrown = false;
  try {
    (void)a.GetAt(4);
  } catch (CInvalidArgException* e) {
    thrown = true;
    e->Delete();
  }
  EXPECT_TRUE(thrown);
  EXPECT_EQ(1u, g_lines.size());
}

TEST_F(AssertTest, AssertValidRejectsNullObjects) {
  CObject* none = nullptr;
  ASSERT_VALID(none);
  EXPECT_EQ(1u, g_lines.size());
  CUIntArray a;
  ASSERT_VALID(&a);
  EXPECT_EQ(1u, g_lines.size());
}

TEST_F(AssertTest, StaticDownCastOfTheWrongClassAsserts) {
  CUIntArray a;
  CObject* p = &a;
  EXPECT_EQ(&a, STATIC_DOWNCAST(CUIntArray, p));
  EXPECT_TRUE(g_lines.empty());
  // The check itself, without the cast that would follow it in the macro.
  EXPECT_EQ(p, AfxStaticDownCast(RUNTIME_CLASS(CPtrArray), p));
  EXPECT_EQ(1u, g_lines.size());
}

}  // namespace
