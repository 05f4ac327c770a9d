// The drag payload: the dragged node's address in a block of global memory
// under the tree's clipboard format.
#include <afxadv.h>

#include <cstdint>

#include "wexdragdrop.h"

IMPLEMENT_SERIAL(CWEXDragData, CObject, 0)

namespace {

constexpr UINT kGrowBytes = 4096;  // growth step of the block, and the archive's buffer
static_assert(sizeof(uintptr_t) == sizeof(void*), "the payload holds an address at pointer width");

}  // namespace

CWEXDragData::CWEXDragData() = default;

CWEXDragData::~CWEXDragData() {
  m_spNode.Release();
}

void CWEXDragData::Serialize(CArchive& ar) {
  AFX_MANAGE_STATE(AfxGetAppModuleState());
  CObject::Serialize(ar);
  if (ar.IsStoring()) {
    // The address alone: the payload never holds a reference.
    ar << static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(m_spNode.p));
    return;
  }
  m_spNode.Release();
  unsigned long long value = 0;
  ar >> value;
  auto* pNode = reinterpret_cast<IVroNode*>(static_cast<uintptr_t>(value));
  // Zero and the fill patterns name no node, and an address that cannot be read is never called.
  if (!WEXIsPointerSet(pNode) || !AfxIsValidAddress(pNode, sizeof(void*), FALSE)) return;
  CComPtr<IVroNode> spNode;
  if (SUCCEEDED(pNode->QueryInterface(IID_IVroNode, reinterpret_cast<void**>(&spNode)))) m_spNode = spNode;
}

void WEXCacheDragData(COleDataSource& source, UINT nFormat, CWEXDragData* pData) {
  CSharedFile file(GMEM_MOVEABLE, kGrowBytes);
  {
    CArchive ar(&file, CArchive::store, kGrowBytes, nullptr);
    if (pData != nullptr) {
      pData->Serialize(ar);
    } else {
      CWEXDragData empty;
      empty.Serialize(ar);
    }
    ar.Close();
  }
  source.CacheGlobalData(static_cast<CLIPFORMAT>(nFormat), file.Detach());
}

CComPtr<IVroNode> WEXReadDragNode(COleDataObject* pDataObject, UINT nFormat) {
  const auto cf = static_cast<CLIPFORMAT>(nFormat);
  if (pDataObject == nullptr || !pDataObject->IsDataAvailable(cf)) return nullptr;
  HGLOBAL hCopy = pDataObject->GetGlobalData(cf);
  if (hCopy == nullptr) return nullptr;
  CSharedFile file(GMEM_MOVEABLE, kGrowBytes);
  file.SetHandle(hCopy, FALSE);  // the file frees the copy
  CArchive ar(&file, CArchive::load, kGrowBytes, nullptr);
  CWEXDragData payload;
  payload.Serialize(ar);
  ar.Close();
  return payload.m_spNode;
}
