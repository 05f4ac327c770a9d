// The data link of a tree item.
#include "wexdatalink.h"

#include "wexmi_internal.h"

#include <vromacro.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace {
constexpr LPCWSTR kUnit = L"wexui/wexdatalink";

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPooled = false;  // the sanitizer watches every link on the heap
#else
constexpr bool kPooled = true;
#endif

// The blocks the links are carved from, by address, so that the readability check answers for a
// link inside one without asking the system. A block leaves the list before it goes back to the heap.
class CLinkBlocks {
 public:
  static constexpr size_t kBlockSize = 64 * 1024;

  void Add(const char* pBlock) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_blocks.insert(std::upper_bound(m_blocks.begin(), m_blocks.end(), Address(pBlock)), Address(pBlock));
  }
  void Remove(const char* pBlock) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = std::lower_bound(m_blocks.begin(), m_blocks.end(), Address(pBlock));
    if (it != m_blocks.end() && *it == Address(pBlock)) m_blocks.erase(it);
    UINT_PTR held = Address(pBlock);
    m_nLastHeld.compare_exchange_strong(held, 0, std::memory_order_relaxed);
  }
  // Whether [address, address + n) lies inside one block.
  bool Hold(UINT_PTR address, size_t n) {
    if (InLastHeld(address, n)) return true;
    std::lock_guard<std::mutex> lock(m_mutex);
    // The block starting last at or before the address.
    auto it = std::upper_bound(m_blocks.begin(), m_blocks.end(), address);
    if (it == m_blocks.begin()) return false;
    const UINT_PTR begin = *--it;
    if (address - begin > kBlockSize - n) return false;
    m_nLastHeld.store(begin, std::memory_order_relaxed);
    return true;
  }

 private:
  static UINT_PTR Address(const void* p) { return reinterpret_cast<UINT_PTR>(p); }
  // The block a check found last: the links of one tree lie in a few blocks, in the order of its
  // items, so the next check most often falls in the same one.
  bool InLastHeld(UINT_PTR address, size_t n) const {
    const UINT_PTR begin = m_nLastHeld.load(std::memory_order_relaxed);
    return begin != 0 && address >= begin && address - begin <= kBlockSize - n;
  }
  std::mutex m_mutex;
  std::vector<UINT_PTR> m_blocks;        // the start of each block, in order
  std::atomic<UINT_PTR> m_nLastHeld{0};  // the start of the block found last; 0: none yet
};

CLinkBlocks& LinkBlocks() {
  static CLinkBlocks* pBlocks = new CLinkBlocks;  // never destroyed, as the blocks
  return *pBlocks;
}

// A tree builds and deletes its links by the hundred thousand. They are carved from blocks the module
// keeps (up to 16 MB once no link is alive), one after the other from the first block whenever no
// link is alive, so that a tree's
// links lie in the order of its items and a rebuild reuses the memory of the links it deleted
// without a search through the heap's free lists; in between, a deleted link's slot is the next one
// given out. Blocks stay below the size the heap maps on its own, so that links stay where the
// readability check answers without a system call.
class CLinkPool {
 public:
  static constexpr size_t kSlot = (sizeof(CWEXDataLink) + 15) & ~size_t{15};
  static constexpr size_t kSlotsPerBlock = CLinkBlocks::kBlockSize / kSlot;
  static constexpr size_t kKeptBlocks = 256;  // 16 MB kept once no link is alive

  void* Allocate() {
    Guard guard(m_busy);
    void* p = nullptr;
    if (m_pFree != nullptr) {
      p = m_pFree;
      m_pFree = m_pFree->pNext;
    } else {
      if (m_nNext == kSlotsPerBlock) {
        ++m_nBlock;
        m_nNext = 0;
      }
      if (m_nBlock == m_blocks.size()) {
        m_blocks.push_back(static_cast<char*>(::operator new(CLinkBlocks::kBlockSize)));
        LinkBlocks().Add(m_blocks.back());
      }
      p = m_blocks[m_nBlock] + kSlot * m_nNext++;
    }
    ++m_nLive;
    return p;
  }

  void Free(void* p) {
    Guard guard(m_busy);
    if (--m_nLive == 0) {
      // Every slot is free: the next links are carved from the start again, and blocks beyond what
      // a rebuild of a large tree reuses go back to the heap.
      while (m_blocks.size() > kKeptBlocks) {
        LinkBlocks().Remove(m_blocks.back());
        ::operator delete(m_blocks.back());
        m_blocks.pop_back();
      }
      m_pFree = nullptr;
      m_nBlock = 0;
      m_nNext = 0;
      return;
    }
    auto* pSlot = static_cast<FreeSlot*>(p);
    pSlot->pNext = m_pFree;
    m_pFree = pSlot;
  }

