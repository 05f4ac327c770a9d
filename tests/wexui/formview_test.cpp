// The form view hosting a tree: the tree kept filling the view with its margins, the frame's
// edit commands given to a focused edit control, and the view's own answers elsewhere.
#include "host_fixture.h"

namespace {

using namespace wexhost;

class FormViewTest : public HostTest {
 protected:
  void SetUp() override {
    ModuleFixture::SetUp();
    Build();
  }
  CWnd* Field(UINT id) { return form_->GetDlgItem(id); }
  std::wstring Text(UINT id) {
    CString text;
    Field(id)->GetWindowText(text);
    return std::wstring(text);
  }
};

TEST_F(FormViewTest, TreeFillsTheViewWithMarginsAndFollowsTheFrame) {
  CRect client;
  form_->GetClientRect(&client);
  EXPECT_EQ(TreeRect(), CRect(3, 3, client.Width() - 3, client.Height() - 3)) << "placed on initial update";
  EXPECT_EQ(tree_->GetCount(), 6u) << "the initial update built the tree";

  form_->SetTreeSize(200, 100);
  EXPECT_EQ(TreeRect(), CRect(3, 3, 197, 97));
  EXPECT_EQ(form_->GetTotalSize(), CSize(194, 94)) << "the scroll size is the tree's size";

  const int moves = tree_->moves;
  form_->SetTreeSize(200, 100);
  EXPECT_EQ(tree_->moves, moves) << "the same size again moves nothing";

  frame_->MoveWindow(0, 0, 500, 420);
  form_->GetClientRect(&client);
  EXPECT_EQ(TreeRect(), CRect(3, 3, client.Width() - 3, client.Height() - 3)) << "the tree follows the frame";
}

TEST_F(FormViewTest, TreeLowerThanTheMarginKeepsItsTop) {
  tree_->MoveWindow(0, 20, 50, 50);
  form_->SetTreeSize(200, 100);
  EXPECT_EQ(TreeRect(), CRect(3, 20, 197, 97));
  EXPECT_EQ(form_->GetTotalSize(), CSize(194, 77));
}

TEST_F(FormViewTest, MinimisedFrameLeavesTheTreeAndGetsASystemMenu) {
  const CRect before = TreeRect();
  const int moves = tree_->moves;
  frame_->ModifyStyle(WS_SYSMENU, 0);
  frame_->ShowWindow(SW_MINIMIZE);
  ASSERT_TRUE(frame_->IsIconic());
  form_->SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(250, 150));
  EXPECT_EQ(TreeRect(), before);
  EXPECT_EQ(tree_->moves, moves);
  EXPECT_TRUE(frame_->GetStyle() & WS_SYSMENU);
  form_->SetTreeSize(250, 150);
  EXPECT_EQ(TreeRect(), before) << "a minimised frame is never laid out";
}

TEST_F(FormViewTest, EditCommandsWorkOnTheFocusedField) {
  CEdit* name = static_cast<CEdit*>(Field(IDC_FORM_NAME));
  name->SetWindowText(L"Reactor");
  name->SetFocus();
  name->SetSel(0, 0);
  EXPECT_EQ(StateOf(ID_EDIT_CUT), false) << "nothing selected";
  EXPECT_EQ(StateOf(ID_EDIT_COPY), false);
  name->SetSel(0, 3);
  EXPECT_EQ(StateOf(ID_EDIT_CUT), true);
  EXPECT_EQ(StateOf(ID_EDIT_COPY), true);

  Command(ID_EDIT_CUT);
  EXPECT_EQ(Text(IDC_FORM_NAME), L"ctor");
  EXPECT_EQ(StateOf(ID_EDIT_PASTE), true) << "the clipboard holds text";
  name->SetSel(4, 4);
  Command(ID_EDIT_PASTE);
  EXPECT_EQ(Text(IDC_FORM_NAME), L"ctorRea");
  name->SetSel(0, 4);
  Command(ID_EDIT_COPY);
  name->SetSel(7, 7);
  Command(ID_EDIT_PASTE);
  EXPECT_EQ(Text(IDC_FORM_NAME), L"ctorReactor");
}

