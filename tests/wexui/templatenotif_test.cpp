// The change-notification sink joined to a window: subscription at construction, notifications
// turned into WM_WEXTREEMODIF on the window's thread, the sink's COM identity and reference count,
// and the texts and prompts of command items.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "afxwin.h"
#include "standin_com.h"
#include "standin_loader.h"
#include "standin_win.h"
#include "vromodel.h"
#include "wextemplatenotif.h"
#include "zfault.h"

#include "module_fixture.h"

namespace {

enum : UINT { kTextString = 0x7101, kCmdString = 0x7102, kPromptString = 0x7103 };
const standin::StringResource kStrings[] = {
    {kTextString, L"Text from its id"},
    {kCmdString, L"Text of the command"},
    {kPromptString, L"Prompt from its id"},
};
const bool g_strings [[maybe_unused]] = standin::register_strings(kStrings, kStrings, 3);

// One record per WM_WEXTREEMODIF the window handles: the code, the node's name read at handling
// time, and the handling thread, so tests can check both what arrived and where it was applied.
struct Seen {
  WPARAM code;
  std::wstring node;
  DWORD thread;
};

// Test window that exposes the sink's reference count and subscription flag; `destroyed` lets a
// test see the destructor run when the object goes through delete or its last Release.
class CNotifiedWnd : public CWEXWnd<CWnd> {
 public:
  std::vector<Seen> seen;
  bool* destroyed = nullptr;
  // The flag must outlive the object, so tests keep it on their own stack.
  ~CNotifiedWnd() override {
    if (destroyed) *destroyed = true;
  }
  LONG References() const { return m_cRef.load(); }
  bool Subscribed() const { return m_bAdvised; }
  // `info` may be null, as when a test calls OnNotifyModif(77, nullptr); the name then stays
  // empty.
  afx_msg LRESULT OnModif(WPARAM code, LPARAM info) {
    auto* record = reinterpret_cast<UpdateTreeStruct*>(info);
    std::wstring name;
    if (record && record->pNode) {
      CComBSTR bstr;
      record->pNode->GetName(&bstr);
      if (bstr.m_str) name = bstr.m_str;
    }
    // Storing the thread id lets the cross-thread tests compare it with the thread that pumps
    // messages.
    seen.push_back({code, name, standin::current_thread_id()});
    return 0;
  }
  using CWEXNotifySink::OnNotifyModif;
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CNotifiedWnd, CWnd)
  ON_MESSAGE(WM_WEXTREEMODIF, OnModif)
END_MESSAGE_MAP()

class TemplateNotifTest : public ModuleFixture {
 protected:
  // A hidden popup without parent or owner is enough for messages to be posted and dispatched.
  static bool Create(CWnd& wnd) {
    return wnd.CreateEx(0, AfxRegisterWndClass(0), L"sink", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr) !=
           FALSE;
  }
  CVroModel model_;
};

TEST_F(TemplateNotifTest, NotificationsReachTheWindowOnlyWhileItExists) {
  // Constructed before any change, so the subscription is already in place when the model first
  // notifies.
  CNotifiedWnd wnd;
  EXPECT_TRUE(wnd.Subscribed()) << "the sink subscribes before the window exists";
  CVroModelNode* node = model_.insert_node(model_.root(), L"pump");
  // The insert happened while there was no window, and nothing was recorded for it.
  EXPECT_TRUE(wnd.seen.empty());

  ASSERT_TRUE(Create(wnd));
  // The rename runs on this thread and no message is pumped, yet one record is already there, so
  // delivery here is synchronous.
  model_.rename(node, L"pump 2");
  ASSERT_EQ(wnd.seen.size(), 1u);
  EXPECT_EQ(wnd.seen[0].code, static_cast<WPARAM>(UT_CHANGE));
  EXPECT_EQ(wnd.seen[0].node, L"pump 2");

  // A code outside the known ones is delivered and answered with success.
  EXPECT_EQ(wnd.OnNotifyModif(77, nullptr), S_OK);
  EXPECT_EQ(wnd.seen.back().code, 77u);

  // Unsubscribed, the window hears nothing; subscribed again, it hears every change once.
  wnd.Unadvise();
  EXPECT_FALSE(wnd.Subscribed());
  wnd.seen.clear();
  model_.rename(node, L"pump A");
  EXPECT_TRUE(wnd.seen.empty());
  wnd.Advise();
  EXPECT_TRUE(wnd.Subscribed());
  model_.rename(node, L"pump B");
  ASSERT_EQ(wnd.seen.size(), 1u);
  EXPECT_EQ(wnd.seen[0].node, L"pump B");

  // After the window is destroyed, both the server's call and a direct call still return S_OK, but
  // nothing reaches `seen`.
  wnd.DestroyWindow();
  wnd.seen.clear();
  model_.rename(node, L"pump 3");
  EXPECT_EQ(wnd.OnNotifyModif(UT_CHANGE, nullptr), S_OK);
  EXPECT_TRUE(wnd.seen.empty());
}

TEST_F(TemplateNotifTest, ANotificationFromAnotherThreadIsAppliedOnTheWindowsThread) {
  CNotifiedWnd wnd;
  ASSERT_TRUE(Create(wnd));
  const DWORD ui_thread = standin::current_thread_id();
  CVroModelNode* node = model_.insert_node(model_.root(), L"valve");
  wnd.seen.clear();
  // The record lives on this thread's stack; it stays valid because the sender is joined before
  // the test returns.
  UpdateTreeStruct record{node, model_.root(), nullptr, nullptr};
  std::atomic<bool> done{false};
  std::thread sender([&] {
    wnd.OnNotifyModif(UT_SHOW, &record);
    done = true;
  });
  // The sender waits until this thread has handled the message.
  while (!done) {
    MSG msg;
    if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    std::this_thread::yield();
  }
  sender.join();
  ASSERT_EQ(wnd.seen.size(), 1u);
  EXPECT_EQ(wnd.seen[0].thread, ui_thread);
  EXPECT_EQ(wnd.seen[0].node, L"valve");
}

// A host's window that takes the server's calls itself still gets those of a change made on another
// thread (the server calls on the thread that changes the model), whatever the server found when
// the window was made; it passes them on to the window's thread.
class CCountingWnd : public CNotifiedWnd {
 public:
  // Atomic because it is incremented on the changer thread and read on this one.
  std::atomic<int> heard{0};
  // Counts each call as the server makes it on the changer thread, then lets the base pass it on
  // to the window's thread.
  STDMETHOD(OnNotifyModif)(WORD code, UpdateTreeStruct* pInfo) override {
    ++heard;
    return CWEXWnd<CWnd>::OnNotifyModif(code, pInfo);
  }
};

TEST_F(TemplateNotifTest, AWindowThatTakesTheServersCallsItselfGetsThoseOfOtherThreads) {
  CCountingWnd wnd;
  CVroModelNode* node = model_.insert_node(model_.root(), L"valve");
  ASSERT_TRUE(Create(wnd));
  std::atomic<bool> done{false};
  std::thread changer([&] {
    for (int k = 0; k < 3; ++k) model_.rename(node, L"valve " + std::to_wstring(k));
    done = true;
  });
  while (!done) {
    MSG msg;
    if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    std::this_thread::yield();
  }
  changer.join();
  // Three renames give three calls and three handled messages; the last record carries the final
  // name.
  EXPECT_EQ(wnd.heard.load(), 3);
  ASSERT_EQ(wnd.seen.size(), 3u);
  EXPECT_EQ(wnd.seen.back().node, L"valve 2");
  EXPECT_EQ(wnd.seen.back().thread, standin::current_thread_id());
}

TEST_F(TemplateNotifTest, QueryInterfaceAnswersOnlyItsTwoInterfaces) {
  CNotifiedWnd wnd;
  IUnknown* unknown = static_cast<_IVroNotifyEvents*>(&wnd);
  // A null out-pointer is refused with E_INVALIDARG before the interface is even compared.
  EXPECT_EQ(unknown->QueryInterface(IID_IUnknown, nullptr), E_INVALIDARG);
  // The fill patterns of uninitialised and freed memory are refused without being written to.
  for (uintptr_t fill : {uintptr_t{0xCDCDCDCD}, uintptr_t{0xFDFDFDFD}, uintptr_t{0xDDDDDDDD}})
    EXPECT_EQ(unknown->QueryInterface(IID__IVroNotifyEvents, reinterpret_cast<void**>(fill)), E_INVALIDARG)
        << fill;
  // Preset to non-null to prove that E_NOINTERFACE also clears the out-pointer.
  void* out = reinterpret_cast<void*>(0x1234);
  EXPECT_EQ(unknown->QueryInterface(IID_IConnectionPoint, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  // A successful query adds exactly one reference, and the matching Release takes exactly one
  // away.
  const LONG before = wnd.References();
  void* events = nullptr;
  ASSERT_EQ(unknown->QueryInterface(IID__IVroNotifyEvents, &events), S_OK);
  EXPECT_EQ(events, static_cast<void*>(static_cast<_IVroNotifyEvents*>(&wnd)));
  EXPECT_EQ(wnd.References(), before + 1);
  static_cast<IUnknown*>(events)->Release();
  EXPECT_EQ(wnd.References(), before);
  EXPECT_EQ(CNotifiedWnd::GetIID(), IID__IVroNotifyEvents);
  // The interface map holds one entry, for the events interface, followed by a null terminator.
  EXPECT_EQ(*CNotifiedWnd::_GetEntries()[0].piid, IID__IVroNotifyEvents);
  EXPECT_EQ(CNotifiedWnd::_GetEntries()[1].piid, nullptr);
}

TEST_F(TemplateNotifTest, TheLastReleaseDestroysTheWholeObject) {
  bool destroyed = false;
  auto* wnd = new CNotifiedWnd;
  wnd->destroyed = &destroyed;
  // Construction subscribes, so the connection point already holds a reference besides the
  // owner's.
  EXPECT_EQ(wnd->References(), 2) << "the owner's reference and the connection point's";
  wnd->Unadvise();
  EXPECT_EQ(wnd->References(), 1);
  EXPECT_FALSE(wnd->Subscribed());
  EXPECT_EQ(wnd->AddRef(), 2u);
  EXPECT_EQ(wnd->Release(), 1u);
  EXPECT_FALSE(destroyed);
  // The object was allocated with new and is never deleted explicitly; the release to zero
  // destroys it.
  EXPECT_EQ(wnd->Release(), 0u);
  EXPECT_TRUE(destroyed);
}

TEST_F(TemplateNotifTest, WhatTheServerHoldsOutlivesTheWindowAndAnswersWithoutActing) {
  bool destroyed = false;
  auto* wnd = new CNotifiedWnd;
  wnd->destroyed = &destroyed;
  ASSERT_TRUE(Create(*wnd));
  // The server's references to its subscribers, taken as a broadcast under way takes them.
  CComPtr<IUnknown> server;
  ASSERT_EQ(
      CoCreateInstance(CLSID_VroNotify, nullptr, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&server)),
      S_OK);
  CComPtr<IConnectionPointContainer> container;
  ASSERT_EQ(server->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container)),
            S_OK);
  CComPtr<IConnectionPoint> point;
  ASSERT_EQ(container->FindConnectionPoint(IID__IVroNotifyEvents, &point), S_OK);
  CComPtr<IEnumConnections> connections;
  ASSERT_EQ(point->EnumConnections(&connections), S_OK);
  std::vector<CComPtr<IUnknown>> held;
  CONNECTDATA data{};
  // Next hands back an AddRef'd pointer; the CComPtr takes its own reference and the enumerator's
  // is dropped, so each entry of `held` owns exactly one.
  while (connections->Next(1, &data, nullptr) == S_OK) {
    held.emplace_back(data.pUnk);
    data.pUnk->Release();
  }
  // The window is the only subscriber here, so entry 0 is its sink.
  ASSERT_EQ(held.size(), 1u);
  CComPtr<_IVroNotifyEvents> events;
  ASSERT_EQ(held[0]->QueryInterface(IID__IVroNotifyEvents, reinterpret_cast<void**>(&events)), S_OK);
  EXPECT_EQ(events->OnNotifyModif(UT_CHANGE, nullptr), S_OK);
  ASSERT_EQ(wnd->seen.size(), 1u) << "while the window lives, the event reaches it";