 private:
  struct FreeSlot {
    FreeSlot* pNext;
  };
  // Links are made and deleted on each tree's own thread, nearly always one thread: a flag taken
  // for the few instructions of a pool operation costs less than a mutex and is never held long.
  class Guard {
   public:
    explicit Guard(std::atomic_flag& busy) : m_busy(busy) {
      while (m_busy.test_and_set(std::memory_order_acquire)) std::this_thread::yield();
    }
    ~Guard() { m_busy.clear(std::memory_order_release); }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

   private:
    std::atomic_flag& m_busy;
  };
  std::atomic_flag m_busy;      // clear when made
  std::vector<char*> m_blocks;  // kept while links live, the first kKeptBlocks for the process's life
  size_t m_nBlock = 0;          // the block carved from
  size_t m_nNext = 0;           // its next slot never given out since the last restart
  FreeSlot* m_pFree = nullptr;  // slots freed since then, the last first
  size_t m_nLive = 0;
};

CLinkPool& LinkPool() {
  static CLinkPool* pPool = new CLinkPool;  // never destroyed: links may outlive static destruction
  return *pPool;
}
}  // namespace

void* CWEXDataLink::operator new(size_t nSize) {
  if (!kPooled || nSize != sizeof(CWEXDataLink)) return ::operator new(nSize);
  return LinkPool().Allocate();
}

void CWEXDataLink::operator delete(void* p, size_t nSize) {
  if (p == nullptr) return;
  if (!kPooled || nSize != sizeof(CWEXDataLink)) {
    ::operator delete(p);
    return;
  }
  LinkPool().Free(p);
}

IMPLEMENT_DYNAMIC(CWEXDataLink, CCmdTarget)

BEGIN_MESSAGE_MAP(CWEXDataLink, CCmdTarget)
END_MESSAGE_MAP()

CWEXDataLink::CWEXDataLink(IVroNode* pNode, CWnd* pParentNotify) : m_spNode(pNode), m_pParentNotify(nullptr) {
  // A link under construction is readable: the setters' checks are not needed for the node.
  if (pParentNotify != nullptr) SetParentNotify(pParentNotify);
}

// The formatter takes this guarded block for a braced initialiser.
// clang-format off
CWEXDataLink::~CWEXDataLink() {
  WEX_TRY {
    // A link being destroyed is one that was readable: its node goes without the setter's check.
    m_spNode.Release();
    m_pParentNotify = nullptr;
    m_aCmdItems.RemoveAll();
  }
  WEX_CATCH(kUnit)
}
// clang-format on

BOOL CWEXDataLink::IsReadable(const CWEXDataLink* pLink) {
  if (!wexmi_internal::IsPointerSet(pLink) || reinterpret_cast<UINT_PTR>(pLink) % alignof(CWEXDataLink) != 0)
    return FALSE;
  // Memory of the module's own blocks is readable without asking the system.
  if (kPooled && LinkBlocks().Hold(reinterpret_cast<UINT_PTR>(pLink), sizeof(CWEXDataLink))) return TRUE;
  return AfxIsValidAddress(pLink, sizeof(CWEXDataLink), FALSE);
}

BOOL CWEXDataLink::IsLinkReadable() const {
  return IsReadable(this);
}

void CWEXDataLink::AssertValid() const {
  CCmdTarget::AssertValid();
}

CComPtr<IVroNode> CWEXDataLink::GetVroNode() const {
  if (!IsLinkReadable()) return nullptr;
  return m_spNode;
}

void CWEXDataLink::SetVroNode(IVroNode* pNode) {
  if (!IsLinkReadable()) return;
  WEX_TRY {
    m_spNode.Release();
    if (pNode != nullptr) m_spNode = pNode;
  }
  WEX_CATCH(kUnit)
}

void CWEXDataLink::SetParentNotify(CWnd* pWnd) {
  if (!IsLinkReadable()) return;
  m_pParentNotify = nullptr;
  if (WEXIsPointerSet(pWnd) && AfxIsValidAddress(pWnd, sizeof(CWnd), FALSE) && ::IsWindow(pWnd->m_hWnd))
    m_pParentNotify = pWnd;
}

