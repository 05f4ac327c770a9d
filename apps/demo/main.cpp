// The demo host: a framework application with a frame, a status bar and a
// view. A simulated user works with it; every step prints what the windows
// saw and what the observation points report, and the run ends with a
// picture of the frame in demo-screen.png.
#include <afxext.h>
#include <afxgdi.h>
#include <afxwin.h>
#include <observation.h>
#include <simulated_user.h>

#include <cstdio>
#include <string>

namespace {

constexpr UINT kViewId = AFX_IDW_PANE_FIRST;
constexpr DWORD kViewHelpId = 0x2001;

std::string narrow(const std::wstring& text) {
  std::string out;
  for (wchar_t c : text) out += (c < 0x80) ? static_cast<char>(c) : '?';
  return out;
}

// The view: shows what was typed and where the user clicked last, and tells
// the frame's status bar about each thing it is asked to do.
class CDemoView : public CWnd {
 public:
  CString typed;
  CPoint last_click{-1, -1};
  int context_requests = 0;

  afx_msg void OnPaint() {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillRect(&client, ::GetSysColorBrush(COLOR_WINDOW));
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, RGB(0, 0, 128));
    CRect line(client.left + 8, client.top + 8, client.right - 8, client.top + 28);
    dc.DrawText(CString(L"WEXUI demo host"), &line, DT_LEFT | DT_SINGLELINE);
    line.OffsetRect(0, 24);
    ::SetTextColor(dc, RGB(0, 0, 0));
    dc.DrawText(CString(L"Typed: ") + typed, &line, DT_LEFT | DT_SINGLELINE);
    if (last_click.x >= 0) {
      // A small marker where the user clicked.
      CRect mark(last_click.x - 3, last_click.y - 3, last_click.x + 4, last_click.y + 4);
      HBRUSH red = ::CreateSolidBrush(RGB(200, 0, 0));
      dc.FillRect(&mark, red);
      ::DeleteObject(red);
    }
  }
  afx_msg void OnLButtonDown(UINT, CPoint point) {
    SetFocus();
    last_click = point;
    Invalidate();
    CString text;
    text.Format(L"Clicked at %d, %d", point.x, point.y);
    status(text);
  }
  afx_msg void OnChar(UINT nChar, UINT, UINT) {
    if (nChar == VK_BACK) {
      if (!typed.IsEmpty()) typed = typed.Left(typed.GetLength() - 1);
    } else if (nChar >= L' ') {
      typed += static_cast<wchar_t>(nChar);
    }
    Invalidate();
    status(CString(L"Typed ") + typed);
  }
  afx_msg void OnContextMenu(CWnd*, CPoint pos) {
    ++context_requests;
    CString text;
    if (pos.x == -1 && pos.y == -1)
      text = L"Context menu asked for from the keyboard";
    else
      text.Format(L"Context menu asked for at %d, %d", pos.x, pos.y);
    status(text);
  }
  afx_msg BOOL OnHelpInfo(HELPINFO* info) {
    WinHelp(info->dwContextId, HELP_CONTEXT);
    status(L"Help asked for");
    return TRUE;
  }

 private:
  void status(LPCWSTR text) {
    if (CFrameWnd* frame = GetParentFrame()) frame->SetMessageText(text);
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CDemoView, CWnd)
  ON_WM_PAINT()
  ON_WM_LBUTTONDOWN()
  ON_WM_CHAR()
  ON_WM_CONTEXTMENU()
  ON_WM_HELPINFO()
END_MESSAGE_MAP()

class CDemoFrame : public CFrameWnd {
 public:
  CStatusBar status_bar;
  CDemoView view;

