// Archives and memory files: values, strings and object graphs stored and
// loaded again, with run-time classes and schemas.
#include <afx.h>
#include <afxcoll.h>
#include <gtest/gtest.h>

#include "framework_test_util.h"

#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

// Serializable note whose record is its text, a cookie and a pointer to another note;
// IMPLEMENT_SERIAL below gives it schema 2 without the versionable flag.
class CNote : public CObject {
  DECLARE_SERIAL(CNote)
 public:
  CString m_strText;
  DWORD_PTR m_dwCookie = 0;
  CNote* m_pLink = nullptr;
  UINT m_nLoadedSchema = 0;
  // Both branches handle the three fields in one order, so a change to one branch must be mirrored
  // in the other or every later field is misread. m_pLink goes through the archive's object
  // pointer operators, so a note already written is stored again only as a reference to it.
  void Serialize(CArchive& ar) override {
    CObject::Serialize(ar);
    if (ar.IsStoring()) {
      ar << m_strText << m_dwCookie << m_pLink;
    } else {
      // Set only when loading; holds the schema written with the record, which the graph test
      // expects to be 2.
      m_nLoadedSchema = ar.GetObjectSchema();
      ar >> m_strText >> m_dwCookie >> m_pLink;
    }
  }
};
IMPLEMENT_SERIAL(CNote, CObject, 2)

// Same name as a stored class, but a different schema that it cannot read.
class CStrictNote : public CObject {
  DECLARE_SERIAL(CStrictNote)
};
IMPLEMENT_SERIAL(CStrictNote, CObject, 1)

// A versionable class reads any stored schema and sees which one it was.
class CFlexible : public CObject {
  DECLARE_SERIAL(CFlexible)
 public:
  int m_nValue = 0;
  UINT m_nSeenSchema = 0;
  void Serialize(CArchive& ar) override {
    if (ar.IsStoring()) {
      ar << m_nValue;
    } else {
      // Because the class is versionable, a record with any schema reaches this Serialize, and the
      // schema seen is kept for the test to check.
      m_nSeenSchema = ar.GetObjectSchema();
      ar >> m_nValue;
    }
  }
};
IMPLEMENT_SERIAL(CFlexible, CObject, 5 | VERSIONABLE_SCHEMA)

class ArchiveTest : public ::testing::Test {
 protected:
  // Rewinds the file for reading what was stored.
  void Rewind() { file_.SeekToBegin(); }
  // gtest builds a new fixture for each test, so each test starts with an empty memory file.
  CMemFile file_;
};

TEST_F(ArchiveTest, ValuesRoundTripAtTheirWidths) {
  {
    CArchive ar(&file_, CArchive::store);
    ar << static_cast<BYTE>(0xAB) << static_cast<WORD>(0xBEEF) << static_cast<DWORD>(0xDEADBEEF) << -7
       << static_cast<DWORD_PTR>(0x123456789ABCDEF0ull) << 2.5 << true << static_cast<LONG>(-3);
    // Closing flushes the archive's buffer into the file, so the length below counts every value.
    ar.Close();
  }
  // 1 + 2 + 4 + 4 + 8 + 8 + 1 + 4 = 32 bytes: each value takes exactly its own width, with no tags
  // or padding between values.
  EXPECT_EQ(1u + 2 + 4 + 4 + 8 + 8 + 1 + 4, file_.GetLength());
  Rewind();
  CArchive ar(&file_, CArchive::load);
  BYTE b = 0;
  WORD w = 0;
  DWORD dw = 0;
  int i = 0;
  DWORD_PTR p = 0;
  double d = 0;
  bool flag = false;
  LONG l = 0;
  // Values must be read in the stored order and at the stored widths; reading one at another width
  // would shift every later value.
  ar >> b >> w >> dw >> i >> p >> d >> flag >> l;
  EXPECT_EQ(0xAB, b);
  EXPECT_EQ(0xBEEF, w);
  EXPECT_EQ(0xDEADBEEFu, dw);
  EXPECT_EQ(-7, i);
  EXPECT_EQ(0x123456789ABCDEF0ull, p);
  EXPECT_EQ(2.5, d);
  EXPECT_TRUE(flag);
  EXPECT_EQ(-3, l);
}

