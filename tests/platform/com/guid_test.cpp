// GUIDs: comparison, text round trip, compile-time binding to types.
#include <gtest/gtest.h>

#include <cwchar>

#include "objbase.h"
#include "ocidl.h"
#include "oaidl.h"
#include "test_objects.h"

DEFINE_GUID(CLSID_GuidTestClass, 0x12345678, 0x9abc, 0xdef0, 0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef);

namespace {

TEST(GuidTest, StringFromGuidWritesTheBracedUppercaseForm) {
  wchar_t buf[CHARS_IN_GUID];
  ASSERT_EQ(39, StringFromGUID2(CLSID_GuidTestClass, buf, CHARS_IN_GUID));
  EXPECT_STREQ(L"{12345678-9ABC-DEF0-0123-456789ABCDEF}", buf);
  EXPECT_EQ(0, StringFromGUID2(CLSID_GuidTestClass, buf, CHARS_IN_GUID - 1));
}

TEST(GuidTest, TextRoundTripGivesTheSameGuidInEitherCase) {
  LPOLESTR text = nullptr;
  ASSERT_EQ(S_OK, StringFromCLSID(IID_IConnectionPointContainer, &text));
  EXPECT_STREQ(L"{B196B284-BAB4-101A-B69C-00AA00341D07}", text);
  CLSID back{};
  ASSERT_EQ(S_OK, CLSIDFromString(text, &back));
  EXPECT_TRUE(IsEqualCLSID(IID_IConnectionPointContainer, back));
  CoTaskMemFree(text);

  IID lower{};
  ASSERT_EQ(S_OK, IIDFromString(L"{b196b284-bab4-101a-b69c-00aa00341d07}", &lower));
  EXPECT_EQ(IID_IConnectionPointContainer, lower);
}

TEST(GuidTest, MalformedStringsAreRefused) {
  CLSID c = CLSID_GuidTestClass;
  EXPECT_EQ(CO_E_CLASSSTRING, CLSIDFromString(L"12345678-9ABC-DEF0-0123-456789ABCDEF", &c));
  EXPECT_EQ(CO_E_CLASSSTRING, CLSIDFromString(L"{12345678-9ABC-DEF0-0123-456789ABCDEG}", &c));
  EXPECT_EQ(CO_E_CLASSSTRING, CLSIDFromString(L"{12345678-9ABC-DEF0+0123-456789ABCDEF}", &c));
  EXPECT_EQ(CLSID_GuidTestClass, c);
  IID i{};
  EXPECT_EQ(E_INVALIDARG, IIDFromString(L"{1234}", &i));
}

TEST(GuidTest, EqualityComparesEveryByte) {
  GUID g = CLSID_GuidTestClass;
  EXPECT_TRUE(g == CLSID_GuidTestClass);
  g.Data4[7] ^= 1;
  EXPECT_TRUE(g != CLSID_GuidTestClass);
  EXPECT_FALSE(IsEqualGUID(g, CLSID_GuidTestClass));
  EXPECT_FALSE(IsEqualIID(GUID_NULL, IID_IUnknown));
}

TEST(GuidTest, UuidOfGivesTheRealInterfaceIds) {
  static_assert(__uuidof(IUnknown).Data4[0] == 0xC0, "IUnknown's IID is known at compile time");
  wchar_t buf[CHARS_IN_GUID];
  StringFromGUID2(__uuidof(IUnknown), buf, CHARS_IN_GUID);
  EXPECT_STREQ(L"{00000000-0000-0000-C000-000000000046}", buf);
  StringFromGUID2(__uuidof(IClassFactory), buf, CHARS_IN_GUID);
  EXPECT_STREQ(L"{00000001-0000-0000-C000-000000000046}", buf);
  StringFromGUID2(__uuidof(IDispatch), buf, CHARS_IN_GUID);
  EXPECT_STREQ(L"{00020400-0000-0000-C000-000000000046}", buf);
  StringFromGUID2(__uuidof(IConnectionPoint), buf, CHARS_IN_GUID);
  EXPECT_STREQ(L"{B196B286-BAB4-101A-B69C-00AA00341D07}", buf);
  StringFromGUID2(__uuidof(IEnumConnections), buf, CHARS_IN_GUID);
  EXPECT_STREQ(L"{B196B287-BAB4-101A-B69C-00AA00341D07}", buf);
  StringFromGUID2(__uuidof(IEnumConnectionPoints), buf, CHARS_IN_GUID);
  EXPECT_STREQ(L"{B196B285-BAB4-101A-B69C-00AA00341D07}", buf);
}

TEST(GuidTest, UuidOfSeesThroughPointersAndQualifiersAndMatchesTheIidConstant) {
  EXPECT_EQ(IID_ITestFoo, __uuidof(ITestFoo));
  EXPECT_EQ(IID_ITestFoo, __uuidof(ITestFoo*));
  EXPECT_EQ(IID_ITestFoo, __uuidof(const ITestFoo));
  EXPECT_NE(__uuidof(ITestFoo), __uuidof(ITestBar));
  ITestBar* p = nullptr;
  ITestBar** pp = &p;
  EXPECT_EQ(IID_ITestBar, __uuidof(decltype(**pp)));
}

TEST(GuidTest, CreatedGuidsAreDistinctVersionFourGuids) {
  GUID a{}, b{};
  ASSERT_EQ(S_OK, CoCreateGuid(&a));
  ASSERT_EQ(S_OK, CoCreateGuid(&b));
  EXPECT_NE(a, b);
  EXPECT_EQ(0x4000, a.Data3 & 0xF000);
  EXPECT_EQ(0x80, a.Data4[0] & 0xC0);
}

}  // namespace
