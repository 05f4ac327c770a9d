// Advanced framework helpers: CSharedFile, a memory file whose block is
// global memory, so that it can be handed to the clipboard or a data object.
#pragma once

#include "afx.h"

class CSharedFile : public CMemFile {
  DECLARE_DYNAMIC(CSharedFile)
 public:
  explicit CSharedFile(UINT nAllocFlags = 0x2000 /* GMEM_DDESHARE */ | 0x0002 /* GMEM_MOVEABLE */,
                       UINT nGrowBytes = 4096);
  ~CSharedFile() override;

  // Gives the global memory block (unlocked) to the caller and empties the file.
  HGLOBAL Detach();
  // Makes the file use a global memory block (which it then owns); with
  // bAllowGrow FALSE writes past its size throw.
  void SetHandle(HGLOBAL hGlobalMemory, BOOL bAllowGrow = TRUE);

 protected:
  BYTE* Alloc(SIZE_T nBytes) override;
  BYTE* Realloc(BYTE* lpMem, SIZE_T nBytes) override;
  void Free(BYTE* lpMem) override;

  UINT m_nAllocFlags;
  HGLOBAL m_hGlobalMemory;
  BOOL m_bAllowGrow;
};
