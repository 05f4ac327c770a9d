// Variants: clearing, copying and conversion, raw and through the wrappers.
#include <gtest/gtest.h>

#include <string>

#include "atlbase.h"
#include "comdef.h"
#include "standin_com.h"
#include "test_objects.h"

namespace {

class VariantTest : public ::testing::Test {
 protected:
  void SetUp() override { live_ = standin::live_bstrs(); }
  void TearDown() override { EXPECT_EQ(live_, standin::live_bstrs()) << "a binary string leaked"; }

  // Converts src to vt, expecting success.
  static VARIANT changed(const VARIANT& src, VARTYPE vt, USHORT flags = 0) {
    VARIANT out;
    VariantInit(&out);
    HRESULT hr = VariantChangeType(&out, &src, flags, vt);
    EXPECT_EQ(S_OK, hr) << "to type " << vt;
    return out;
  }
  static HRESULT change(const VARIANT& src, VARTYPE vt) {
    CComVariant out;
    return VariantChangeType(&out, &src, 0, vt);
  }

  static std::wstring text_of(const VARIANT& src, USHORT flags = 0) {
    VARIANT out = changed(src, VT_BSTR, flags);
    std::wstring text(out.bstrVal, SysStringLen(out.bstrVal));
    VariantClear(&out);
    return text;
  }