TEST_F(FormViewTest, PasteIsRefusedToAReadOnlyField) {
  CEdit* name = static_cast<CEdit*>(Field(IDC_FORM_NAME));
  name->SetWindowText(L"Pump");
  name->SetFocus();
  name->SetSel(0, 4);
  Command(ID_EDIT_COPY);

  CEdit* note = static_cast<CEdit*>(Field(IDC_FORM_NOTE));
  note->SetWindowText(L"fixed");
  note->SetFocus();
  note->SetSel(0, 5);
  EXPECT_EQ(StateOf(ID_EDIT_PASTE), false);
  EXPECT_EQ(StateOf(ID_EDIT_CUT), false) << "cutting would change it too";
  EXPECT_EQ(StateOf(ID_EDIT_COPY), true) << "copying leaves it as it is";
  Command(ID_EDIT_PASTE);
  Command(ID_EDIT_CUT);
  EXPECT_EQ(Text(IDC_FORM_NOTE), L"fixed");
}

TEST_F(FormViewTest, OtherFocusAsksTheViewAndNoFocusDisables) {
  tree_->SetFocus();
  EXPECT_EQ(StateOf(ID_EDIT_PASTE), false);
  EXPECT_EQ(StateOf(ID_EDIT_CUT), false);
  form_->can_paste = TRUE;
  form_->can_cut = TRUE;
  EXPECT_EQ(StateOf(ID_EDIT_PASTE), true);
  EXPECT_EQ(StateOf(ID_EDIT_CUT), true);
  EXPECT_EQ(StateOf(ID_EDIT_COPY), false);
  form_->can_copy = TRUE;
  EXPECT_EQ(StateOf(ID_EDIT_COPY), true);

  ::SetFocus(nullptr);
  EXPECT_EQ(StateOf(ID_EDIT_PASTE), false);
  EXPECT_EQ(StateOf(ID_EDIT_CUT), false);
  EXPECT_EQ(StateOf(ID_EDIT_COPY), false);
}

// Windows whose class names begin with or contain "Edit" are not edit controls.
TEST_F(FormViewTest, OnlyTheEditClassCountsAsAnEditControl) {
  form_->can_copy = FALSE;
  for (LPCWSTR cls : {L"EditX", L"Editor", L"RichEdit20W", L"MyEditBox"}) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = ::DefWindowProcW;
    wc.lpszClassName = cls;
    ::RegisterClassW(&wc);
    HWND hwnd = ::CreateWindowExW(0, cls, L"", WS_CHILD | WS_VISIBLE, 0, 0, 20, 20, form_->m_hWnd, nullptr,
                                  nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr) << cls;
    ::SetWindowTextW(hwnd, L"text");
    ::SendMessageW(hwnd, EM_SETSEL, 0, 4);
    ::SetFocus(hwnd);
    EXPECT_EQ(StateOf(ID_EDIT_COPY), false) << cls;
    ::DestroyWindow(hwnd);
  }
  HWND edit = ::CreateWindowExW(0, L"EDIT", L"text", WS_CHILD | WS_VISIBLE, 0, 0, 20, 20, form_->m_hWnd,
                                nullptr, nullptr, nullptr);
  ::SendMessageW(edit, EM_SETSEL, 0, 4);
  ::SetFocus(edit);
  EXPECT_EQ(StateOf(ID_EDIT_COPY), true) << "the edit class asked for in capitals";
}

TEST_F(FormViewTest, TreeCommandsAndHelpIdThroughTheView) {
  EXPECT_EQ(StateOf(ID_WEXGOTOITEM), true) << "the tree's command, through the view";
  form_->m_nIDHelp = 4711;
  EXPECT_EQ(form_->SendMessage(WM_HELPHITTEST, 0, 0), 4711);
}

// Shift+F1 and a click on the tree: the tree has no help context of its own, so the view's help
// id goes to the application's help, and the click selects nothing.
TEST_F(FormViewTest, HelpModeClickOnTheTreeGivesTheViewsHelp) {
  form_->m_nIDHelp = 4711;
  ACCEL shift_f1{FVIRTKEY | FSHIFT, VK_F1, ID_CONTEXT_HELP};
  frame_->m_hAccelTable = ::CreateAcceleratorTableW(&shift_f1, 1);
  tree_->Expand(tree_->GetRootItem(), TVE_EXPAND);
  tree_->SelectItem(ItemOf(plant_));
  tree_->SetFocus();
  CRect row;
  tree_->GetItemRect(ItemOf(valve_), &row, TRUE);
  tree_->ClientToScreen(&row);
  user_->press(VK_F1, standin::kShift);
  user_->script([&](standin::SimulatedUser& u) { u.click(row.CenterPoint()); });
  // The frame's accelerators come through the framework's pre-translation.
  MSG msg;
  while (::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE) && msg.message != WM_QUIT && AfxPumpMessage()) {
  }
  ASSERT_EQ(standin::observe::help_calls().size(), 1u);
  EXPECT_EQ(standin::observe::help_calls()[0].data, 4711u);
  EXPECT_EQ(standin::observe::help_calls()[0].command, static_cast<UINT>(HELP_CONTEXT));
  EXPECT_EQ(Selected(), plant_) << "the click asked for help and chose no item";
  ::DestroyAcceleratorTable(frame_->m_hAccelTable);
  frame_->m_hAccelTable = nullptr;
}