CWnd* CWEXDataLink::GetParentNotify() const {
  return IsLinkReadable() ? m_pParentNotify : nullptr;
}

void CWEXDataLink::NotifyParent(UINT message, WPARAM wParam, LPARAM lParam) {
  if (!IsLinkReadable()) return;
  CWnd* pWnd = m_pParentNotify;
  // The window is borrowed: it may have gone since it was set.
  if (pWnd == nullptr || !AfxIsValidAddress(pWnd, sizeof(CWnd), FALSE) || !::IsWindow(pWnd->m_hWnd)) return;
  pWnd->PostMessage(message, wParam, lParam);
}

void CWEXDataLink::OnInvalidItem() {
  if (!IsLinkReadable()) return;
  NotifyParent(WM_WEXINVALIDITEM, 0, reinterpret_cast<LPARAM>(m_spNode.p));
}

CComPtr<IVroCmdItem> CWEXDataLink::GetMenuInfoItemAt(int nIndex) const {
  if (!IsLinkReadable() || nIndex < 0 || nIndex >= m_aCmdItems.GetSize()) return nullptr;
  return m_aCmdItems.GetAt(nIndex);
}

int CWEXDataLink::GetMenuInfoItemCount() const {
  return IsLinkReadable() ? static_cast<int>(m_aCmdItems.GetSize()) : 0;
}

CComPtr<IVroCmdItem> CWEXDataLink::FindItem(UINT nId) const {
  CComPtr<IVroCmdItem> found;
  if (!IsLinkReadable()) return found;
  WEX_TRY {
    for (INT_PTR i = 0; i < m_aCmdItems.GetSize(); ++i) {
      IVroCmdItem* pItem = m_aCmdItems.GetAt(i);
      if (pItem == nullptr) continue;
      WORD id = 0;
      WEXCheckStatus(pItem->GetId(&id));
      if (id == nId) {
        found = pItem;
        break;
      }
      // A popup item holds further commands below it.
      CComPtr<IVroCmdItem> spSub;
      if (pItem->FindSubItem(LOWORD(nId), &spSub) >= 0 && spSub != nullptr) {
        found = spSub;
        break;
      }
    }
  }
  WEX_CATCH(kUnit)
  return found;
}

int CWEXDataLink::SetCmdItem(IVroCmdItem* pItem, WORD nPosition) {
  if (!IsLinkReadable()) return 0;
  int result = 0;
  WEX_TRY {
    WEX_CHECK_ARGUMENT(pItem, kUnit);
    WORD id = 0;
    WEXCheckStatus(pItem->GetId(&id));
    if (FindItem(id) != nullptr) return 0;
    WORD rank = 0;
    WEXCheckStatus(pItem->GetRank(&rank));

    // Walk the groups of equal rank: the item goes before the first group of a greater rank, or
    // into its own rank's group at nPosition (or at that group's end when it is shorter).
    INT_PTR insertAt = m_aCmdItems.GetSize();
    bool haveGroup = false;
    WORD groupRank = 0;
    int countInGroup = 0;
    for (INT_PTR i = 0; i < m_aCmdItems.GetSize(); ++i) {
      IVroCmdItem* pExisting = m_aCmdItems.GetAt(i);
      WORD existingRank = 0;
      if (pExisting != nullptr) WEXCheckStatus(pExisting->GetRank(&existingRank));
      if (!haveGroup || existingRank != groupRank) {
        haveGroup = true;
        groupRank = existingRank;
        countInGroup = 0;
        if (groupRank > rank) {
          insertAt = i;
          break;
        }
      }
      if (existingRank == rank && countInGroup >= nPosition) {
        insertAt = i;
        break;
      }
      ++countInGroup;
    }
    m_aCmdItems.InsertAt(insertAt, pItem);
    result = 1;
  }
  WEX_CATCH(kUnit)
  return result;
}

int CWEXDataLink::GetStateMenuItem(UINT nId, int* pGrayed, int* pCheckMark) {
  if (!IsLinkReadable()) return 0;
  const int found = FindItem(nId) != nullptr ? 1 : 0;
  if (pGrayed != nullptr) *pGrayed = found ? 0 : 1;
  if (pCheckMark != nullptr) *pCheckMark = 0;
  return found;
}

int CWEXDataLink::ModifyPromptMenu(UINT /*nId*/, CString& /*strPrompt*/) {
  return 0;
}