  // The host closes the window; the server gives its references back only later.
  delete wnd;
  EXPECT_TRUE(destroyed);
  EXPECT_EQ(events->OnNotifyModif(UT_CHANGE, nullptr), S_OK);
  model_.rename(model_.insert_node(model_.root(), L"x"), L"y");
  // Given back after the window is gone; the fixture's TearDown then checks that no fault record
  // is still alive.
  events.Release();
  held.clear();
}

TEST_F(TemplateNotifTest, WithoutTheServerTheWindowWorksButHearsNothing) {
  // Republish registers the server again even when an ASSERT below ends the test early.
  ASSERT_EQ(VroRevokeNotifyServer(), S_OK);
  struct Republish {
    ~Republish() { VroRegisterNotifyServer(); }
  } republish;
  CNotifiedWnd wnd;
  EXPECT_FALSE(wnd.Subscribed());
  // With no server to subscribe to, only the owner's reference exists.
  EXPECT_EQ(wnd.References(), 1);
  ASSERT_TRUE(Create(wnd));
  model_.rename(model_.insert_node(model_.root(), L"x"), L"y");
  EXPECT_TRUE(wnd.seen.empty());
}

// The window is never created, so text and prompt lookups run without any window.
class CommandTextTest : public TemplateNotifTest {
 protected:
  CVroModelCmdItem* Item(const VroCmdItemDesc& desc) { return model_.root()->add_cmd_item(desc); }
  CNotifiedWnd wnd_;
};

