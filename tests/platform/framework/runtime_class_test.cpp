// Run-time class records: kind tests, dynamic creation and lookup by name.
#include <afx.h>
#include <gtest/gtest.h>

namespace {

// Only dynamic: kind tests work, but the class has no creation function and is not registered by
// name.
class CShape : public CObject {
  DECLARE_DYNAMIC(CShape)
};
IMPLEMENT_DYNAMIC(CShape, CObject)

class CCircle : public CShape {
  DECLARE_DYNCREATE(CCircle)
 public:
  int m_nRadius = 7;
};
IMPLEMENT_DYNCREATE(CCircle, CShape)

class CRing : public CCircle {
  DECLARE_SERIAL(CRing)
};
// Schema 3 is stored in the class record and checked below.
IMPLEMENT_SERIAL(CRing, CCircle, 3)

class CSquare : public CShape {
  DECLARE_SERIAL(CSquare)
};
IMPLEMENT_SERIAL(CSquare, CShape, 1)

TEST(RuntimeClassTest, IsKindOfFollowsTheWholeBaseChain) {
  CRing ring;
  EXPECT_TRUE(ring.IsKindOf(RUNTIME_CLASS(CRing)));
  EXPECT_TRUE(ring.IsKindOf(RUNTIME_CLASS(CCircle)));
  EXPECT_TRUE(ring.IsKindOf(RUNTIME_CLASS(CShape)));
  EXPECT_TRUE(ring.IsKindOf(RUNTIME_CLASS(CObject)));
  EXPECT_FALSE(ring.IsKindOf(RUNTIME_CLASS(CSquare)));
  CCircle circle;
  EXPECT_FALSE(circle.IsKindOf(RUNTIME_CLASS(CRing)));
  // A null class pointer gives false rather than a fault.
  EXPECT_FALSE(circle.IsKindOf(nullptr));
}

TEST(RuntimeClassTest, RecordsNameSizeAndSchema) {
  CRuntimeClass* pClass = RUNTIME_CLASS(CRing);
  EXPECT_STREQ("CRing", pClass->m_lpszClassName);
  EXPECT_EQ(static_cast<int>(sizeof(CRing)), pClass->m_nObjectSize);
  EXPECT_EQ(3u, pClass->m_wSchema);
  EXPECT_EQ(RUNTIME_CLASS(CCircle), pClass->m_pBaseClass);
  // CCircle is not serial and carries 0xFFFF as its schema; that is why its IsSerializable below
  // is false.
  EXPECT_EQ(0xFFFFu, RUNTIME_CLASS(CCircle)->m_wSchema);
  CRing ring;
  EXPECT_EQ(pClass, ring.GetRuntimeClass());
  EXPECT_TRUE(ring.IsSerializable());
  CCircle circle;
  EXPECT_FALSE(circle.IsSerializable());
}

TEST(RuntimeClassTest, CreateObjectMakesDynamicCreatableClassesOnly) {
  CObject* pObject = RUNTIME_CLASS(CCircle)->CreateObject();
  ASSERT_NE(nullptr, pObject);
  EXPECT_EQ(RUNTIME_CLASS(CCircle), pObject->GetRuntimeClass());
  // CreateObject runs the default constructor, so the member initialiser's 7 is in place.
  EXPECT_EQ(7, static_cast<CCircle*>(pObject)->m_nRadius);
  delete pObject;
  // CShape has no creation function, so CreateObject returns null.
  EXPECT_EQ(nullptr, RUNTIME_CLASS(CShape)->CreateObject());
}

TEST(RuntimeClassTest, DownCastChecksTheClass) {
  CRing ring;
  CObject* pObject = &ring;
  EXPECT_EQ(&ring, DYNAMIC_DOWNCAST(CCircle, pObject));
  EXPECT_EQ(nullptr, DYNAMIC_DOWNCAST(CSquare, pObject));
  // A null pointer in gives null out, whatever the class.
  EXPECT_EQ(nullptr, DYNAMIC_DOWNCAST(CSquare, static_cast<CObject*>(nullptr)));
  EXPECT_EQ(&ring, STATIC_DOWNCAST(CRing, pObject));
}

TEST(RuntimeClassTest, FromNameFindsSerialClassesOfTheApplication) {
  EXPECT_EQ(RUNTIME_CLASS(CRing), CRuntimeClass::FromName("CRing"));
  EXPECT_EQ(RUNTIME_CLASS(CSquare), CRuntimeClass::FromName(L"CSquare"));
  // Classes without a schema are not registered, as in the framework.
  EXPECT_EQ(nullptr, CRuntimeClass::FromName("CCircle"));
  EXPECT_EQ(nullptr, CRuntimeClass::FromName("CNoSuchClass"));
  // A null name is answered with null rather than a fault.
  EXPECT_EQ(nullptr, CRuntimeClass::FromName(static_cast<LPCSTR>(nullptr)));
  // The wide-name overload finds the same registered class.
  CObject* pObject = CRuntimeClass::CreateObject(L"CSquare");
  ASSERT_NE(nullptr, pObject);
  EXPECT_TRUE(pObject->IsKindOf(RUNTIME_CLASS(CSquare)));
  delete pObject;
}

}  // namespace