  LONG live_ = 0;
};

TEST_F(VariantTest, ClearFreesTheStringAndReleasesTheInterface) {
  auto* object = new CountingObject;
  object->AddRef();
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_UNKNOWN;
  v.punkVal = static_cast<ITestFoo*>(object);
  object->AddRef();
  ASSERT_EQ(S_OK, VariantClear(&v));
  EXPECT_EQ(VT_EMPTY, v.vt);
  EXPECT_EQ(1, object->refs);

  v.vt = VT_BSTR;
  v.bstrVal = SysAllocString(L"text");
  ASSERT_EQ(S_OK, VariantClear(&v));
  EXPECT_EQ(VT_EMPTY, v.vt);

  // By reference the variant owns nothing.
  BSTR held = SysAllocString(L"held");
  v.vt = VT_BSTR | VT_BYREF;
  v.pbstrVal = &held;
  ASSERT_EQ(S_OK, VariantClear(&v));
  EXPECT_STREQ(L"held", held);
  SysFreeString(held);
  object->Release();
}

TEST_F(VariantTest, ClearOfAnUnknownTypeFailsAndLeavesTheVariant) {
  VARIANT v;
  VariantInit(&v);
  v.vt = 0x00ff;
  EXPECT_EQ(DISP_E_BADVARTYPE, VariantClear(&v));
  EXPECT_EQ(0x00ff, v.vt);
}

TEST_F(VariantTest, CopyDuplicatesStringsAndAddsReferences) {
  auto* object = new CountingObject;
  CComVariant a(static_cast<IUnknown*>(static_cast<ITestFoo*>(object)));
  EXPECT_EQ(1, object->refs);
  {
    CComVariant b(a);
    EXPECT_EQ(2, object->refs);
    EXPECT_TRUE(b == a);
  }
  EXPECT_EQ(1, object->refs);

  const OLECHAR text[] = {L'x', 0, L'y'};
  VARIANT s;
  VariantInit(&s);
  s.vt = VT_BSTR;
  s.bstrVal = SysAllocStringLen(text, 3);
  VARIANT d;
  VariantInit(&d);
  ASSERT_EQ(S_OK, VariantCopy(&d, &s));
  EXPECT_NE(s.bstrVal, d.bstrVal);
  EXPECT_EQ(3u, SysStringLen(d.bstrVal));
  EXPECT_TRUE(standin::variant_equal(s, d));
  // Copying over a variant clears what it held first.
  ASSERT_EQ(S_OK, VariantCopy(&d, &a));
  EXPECT_EQ(VT_UNKNOWN, d.vt);
  EXPECT_EQ(2, object->refs);
  VariantClear(&d);
  VariantClear(&s);
  EXPECT_EQ(1, object->refs);
}

TEST_F(VariantTest, CopyIndirectFollowsTheReference) {
  LONG value = 42;
  VARIANT ref;
  VariantInit(&ref);
  ref.vt = VT_I4 | VT_BYREF;
  ref.plVal = &value;
  CComVariant out;
  ASSERT_EQ(S_OK, VariantCopyInd(&out, &ref));
  EXPECT_EQ(VT_I4, out.vt);
  EXPECT_EQ(42, out.lVal);
}

TEST_F(VariantTest, NumbersConvertWithRangeChecksAndBankersRounding) {
  CComVariant big(70000);
  EXPECT_EQ(DISP_E_OVERFLOW, change(big, VT_I2));
  EXPECT_EQ(DISP_E_OVERFLOW, change(CComVariant(-1), VT_UI4));
  VARIANT i2 = changed(CComVariant(1234), VT_I2);
  EXPECT_EQ(VT_I2, i2.vt);
  EXPECT_EQ(1234, i2.iVal);

  EXPECT_EQ(2, changed(CComVariant(2.5), VT_I4).lVal);
  EXPECT_EQ(4, changed(CComVariant(3.5), VT_I4).lVal);
  EXPECT_EQ(-2, changed(CComVariant(-2.5), VT_I4).lVal);
  EXPECT_EQ(3, changed(CComVariant(2.6), VT_INT).intVal);
  EXPECT_DOUBLE_EQ(7.0, changed(CComVariant(7), VT_R8).dblVal);
}

TEST_F(VariantTest, BooleansAreMinusOneAndZero) {
  VARIANT b = changed(CComVariant(5), VT_BOOL);
  EXPECT_EQ(VT_BOOL, b.vt);
  EXPECT_EQ(VARIANT_TRUE, b.boolVal);
  EXPECT_EQ(VARIANT_FALSE, changed(CComVariant(0.0), VT_BOOL).boolVal);
  EXPECT_EQ(-1, changed(CComVariant(true), VT_I4).lVal);
  EXPECT_EQ(0xFFu, changed(CComVariant(true), VT_UI1).bVal);
}

TEST_F(VariantTest, ConversionToTextAndBack) {
  EXPECT_EQ(L"-15", text_of(CComVariant(-15)));
  EXPECT_EQ(L"0.25", text_of(CComVariant(0.25)));
  EXPECT_EQ(L"1E+20", text_of(CComVariant(1e20)));
  EXPECT_EQ(L"-1", text_of(CComVariant(true)));
  EXPECT_EQ(L"True", text_of(CComVariant(true), VARIANT_ALPHABOOL));
  EXPECT_EQ(L"", text_of(CComVariant()));
  CY cy;
  cy.int64 = -123450;
  CComVariant money;
  money.vt = VT_CY;
  money.cyVal = cy;
  EXPECT_EQ(L"-12.345", text_of(money));

  EXPECT_EQ(123, changed(CComVariant(L" 123 "), VT_I4).lVal);
  EXPECT_DOUBLE_EQ(-1.5, changed(CComVariant(L"-1.5"), VT_R8).dblVal);
  EXPECT_EQ(2, changed(CComVariant(L"1.5"), VT_I4).lVal);
  EXPECT_EQ(VARIANT_TRUE, changed(CComVariant(L"true"), VT_BOOL).boolVal);
  EXPECT_EQ(VARIANT_FALSE, changed(CComVariant(L"False"), VT_BOOL).boolVal);
  EXPECT_EQ(DISP_E_TYPEMISMATCH, change(CComVariant(L"True"), VT_I4));
  EXPECT_EQ(DISP_E_TYPEMISMATCH, change(CComVariant(L"12abc"), VT_I4));
  EXPECT_EQ(DISP_E_OVERFLOW, change(CComVariant(L"300"), VT_UI1));
}

TEST_F(VariantTest, NullConvertsToNothingElseAndInterfacesConvertByQuery) {
  VARIANT null;
  VariantInit(&null);
  null.vt = VT_NULL;
  EXPECT_EQ(DISP_E_TYPEMISMATCH, change(null, VT_I4));
  EXPECT_EQ(DISP_E_TYPEMISMATCH, change(null, VT_BSTR));

  auto* object = new CountingObject;
  CComVariant unk(static_cast<IUnknown*>(static_cast<ITestBar*>(object)));
  EXPECT_EQ(DISP_E_TYPEMISMATCH, change(unk, VT_I4));
  EXPECT_EQ(E_NOINTERFACE, change(unk, VT_DISPATCH));
  EXPECT_EQ(1, object->refs);
  EXPECT_EQ(DISP_E_BADVARTYPE, change(CComVariant(1), 0x00ff));
}

TEST_F(VariantTest, InPlaceConversionReplacesTheValueAndFailureLeavesIt) {
  CComVariant v(L"42");
  ASSERT_EQ(S_OK, v.ChangeType(VT_I4));
  EXPECT_EQ(VT_I4, v.vt);
  EXPECT_EQ(42, v.lVal);
  CComVariant s(L"nope");
  EXPECT_EQ(DISP_E_TYPEMISMATCH, s.ChangeType(VT_R8));
  EXPECT_EQ(VT_BSTR, s.vt);
  EXPECT_STREQ(L"nope", s.bstrVal);
}

TEST_F(VariantTest, VariantTExtractsByConversionAndRaisesOnFailure) {
  _variant_t n(static_cast<LONG>(7));
  EXPECT_EQ(7.0, static_cast<double>(n));
  EXPECT_STREQ(L"7", static_cast<const wchar_t*>(static_cast<_bstr_t>(n)));
  _variant_t t(L"12");
  EXPECT_EQ(12, static_cast<LONG>(t));
  _variant_t bad(L"x");
  try {
    static_cast<void>(static_cast<LONG>(bad));
    ADD_FAILURE() << "no exception";
  } catch (const _com_error& e) {
    EXPECT_EQ(DISP_E_TYPEMISMATCH, e.Error());
  }
  _variant_t copy = t;
  EXPECT_TRUE(copy == t);
  copy.ChangeType(VT_I2);
  EXPECT_EQ(VT_I2, copy.vt);
  EXPECT_FALSE(copy == t);
}

}  // namespace
