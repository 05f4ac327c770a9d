// The data link: its node and window, its extra command items kept in rank order, and the lookups
// the menu code makes, observed through the model's reference counts and the message queue.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "afxwin.h"
#include "standin_win.h"
#include "vromodel.h"
#include "wexdatalink.h"
#include "zfault.h"

namespace {

class DataLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    standin::reset_desktop();
    WEXSETErrorDispay(nullptr);
    ZFaultClearLog();
    owner_ = model_.insert_node(model_.root(), L"commands");
  }
  void TearDown() override {
    standin::reset_desktop();
    EXPECT_EQ(ZFaultLiveRecords(), 0u);
  }
  // A command item of the model with an id and a rank, owned by a node of the model.
  CVroModelCmdItem* Item(WORD id, WORD rank, std::vector<VroCmdItemDesc> subs = {}) {
    VroCmdItemDesc desc;
    desc.id = id;
    desc.rank = rank;
    desc.text = L"cmd";
    desc.sub_items = std::move(subs);
    return owner_->add_cmd_item(desc);
  }
  static std::vector<WORD> Ids(const CWEXDataLink& link) {
    std::vector<WORD> ids;
    for (int i = 0; i < link.GetMenuInfoItemCount(); ++i) {
      WORD id = 0;
      link.GetMenuInfoItemAt(i)->GetId(&id);
      ids.push_back(id);
    }
    return ids;
  }
  CVroModel model_;
  CVroModelNode* owner_ = nullptr;
};

TEST_F(DataLinkTest, HoldsOneReferenceOnItsNodeAndGivesItBack) {
  CVroModelNode* node = model_.insert_node(model_.root(), L"pump");
  const LONG before = node->ref_count();
  {
    CWEXDataLink link(node);
    EXPECT_EQ(node->ref_count(), before + 1);
    EXPECT_EQ(link.GetVroNode().p, static_cast<IVroNode*>(node));
    CVroModelNode* other = model_.insert_node(model_.root(), L"valve");
    link.SetVroNode(other);
    EXPECT_EQ(node->ref_count(), before);
    link.SetVroNode(nullptr);
    EXPECT_EQ(link.GetVroNode(), nullptr);
    link.SetVroNode(node);
  }
  EXPECT_EQ(node->ref_count(), before);
}

TEST_F(DataLinkTest, ItemsStaySortedByRankAndLandAtTheirPositionWithinTheRank) {
  CWEXDataLink link;
  ASSERT_EQ(link.SetCmdItem(Item(10, 2), 0), 1);
  ASSERT_EQ(link.SetCmdItem(Item(11, 2), 9), 1);
  ASSERT_EQ(link.SetCmdItem(Item(12, 5), 0), 1);
  EXPECT_EQ(Ids(link), (std::vector<WORD>{10, 11, 12}));

  EXPECT_EQ(link.SetCmdItem(Item(20, 2), 0), 1);  // first of its rank
  EXPECT_EQ(link.SetCmdItem(Item(21, 2), 9), 1);  // after the rank-2 run, before rank 5
  EXPECT_EQ(link.SetCmdItem(Item(22, 7), 0), 1);  // a greater rank than all goes last
  EXPECT_EQ(link.SetCmdItem(Item(23, 1), 3), 1);  // a smaller rank than all goes first
  EXPECT_EQ(link.SetCmdItem(Item(24, 2), 1), 1);  // second within rank 2
  EXPECT_EQ(Ids(link), (std::vector<WORD>{23, 20, 24, 10, 11, 21, 12, 22}));
}

TEST_F(DataLinkTest, AnIdAlreadyPresentAlsoAsASubItemIsRefused) {
  CWEXDataLink link;
  VroCmdItemDesc sub;
  sub.id = 31;
  sub.text = L"sub";
  ASSERT_EQ(link.SetCmdItem(Item(30, 1, {sub}), 0), 1);
  CVroModelCmdItem* again = Item(30, 0);
  CVroModelCmdItem* as_sub = Item(31, 0);
  const LONG refs = again->ref_count();
  EXPECT_EQ(link.SetCmdItem(again, 0), 0);
  EXPECT_EQ(link.SetCmdItem(as_sub, 0), 0);
  EXPECT_EQ(again->ref_count(), refs) << "a refused item is not kept";
  EXPECT_EQ(Ids(link), (std::vector<WORD>{30}));

  // The popup's sub-item is found by its id.
  CComPtr<IVroCmdItem> found = link.FindItem(31);
  ASSERT_NE(found, nullptr);
  WORD id = 0;
  found->GetId(&id);
  EXPECT_EQ(id, 31);
  EXPECT_EQ(link.FindItem(0x10000 + 30), nullptr) << "the whole id is compared with the item's id";
}

TEST_F(DataLinkTest, StateOfAMenuItemSaysWhetherTheLinkHasIt) {
  CWEXDataLink link;
  link.SetCmdItem(Item(40, 0), 0);
  int grayed = -1, checked = -1;
  EXPECT_EQ(link.GetStateMenuItem(40, &grayed, &checked), 1);
  EXPECT_EQ(grayed, 0);
  EXPECT_EQ(checked, 0);
  EXPECT_EQ(link.GetStateMenuItem(41, &grayed, &checked), 0);
  EXPECT_EQ(grayed, 1);
  EXPECT_EQ(checked, 0);
  EXPECT_EQ(link.GetStateMenuItem(40, nullptr, nullptr), 1);
  EXPECT_EQ(link.GetMenuInfoItemAt(-1), nullptr);
  EXPECT_EQ(link.GetMenuInfoItemAt(1), nullptr);
  CString prompt = L"kept";
  EXPECT_EQ(link.ModifyPromptMenu(40, prompt), 0);
  EXPECT_EQ(prompt, L"kept");
}