TEST_F(ArchiveTest, StringsRoundTripIncludingLongAndAstralText) {
  // 70000 characters is more than 65535, the largest count a 16-bit length can hold.
  CString longText(L'x', 70000);
  CString astral(L"a\U0001F600b\u00e9");
  {
    // No Close here: leaving the scope destroys the archive, and its buffer must reach the file
    // before the rewind.
    CArchive ar(&file_, CArchive::store);
    ar << CString() << astral << longText;
  }
  Rewind();
  CArchive ar(&file_, CArchive::load);
  CString a, b, c;
  ar >> a >> b >> c;
  EXPECT_TRUE(a.IsEmpty());
  EXPECT_EQ(astral, b);
  EXPECT_EQ(longText, c);
}

TEST_F(ArchiveTest, ObjectGraphKeepsSharedObjectsShared) {
  CNote first;
  first.m_strText = L"first";
  first.m_dwCookie = 0xFEEDFACECAFEull;
  CNote second;
  second.m_strText = L"second";
  second.m_pLink = &first;
  first.m_pLink = &first;  // refers to itself
  {
    CArchive ar(&file_, CArchive::store);
    // The null pointer is stored too, and must load back as null.
    ar << &first << &second << static_cast<CObject*>(nullptr);
  }
  Rewind();
  CArchive ar(&file_, CArchive::load);
  CNote* a = nullptr;
  CNote* b = nullptr;
  // Starts non-null, so the null check below shows that loading wrote the pointer.
  CObject* none = reinterpret_cast<CObject*>(1);
  // Each loaded note is created anew. a is read first and its link resolves to itself; b's link
  // resolves to that same object, not to a copy.
  ar >> a >> b >> none;
  ASSERT_NE(nullptr, a);
  ASSERT_NE(nullptr, b);
  EXPECT_EQ(nullptr, none);
  EXPECT_EQ(CString(L"first"), a->m_strText);
  EXPECT_EQ(0xFEEDFACECAFEull, a->m_dwCookie);
  EXPECT_EQ(a, a->m_pLink);
  EXPECT_EQ(a, b->m_pLink);
  EXPECT_EQ(2u, a->m_nLoadedSchema);
  // The test owns the two loaded notes; the links only point at them, so each is deleted once.
  delete a;
  delete b;
}

TEST_F(ArchiveTest, ReadingAnUnexpectedClassThrowsBadClass) {
  {
    CNote note;
    CArchive ar(&file_, CArchive::store);
    ar << &note;
  }
  Rewind();
  CArchive ar(&file_, CArchive::load);
  int cause = -1;
  try {
    CFlexible* wrong = nullptr;
    // The stored record names CNote, but this operator asks for CFlexible, so the class check
    // fails.
    ar >> wrong;
  } catch (CArchiveException* e) {
    cause = e->m_cause;
    e->Delete();
  }
  EXPECT_EQ(CArchiveException::badClass, cause);
}

TEST_F(ArchiveTest, SchemaMismatchThrowsUnlessVersionable) {
  // Store records by hand as an older program would: same names, other schemas.
  {
    CArchive ar(&file_, CArchive::store);
    // After the leading 0xFFFF come schema 9, which differs from CStrictNote's 1, and the name's
    // length, 11, which must match the bytes written next.
    ar << static_cast<WORD>(0xFFFF) << static_cast<WORD>(9) << static_cast<WORD>(11);
    ar.Write("CStrictNote", 11);
  }
  Rewind();
  {
    CArchive ar(&file_, CArchive::load);
    int cause = -1;
    try {
      // The class is found by name, then the record is rejected because its schema is not 1 and
      // the class is not versionable.
      ar.ReadObject(RUNTIME_CLASS(CStrictNote));
    } catch (CArchiveException* e) {
      cause = e->m_cause;
      e->Delete();
    }
    EXPECT_EQ(CArchiveException::badSchema, cause);
    // Abort ends the archive after the failed read without the usual close.
    ar.Abort();
  }
  CMemFile older;
  {
    CArchive ar(&older, CArchive::store);
    // Schema 3, older than CFlexible's 5, then 9, the length of "CFlexible".
    ar << static_cast<WORD>(0xFFFF) << static_cast<WORD>(3) << static_cast<WORD>(9);
    ar.Write("CFlexible", 9);
    // The one int that CFlexible::Serialize reads from the record.
    ar << 41;
  }
  older.SeekToBegin();
  CArchive ar(&older, CArchive::load);
  CFlexible* flex = nullptr;
  ar >> flex;
  ASSERT_NE(nullptr, flex);
  EXPECT_EQ(3u, flex->m_nSeenSchema);
  EXPECT_EQ(41, flex->m_nValue);
  delete flex;
}

