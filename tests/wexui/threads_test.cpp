// Two threads, each with a user interface of its own: a frame with a form and a tree over the thread's
// own model, changed (also from the host's hooks while the tree updates), compared in full and
// rebuilt; the go-to dialog opened and typed into; list boxes filled and searched. Every change of
// either model reaches both threads' trees (the notification server is one for the process), so the
// other thread's changes arrive as messages sent across threads while a thread works. One thread ends
// while the other goes on. Each thread checks its own tree against a fresh build after every round;
// the results do not depend on how the threads interleave.
#include "host_fixture.h"
#include "tree_engine_fixture.h"

#include "standin_com.h"

#include <cwctype>
#include <random>
#include <set>
#include <thread>

namespace {

using enginetest::CEngineTree;
using enginetest::Describe;
using enginetest::N;
using enginetest::Pump;
using wexhost::CHostForm;

// A frame that runs a step of the thread's script when a message it posted to itself arrives: how a
// thread without the simulated user acts inside a modal loop.
class CScriptFrame : public CFrameWnd {
 public:
  static constexpr UINT kStep = WM_APP + 7;
  std::function<void()> step;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == kStep) {
      if (step) step();
      return 0;
    }
    return CFrameWnd::WindowProc(message, wParam, lParam);
  }
};

// The go-to dialog of this thread while it is open, or null.
HWND OpenGotoDialog() {
  HWND found = nullptr;
  ::EnumThreadWindows(
      ::GetCurrentThreadId(),
      [](HWND hwnd, LPARAM param) -> BOOL {
        if (::GetDlgItem(hwnd, IDC_WEXGOTO_LIST) == nullptr) return TRUE;
        *reinterpret_cast<HWND*>(param) = hwnd;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

std::wstring Upper(std::wstring_view text) {
  std::wstring out(text);
  for (wchar_t& c : out) c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
  return out;
}

// One thread's user interface and what it does with it.
class ThreadUi {
 public:
  ThreadUi(unsigned seed, int rounds) : seed_(seed), rounds_(rounds) {}

  void Run() {
    ::CoInitialize(nullptr);
    rng_.seed(seed_);
    Build();
    for (int round = 0; round < rounds_ && !failed_; ++round) {
      hook_budget_ = round % 2 == 0 ? 3 : 0;
      Change(round);
      Pump();
      hook_budget_ = 0;
      Pump();
      Check(round);
      if (round % 4 == 1) Goto(round);
      if (round % 5 == 2) Lists(round);
    }
    TearDown();
    ::CoUninitialize();
  }

 private:
  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  CVroModelNode* AnyNode() { return nodes_[static_cast<size_t>(Pick(static_cast<int>(nodes_.size())))]; }
  CVroModelNode* AnyButRoot() {
    return nodes_[1 + static_cast<size_t>(Pick(static_cast<int>(nodes_.size()) - 1))];
  }
  // Names that repeat, some only differing in case, so that go-to lines hold several items.
  std::wstring NewName() {
    static constexpr const wchar_t* kStems[] = {L"Pump", L"PUMP",  L"Valve", L"Tank",
                                                L"tank", L"Motor", L"Line"};
    return std::wstring(kStems[Pick(7)]) + (Pick(3) == 0 ? L"" : std::to_wstring(Pick(40)));
  }
  // The host's hooks change its model while the tree asks them (on every other round, a few times):
  // the changes reach the other thread's trees while this thread's tree is in the middle of an
  // update, and the other thread's changes reach this one then. Their own generator keeps the
  // thread's sequence the same however the threads interleave.
  void ChangeFromHook() {
    if (hook_budget_ <= 0 || hook_rng_() % 3 != 0) return;
    --hook_budget_;
    CVroModelNode* node = nodes_[hook_rng_() % nodes_.size()];
    switch (hook_rng_() % 3) {
      case 0:
        model_->rename(node, L"H" + std::to_wstring(hook_rng_() % 50));
        break;
      case 1:
        model_->set_state(node, static_cast<WORD>(hook_rng_() % 4));
        break;
      case 2:
        nodes_.push_back(model_->insert_node(node, L"Hooked"));
        break;
    }
  }
  void Forget(CVroModelNode* gone) {
    std::erase_if(nodes_, [gone](CVroModelNode* n) { return n == gone || gone->is_ancestor_of(n); });
  }

  void Build() {
    model_ = std::make_unique<CVroModel>();
    nodes_ = {model_->root()};
    model_->set_silent(true);
    for (int i = 0; i < 120; ++i) nodes_.push_back(model_->insert_node(AnyNode(), NewName()));
    model_->set_silent(false);
    frame_ = new CScriptFrame;
    ASSERT_TRUE(
        frame_->Create(nullptr, L"Thread host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 400, 300)));
    form_ = new CHostForm;
    ASSERT_TRUE(form_->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), frame_,
                              AFX_IDW_PANE_FIRST));
    tree_ = std::make_unique<CEngineTree>();
    tree_->root = N(model_->root());
    hook_rng_.seed(seed_ * 7919);
    tree_->on_name = [this](IVroNode*) { ChangeFromHook(); };
    tree_->on_state = [this](IVroNode*) { ChangeFromHook(); };
    tree_->around_update = [this] { ChangeFromHook(); };
    ASSERT_TRUE(tree_->Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | TVS_HASBUTTONS | TVS_LINESATROOT,
                              CRect(0, 30, 100, 130), form_, wexhost::IDC_FORM_TREE));
    form_->tree = tree_.get();
    frame_->RecalcLayout();
    form_->OnInitialUpdate();
    tree_->UpdateAllTree(true);
    Pump();
  }

  void TearDown() {
    if (frame_ != nullptr && ::IsWindow(frame_->m_hWnd)) frame_->DestroyWindow();
    tree_.reset();
    model_.reset();
  }

  // One change of the model (every tree hears it), a full comparison or a rebuild.
  void Change(int round) {
    switch (Pick(8)) {
      case 0:
      case 1:
        nodes_.push_back(model_->insert_node(AnyNode(), NewName()));
        break;
      case 2: {
        CVroModelNode* node = AnyButRoot();
        Forget(node);
        model_->delete_node(node);
        if (nodes_.size() < 20) nodes_.push_back(model_->insert_node(model_->root(), NewName()));
        break;
      }
      case 3: {
        CVroModelNode* node = AnyButRoot();
        CVroModelNode* parent = AnyNode();
        if (parent != node && !node->is_ancestor_of(parent)) model_->move_node(node, parent, nullptr);
        break;
      }
      case 4:
        model_->rename(AnyNode(), NewName());
        model_->set_state(AnyNode(), static_cast<WORD>(Pick(4)));
        break;
      case 5: {
        // Changed without a word, then compared in full.
        model_->set_silent(true);
        model_->rename(AnyNode(), NewName());
        model_->set_silent(false);
        model_->refresh();
        break;
      }
      case 6:
        tree_->UpdateAllTree(true);
        break;
      case 7:
        for (int k = 0; k <= round % 3; ++k) tree_->PostMessage(WM_WEXINVALIDITEM, 0, 0);
        break;
    }
    if (Pick(3) == 0)
      if (HTREEITEM h = tree_->ItemOf(AnyNode())) tree_->Expand(h, TVE_EXPAND);
  }

  // What a tree built afresh over this thread's model shows now.
  std::string FreshBuild() {
    auto fresh = std::make_unique<CEngineTree>();
    fresh->root = N(model_->root());
    EXPECT_TRUE(fresh->Create(WS_CHILD | TVS_HASBUTTONS | TVS_LINESATROOT, CRect(0, 0, 100, 100), form_, 77));
    fresh->UpdateAllTree(false);
    std::string text = Describe(*fresh);
    fresh.reset();
    return text;
  }

  void Check(int round) {
    const std::string shown = Describe(*tree_);
    const std::string fresh = FreshBuild();
    if (shown != fresh) {
      ADD_FAILURE() << "seed " << seed_ << " round " << round
                    << ": the tree differs from a fresh build\n--- shown\n"
                    << shown << "--- fresh\n"
                    << fresh;
      failed_ = true;
    }
    EXPECT_EQ(tree_->live_links, tree_->ItemCount()) << "seed " << seed_ << " round " << round;
  }

  // The go-to dialog: typed into (the beginning of a name the tree shows), stepped with Next, and
  // confirmed; the tree follows. One line per name, whatever its case.
  void Goto(int round) {
    std::set<std::wstring> names;
    for (CVroModelNode* n : nodes_) names.insert(Upper(n->name()));
    CVroModelNode* target = AnyNode();
    const std::wstring typed(target->name().substr(0, std::min<size_t>(3, target->name().size())));
    int lines = -1;
    std::wstring chosen;
    bool opened = false;
    frame_->step = [&] {
      HWND dialog = OpenGotoDialog();
      if (dialog == nullptr) {
        ADD_FAILURE() << "seed " << seed_ << " round " << round << ": no go-to dialog open";
        ::PostQuitMessage(0);
        return;
      }
      opened = true;
      lines = static_cast<int>(::SendDlgItemMessageW(dialog, IDC_WEXGOTO_LIST, LB_GETCOUNT, 0, 0));
      HWND field = ::GetDlgItem(dialog, IDC_WEXGOTO_TEXT);
      for (wchar_t c : typed) ::SendMessageW(field, WM_CHAR, c, 1);
      HWND next = ::GetDlgItem(dialog, IDC_WEXGOTO_NEXT);
      if (::IsWindowEnabled(next))
        ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_WEXGOTO_NEXT, BN_CLICKED),
                       reinterpret_cast<LPARAM>(next));
      if (HTREEITEM h = tree_->GetSelectedItem()) chosen = tree_->GetItemText(h).GetString();
      ::PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    };
    frame_->PostMessage(CScriptFrame::kStep, 0, 0);
    frame_->SendMessage(WM_COMMAND, ID_WEXGOTOITEM, 0);
    frame_->step = nullptr;
    ASSERT_TRUE(opened) << "seed " << seed_ << " round " << round;
    EXPECT_EQ(lines, static_cast<int>(names.size()))
        << "seed " << seed_ << " round " << round << ": one line per name";
    EXPECT_EQ(Upper(chosen.substr(0, typed.size())), Upper(typed))
        << "seed " << seed_ << " round " << round << ": the tree follows the typed text";
    if (HTREEITEM h = tree_->GetSelectedItem()) {
      EXPECT_EQ(std::wstring(tree_->GetItemText(h).GetString()), chosen)
          << "seed " << seed_ << " round " << round << ": OK keeps the chosen item";
    }
  }

  // Sorted list boxes filled with thousands of lines, searched exactly and by beginning, emptied and
  // destroyed, so that the memory a list lets go waits on this thread for the next one.
  void Lists(int round) {
    for (int pass = 0; pass < 2; ++pass) {
      CListBox list;
      ASSERT_TRUE(
          list.Create(WS_CHILD | LBS_SORT | LBS_HASSTRINGS, CRect(0, 0, 100, 100), frame_, 900 + pass));
      const int count = 1500 + 500 * pass + 10 * round;
      std::vector<std::wstring> texts;
      for (int i = 0; i < count; ++i) texts.push_back(L"Item " + std::to_wstring((i * 7919) % count));
      for (const std::wstring& t : texts) list.AddString(t.c_str());
      EXPECT_EQ(list.GetCount(), count);
      for (int k = 0; k < 20; ++k) {
        const std::wstring& t = texts[static_cast<size_t>(Pick(count))];
        const int line = list.FindStringExact(-1, Upper(t).c_str());
        ASSERT_NE(line, LB_ERR) << "seed " << seed_ << " round " << round;
        CString text;
        list.GetText(line, text);
        EXPECT_EQ(std::wstring(text.GetString()), t);
      }
      EXPECT_EQ(list.FindString(-1, L"item 1"), list.FindStringExact(-1, L"Item 1"));
      EXPECT_EQ(list.FindStringExact(-1, L"Item x"), LB_ERR);
      if (pass == 0) list.ResetContent();
      list.DestroyWindow();
    }
  }

  unsigned seed_;
  int rounds_;
  bool failed_ = false;
  std::mt19937 rng_;
  std::mt19937 hook_rng_;
  int hook_budget_ = 0;  // changes the hooks may still make
  std::unique_ptr<CVroModel> model_;
  std::vector<CVroModelNode*> nodes_;
  CScriptFrame* frame_ = nullptr;
  CHostForm* form_ = nullptr;
  std::unique_ptr<CEngineTree> tree_;
};

