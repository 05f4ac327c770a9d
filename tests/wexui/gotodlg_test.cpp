// The go-to dialog run by the tree's go-to command: typed, browsed in its list, stepping through
// items whose names differ only in case, confirmed or cancelled; and a tree that changes or goes
// away while the dialog is open.
#include "host_fixture.h"

#include <functional>

namespace {

using namespace wexhost;

class GotoTest : public HostTest {
 protected:
  void SetUp() override {
    ModuleFixture::SetUp();
    Build();
    tree_->SetFocus();
  }
  // The dialog's window while it is open.
  static HWND Dialog() {
    HWND active = ::GetActiveWindow();
    return ::GetDlgItem(active, IDC_WEXGOTO_LIST) != nullptr ? active : nullptr;
  }
  static HWND Control(int id) { return ::GetDlgItem(Dialog(), id); }
  static POINT Centre(HWND hwnd) {
    RECT r;
    ::GetWindowRect(hwnd, &r);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  static void ClickNext(standin::SimulatedUser& u) { u.click(Centre(Control(IDC_WEXGOTO_NEXT))); }
  // Clicks into the edit field, the caret at the end of its text.
  static void BackToField(standin::SimulatedUser& u) {
    u.click(Centre(Control(IDC_WEXGOTO_TEXT)));
    u.press(VK_END);
  }
  static bool NextEnabled() { return ::IsWindowEnabled(Control(IDC_WEXGOTO_NEXT)) != FALSE; }
  static std::wstring Field() {
    wchar_t text[64] = {};
    ::GetWindowTextW(Control(IDC_WEXGOTO_TEXT), text, 64);
    return text;
  }
  static std::vector<std::wstring> Lines() {
    std::vector<std::wstring> lines;
    HWND list = Control(IDC_WEXGOTO_LIST);
    const int n = static_cast<int>(::SendMessageW(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
      wchar_t text[64] = {};
      ::SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
      lines.emplace_back(text);
    }
    return lines;
  }
  static int CurSel() {
    return static_cast<int>(::SendMessageW(Control(IDC_WEXGOTO_LIST), LB_GETCURSEL, 0, 0));
  }
  // Runs the go-to command as the frame's menu would.
  void RunGoto() { Command(ID_WEXGOTOITEM); }
  // The dialog's lines, read as soon as it is open; then it is cancelled.
  std::vector<std::wstring> ListedLines() {
    std::vector<std::wstring> lines;
    user_->script([&](standin::SimulatedUser& u) {
      lines = Lines();
      u.press(VK_ESCAPE);
    });
    RunGoto();
    return lines;
  }
  // The watchdog stops with the script's last step when the script is to run dry (cancel).
  void ThenRunDry() {
    user_->script([this](standin::SimulatedUser&) { ::KillTimer(nullptr, watchdog_); });
  }
  size_t ErrorBeeps() {
    size_t n = 0;
    for (UINT b : standin::beeps()) n += b == 0xFFFFFFFF ? 1 : 0;
    return n;
  }
};

TEST_F(GotoTest, TypedPrefixStepsThroughNamesAlikeButForCaseAndConfirms) {
  std::vector<std::wstring> lines;
  std::vector<CVroModelNode*> seen;
  std::vector<bool> next;
  user_->script([&](standin::SimulatedUser& u) {
    lines = Lines();
    next.push_back(NextEnabled());
    u.type_text(L"pu");
  });
  user_->script([&](standin::SimulatedUser& u) {
    seen.push_back(Selected());
    next.push_back(NextEnabled());
    ClickNext(u);
  });
  user_->script([&](standin::SimulatedUser& u) {
    seen.push_back(Selected());
    ClickNext(u);  // past the last item of the name: back to the first
  });
  user_->script([&](standin::SimulatedUser& u) {
    seen.push_back(Selected());
    ClickNext(u);
  });
  user_->script([&](standin::SimulatedUser& u) {
    seen.push_back(Selected());
    BackToField(u);
    u.type_text(L"\b\b");
  });
  user_->script([&](standin::SimulatedUser& u) {
    seen.push_back(Selected());
    u.type_text(L"Pu");  // the line remembers the item the button reached
  });
  user_->script([&](standin::SimulatedUser& u) {
    seen.push_back(Selected());
    u.type_text(L"mp");
  });
  user_->script([&](standin::SimulatedUser& u) {
    lines.push_back(Field());
    u.press(VK_RETURN);
  });
  tree_->SelectItem(ItemOf(tank_));
  RunGoto();
  EXPECT_EQ(lines, (std::vector<std::wstring>{L"root", L"Plant", L"Pump", L"Valve", L"Tank", L"Pump"}))
      << "one line per name";
  EXPECT_EQ(next, (std::vector<bool>{false, true}));
  EXPECT_EQ(seen, (std::vector<CVroModelNode*>{pump_, pump2_, pump_, pump2_, plant_, pump2_}));
  EXPECT_EQ(Selected(), pump2_) << "OK keeps the chosen item";
  EXPECT_EQ(ErrorBeeps(), 0u);
}

TEST_F(GotoTest, BrowsingTheListMovesTheCheckAndTheTree) {
  std::vector<CVroModelNode*> seen;
  std::wstring field;
  bool next = true;
  std::vector<int> checks;
  user_->script([&](standin::SimulatedUser& u) {
    u.press(VK_TAB);  // into the list
    for (int i = 0; i < 4; ++i) u.press(VK_DOWN);
  });
  user_->script([&](standin::SimulatedUser& u) {
    seen.push_back(Selected());
    field = Field();
    next = NextEnabled();
    HWND list = Control(IDC_WEXGOTO_LIST);
    for (int i = 0; i < 5; ++i) {
      CCheckListBox* box = static_cast<CCheckListBox*>(CWnd::FromHandle(list));
      checks.push_back(box->GetCheck(i));
    }
    RECT r;
    ::SendMessageW(list, LB_GETITEMRECT, 4, reinterpret_cast<LPARAM>(&r));
    POINT p{(r.left + r.right) / 2 + 10, (r.top + r.bottom) / 2};
    ::ClientToScreen(list, &p);
    u.double_click(p);
  });
  user_->script([&](standin::SimulatedUser& u) {
    seen.push_back(Selected());
    u.press(VK_RETURN);
  });
  tree_->SelectItem(ItemOf(plant_));
  RunGoto();
  EXPECT_EQ(field, L"Valve") << "the chosen line's name in the field";
  EXPECT_FALSE(next) << "one item of that name";
  EXPECT_EQ(checks, (std::vector<int>{0, 0, 0, 1, 0}));
  EXPECT_EQ(seen, (std::vector<CVroModelNode*>{valve_, tank_})) << "the tree follows the chosen line";
  EXPECT_EQ(Selected(), tank_);
}

// The same dialog object opened twice lists the tree afresh each time, and its lines step
// through their own items again.
TEST_F(GotoTest, DialogOpenedAgainListsAfresh) {
  CWEXGotoDlg dialog(tree_.get(), nullptr);
  std::vector<std::vector<std::wstring>> lines;
  std::vector<CVroModelNode*> seen;
  for (int round = 0; round < 2; ++round) {
    user_->script([&](standin::SimulatedUser& u) {
      lines.push_back(Lines());
      u.type_text(L"pu");
    });
    user_->script([&](standin::SimulatedUser& u) {
      seen.push_back(Selected());
      ClickNext(u);
    });
    user_->script([&](standin::SimulatedUser& u) {
      seen.push_back(Selected());
      BackToField(u);
      u.press(VK_RETURN);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.GetLink(), tree_->GetItemData(ItemOf(pump2_)));
  }
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], (std::vector<std::wstring>{L"root", L"Plant", L"Pump", L"Valve", L"Tank"}));
  EXPECT_EQ(lines[1], lines[0]);
  EXPECT_EQ(seen, (std::vector<CVroModelNode*>{pump_, pump2_, pump_, pump2_}));
}

TEST_F(GotoTest, CancelPutsBackTheSelectionAndUnknownTextBeepsOnOk) {
  bool still_open = false;
  std::vector<CVroModelNode*> seen;
  int cursel = 0;
  user_->script([&](standin::SimulatedUser& u) { u.type_text(L"va"); });
  user_->script([&](standin::SimulatedUser& u) {
    seen.push_back(Selected());
    u.type_text(L"z");  // no name begins with "vaz"
  });
  std::wstring limited;
  user_->script([&](standin::SimulatedUser& u) {
    cursel = CurSel();
    u.type_text(L"xyzw");  // past the longest name's length
  });
  user_->script([&](standin::SimulatedUser& u) {
    limited = Field();
    u.press(VK_RETURN);
  });
  user_->script([&](standin::SimulatedUser& u) {
    still_open = Dialog() != nullptr;
    u.press(VK_ESCAPE);
  });
  tree_->SelectItem(ItemOf(tank_));
  RunGoto();
  EXPECT_EQ(seen, (std::vector<CVroModelNode*>{valve_}));
  EXPECT_EQ(cursel, -1);
  EXPECT_EQ(limited, L"vazxy") << "no more characters than the longest name has";
  EXPECT_TRUE(still_open) << "OK with nothing chosen";
  EXPECT_EQ(ErrorBeeps(), 1u);
  EXPECT_EQ(Selected(), tank_) << "Cancel puts back what was selected before";
}

TEST_F(GotoTest, CommandIsDisabledOnAnEmptyTree) {
  EXPECT_EQ(StateOf(ID_WEXGOTOITEM), true);
  tree_->DeleteAllItems();
  EXPECT_EQ(StateOf(ID_WEXGOTOITEM), false);
}

TEST_F(GotoTest, ItemsDeletedWhileOpenAreNeitherSelectedNorTouched) {
  user_->script([&](standin::SimulatedUser& u) {
    model_->delete_node(pump2_);
    pump2_ = nullptr;
    u.type_text(L"pu");
  });
  user_->script([&](standin::SimulatedUser& u) {
    ClickNext(u);  // the second pump is gone: the tree keeps the first
  });
  std::vector<CVroModelNode*> seen;
  user_->script([&](standin::SimulatedUser& u) {
    seen.push_back(Selected());
    model_->delete_node(pump_);
    pump_ = nullptr;
    ClickNext(u);
  });
  user_->script([&](standin::SimulatedUser& u) {
    BackToField(u);
    u.press(VK_RETURN);
  });
  tree_->SelectItem(ItemOf(tank_));
  RunGoto();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_NE(seen[0], nullptr) << "the first pump stays selected";
  EXPECT_EQ(tree_->GetCount(), 4u);
  EXPECT_EQ(ZFaultLog().size(), 0u) << "nothing to report";
}

TEST_F(GotoTest, TreeDestroyedWhileOpen) {
  user_->script([&](standin::SimulatedUser& u) { u.type_text(L"pu"); });
  user_->script([&](standin::SimulatedUser& u) {
    tree_->DestroyWindow();
    ClickNext(u);
    BackToField(u);
    u.type_text(L"\bl");
  });
  user_->script([&](standin::SimulatedUser& u) { u.press(VK_RETURN); });
  RunGoto();
  EXPECT_FALSE(::IsWindow(tree_->m_hWnd));
  EXPECT_EQ(ZFaultLog().size(), 0u);
}

// A host that names items its own way for the go-to list, and may change the model or close the
// tree while it does.
class CNamingTree : public CHostTree {
 public:
  int calls = 0;
  std::function<void(int)> during;  // given the number of the call, once the name is read
  CString GetStringNameForModif(CWEXDataLink* pLink) override {
    ++calls;
    const CString name = L"#" + CHostTree::GetStringNameForModif(pLink);
    if (during) during(calls);
    return name;
  }
};

class GotoNamingTest : public GotoTest {
 protected:
  std::unique_ptr<CHostTree> MakeTree() override { return std::make_unique<CNamingTree>(); }
  CNamingTree& Naming() { return static_cast<CNamingTree&>(*tree_); }
  std::vector<std::wstring> ListedLines() {
    Naming().calls = 0;
    return GotoTest::ListedLines();
  }
};

TEST_F(GotoNamingTest, HostNamesTheLinesAndMayChangeTheModelOrCloseTheTreeMeanwhile) {
  EXPECT_EQ(ListedLines(), (std::vector<std::wstring>{L"#root", L"#Plant", L"#Pump", L"#Valve", L"#Tank"}));

  // Items deleted while the second name is asked for are not listed, nor asked for.
  Naming().during = [&](int call) {
    if (call != 2) return;
    ASSERT_EQ(model_->delete_node(valve_), S_OK);
    ASSERT_EQ(model_->delete_node(tank_), S_OK);
    valve_ = tank_ = nullptr;
  };
  EXPECT_EQ(ListedLines(), (std::vector<std::wstring>{L"#root", L"#Plant", L"#Pump"}));
  EXPECT_EQ(Naming().calls, 4) << "root, Plant, Pump and PUMP";

  // The tree goes while its third name is asked for: the names given before are listed, and the
  // dialog still opens and closes.
  Naming().during = [this](int call) {
    if (call == 3) tree_->DestroyWindow();
  };
  EXPECT_EQ(ListedLines(), (std::vector<std::wstring>{L"#root", L"#Plant"}));
  EXPECT_EQ(Naming().calls, 3);
  EXPECT_FALSE(::IsWindow(tree_->m_hWnd));
  EXPECT_EQ(ZFaultLog().size(), 0u);
}

// A node that fails to give its name while the list is filled, with the tree's own naming: the
// failure reaches the host's error display, which may close the tree and delete nodes there. The list
// ends with the tree; nothing already let go is read.
std::function<void(HRESULT)> g_hostDisplay;
void HostDisplay(HRESULT status) {
  if (g_hostDisplay) g_hostDisplay(status);
}

TEST_F(GotoTest, FailingNameWhoseErrorDisplayClosesTheTreeEndsTheList) {
  // The failure alone: the node's line is empty, the others are listed, and it is reported.
  model_->inject_fault(N(valve_), VroOp::GetName, 1, E_OUTOFMEMORY);
  EXPECT_EQ(ListedLines(), (std::vector<std::wstring>{L"root", L"Plant", L"Pump", L"", L"Tank"}));
  EXPECT_FALSE(ZFaultLog().empty()) << "the failure is reported";

  // The display deletes a node whose item comes later: its link, let go, is not read.
  std::vector<HRESULT> shown;
  g_hostDisplay = [&](HRESULT status) {
    if (status == S_OK || tank_ == nullptr) return;
    shown.push_back(status);
    model_->delete_node(tank_);
    tank_ = nullptr;
  };
  WEXSETErrorDispay(&HostDisplay);
  model_->inject_fault(N(pump_), VroOp::GetName, 1, E_OUTOFMEMORY);
  EXPECT_EQ(ListedLines(), (std::vector<std::wstring>{L"root", L"Plant", L"", L"Valve", L"PUMP"}));
  EXPECT_EQ(shown, std::vector<HRESULT>{E_OUTOFMEMORY});

  // The display closes the tree and deletes nodes.
  shown.clear();
  g_hostDisplay = [&](HRESULT status) {
    if (status == S_OK) return;
    shown.push_back(status);
    tree_->DestroyWindow();
    model_->delete_node(plant_);  // its nodes are let go with the tree's links
    plant_ = pump_ = valve_ = pump2_ = tank_ = nullptr;
  };
  model_->inject_fault(N(pump_), VroOp::GetName, 1, E_OUTOFMEMORY);
  const std::vector<std::wstring> lines = ListedLines();
  WEXSETErrorDispay(nullptr);
  g_hostDisplay = nullptr;
  EXPECT_EQ(shown, std::vector<HRESULT>{E_OUTOFMEMORY});
  EXPECT_EQ(lines, (std::vector<std::wstring>{L"root", L"Plant"})) << "nothing listed after the tree closed";
  EXPECT_FALSE(::IsWindow(tree_->m_hWnd));
  EXPECT_EQ(CVroModel::ref_fault_count(), 0) << "no node read through a link let go";
}

// With the default error display the failure reaches the host through its fault reporting, which
// may close the tree as well.
TEST_F(GotoTest, FailingNameWhoseFaultReportClosesTheTreeEndsTheList) {
  int reports = 0;
  ZFaultSetCallback([&](const ZFaultLogEntry&) {
    if (++reports > 1) return;
    tree_->DestroyWindow();
    model_->delete_node(plant_);
    plant_ = pump_ = valve_ = pump2_ = tank_ = nullptr;
  });
  model_->inject_fault(N(pump_), VroOp::GetName, 1, E_OUTOFMEMORY);
  const std::vector<std::wstring> lines = ListedLines();
  ZFaultSetCallback(nullptr);
  EXPECT_GE(reports, 1);
  EXPECT_EQ(lines, (std::vector<std::wstring>{L"root", L"Plant"})) << "nothing listed after the tree closed";
  EXPECT_EQ(CVroModel::ref_fault_count(), 0) << "no node read through a link let go";
}

// Names that the list takes for the same text share a line however many names there are: names that
// differ only in case, and a name beyond ASCII that the list folds onto an ASCII one.
class GotoManyNamesTest : public GotoTest {
 protected:
  void Populate() override {
    plant_ = model_->insert_node(model_->root(), L"Plant");
    model_->insert_node(plant_, L"\u0131tem");  // a dotless i, which the list folds to I
    for (int i = 0; i < 3000; ++i) {
      model_->insert_node(plant_, L"Node " + std::to_wstring(i));
      if (i % 10 == 0) model_->insert_node(plant_, L"NODE " + std::to_wstring(i / 2));
    }
    model_->insert_node(plant_, L"ITEM");
    model_->insert_node(plant_, L"item");
  }
};

TEST_F(GotoManyNamesTest, NamesTheListTakesForOneShareALine) {
  const std::vector<std::wstring> lines = ListedLines();
  ASSERT_EQ(lines.size(), 3003u) << "root, Plant, the dotless item and 3,000 nodes";
  EXPECT_EQ(lines[2], L"\u0131tem");
  EXPECT_EQ(lines[3], L"Node 0");
  EXPECT_EQ(lines.back(), L"Node 2999");
}

}  // namespace
