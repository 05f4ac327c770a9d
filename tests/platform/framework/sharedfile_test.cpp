// Shared memory files: archives written into movable global memory and the
// block handed over, or read back through a handle.
#include <afx.h>
#include <afxadv.h>
#include <gtest/gtest.h>

#include <cstring>

#include "framework_test_util.h"

namespace {

TEST(SharedFileTest, DetachGivesTheGlobalBlockWithTheArchivedBytes) {
  CSharedFile file(GMEM_MOVEABLE, 4096);
  {
    CArchive ar(&file, CArchive::store, 4096, nullptr);
    ar << static_cast<DWORD>(0xA1B2C3D4) << CString(L"payload");
    ar.Close();
  }
  ULONGLONG length = file.GetLength();
  HGLOBAL block = file.Detach();
  ASSERT_NE(nullptr, block);
  EXPECT_EQ(4096u, GlobalSize(block));  // grown in one step of 4096
  EXPECT_EQ(0u, file.GetLength());
  const BYTE* bytes = static_cast<const BYTE*>(GlobalLock(block));
  ASSERT_NE(nullptr, bytes);
  DWORD first = 0;
  std::memcpy(&first, bytes, 4);
  EXPECT_EQ(0xA1B2C3D4u, first);
  GlobalUnlock(block);

  // Read back through a file that owns the block.
  CSharedFile reader(GMEM_MOVEABLE, 4096);
  reader.SetHandle(block, FALSE);
  EXPECT_EQ(4096u, reader.GetLength());
  CArchive ar(&reader, CArchive::load, 4096, nullptr);
  DWORD value = 0;
  CString text;
  ar >> value >> text;
  EXPECT_EQ(0xA1B2C3D4u, value);
  EXPECT_EQ(CString(L"payload"), text);
  EXPECT_GT(length, 4u);
}

TEST(SharedFileTest, BlockGrowsBeyondOneStepAndRefusesGrowthWhenFixed) {
  CSharedFile file(GMEM_MOVEABLE, 4096);
  std::vector<BYTE> data(6000, 0x33);
  file.Write(data.data(), static_cast<UINT>(data.size()));
  HGLOBAL block = file.Detach();
  ASSERT_NE(nullptr, block);
  EXPECT_EQ(8192u, GlobalSize(block));
  CSharedFile fixed;
  fixed.SetHandle(block, FALSE);
  fixed.SeekToEnd();
  bool thrown = false;
  try {
    fixed.Write(data.data(), 1);
  } catch (CMemoryException* e) {
    thrown = true;
    e->Delete();
  }
  EXPECT_TRUE(thrown);
}

}  // namespace