TEST_F(DataLinkTest, ReleasesEveryCommandItemWhenDestroyed) {
  CVroModelCmdItem* a = Item(50, 0);
  CVroModelCmdItem* b = Item(51, 3);
  const LONG ra = a->ref_count(), rb = b->ref_count();
  {
    CWEXDataLink link;
    link.SetCmdItem(a, 0);
    link.SetCmdItem(b, 0);
    EXPECT_EQ(a->ref_count(), ra + 1);
  }
  EXPECT_EQ(a->ref_count(), ra);
  EXPECT_EQ(b->ref_count(), rb);
}

TEST_F(DataLinkTest, AFailingStatusIsReportedAndNothingIsInserted) {
  CWEXDataLink link;
  CVroModelCmdItem* item = Item(60, 0);
  model_.inject_fault(item, VroOp::GetRank, 1, E_OUTOFMEMORY);
  EXPECT_EQ(link.SetCmdItem(item, 0), 0);
  EXPECT_EQ(link.GetMenuInfoItemCount(), 0);
  bool reported = false;
  for (const ZFaultLogEntry& e : ZFaultLog())
    if (e.status == E_OUTOFMEMORY) reported = true;
  EXPECT_TRUE(reported);
  EXPECT_EQ(link.SetCmdItem(item, 0), 1) << "the fault was used up";

  // An item that cannot be read is refused as an argument, before anything calls it.
  for (IVroCmdItem* bad : {static_cast<IVroCmdItem*>(nullptr), reinterpret_cast<IVroCmdItem*>(0x10)}) {
    const size_t before = ZFaultLog().size();
    EXPECT_EQ(link.SetCmdItem(bad, 0), 0);
    bool refused = false;
    const std::vector<ZFaultLogEntry> log = ZFaultLog();
    for (size_t i = before; i < log.size(); ++i) {
      const ZFaultLogEntry& e = log[i];
      if (e.status == static_cast<HRESULT>(0xE8A92710) && e.caption == L"V_KORA  Error" &&
          e.unit == L"wexui/wexdatalink")
        refused = true;
    }
    EXPECT_TRUE(refused) << bad;
  }
  EXPECT_EQ(link.GetMenuInfoItemCount(), 1);
}

LRESULT CALLBACK PlainProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  return DefWindowProcW(h, m, w, l);
}

TEST_F(DataLinkTest, NotificationsArePostedOnlyToAWindowThatIsAlive) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = PlainProc;
  wc.lpszClassName = L"LinkTestWnd";
  RegisterClassW(&wc);
  HWND hwnd =
      CreateWindowExW(0, L"LinkTestWnd", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(hwnd, nullptr);
  CWnd wnd;
  wnd.Attach(hwnd);
  CVroModelNode* node = model_.insert_node(model_.root(), L"tank");

  CWEXDataLink link(node, &wnd);
  EXPECT_EQ(link.GetParentNotify(), &wnd);
  link.OnInvalidItem();
  MSG msg;
  ASSERT_TRUE(PeekMessageW(&msg, hwnd, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_WEXINVALIDITEM));
  EXPECT_EQ(msg.wParam, 0u);
  EXPECT_EQ(msg.lParam, reinterpret_cast<LPARAM>(static_cast<IVroNode*>(node)));

  // Destroyed since it was set: nothing is posted.
  wnd.Detach();
  DestroyWindow(hwnd);
  link.NotifyParent(WM_USER, 1, 2);
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));

  // A window object without a live window is never kept.
  CWnd dead;
  dead.m_hWnd = hwnd;
  CWEXDataLink other(node, &dead);
  EXPECT_EQ(other.GetParentNotify(), nullptr);
  dead.m_hWnd = nullptr;
}

// Links made and deleted on two threads at once come from the same store for the process: each link
// keeps the node it was made for while the other thread makes and deletes its own, and every
// reference is given back.
TEST_F(DataLinkTest, LinksMadeOnTwoThreadsAtOnceEachKeepTheirOwnNode) {
  CVroModelNode* nodes[2] = {model_.insert_node(model_.root(), L"left"),
                             model_.insert_node(model_.root(), L"right")};
  const LONG before[2] = {nodes[0]->ref_count(), nodes[1]->ref_count()};
  std::atomic<int> mixed_up{0};
  auto work = [&](CVroModelNode* node) {
    std::vector<CWEXDataLink*> links;
    for (int round = 0; round < 1000; ++round) {
      for (int k = 0; k < 300; ++k) links.push_back(new CWEXDataLink(node));
      for (CWEXDataLink* link : links)
        if (link->PeekVroNode() != static_cast<IVroNode*>(node)) ++mixed_up;
      // Half go now, half in the next round: the free slots and the fresh ones are both in use.
      for (size_t k = 0; k < links.size(); k += 2) delete links[k];
      std::vector<CWEXDataLink*> kept;
      for (size_t k = 1; k < links.size(); k += 2) kept.push_back(links[k]);
      links.swap(kept);
    }
    for (CWEXDataLink* link : links) delete link;
  };
  std::thread other(work, nodes[1]);
  work(nodes[0]);
  other.join();
  EXPECT_EQ(mixed_up.load(), 0);
  EXPECT_EQ(nodes[0]->ref_count(), before[0]);
  EXPECT_EQ(nodes[1]->ref_count(), before[1]);
}

}  // namespace
