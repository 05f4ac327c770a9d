// The interface array owns exactly one reference per stored element.
#include <gtest/gtest.h>
#include <vrointerfacearrays.h>

#include <utility>

namespace {

// An interface whose references the test can read.
struct CountedObject : public IUnknown {
  // 1 stands for the test's own reference, so a count of 1 means the array holds none of this
  // object; Release never frees anything, because the objects are fixture members.
  LONG refs = 1;  // the test's own reference
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** ppv) override {
    if (ppv) *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++refs); }
  ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--refs); }
};

class InterfaceArray : public ::testing::Test {
 protected:
  // The objects are fixture members, so they outlive every array a test builds in its body.
  CountedObject a, b, c;
};

TEST_F(InterfaceArray, StoringTakesOneReferenceAndClearingGivesItBack) {
  {
    CVroSafeInterfacePtrArray<IUnknown> array;
    // Add returns the new element's index; adding the same pointer twice takes two references,
    // which gives a 1 + 2 = 3.
    EXPECT_EQ(array.Add(&a), 0);
    EXPECT_EQ(array.Add(&b), 1);
    EXPECT_EQ(array.Add(&a), 2);
    EXPECT_EQ(a.refs, 3);
    EXPECT_EQ(b.refs, 2);
    array.RemoveAll();
    EXPECT_EQ(array.GetSize(), 0);
    EXPECT_EQ(a.refs, 1);
    EXPECT_EQ(b.refs, 1);
    // c is added only after RemoveAll, so its one reference must be returned by the array's
    // destructor at the closing brace.
    array.Add(&c);
  }
  EXPECT_EQ(c.refs, 1) << "destruction releases what the array still holds";
}

TEST_F(InterfaceArray, InsertAndRemoveKeepOrderAndReferences) {
  CVroSafeInterfacePtrArray<IUnknown> array;
  array.Add(&a);
  array.Add(&c);
  EXPECT_TRUE(array.InsertAt(1, &b));
  // Valid insert positions run from 0 to the size, inclusive; 5 lies past a size of 3, and -1 lies
  // below 0.
  EXPECT_TRUE(array.InsertAt(3, &a)) << "inserting at the size appends";
  EXPECT_FALSE(array.InsertAt(5, &a));
  EXPECT_FALSE(array.InsertAt(-1, &a));
  ASSERT_EQ(array.GetCount(), 4);
  EXPECT_EQ(array[0], &a);
  EXPECT_EQ(array[1], &b);
  EXPECT_EQ(array[2], &c);
  EXPECT_EQ(array[3], &a);
  EXPECT_EQ(a.refs, 3);

  // This removes b and c at indices 1 and 2, leaving [a, a], so a keeps its count of 3.
  EXPECT_TRUE(array.RemoveAt(1, 2));
  ASSERT_EQ(array.GetSize(), 2);
  EXPECT_EQ(array.GetAt(1), &a);
  EXPECT_EQ(b.refs, 1);
  EXPECT_EQ(c.refs, 1);
  EXPECT_TRUE(array.RemoveAt(1, 10)) << "a count past the end is clipped";
  EXPECT_EQ(array.GetSize(), 1);
  // Index 1 now equals the size of 1, so it is out of range.
  EXPECT_FALSE(array.RemoveAt(1));
  EXPECT_EQ(a.refs, 2);
}

TEST_F(InterfaceArray, IndexOutsideTheArrayReadsAsNull) {
  CVroSafeInterfacePtrArray<IUnknown> array;
  EXPECT_EQ(array.GetAt(0), nullptr);
  array.Add(&a);
  EXPECT_EQ(array.GetAt(-1), nullptr);
  EXPECT_EQ(array[1], nullptr);
  EXPECT_EQ(array[0], &a);
  EXPECT_FALSE(array.SetAt(1, &b));
  EXPECT_EQ(b.refs, 1) << "a refused store takes no reference";
}

TEST_F(InterfaceArray, ReplacingReleasesTheOldElementOnly) {
  CVroSafeInterfacePtrArray<IUnknown> array;
  array.Add(&a);
  EXPECT_TRUE(array.SetAt(0, &b));
  EXPECT_EQ(a.refs, 1);
  EXPECT_EQ(b.refs, 2);
  // Storing the pointer a slot already holds leaves its count unchanged; a count of 3 here would
  // mean an extra reference was taken.
  EXPECT_TRUE(array.SetAt(0, &b)) << "storing the same element again";
  EXPECT_EQ(b.refs, 2);
  // Storing null releases b but keeps the slot, so the size stays 1.
  EXPECT_TRUE(array.SetAt(0, nullptr));
  EXPECT_EQ(b.refs, 1);
  EXPECT_EQ(array.GetSize(), 1);
  EXPECT_EQ(array[0], nullptr);
}

TEST_F(InterfaceArray, FindGivesTheFirstIndexFromTheStart) {
  CVroSafeInterfacePtrArray<IUnknown> array;
  array.Add(&a);
  array.Add(&b);
  array.Add(&a);
  EXPECT_EQ(array.Find(&a), 0);
  // The second argument is the index the search starts from, so the a at 0 is skipped.
  EXPECT_EQ(array.Find(&a, 1), 2);
  EXPECT_EQ(array.Find(&b), 1);
  EXPECT_EQ(array.Find(&c), -1);
}

TEST_F(InterfaceArray, CopyTakesItsOwnReferencesAndMoveTakesNone) {
  CVroSafeInterfacePtrArray<IUnknown> first;
  first.Add(&a);
  first.Add(&b);
  {
    CVroSafeInterfacePtrArray<IUnknown> copy(first);
    // The copy takes a reference of its own for a: 1 + 1 in first + 1 in copy.
    EXPECT_EQ(a.refs, 3);
    CVroSafeInterfacePtrArray<IUnknown> assigned;
    assigned.Add(&c);
    assigned = first;
    EXPECT_EQ(c.refs, 1) << "assignment releases the old contents";
    EXPECT_EQ(a.refs, 4);
    // Self-assignment must leave the counts as they are; releasing first and then copying would
    // lose the elements.
    assigned = assigned;
    EXPECT_EQ(a.refs, 4);
  }
  // Both arrays left at the brace gave back their references: 4 - 2 = 2.
  EXPECT_EQ(a.refs, 2);

  CVroSafeInterfacePtrArray<IUnknown> moved(std::move(first));
  EXPECT_EQ(a.refs, 2);
  EXPECT_EQ(first.GetSize(), 0);
  EXPECT_EQ(moved.GetSize(), 2);
  CVroSafeInterfacePtrArray<IUnknown> target;
  target.Add(&c);
  // Move assignment releases the target's old element c and takes over moved's references without
  // adding any.
  target = std::move(moved);
  EXPECT_EQ(c.refs, 1);
  EXPECT_EQ(a.refs, 2);
  EXPECT_EQ(target[1], &b);
  target.RemoveAll();
  EXPECT_EQ(a.refs, 1);
  EXPECT_EQ(b.refs, 1);
}

}  // namespace