class TwoThreadsTest : public ModuleFixture {
 protected:
  void SetUp() override {
    ModuleFixture::SetUp();
    UseOwnResources();
    live_before_ = CVroModel::live_objects();
    CVroModel::clear_ref_faults();
  }
  void TearDown() override {
    LeaveOwnResources();
    ModuleFixture::TearDown();
    EXPECT_EQ(CVroModel::live_objects(), live_before_);
    EXPECT_EQ(CVroModel::ref_fault_count(), 0);
  }
  long live_before_ = 0;
};

// The first thread ends halfway through the second's rounds; a third starts after it and ends with
// the second still going, so a thread's end meets both a thread that goes on and one that starts.
// Strings made on this thread are freed by the first, and everything the threads made is given back
// when they end.
TEST_F(TwoThreadsTest, EachThreadsTreeFollowsItsModelWhileTheOtherWorksAndEnds) {
  const LONG strings = standin::live_bstrs(), objects = standin::live_com_objects();
  std::vector<BSTR> handed;
  for (int k = 0; k < 40; ++k)
    handed.push_back(::SysAllocString(k % 2 == 0 ? L"short" : L"a longer string to free"));
  ThreadUi first(1, 12), second(2, 36), third(3, 12);
  std::thread b([&] { second.Run(); });
  std::thread a([&] {
    first.Run();
    for (BSTR s : handed) ::SysFreeString(s);
  });
  a.join();
  std::thread c([&] { third.Run(); });
  c.join();
  b.join();
  EXPECT_EQ(standin::live_bstrs(), strings);
  EXPECT_EQ(standin::live_com_objects(), objects);
}

}  // namespace