// An assistive client asks the view about what the user points at: the view's child windows are its
// children, named by their texts and found by their places on the screen.
TEST_F(FormViewTest, AssistiveClientFindsAndNamesTheChildWindowUnderTheCursor) {
  long count = 0;
  ASSERT_EQ(form_->get_accChildCount(&count), S_OK);
  long windows = 0;
  for (CWnd* child = form_->GetWindow(GW_CHILD); child != nullptr; child = child->GetWindow(GW_HWNDNEXT))
    ++windows;
  EXPECT_EQ(count, windows);
  EXPECT_GE(count, 3) << "the two fields and the tree";

  auto child_under = [&](CWnd* wnd) {
    CRect r;
    wnd->GetWindowRect(&r);
    user_->mouse_move(r.CenterPoint());
    user_->pump_until_idle();
    POINT cursor;
    ::GetCursorPos(&cursor);
    VARIANT hit{};
    EXPECT_EQ(form_->accHitTest(cursor.x, cursor.y, &hit), S_OK);
    EXPECT_EQ(hit.vt, VT_I4);
    long left = 0, top = 0, width = 0, height = 0;
    EXPECT_EQ(form_->accLocation(&left, &top, &width, &height, hit), S_OK);
    EXPECT_EQ(CRect(left, top, left + width, top + height), r) << "the child found is the window pointed at";
    return hit;
  };
  Field(IDC_FORM_NAME)->SetWindowText(L"Reactor 2");
  VARIANT field = child_under(Field(IDC_FORM_NAME));
  BSTR name = nullptr;
  ASSERT_EQ(form_->get_accName(field, &name), S_OK);
  EXPECT_EQ(std::wstring(name), L"Reactor 2");
  ::SysFreeString(name);
  VARIANT tree = child_under(tree_.get());
  EXPECT_NE(tree.lVal, field.lVal);
  IDispatch* object = reinterpret_cast<IDispatch*>(1);
  EXPECT_EQ(form_->get_accChild(tree, &object), S_FALSE) << "a child window is an element here";
  EXPECT_EQ(object, nullptr);

  // The view itself, a child it does not have, and a point outside it.
  VARIANT self{};
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  long left = 0, top = 0, width = 0, height = 0;
  ASSERT_EQ(form_->accLocation(&left, &top, &width, &height, self), S_OK);
  CRect view;
  form_->GetWindowRect(&view);
  EXPECT_EQ(CRect(left, top, left + width, top + height), view);
  VARIANT missing = self;
  missing.lVal = count + 1;
  EXPECT_EQ(form_->get_accName(missing, &name), E_INVALIDARG);
  VARIANT hit{};
  EXPECT_EQ(form_->accHitTest(view.right + 50, view.top, &hit), S_FALSE);
  EXPECT_EQ(hit.vt, VT_EMPTY);
}

class PlainView : public CView {
 public:
  void OnDraw(CDC*) override {}
};

TEST_F(FormViewTest, LeavingTheViewTakesTheTreesCommandsOffTheMenuBar) {
  frame_->SetActiveView(form_);
  auto* other = new PlainView;
  ASSERT_TRUE(other->Create(nullptr, nullptr, WS_CHILD, CRect(0, 0, 10, 10), frame_, AFX_IDW_PANE_FIRST + 1));
  tree_->menu_clears = 0;
  AfxNotifyViewOfFrameActivation(frame_, FALSE);
  EXPECT_EQ(tree_->menu_clears, 0) << "only the frame's activation changed";
  frame_->SetActiveView(other);
  EXPECT_EQ(tree_->menu_clears, 1);
  frame_->SetActiveView(form_);
  EXPECT_EQ(tree_->menu_clears, 1) << "activation clears nothing";
}

}  // namespace