TEST_F(ArchiveTest, ReadingPastTheEndThrowsEndOfFile) {
  {
    CArchive ar(&file_, CArchive::store);
    // Two bytes are stored, but a DWORD needs four.
    ar << static_cast<WORD>(1);
  }
  Rewind();
  CArchive ar(&file_, CArchive::load);
  int cause = -1;
  try {
    DWORD dw = 0;
    ar >> dw;
  } catch (CArchiveException* e) {
    cause = e->m_cause;
    e->Delete();
  }
  EXPECT_EQ(CArchiveException::endOfFile, cause);
}

TEST_F(ArchiveTest, WrongDirectionThrows) {
  CArchive store(&file_, CArchive::store);
  int cause = -1;
  try {
    int i = 0;
    store >> i;
  } catch (CArchiveException* e) {
    cause = e->m_cause;
    e->Delete();
  }
  EXPECT_EQ(CArchiveException::writeOnly, cause);
  // Abort drops the store archive so nothing is flushed into file_ when it is destroyed.
  store.Abort();
  CMemFile other;
  CArchive load(&other, CArchive::load);
  cause = -1;
  try {
    load << 1;
  } catch (CArchiveException* e) {
    cause = e->m_cause;
    e->Delete();
  }
  EXPECT_EQ(CArchiveException::readOnly, cause);
}

TEST_F(ArchiveTest, CollectionsSerialiseTheirElements) {
  CDWordPtrArray addresses;
  addresses.Add(0x7FFF00001234ull);
  addresses.Add(42);
  CStringArray names;
  names.Add(L"\u00e9t\u00e9");
  names.Add(L"hiver");
  CMapStringToString map;
  map[L"k"] = L"v";
  {
    CArchive ar(&file_, CArchive::store);
    // Arrays and maps written through Serialize carry no class record, so they must be read back
    // by Serialize on an object of the same type, in the same order.
    addresses.Serialize(ar);
    // Written as an object pointer with its class, so it can be read as a plain CObject* and
    // downcast.
    ar << &names;
    map.Serialize(ar);
  }
  Rewind();
  CArchive ar(&file_, CArchive::load);
  CDWordPtrArray a2;
  a2.Serialize(ar);
  CObject* pNames = nullptr;
  ar >> pNames;
  CMapStringToString m2;
  m2.Serialize(ar);
  ASSERT_EQ(2, a2.GetSize());
  EXPECT_EQ(0x7FFF00001234ull, a2[0]);
  // DYNAMIC_DOWNCAST gives null if the loaded object is not a CStringArray.
  CStringArray* n2 = DYNAMIC_DOWNCAST(CStringArray, pNames);
  ASSERT_NE(nullptr, n2);
  EXPECT_EQ(CString(L"\u00e9t\u00e9"), n2->GetAt(0));
  EXPECT_EQ(CString(L"hiver"), n2->GetAt(1));
  CString v;
  EXPECT_TRUE(m2.Lookup(L"k", v));
  EXPECT_EQ(CString(L"v"), v);
  delete pNames;
}