// A command id that has a string wins over text_id, while an id without a string gives an empty
// text rather than falling back to text_id.
TEST_F(CommandTextTest, TextComesFromTheItemThenItsIdThenItsTextId) {
  CString text = L"old";
  wnd_.LoadItemText(Item({.id = 5, .text = L"Own text"}), text);
  EXPECT_EQ(text, L"Own text");
  wnd_.LoadItemText(Item({.id = kCmdString, .text_id = kTextString}), text);
  EXPECT_EQ(text, L"Text of the command");
  wnd_.LoadItemText(Item({.id = 0, .text_id = kTextString}), text);
  EXPECT_EQ(text, L"Text from its id");
  wnd_.LoadItemText(Item({.id = 0x7FF0, .text_id = kTextString}), text);
  EXPECT_EQ(text, L"") << "a command id without a string gives an empty text";
  // An item with no text and zero ids gives "0"; a null item gives an empty string.
  wnd_.LoadItemText(Item({}), text);
  EXPECT_EQ(text, L"0");
  wnd_.LoadItemText(nullptr, text);
  EXPECT_EQ(text, L"");
}

// Prompt lookup order: the item's own prompt, then the string of prompt_id, then the item's text.
TEST_F(CommandTextTest, PromptComesFromTheItemThenItsPromptIdThenItsText) {
  CString prompt;
  wnd_.LoadItemPrompt(Item({.id = 5, .text = L"T", .prompt = L"Own prompt"}), prompt);
  EXPECT_EQ(prompt, L"Own prompt");
  wnd_.LoadItemPrompt(Item({.id = 5, .prompt_id = kPromptString}), prompt);
  EXPECT_EQ(prompt, L"Prompt from its id");
  wnd_.LoadItemPrompt(Item({.id = 5, .text = L"Its text"}), prompt);
  EXPECT_EQ(prompt, L"Its text");
}

TEST_F(CommandTextTest, ARaisedStatusLeavesTheCallersStringAndIsReported) {
  CVroModelCmdItem* item = Item({.text = L"T"});
  // GetText is made to fail with E_OUTOFMEMORY; the default display, set in SetUp, reports it and
  // the caller's string is left as passed.
  model_.inject_fault(item, VroOp::GetText, 1, E_OUTOFMEMORY);
  CString text = L"as passed";
  wnd_.LoadItemText(item, text);
  EXPECT_EQ(text, L"as passed");
  bool reported = false;
  for (const ZFaultLogEntry& e : ZFaultLog())
    if (e.kind == ZFaultEntryKind::ReportShown && e.unit == WEX_TEMPLATENOTIF_UNIT) reported = true;
  EXPECT_TRUE(reported);

  // A status the check lets pass falls through to the next step.
  WEXSETErrorDispay([](HRESULT) {});
  model_.inject_fault(item, VroOp::GetText, 1, E_OUTOFMEMORY);
  wnd_.LoadItemText(item, text);
  EXPECT_EQ(text, L"0") << "no text came back, the ids are 0";
  WEXSETErrorDispay(nullptr);
}

}  // namespace