  afx_msg int OnCreate(LPCREATESTRUCTW cs) {
    if (CFrameWnd::OnCreate(cs) == -1) return -1;
    if (!status_bar.Create(this)) return -1;
    status_bar.SetIndicators(nullptr, 0);
    if (!view.Create(nullptr, L"view", WS_CHILD | WS_VISIBLE, CRect(0, 0, 1, 1), this, kViewId))
      return -1;
    ::SetWindowContextHelpId(view.m_hWnd, kViewHelpId);
    SetActiveView(&view);
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CDemoFrame, CFrameWnd)
  ON_WM_CREATE()
END_MESSAGE_MAP()

class CDemoApp : public CWinApp {
 public:
  CDemoApp() : CWinApp(L"WexDemo") {}
  CDemoFrame* frame = nullptr;
  BOOL InitInstance() override {
    frame = new CDemoFrame;
    if (!frame->Create(nullptr, L"WEXUI demo", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(40, 40, 520, 380)))
      return FALSE;
    m_pMainWnd = frame;
    frame->UpdateWindow();
    return TRUE;
  }
};

// One step of the walk-through: what the user does and what should follow.
struct Report {
  int failures = 0;
  void check(bool ok, const char* what) {
    std::printf("  %s %s\n", ok ? "ok  " : "FAIL", what);
    if (!ok) ++failures;
  }
};

POINT in_view(HWND view, int x, int y) {
  POINT p{x, y};
  ::ClientToScreen(view, &p);
  return p;
}

}  // namespace

int main() {
  CDemoApp app;
  if (!app.InitInstance()) {
    std::fprintf(stderr, "wexui-demo: the frame could not be created\n");
    return 1;
  }
  HWND frame = app.frame->m_hWnd;
  HWND view = app.frame->view.m_hWnd;
  HWND bar = ::GetDlgItem(frame, AFX_IDW_STATUS_BAR);
  Report report;
  auto status = [bar] { return narrow(standin::observe::status_text(bar)); };

  RECT frame_rect, view_rect, bar_rect;
  ::GetWindowRect(frame, &frame_rect);
  ::GetWindowRect(view, &view_rect);
  ::GetWindowRect(bar, &bar_rect);
  std::printf("frame at (%d, %d)-(%d, %d); view (%d, %d)-(%d, %d); status bar (%d, %d)-(%d, %d)\n",
              frame_rect.left, frame_rect.top, frame_rect.right, frame_rect.bottom, view_rect.left,
              view_rect.top, view_rect.right, view_rect.bottom, bar_rect.left, bar_rect.top, bar_rect.right,
              bar_rect.bottom);
  report.check(bar != nullptr && view_rect.bottom <= bar_rect.top, "the status bar sits below the view");

  standin::SimulatedUser user;
  user.script([&](standin::SimulatedUser& u) {
    std::printf("1. the user clicks into the view\n");
    u.click(in_view(view, 120, 90));
    u.pump_until_idle();
    report.check(::GetFocus() == view, "the view has the focus");
    report.check(app.frame->view.last_click == CPoint(120, 90), "the view saw the click where it was made");
    std::printf("  status bar: \"%s\"\n", status().c_str());
    report.check(status() == "Clicked at 120, 90", "the status bar tells where");
  });
  user.script([&](standin::SimulatedUser& u) {
    std::printf("2. the user types \"Hello, tree\" and corrects a typo\n");
    u.type_text(L"Hello, trea");
    u.press(VK_BACK);
    u.type_text(L"e");
    u.pump_until_idle();
    report.check(app.frame->view.typed == L"Hello, tree", "the view holds the typed text");
    std::printf("  status bar: \"%s\"\n", status().c_str());
  });
  user.script([&](standin::SimulatedUser& u) {
    std::printf("3. the user right-clicks, then presses Shift+F10\n");
    u.right_click(in_view(view, 200, 150));
    u.pump_until_idle();
    std::printf("  status bar: \"%s\"\n", status().c_str());
    POINT at = in_view(view, 200, 150);
    report.check(status() == "Context menu asked for at " + std::to_string(at.x) + ", " + std::to_string(at.y),
                 "a right-click asks for a context menu at the mouse");
    u.press(VK_F10, standin::kShift);
    u.pump_until_idle();
    std::printf("  status bar: \"%s\"\n", status().c_str());
    report.check(app.frame->view.context_requests == 2, "Shift+F10 asks for one from the keyboard");
  });
  user.script([&](standin::SimulatedUser& u) {
    std::printf("4. the user presses F1\n");
    size_t before = standin::help_calls().size();
    u.press(VK_F1);
    u.pump_until_idle();
    bool asked = standin::help_calls().size() == before + 1;
    report.check(asked, "the help engine was called");
    if (asked) {
      const standin::WinHelpCall& call = standin::help_calls().back();
      std::printf("  help file %s, context 0x%lx\n", narrow(call.file).c_str(),
                  static_cast<unsigned long>(call.data));
      report.check(call.data == kViewHelpId, "with the view's context id");
    }
  });
  user.script([&](standin::SimulatedUser& u) {
    std::printf("5. the frame is made larger; the bar follows the bottom edge\n");
    ::MoveWindow(frame, 40, 40, 640, 460, TRUE);
    u.pump_until_idle();
    RECT v, b, c;
    ::GetWindowRect(view, &v);
    ::GetWindowRect(bar, &b);
    ::GetClientRect(frame, &c);
    POINT bottom_right{c.right, c.bottom};
    ::ClientToScreen(frame, &bottom_right);
    report.check(b.bottom == bottom_right.y && b.right == bottom_right.x, "the status bar fills the bottom edge");
    report.check(v.bottom == b.top, "the view fills the rest");
    ::RedrawWindow(frame, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    bool saved = standin::observe::save_window_png(frame, L"demo-screen.png");
    report.check(saved, "a picture of the frame was saved to demo-screen.png");
    std::printf("6. the user closes the frame\n");
    ::PostMessageW(frame, WM_CLOSE, 0, 0);
  });

  int exit_code = app.Run();
  report.check(!::IsWindow(frame), "the frame is gone");
  std::printf("the application ended with %d; %d check(s) failed\n", exit_code, report.failures);
  return report.failures == 0 ? 0 : 1;
}
