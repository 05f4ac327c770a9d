// What every suite of the module starts and ends with: the component runtime on this thread, an
// empty desktop, the default error display and an empty fault log; at the end the desktop is
// emptied again and no fault record may be left alive.
#pragma once

#include <gtest/gtest.h>

#include "afxcmn.h"
#include "afxwin.h"
#include "handlebook.h"
#include "objbase.h"
#include "standin_win.h"
#include "wexmi.h"
#include "zfault.h"

class ModuleFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    CoInitialize(nullptr);
    standin::reset_desktop();
    WEXSETErrorDispay(nullptr);
    ZFaultClearLog();
  }
  void TearDown() override {
    standin::reset_desktop();
    EXPECT_EQ(ZFaultLiveRecords(), 0u);
    CoUninitialize();
  }
  // A visible top-level window of the host, the parent of the trees under test.
  void CreateHostWindow(int cx, int cy) {
    parent_.CreateEx(0, AfxRegisterWndClass(0), L"host", WS_POPUP | WS_VISIBLE, 0, 0, cx, cy, nullptr,
                     nullptr);
  }
  // The host's resources are the test program's own: the resource policy has nothing to switch, and
  // the service catalogue starts empty. LeaveOwnResources puts the default policy back.
  static void UseOwnResources() {
    HandlebookReset();
    WEXSETEnableResource([]() -> BOOL { return TRUE; });
    WEXSETRestoreResource([]() -> BOOL { return TRUE; });
  }
  static void LeaveOwnResources() {
    WEXSETEnableResource(nullptr);
    WEXSETRestoreResource(nullptr);
    HandlebookReset();
  }
  CWnd parent_;
};

// A screen point of the item's row whose hit-test flags include `flag` (on a label, a few pixels in).
inline POINT TreePointWithFlag(CTreeCtrl& tree, HTREEITEM item, UINT flag) {
  CRect row;
  EXPECT_TRUE(tree.GetItemRect(item, &row, FALSE));
  CPoint pt(0, row.top + row.Height() / 2);
  for (int x = row.left; x < row.right; ++x) {
    UINT flags = 0;
    if (tree.HitTest(CPoint(x, pt.y), &flags) == item && (flags & flag) != 0) {
      pt.x = x + (flag == TVHT_ONITEMLABEL ? 4 : 1);
      break;
    }
  }
  EXPECT_NE(pt.x, 0) << "no point with flag " << flag;
  tree.ClientToScreen(&pt);
  return pt;
}