TEST(MemFileTest, GrowsInStepsAndReadsBack) {
  // 4096 is the grow step: the buffer is enlarged in multiples of it.
  CMemFile file(4096);
  DWORD value = 0x01020304;
  file.Write(&value, sizeof(value));
  EXPECT_EQ(4u, file.GetLength());
  EXPECT_EQ(4096u, file.GetBufferSize());
  std::vector<BYTE> big(5000, 0x5A);
  file.Write(big.data(), static_cast<UINT>(big.size()));
  // 4 + 5000 = 5004 bytes no longer fit in 4096, so the buffer grows by one step to 8192.
  EXPECT_EQ(8192u, file.GetBufferSize());
  file.Seek(-2, CFile::end);
  BYTE tail[4] = {0};
  // Two bytes before the end, only 2 remain, so Read returns 2 rather than the 4 asked for.
  EXPECT_EQ(2u, file.Read(tail, 4));
  EXPECT_EQ(0x5A, tail[1]);
  file.SeekToBegin();
  DWORD back = 0;
  EXPECT_EQ(4u, file.Read(&back, 4));
  EXPECT_EQ(value, back);
  // A seek past the end leaves a zero gap once written.
  file.Seek(10000, CFile::begin);
  // One byte written at 10000 makes the length 10001; the bytes from 5004 up to 10000 are zero,
  // and 9000 lies among them.
  file.Write(&value, 1);
  file.Seek(9000, CFile::begin);
  BYTE gap = 0xFF;
  file.Read(&gap, 1);
  EXPECT_EQ(0, gap);
}

TEST(MemFileTest, AttachUsesTheBlockAndDetachGivesItBack) {
  BYTE fixed[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  // The file works in the caller's 8-byte array with no grow step, so its length is 8 at once and
  // writes change the array.
  CMemFile file(fixed, sizeof(fixed));
  EXPECT_EQ(8u, file.GetLength());
  BYTE b = 0;
  file.Seek(3, CFile::begin);
  file.Read(&b, 1);
  EXPECT_EQ(4, b);
  file.SeekToBegin();
  BYTE nine = 9;
  file.Write(&nine, 1);
  EXPECT_EQ(9, fixed[0]);
  // A fixed block cannot grow.
  file.SeekToEnd();
  bool thrown = false;
  try {
    // Writing at offset 8 would need a larger block, which a fixed block cannot get.
    file.Write(&nine, 1);
  } catch (CMemoryException* e) {
    thrown = true;
    e->Delete();
  }
  EXPECT_TRUE(thrown);
  // Detach returns the caller's array and leaves the file empty.
  EXPECT_EQ(fixed, file.Detach());
  EXPECT_EQ(0u, file.GetLength());

  CMemFile growing(16);
  growing.Write("abc", 3);
  // Detach hands over the block the file allocated; the test then owns it and releases it with
  // std::free.
  BYTE* block = growing.Detach();
  ASSERT_NE(nullptr, block);
  EXPECT_EQ(0, std::memcmp(block, "abc", 3));
  std::free(block);
}

}  // namespace

namespace {

TEST(DiskFileTest, ArchiveOnAFileRoundTripsAndReportsMissingFiles) {
  char path[] = "/tmp/wexfw_archiveXXXXXX";
  // mkstemp replaces the X's with a unique name and creates the file; the descriptor is closed
  // because CFile reopens the file by name.
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  CString name(path);
  {
    CFile file(name, CFile::modeCreate | CFile::modeWrite);
    CArchive ar(&file, CArchive::store);
    ar << CString(L"on disk") << 1234;
    // The archive is closed before the file, so its buffered bytes reach the file first.
    ar.Close();
    file.Close();
  }
  {
    CFile file(name, CFile::modeRead);
    // More than 4 bytes, because the string's length and characters precede the 4-byte int.
    EXPECT_GT(file.GetLength(), 4u);
    EXPECT_EQ(name, file.GetFilePath());
    CArchive ar(&file, CArchive::load);
    CString s;
    int n = 0;
    ar >> s >> n;
    EXPECT_EQ(CString(L"on disk"), s);
    EXPECT_EQ(1234, n);
  }
  unlink(path);
  int cause = -1;
  try {
    // The file was unlinked above, so opening it for reading throws.
    CFile missing(name, CFile::modeRead);
  } catch (CFileException* e) {
    cause = e->m_cause;
    e->Delete();
  }
  EXPECT_EQ(CFileException::fileNotFound, cause);
}

}  // namespace
