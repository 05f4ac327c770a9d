// The in-memory model: what each change sends, what nodes answer, reference
// counting, fault injection and the drop interfaces.
#include <atlbase.h>
#include <gtest/gtest.h>
#include <objbase.h>
#include <vromodel.h>

#include <string>
#include <vector>

namespace {

// The BSTR is read with its stored length, so an empty name and a null BSTR both give an empty
// string. The BSTR is freed here, and "<error>" comes back for a null node or a failed GetName.
std::wstring name_of(IVroNode* node) {
  BSTR name = nullptr;
  if (!node || FAILED(node->GetName(&name))) return L"<error>";
  std::wstring text(name, SysStringLen(name));
  SysFreeString(name);
  return text;
}

// The conversion is implicit, so CVroModelNode derives from IVroNode; comparing through N puts
// both sides on the IVroNode pointer that records carry, and null stays null.
IVroNode* N(CVroModelNode* node) {
  return node;
}

// A node of somebody else's making: the model must tell it from its own.
class StrangerNode final : public IVroNode {
 public:
  // Every call but the counting ones fails and the counts are constants, so the model can only
  // recognise this stack object by its pointer and never frees it.
  STDMETHOD(QueryInterface)(REFIID, void** ppv) override {
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHOD_(ULONG, AddRef)() override { return 2; }
  STDMETHOD_(ULONG, Release)() override { return 1; }
  STDMETHOD(GetName)(BSTR*) override { return E_NOTIMPL; }
  STDMETHOD(SetName)(BSTR) override { return E_NOTIMPL; }
  STDMETHOD(GetState)(WORD*) override { return E_NOTIMPL; }
  STDMETHOD(GetOverlay)(WORD*) override { return E_NOTIMPL; }
  STDMETHOD(GetKindMask)(DWORD*) override { return E_NOTIMPL; }
  STDMETHOD(GetImages)(WORD*, WORD*) override { return E_NOTIMPL; }
  STDMETHOD(GetCmdItemAt)(WORD, IVroCmdItem**) override { return E_NOTIMPL; }
  STDMETHOD(FindCmdItem)(WORD, IVroCmdItem**) override { return E_NOTIMPL; }
  STDMETHOD(GetMenuId)(WORD*) override { return E_NOTIMPL; }
  STDMETHOD(GetCmdState)(WORD, int*, int*) override { return E_NOTIMPL; }
  STDMETHOD(ExecuteCmd)(WORD) override { return E_NOTIMPL; }
  STDMETHOD(GetParent)(IVroNode**) override { return E_NOTIMPL; }
  STDMETHOD(GetDropParent)(IVroNode**) override { return E_NOTIMPL; }
  STDMETHOD(CheckRelation)(IVroNode*) override { return E_NOTIMPL; }
  STDMETHOD(GetFirstChild)(IVroNode**) override { return E_NOTIMPL; }
  STDMETHOD(GetNextChild)(IVroNode*, IVroNode**) override { return E_NOTIMPL; }
  STDMETHOD(TranslateKey)(WORD, WORD*) override { return E_NOTIMPL; }
};

class ModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // baseline_ is taken before the model exists, so TearDown can check that every object the test
    // created has been released; faults recorded by earlier tests are cleared so they do not count
    // against this one.
    CoInitialize(nullptr);
    baseline_ = CVroModel::live_objects();
    CVroModel::clear_ref_faults();
    model_ = new CVroModel(VroNodeDesc{L"root"});
    recorder_ = new CVroNotifyRecorder;
    // An ASSERT failing in SetUp ends the test before its body runs, so no test runs with an
    // unsubscribed recorder.
    ASSERT_TRUE(recorder_->subscribed());
  }
  void TearDown() override {
    // The recorder goes before the model; then the live count and fault checks run, and only after
    // them are retired objects purged, so a release past zero in a test still lands on an object
    // in memory.
    delete recorder_;
    delete model_;
    EXPECT_EQ(CVroModel::live_objects(), baseline_) << "every object of the model is released";
    EXPECT_EQ(CVroModel::ref_fault_count(), 0) << "nothing released twice";
    CVroModel::purge_retired();
    CoUninitialize();
  }
  // The record of the only notification sent since the last call.
  VroNotification only_notification() {
    // Clearing means the next call sees only notifications sent after this one.
    auto list = recorder_->notifications();
    recorder_->clear();
    EXPECT_EQ(list.size(), 1u);
    // With no notification, a default record comes back, so the caller's checks fail on its fields
    // instead of reading past the list.
    return list.empty() ? VroNotification{} : list.front();
  }
  void expect_record(const VroNotification& n, WORD code, CVroModelNode* node, CVroModelNode* parent,
                     CVroModelNode* next, CVroModelNode* old_parent) {
    EXPECT_EQ(n.code, code);
    // An ASSERT here returns only from this helper, so the pointer checks are skipped when there
    // is no record and the test goes on.
    ASSERT_TRUE(n.has_record);
    EXPECT_EQ(n.record.pNode, N(node));
    EXPECT_EQ(n.record.pParent, N(parent));
    EXPECT_EQ(n.record.pNext, N(next));
    EXPECT_EQ(n.record.pOldParent, N(old_parent));
  }

  long baseline_ = 0;
  CVroModel* model_ = nullptr;
  CVroNotifyRecorder* recorder_ = nullptr;
};

// --- Changes and their notifications ---

using ModelChanges = ModelTest;

TEST_F(ModelChanges, InsertSendsNodeParentAndNextSibling) {
  CVroModelNode* root = model_->root();
  // Without a sibling the node is appended, so pNext is null; with c as the sibling, b goes before
  // it, giving the order a, b, c.
  CVroModelNode* a = model_->insert_node(root, L"a");
  expect_record(only_notification(), UT_INSERT, a, root, nullptr, nullptr);
  CVroModelNode* c = model_->insert_node(root, L"c");
  recorder_->clear();
  CVroModelNode* b = model_->insert_node(root, L"b", c);
  expect_record(only_notification(), UT_INSERT, b, root, c, nullptr);
  ASSERT_EQ(root->children().size(), 3u);
  EXPECT_EQ(root->child_at(1), b);
  // c is a child of root, not of a, so the insert is refused and sends nothing.
  EXPECT_EQ(model_->insert_node(a, L"x", c), nullptr) << "the sibling must be a child of the parent";
  EXPECT_TRUE(recorder_->notifications().empty());
}

TEST_F(ModelChanges, DeletedNodeStaysWalkableUntilTheNotificationReturns) {
  CVroModelNode* root = model_->root();
  CVroModelNode* folder = model_->insert_node(root, L"folder");
  model_->insert_node(folder, L"leaf1");
  model_->insert_node(folder, L"leaf2");
  recorder_->clear();
  std::vector<std::wstring> seen;
  HRESULT parent_hr = E_FAIL;
  // The callback runs during delete_node: the folder is already detached, so GetParent answers
  // null, but its children can still be walked.
  recorder_->set_callback([&](const VroNotification& n) {
    IVroNode* node = n.record.pNode;
    seen.push_back(name_of(node));
    CComPtr<IVroNode> child, parent;
    node->GetFirstChild(&child);
    while (child) {
      seen.push_back(name_of(child));
      CComPtr<IVroNode> next;
      node->GetNextChild(child, &next);
      child = next;
    }
    parent_hr = node->GetParent(&parent);
    EXPECT_EQ(parent.p, nullptr) << "the model is updated before it notifies";
  });
  long before = CVroModel::live_objects();
  EXPECT_EQ(model_->delete_node(folder), S_OK);
  VroNotification n = only_notification();
  expect_record(n, UT_DELETE, folder, root, nullptr, nullptr);
  EXPECT_EQ(n.node_name, L"folder");
  EXPECT_EQ(seen, (std::vector<std::wstring>{L"folder", L"leaf1", L"leaf2"}));
  EXPECT_EQ(parent_hr, S_OK) << "no parent is a null parent, not a failure";
  // The three objects are folder, leaf1 and leaf2, released only once the callback has returned.
  EXPECT_EQ(CVroModel::live_objects(), before - 3) << "the subtree is released after the call";
  EXPECT_TRUE(root->children().empty());
  // The root cannot be deleted.
  EXPECT_EQ(model_->delete_node(root), E_INVALIDARG);
}

TEST_F(ModelChanges, ANodeWhoseDeletionIsAnnouncedCannotBeDeletedOrMovedAgain) {
  CVroModelNode* root = model_->root();
  CVroModelNode* folder = model_->insert_node(root, L"folder");
  CVroModelNode* leaf = model_->insert_node(folder, L"leaf");
  std::vector<HRESULT> answers;
  bool once = false;
  // once stops re-entry, because deleting leaf inside the callback sends its own UT_DELETE. A
  // second delete or a move of the node being announced is refused, while a node inside its
  // subtree can still be deleted.
  recorder_->set_callback([&](const VroNotification& n) {
    if (n.code != UT_DELETE || once) return;
    once = true;
    answers.push_back(model_->delete_node(folder));
    answers.push_back(model_->move_node(folder, root));
    answers.push_back(model_->delete_node(leaf));  // inside the subtree that goes: still allowed
  });
  const long before = CVroModel::live_objects();
  EXPECT_EQ(model_->delete_node(folder), S_OK);
  EXPECT_EQ(answers, (std::vector<HRESULT>{E_INVALIDARG, E_INVALIDARG, S_OK}));
  // Two objects go: folder and leaf.
  EXPECT_EQ(CVroModel::live_objects(), before - 2);
  EXPECT_EQ(CVroModel::ref_fault_count(), 0);
  EXPECT_TRUE(root->children().empty());
}

TEST_F(ModelChanges, MoveNamesNewParentNextSiblingAndOldParent) {
  CVroModelNode* root = model_->root();
  CVroModelNode* a = model_->insert_node(root, L"a");
  CVroModelNode* b = model_->insert_node(root, L"b");
  CVroModelNode* a1 = model_->insert_node(a, L"a1");
  CVroModelNode* b1 = model_->insert_node(b, L"b1");
  recorder_->clear();
  CVroModelNode* parent_during_call = nullptr;
  // The parent is read while the notification is delivered, so b proves the move is done before
  // anyone is told.
  recorder_->set_callback([&](const VroNotification&) { parent_during_call = a1->parent(); });
  EXPECT_EQ(model_->move_node(a1, b, b1), S_OK);
  // a1 goes under b before b1; the record names b1 as the next sibling and a as the old parent.
  expect_record(only_notification(), UT_MOVE, a1, b, b1, a);
  EXPECT_EQ(parent_during_call, b);
  EXPECT_EQ(b->child_at(0), a1);
  EXPECT_EQ(a1->next_sibling(), b1);
  EXPECT_TRUE(a->children().empty());

  // a1 now sits under b, so b would become its own descendant.
  EXPECT_EQ(model_->move_node(b, a1), E_INVALIDARG) << "a node cannot move below itself";
  EXPECT_EQ(model_->move_node(b, b), E_INVALIDARG);
  EXPECT_TRUE(recorder_->notifications().empty());
}

TEST_F(ModelChanges, EachPropertyChangeSendsItsCode) {
  CVroModelNode* root = model_->root();
  CVroModelNode* a = model_->insert_node(root, L"a");
  CVroModelNode* b = model_->insert_node(root, L"b");
  CVroModelNode* c = model_->insert_node(root, L"c");
  recorder_->clear();

  // Name, state and overlay changes send UT_CHANGE with only the node; images send UT_IMAGE.
  model_->rename(b, L"bee");
  VroNotification n = only_notification();
  expect_record(n, UT_CHANGE, b, nullptr, nullptr, nullptr);
  EXPECT_EQ(n.node_name, L"bee");
  model_->set_state(b, 3);
  expect_record(only_notification(), UT_CHANGE, b, nullptr, nullptr, nullptr);
  model_->set_overlay(b, 2);
  expect_record(only_notification(), UT_CHANGE, b, nullptr, nullptr, nullptr);
  model_->set_images(b, 4, 5);
  expect_record(only_notification(), UT_IMAGE, b, nullptr, nullptr, nullptr);
  model_->set_kind_mask(b, 0x10);
  // A kind mask change names the node, its parent twice (as new and old parent) and its next
  // sibling: b sits between a and c.
  expect_record(only_notification(), UT_VISIBILITY, b, root, c, root);
  model_->set_drop_parent(b, a);
  // The old drop parent goes in pOldParent: null the first time, a the second.
  expect_record(only_notification(), UT_HIERARCHY, b, a, nullptr, nullptr);
  model_->set_drop_parent(b, c);
  expect_record(only_notification(), UT_HIERARCHY, b, c, nullptr, a);
  model_->show(c);
  expect_record(only_notification(), UT_SHOW, c, nullptr, nullptr, nullptr);
  model_->select(c);
  expect_record(only_notification(), UT_SELECT, c, nullptr, nullptr, nullptr);
  model_->recalc(c);
  // recalc and refresh name the node and its parent; refresh with no node sends a code without a
  // record.
  expect_record(only_notification(), UT_RECALC, c, root, nullptr, nullptr);
  model_->refresh(c);
  expect_record(only_notification(), UT_REFRESH, c, root, nullptr, nullptr);
  model_->refresh();
  n = only_notification();
  EXPECT_EQ(n.code, UT_REFRESH);
  EXPECT_FALSE(n.has_record);

  WORD state = 0, overlay = 0, image = 0, open = 0;
  DWORD kind = 0;
  N(b)->GetState(&state);
  N(b)->GetOverlay(&overlay);
  N(b)->GetImages(&image, &open);
  N(b)->GetKindMask(&kind);
  EXPECT_EQ(name_of(b), L"bee");
  // Each value set above comes back through the interface: state 3, overlay 2, images 4 and 5.
  EXPECT_EQ((std::vector<int>{state, overlay, image, open}), (std::vector<int>{3, 2, 4, 5}));
  EXPECT_EQ(kind, 0x10u);
  CComPtr<IVroNode> drop_parent;
  N(b)->GetDropParent(&drop_parent);
  EXPECT_EQ(drop_parent.p, N(c));
}

TEST_F(ModelChanges, ReorderAnnouncesARecalculationOfTheParent) {
  CVroModelNode* root = model_->root();
  CVroModelNode* a = model_->insert_node(root, L"a");
  CVroModelNode* b = model_->insert_node(root, L"b");
  recorder_->clear();
  EXPECT_EQ(model_->reorder_children(root, {b, a}), S_OK);
  // The record names the new first child and the parent being recalculated.
  expect_record(only_notification(), UT_RECALC, b, root, nullptr, nullptr);
  CComPtr<IVroNode> first, second;
  N(root)->GetFirstChild(&first);
  N(root)->GetNextChild(first, &second);
  EXPECT_EQ(first.p, N(b));
  EXPECT_EQ(second.p, N(a));
  // A list naming the same child twice is refused.
  EXPECT_EQ(model_->reorder_children(root, {b, b}), E_INVALIDARG);
}

TEST_F(ModelChanges, SilentChangesSendNothingAndHostsMaySendAnyCode) {
  // Silent mode suppresses every notification, deletion included.
  model_->set_silent(true);
  CVroModelNode* a = model_->insert_node(model_->root(), L"a");
  model_->rename(a, L"b");
  model_->delete_node(a);
  EXPECT_TRUE(recorder_->notifications().empty());
  model_->set_silent(false);

  CVroModelNode* x = model_->insert_node(model_->root(), L"x");
  recorder_->clear();
  // The fields are node, parent, next sibling and old parent, in that order, as expect_record
  // reads them back; notify passes the code and record through unchanged, even a code of 42.
  UpdateTreeStruct record{x, nullptr, x, model_->root()};
  model_->notify(42, &record);
  expect_record(only_notification(), 42, x, nullptr, x, model_->root());
  model_->notify(UT_SELECT, nullptr);
  EXPECT_FALSE(only_notification().has_record);
}

TEST_F(ModelChanges, SetNameThroughTheInterfaceRenamesAndNotifies) {
  CVroModelNode* a = model_->insert_node(model_->root(), L"a");
  recorder_->clear();
  // A name with non-ASCII characters must come through the BSTR and the notification unchanged.
  BSTR name = SysAllocString(L"Été");
  EXPECT_EQ(N(a)->SetName(name), S_OK);
  SysFreeString(name);
  VroNotification n = only_notification();
  expect_record(n, UT_CHANGE, a, nullptr, nullptr, nullptr);
  EXPECT_EQ(n.node_name, L"Été");
}

// A name is kept in the node when short and on the heap when long: every length, and a rename
// from one kind to the other and back, must give the name exactly, through the interface, the
// host-side reading, the notification and a copy of the node.
TEST_F(ModelChanges, NamesOfEveryLengthSurviveRenamesAndCopies) {
  const std::wstring lengths[] = {L"",
                                  L"x",
                                  std::wstring(15, L'a'),
                                  std::wstring(16, L'b'),
                                  L"Vanne d'arrêt 12 — zone nord",
                                  std::wstring(300, L'z') + L"end"};
  CVroModelNode* node = model_->insert_node(model_->root(), lengths[3]);
  EXPECT_EQ(name_of(N(node)), lengths[3]);
  // All 36 ordered pairs of lengths are tried; each starts from a name set with rename, so every
  // change from one length to another, including to the same length, goes through SetName.
  for (const std::wstring& before : lengths) {
    for (const std::wstring& after : lengths) {
      model_->rename(node, before);
      recorder_->clear();
      // SysAllocStringLen with an explicit length gives the empty name as a zero-length BSTR
      // rather than null.
      BSTR text = SysAllocStringLen(after.data(), static_cast<UINT>(after.size()));
      ASSERT_EQ(N(node)->SetName(text), S_OK);
      SysFreeString(text);
      EXPECT_EQ(only_notification().node_name, after);
      EXPECT_EQ(name_of(N(node)), after);
      // The node's own reading and its descriptor's copy must both follow the interface rename.
      EXPECT_EQ(std::wstring(node->name()), after);
      EXPECT_EQ(node->desc().name, after);
    }
  }
  model_->rename(node, lengths[5]);
  // A child is added so the dropped copy below carries a subtree too.
  ASSERT_NE(model_->insert_node(node, L"short"), nullptr);
  CVroModelNode* shelf = model_->insert_node(model_->root(), L"shelf");
  shelf->set_drop_container(1);  // copies what is dropped on it
  CComQIPtr<IVroDropContainer> container(N(shelf));
  // Dropped on the container itself, the node lands as the container's only child, a copy, since
  // the container copies.
  ASSERT_EQ(container->DropNode(node, shelf, 0), S_OK);
  ASSERT_EQ(shelf->children().size(), 1u);
  CVroModelNode* copy = shelf->child_at(0);
  EXPECT_EQ(name_of(N(copy)), lengths[5]);
  EXPECT_EQ(name_of(N(copy->child_at(0))), L"short");
  // Renaming the original afterwards must not reach the copy.
  model_->rename(node, L"");
  EXPECT_EQ(name_of(N(copy)), lengths[5]) << "a copy keeps its own name";
}

// --- What nodes answer ---

using ModelNodes = ModelTest;

TEST_F(ModelNodes, ChildrenWalkInOrderAndStrangersAreRefused) {
  CVroModelNode* root = model_->root();
  CVroModelNode* a = model_->insert_node(root, L"a");
  CVroModelNode* b = model_->insert_node(root, L"b");
  CVroModelNode* a1 = model_->insert_node(a, L"a1");
  CComPtr<IVroNode> next;
  EXPECT_EQ(N(root)->GetNextChild(a, &next), S_OK);
  EXPECT_EQ(next.p, N(b));
  next.Release();
  // After the last child the answer is S_OK with a null child, which marks the end of the walk.
  EXPECT_EQ(N(root)->GetNextChild(b, &next), S_OK);
  EXPECT_EQ(next.p, nullptr);
  // a1 is a grandchild, not a child; the stranger is refused the same way and leaves the
  // out-pointer null.
  EXPECT_EQ(N(root)->GetNextChild(a1, &next), VRO_E_NOTCHILD);
  StrangerNode stranger;
  EXPECT_EQ(N(root)->GetNextChild(&stranger, &next), VRO_E_NOTCHILD);
  EXPECT_EQ(next.p, nullptr);
  EXPECT_EQ(N(b)->GetFirstChild(&next), S_OK);
  EXPECT_EQ(next.p, nullptr);
  // A null out-pointer is rejected with E_POINTER.
  EXPECT_EQ(N(root)->GetFirstChild(nullptr), E_POINTER);
}

TEST_F(ModelNodes, LookupsByIdFollowEveryChangeOfTheCommands) {
  CVroModelNode* a = model_->insert_node(model_->root(), L"a");
  // Anything but S_OK with an item reads as "none", and a null text as an empty string.
  auto found = [&](WORD id) -> std::wstring {
    CComPtr<IVroCmdItem> item;
    if (N(a)->FindCmdItem(id, &item) != S_OK || item == nullptr) return L"none";
    BSTR text = nullptr;
    item->GetText(&text);
    std::wstring result = text != nullptr ? text : L"";
    SysFreeString(text);
    return result;
  };
  VroCmdItemDesc modes{.id = 10, .text = L"Modes"};
  modes.sub_items.push_back({.id = 11, .text = L"Auto"});
  modes.sub_items.push_back({.id = 12, .text = L"Manual"});
  a->add_cmd_item(modes);
  a->add_cmd_item({.id = 11, .text = L"Later eleven"});
  // Depth first: a sub-item comes before a later item of the same id.
  EXPECT_EQ(found(11), L"Auto");
  EXPECT_EQ(found(13), L"none");
  a->add_cmd_item({.id = 13, .text = L"Added"});
  EXPECT_EQ(found(13), L"Added");
  a->cmd_item_at(0)->add_sub_item({.id = 14, .text = L"Sub added"});
  EXPECT_EQ(found(14), L"Sub added");
  // Changing the id through desc() takes effect at once, so 15 finds "Auto", and 11 now reaches
  // the later item.
  a->cmd_item_at(0)->sub_item_at(0)->desc().id = 15;
  EXPECT_EQ(found(15), L"Auto");
  EXPECT_EQ(found(11), L"Later eleven");
  a->remove_cmd_items();
  EXPECT_EQ(found(13), L"none");
}

TEST_F(ModelNodes, RelationHoldsBetweenAncestorsAndDescendantsUnlessTheHostDecides) {
  CVroModelNode* root = model_->root();
  CVroModelNode* a = model_->insert_node(root, L"a");
  CVroModelNode* b = model_->insert_node(root, L"b");
  CVroModelNode* a1 = model_->insert_node(a, L"a1");
  // The relation holds in both directions between ancestor and descendant, but not between
  // siblings or a node and itself.
  EXPECT_EQ(N(a1)->CheckRelation(root), S_OK);
  EXPECT_EQ(N(root)->CheckRelation(a1), S_OK);
  EXPECT_EQ(N(a1)->CheckRelation(b), VRO_E_UNRELATED);
  EXPECT_EQ(N(a)->CheckRelation(a), VRO_E_UNRELATED);
  // The rule replaces the built-in test entirely: a1 and root, related before, now give E_FAIL.
  model_->set_relation_rule(
      [&](CVroModelNode& node, IVroNode* other) { return &node == a1 && other == N(b) ? S_OK : E_FAIL; });
  EXPECT_EQ(N(a1)->CheckRelation(b), S_OK);
  EXPECT_EQ(N(a1)->CheckRelation(root), E_FAIL);
}

TEST_F(ModelNodes, CommandsAreFoundInSubItemsAndRunThroughHandlers) {
  CVroModelNode* a = model_->insert_node(model_->root(), L"a");
  VroCmdItemDesc open{.id = 100, .text_id = 7, .rank = 1, .text = L"Open"};
  VroCmdItemDesc more{.id = 200, .rank = 2};
  more.sub_items.push_back({.id = 201, .text = L"First"});
  more.sub_items.push_back({.id = 202, .prompt = L"Second prompt"});
  a->add_cmd_item(open);
  a->add_cmd_item(more);
  a->set_cmd_state(201, true, true);
  a->set_key(0x4000 | 'O', 100);
  model_->set_key(0x2E, 202);

  CComPtr<IVroCmdItem> item;
  ASSERT_EQ(N(a)->FindCmdItem(202, &item), S_OK);
  WORD id = 0, type = 0;
  item->GetId(&id);
  item->GetType(&type);
  EXPECT_EQ(id, 202);
  EXPECT_EQ(type, 0xFFFF);
  BSTR text = nullptr, prompt = nullptr;
  item->GetText(&text);
  item->GetPrompt(&prompt);
  // The text is null, so nothing is freed for it; only the prompt is freed.
  EXPECT_EQ(text, nullptr) << "an empty text comes back as null";
  EXPECT_EQ(std::wstring(prompt), L"Second prompt");
  SysFreeString(prompt);
  item.Release();
  EXPECT_EQ(N(a)->FindCmdItem(300, &item), VRO_E_NOTFOUND);

  ASSERT_EQ(N(a)->GetCmdItemAt(1, &item), S_OK);
  CComPtr<IVroCmdItem> sub;
  EXPECT_EQ(item->GetSubItemAt(1, &sub), S_OK);
  sub.Release();
  // An index one past the last sub-item, like one past the last item, gives S_OK with a null item.
  EXPECT_EQ(item->GetSubItemAt(2, &sub), S_OK);
  EXPECT_EQ(sub.p, nullptr);
  EXPECT_EQ(item->FindSubItem(201, &sub), S_OK);
  sub.Release();
  item.Release();
  EXPECT_EQ(N(a)->GetCmdItemAt(2, &item), S_OK);
  EXPECT_EQ(item.p, nullptr);

  int disabled = -1, checked = -1;
  // 201 was set disabled and checked, which reads back as 1 and 1; 100 was never set, so both come
  // back 0.
  N(a)->GetCmdState(201, &disabled, &checked);
  EXPECT_EQ(disabled, 1);
  EXPECT_EQ(checked, 1);
  N(a)->GetCmdState(100, &disabled, &checked);
  EXPECT_EQ(disabled, 0);
  EXPECT_EQ(checked, 0);

  WORD cmd = 0;
  EXPECT_EQ(N(a)->TranslateKey(0x4000 | 'O', &cmd), S_OK);
  EXPECT_EQ(cmd, 100);
  EXPECT_EQ(N(a)->TranslateKey(0x2E, &cmd), S_OK) << "the model's table serves every node";
  EXPECT_EQ(cmd, 202);
  // Without the 0x4000 bit, 'O' matches neither the node's table nor the model's.
  EXPECT_EQ(N(a)->TranslateKey('O', &cmd), VRO_E_NOKEY);

  std::vector<WORD> ran;
  a->set_cmd_handler(100, [&](CVroModelNode&, WORD id) {
    ran.push_back(id);
    model_->delete_node(a);  // a handler may delete its own node
    return S_OK;
  });
  // Command 201 has no handler of its own, so the model's handler runs, records 1201 and its
  // S_FALSE is passed back.
  model_->set_cmd_handler([&](CVroModelNode&, WORD id) {
    ran.push_back(static_cast<WORD>(id + 1000));
    return S_FALSE;
  });
  EXPECT_EQ(N(a)->ExecuteCmd(201), S_FALSE);
  // 999 is no command of the node: no handler runs and it is not recorded, so executed() holds 201
  // and 100.
  EXPECT_EQ(N(a)->ExecuteCmd(999), VRO_E_NOTFOUND);
  // keep holds a reference, so the node outlives its own deletion inside the handler for 100.
  CComPtr<IVroNode> keep(N(a));
  EXPECT_EQ(keep->ExecuteCmd(100), S_OK);
  EXPECT_EQ(ran, (std::vector<WORD>{1201, 100}));
  ASSERT_EQ(model_->executed().size(), 2u);
  EXPECT_EQ(model_->executed()[1].id, 100);
  CComPtr<IVroNode> parent;
  EXPECT_EQ(keep->GetParent(&parent), S_OK);
  EXPECT_EQ(parent.p, nullptr) << "the handler took the node out of the model";
}

// --- Reference counting ---

using ModelReferences = ModelTest;

TEST_F(ModelReferences, NodesHeldBeyondTheModelSurviveItAndAreReleasedOnce) {
  CVroModelNode* a = model_->insert_node(model_->root(), L"a");
  // One item with one sub-item: two objects besides the node.
  a->add_cmd_item({.id = 1, .sub_items = {{.id = 2}}});
  CComPtr<IVroNode> held(N(a));
  CComPtr<IVroCmdItem> item;
  N(a)->FindCmdItem(2, &item);
  EXPECT_GT(CVroModel::live_objects(), baseline_ + 3);
  delete model_;
  // A fresh model is needed for TearDown to delete; its root is the +1 counted below.
  model_ = new CVroModel;
  EXPECT_EQ(name_of(held), L"a") << "a held node still answers";
  CComPtr<IVroNode> parent;
  EXPECT_EQ(held->GetParent(&parent), S_OK);
  EXPECT_EQ(parent.p, nullptr);
  EXPECT_EQ(CVroModel::live_objects(), baseline_ + 1 + 3) << "new root, held node and its two items";
  held.Release();
  // Releasing the node freed it and its top item, but the sub-item is still held by item.
  EXPECT_EQ(CVroModel::live_objects(), baseline_ + 1 + 1) << "the sub-item held on its own";
  item.Release();
  EXPECT_EQ(CVroModel::live_objects(), baseline_ + 1);
}

TEST_F(ModelReferences, ReleasePastZeroIsRecordedNotFatal) {
  CVroModelNode* a = model_->insert_node(model_->root(), L"doomed");
  // The extra reference keeps the node alive past delete_node; the first Release then drops it to
  // zero without a fault.
  N(a)->AddRef();
  model_->delete_node(a);
  EXPECT_EQ(N(a)->Release(), 0u);
  EXPECT_EQ(CVroModel::ref_fault_count(), 0);
  // Release past zero and AddRef on the retired node are both recorded, in that order, each with
  // the node's name and whether it was an AddRef, and both return 0.
  EXPECT_EQ(N(a)->Release(), 0u);
  EXPECT_EQ(N(a)->AddRef(), 0u);
  auto faults = CVroModel::ref_faults();
  ASSERT_EQ(faults.size(), 2u);
  EXPECT_EQ(faults[0].name, L"doomed");
  EXPECT_FALSE(faults[0].add_ref);
  EXPECT_TRUE(faults[1].add_ref);
  // Cleared here so TearDown's check of no faults passes.
  CVroModel::clear_ref_faults();
}

// --- Fault injection ---

using ModelFaults = ModelTest;

TEST_F(ModelFaults, NextCallsOnOneNodeFailThenRecover) {
  CVroModelNode* a = model_->insert_node(model_->root(), L"a");
  CVroModelNode* b = model_->insert_node(model_->root(), L"b");
  // The next 2 GetState calls on a fail with E_ACCESSDENIED; faults_pending counts injections not
  // yet used up, so it is still 1 after the first failure.
  model_->inject_fault(a, VroOp::GetState, 2, E_ACCESSDENIED);
  WORD state = 7;
  EXPECT_EQ(N(b)->GetState(&state), S_OK) << "another node is not affected";
  EXPECT_EQ(N(a)->GetState(&state), E_ACCESSDENIED);
  EXPECT_EQ(state, 0) << "a failing call leaves its out-value empty";
  EXPECT_EQ(model_->faults_pending(), 1);
  EXPECT_EQ(N(a)->GetState(&state), E_ACCESSDENIED);
  EXPECT_EQ(N(a)->GetState(&state), S_OK);
  EXPECT_EQ(model_->faults_pending(), 0);
}

TEST_F(ModelFaults, FaultsByNameReachEveryNodeAndCommandItems) {
  CVroModelNode* a = model_->insert_node(model_->root(), L"a");
  CVroModelCmdItem* item = a->add_cmd_item({.id = 5, .text = L"t"});
  EXPECT_FALSE(model_->inject_fault(nullptr, "NoSuchOperation", 1));
  // A null node makes the fault apply to any node, with E_FAIL by default; the two failures are
  // shared between root and a, so the third call succeeds.
  EXPECT_TRUE(model_->inject_fault(nullptr, "GetFirstChild", 2));
  CComPtr<IVroNode> child;
  EXPECT_EQ(N(model_->root())->GetFirstChild(&child), E_FAIL);
  EXPECT_EQ(child.p, nullptr);
  EXPECT_EQ(N(a)->GetFirstChild(&child), E_FAIL);
  EXPECT_EQ(N(model_->root())->GetFirstChild(&child), S_OK);
  child.Release();

  // The same name-based injection reaches a command item when it is given as IVroCmdItem.
  EXPECT_TRUE(model_->inject_fault(static_cast<IVroCmdItem*>(item), "GetText", 1, E_OUTOFMEMORY));
  BSTR text = nullptr;
  EXPECT_EQ(item->GetText(&text), E_OUTOFMEMORY);
  EXPECT_EQ(text, nullptr);
  EXPECT_EQ(item->GetText(&text), S_OK);
  SysFreeString(text);

  model_->inject_fault(a, VroOp::QueryInterface, 1, E_NOINTERFACE);
  CComPtr<IVroNode> again;
  // QueryInterface can also be made to fail once; the second query succeeds and again takes the
  // reference.
  EXPECT_EQ(N(a)->QueryInterface(IID_IVroNode, reinterpret_cast<void**>(&again)), E_NOINTERFACE);
  EXPECT_EQ(N(a)->QueryInterface(IID_IVroNode, reinterpret_cast<void**>(&again)), S_OK);
}

// --- Drop interfaces ---

using ModelDrops = ModelTest;

template <class I>
bool offers(CVroModelNode* node, const IID& iid) {
  // The pointer is released at once, so probing leaves the count as it was; a success with a null
  // pointer also counts as not offered.
  I* p = nullptr;
  HRESULT hr = N(node)->QueryInterface(iid, reinterpret_cast<void**>(&p));
  if (p) p->Release();
  return SUCCEEDED(hr) && p;
}

TEST_F(ModelDrops, InterfacesAreOfferedOnlyWhenConfigured) {
  CVroModelNode* a = model_->insert_node(model_->root(), L"a");
  EXPECT_FALSE(offers<IVroDropRedirect>(a, IID_IVroDropRedirect));
  EXPECT_FALSE(offers<IVroDropContainer>(a, IID_IVroDropContainer));
  EXPECT_FALSE(offers<IVroDropRestricted>(a, IID_IVroDropRestricted));
  EXPECT_FALSE(offers<IVroDropCandidate>(a, IID_IVroDropCandidate));
  a->set_drop_redirect(model_->root(), 1);
  a->set_drop_container(2);
  a->set_drop_restricted(true);
  a->set_drop_candidate(true);
  EXPECT_TRUE(offers<IVroDropRedirect>(a, IID_IVroDropRedirect));
  EXPECT_TRUE(offers<IVroDropContainer>(a, IID_IVroDropContainer));
  EXPECT_TRUE(offers<IVroDropRestricted>(a, IID_IVroDropRestricted));
  EXPECT_TRUE(offers<IVroDropCandidate>(a, IID_IVroDropCandidate));
  // 0 withdraws the container interface again.
  a->set_drop_container(0);
  EXPECT_FALSE(offers<IVroDropContainer>(a, IID_IVroDropContainer));
}

// Each drop interface is the node as COM sees it: one identity, one interface pointer however often it
// is asked for, the node's reference count and its injected faults.
TEST_F(ModelDrops, EachDropInterfaceSharesTheNodesIdentityCountAndFaults) {
  CVroModelNode* a = model_->insert_node(model_->root(), L"a");
  a->set_drop_redirect(model_->root(), 1);
  a->set_drop_container(2);
  a->set_drop_restricted(true);
  a->set_drop_candidate(true);
  CComPtr<IUnknown> identity;
  ASSERT_EQ(N(a)->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
  const LONG base = a->ref_count();
  for (const IID* iid :
       {&IID_IVroDropRedirect, &IID_IVroDropContainer, &IID_IVroDropRestricted, &IID_IVroDropCandidate}) {
    IUnknown* first = nullptr;
    IUnknown* second = nullptr;
    ASSERT_EQ(N(a)->QueryInterface(*iid, reinterpret_cast<void**>(&first)), S_OK);
    // The query counts on the node itself: base + 1.
    EXPECT_EQ(a->ref_count(), base + 1) << "the query counted on the node";
    // Asked for through the interface itself, the same pointer; back to IUnknown and IVroNode, the node.
    ASSERT_EQ(first->QueryInterface(*iid, reinterpret_cast<void**>(&second)), S_OK);
    EXPECT_EQ(second, first);
    second->Release();
    CComPtr<IUnknown> back;
    ASSERT_EQ(first->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&back)), S_OK);
    EXPECT_EQ(back.p, identity.p);
    CComPtr<IVroNode> node;
    ASSERT_EQ(first->QueryInterface(IID_IVroNode, reinterpret_cast<void**>(&node)), S_OK);
    EXPECT_EQ(node.p, N(a));
    // first + back + node + this AddRef give base + 4, and AddRef returns the node's own count.
    const ULONG counted = first->AddRef();
    EXPECT_EQ(counted, static_cast<ULONG>(a->ref_count()));
    EXPECT_EQ(a->ref_count(), base + 4);
    first->Release();
    first->Release();
    back.Release();
    node.Release();
    // The two releases of first plus back and node return the count to base.
    EXPECT_EQ(a->ref_count(), base);
    // A fault injected into the node's queries answers a query through the interface.
    model_->inject_fault(a, VroOp::QueryInterface, 1, E_OUTOFMEMORY);
    // The fault is used up by this query, so the next loop pass starts clean.
    ASSERT_EQ(N(a)->QueryInterface(*iid, reinterpret_cast<void**>(&first)), E_OUTOFMEMORY);
  }

  // Held only through a drop interface, a node deleted from the model lives until that goes, and a
  // release past its end is recorded as the node's.
  CComQIPtr<IVroDropContainer> container(N(a));
  ASSERT_TRUE(container);
  // After this only the container reference keeps the node.
  identity.Release();
  const long live = CVroModel::live_objects();
  model_->delete_node(a);
  EXPECT_EQ(CVroModel::live_objects(), live) << "the interface keeps the node";
  EXPECT_FALSE(a->retired());
  // Detach stops the smart pointer from releasing a second time; the raw pointer is released by
  // hand.
  IVroDropContainer* raw = container.Detach();
  EXPECT_EQ(raw->Release(), 0u);
  EXPECT_TRUE(a->retired());
  EXPECT_EQ(CVroModel::live_objects(), live - 1);
  // A release past the end is recorded with the node's name, "a".
  EXPECT_EQ(raw->Release(), 0u);
  ASSERT_EQ(CVroModel::ref_fault_count(), 1);
  EXPECT_EQ(CVroModel::ref_faults()[0].name, L"a");
  CVroModel::clear_ref_faults();
}

TEST_F(ModelDrops, RedirectAnswersItsTargetAndTheShiftTarget) {
  CVroModelNode* root = model_->root();
  CVroModelNode* shortcut = model_->insert_node(root, L"shortcut");
  CVroModelNode* target = model_->insert_node(root, L"target");
  CVroModelNode* other = model_->insert_node(root, L"other");
  shortcut->set_drop_redirect(target, 1);
  shortcut->set_drop_redirect_shift(other, 0);
  CComQIPtr<IVroDropRedirect> redirect(N(shortcut));
  ASSERT_TRUE(redirect);
  CComPtr<IUnknown> got;
  DWORD kind = 9;
  // With flag 0 the target is the one set with kind 1; with flag 1 it is the Shift target other,
  // with kind 0.
  EXPECT_EQ(redirect->GetDropTarget(other, 0, &got), S_OK);
  CComQIPtr<IVroNode> as_node(got);
  EXPECT_EQ(as_node.p, N(target));
  redirect->GetDropKind(other, 0, &kind);
  EXPECT_EQ(kind, 1u);
  got.Release();
  redirect->GetDropTarget(other, 1, &got);
  EXPECT_EQ(got.p, static_cast<IUnknown*>(N(other)));
  redirect->GetDropKind(other, 1, &kind);
  EXPECT_EQ(kind, 0u);
  // Two GetDropTarget and two GetDropKind calls were made, and index 2 is the second
  // GetDropTarget, the one with flag 1.
  ASSERT_EQ(model_->drop_calls().size(), 4u);
  EXPECT_EQ(model_->drop_calls()[2].flag, 1) << "the shift flag is recorded";
  got.Release();
  model_->delete_node(target);
  EXPECT_EQ(redirect->GetDropTarget(other, 0, &got), S_FALSE) << "a deleted target is forgotten";
}

TEST_F(ModelDrops, ContainerDropMovesTheNodeBesideTheOneUnderTheCursor) {
  CVroModelNode* root = model_->root();
  CVroModelNode* bin = model_->insert_node(root, L"bin");
  CVroModelNode* x = model_->insert_node(bin, L"x");
  CVroModelNode* x1 = model_->insert_node(x, L"x1");
  CVroModelNode* y = model_->insert_node(bin, L"y");
  CVroModelNode* loose = model_->insert_node(root, L"loose");
  bin->set_drop_container(2);
  recorder_->clear();
  CComQIPtr<IVroDropContainer> container(N(bin));
  ASSERT_TRUE(container);
  DWORD effect = 0;
  // The effect answered is the value the container was set up with, 2.
  EXPECT_EQ(container->QueryDropEffect(loose, &effect), S_OK);
  EXPECT_EQ(effect, 2u);

  // Over a grandchild, after it: the dragged node goes after the child that holds it.
  EXPECT_EQ(container->DropNode(loose, x1, 1), S_OK);
  // x1 is a grandchild, so loose goes after x, the child that holds x1, giving bin: x, loose, y.
  expect_record(only_notification(), UT_MOVE, loose, bin, y, root);
  EXPECT_EQ(bin->child_at(1), loose);
  // Over the container itself: appended.
  EXPECT_EQ(container->DropNode(x, bin, 0), S_OK);
  // Appended, so bin is now loose, y, x, and the old parent was bin itself.
  expect_record(only_notification(), UT_MOVE, x, bin, nullptr, bin);
  // Right beside its own place: nothing changes.
  EXPECT_EQ(container->DropNode(x, y, 1), S_FALSE);
  EXPECT_TRUE(recorder_->notifications().empty());
  // Into its own subtree: refused.
  x->set_drop_container(2);
  CComQIPtr<IVroDropContainer> inner(N(x));
  // bin is an ancestor of x, so the drop is refused by the query and by the drop alike.
  EXPECT_EQ(inner->QueryDropEffect(bin, &effect), S_FALSE);
  EXPECT_EQ(effect, 0u);
  EXPECT_EQ(inner->DropNode(bin, x1, 0), VRO_E_REFUSED);
  EXPECT_TRUE(recorder_->notifications().empty());
}

TEST_F(ModelDrops, ADropOnANodeThatSendsItsDropsIntoTheContainerGoesAtTheEnd) {
  CVroModelNode* root = model_->root();
  CVroModelNode* bin = model_->insert_node(root, L"bin");
  CVroModelNode* into = model_->insert_node(bin, L"into");
  CVroModelNode* beside = model_->insert_node(bin, L"beside");
  CVroModelNode* last = model_->insert_node(bin, L"last");
  CVroModelNode* a = model_->insert_node(root, L"a");
  CVroModelNode* b = model_->insert_node(root, L"b");
  CVroModelNode* c = model_->insert_node(root, L"c");
  bin->set_drop_container(2);
  into->set_drop_redirect(bin, 1);
  beside->set_drop_redirect(bin, 0);
  CComQIPtr<IVroDropContainer> container(N(bin));
  recorder_->clear();
  // into redirects to bin with kind 1, which places the drop after bin's last child.
  EXPECT_EQ(container->DropNode(a, into, 0), S_OK);
  expect_record(only_notification(), UT_MOVE, a, bin, nullptr, root);
  EXPECT_EQ(bin->children().back(), a) << "into the container: after its last child";
  // beside redirects with kind 0, so b lands after beside, since the flag is 1.
  EXPECT_EQ(container->DropNode(b, beside, 1), S_OK);
  EXPECT_EQ(beside->next_sibling(), b) << "a redirect of another kind keeps the drop beside the node";
  recorder_->clear();
  // Only the Shift redirect goes into the container: it is enough, the container cannot tell.
  into->set_drop_redirect(last, 0);
  into->set_drop_redirect_shift(bin, 1);
  // The plain redirect of into points at last with kind 0, but the Shift redirect to bin with kind
  // 1 sends the drop to the end.
  EXPECT_EQ(container->DropNode(c, into, 0), S_OK);
  EXPECT_EQ(bin->children().back(), c);
}

TEST_F(ModelChanges, CopyNodeInsertsAWholeCopyWhereAsked) {
  CVroModelNode* root = model_->root();
  CVroModelNode* a = model_->insert_node(root, L"a");
  CVroModelNode* a1 = model_->insert_node(a, L"a1");
  model_->insert_node(a1, L"a11");
  CVroModelNode* b = model_->insert_node(root, L"b");
  a->set_drop_candidate(true);
  const size_t nodes = model_->node_count();
  recorder_->clear();
  // Beside a sibling, as the whole subtree, announced once.
  CVroModelNode* copy = model_->copy_node(a, root, b);
  ASSERT_NE(copy, nullptr);
  expect_record(only_notification(), UT_INSERT, copy, root, b, nullptr);
  EXPECT_EQ(root->child_at(1), copy);
  EXPECT_EQ(model_->node_count(), nodes + 3);
  ASSERT_EQ(copy->children().size(), 1u);
  EXPECT_EQ(copy->child_at(0)->name(), L"a1");
  ASSERT_EQ(copy->child_at(0)->children().size(), 1u);
  // The copy keeps the drop candidate interface given to a.
  EXPECT_TRUE(offers<IVroDropCandidate>(copy, IID_IVroDropCandidate));
  EXPECT_EQ(a->parent(), root) << "the original stays";
  // Into its own subtree: the copy is made first, so it holds the subtree as it was.
  CVroModelNode* inner = model_->copy_node(a, a1);
  ASSERT_NE(inner, nullptr);
  recorder_->clear();
  EXPECT_EQ(inner->child_at(0)->children().size(), 1u);
  EXPECT_EQ(a1->children().size(), 2u);
  // Refused: a sibling of another parent, a node no longer in the model.
  EXPECT_EQ(model_->copy_node(b, a, b), nullptr);
  CComPtr<IVroNode> keep(N(b));
  model_->delete_node(b);
  recorder_->clear();
  EXPECT_EQ(model_->copy_node(b, root), nullptr);
  EXPECT_EQ(model_->copy_node(a, b), nullptr);
  EXPECT_TRUE(recorder_->notifications().empty());
}

TEST_F(ModelDrops, CopyContainerInsertsACopyAndRulesRefuse) {
  CVroModelNode* root = model_->root();
  CVroModelNode* shelf = model_->insert_node(root, L"shelf");
  CVroModelNode* book = model_->insert_node(root, L"book");
  model_->insert_node(book, L"page");
  book->add_cmd_item({.id = 3});
  // Kind 1 copies what is dropped; the rule refuses any dragged node named "page".
  shelf->set_drop_container(1, [&](CVroModelNode&, IVroNode* drag) { return name_of(drag) != L"page"; });
  recorder_->clear();
  CComQIPtr<IVroDropContainer> container(N(shelf));
  EXPECT_EQ(container->DropNode(book, shelf, 0), S_OK);
  VroNotification n = only_notification();
  ASSERT_EQ(shelf->children().size(), 1u);
  CVroModelNode* copy = shelf->child_at(0);
  expect_record(n, UT_INSERT, copy, shelf, nullptr, nullptr);
  EXPECT_NE(copy, book);
  EXPECT_EQ(copy->name(), L"book");
  ASSERT_EQ(copy->children().size(), 1u);
  EXPECT_EQ(copy->child_at(0)->name(), L"page");
  // The copy takes the children and command items, not only the name.
  EXPECT_EQ(copy->cmd_item_count(), 1u);
  EXPECT_EQ(book->parent(), root) << "the original stays";
  // The page copy is refused by the rule, and the original page is refused by the query with an
  // effect of 0.
  EXPECT_EQ(container->DropNode(copy->child_at(0), shelf, 0), VRO_E_REFUSED);
  DWORD effect = 5;
  EXPECT_EQ(container->QueryDropEffect(book->child_at(0), &effect), S_FALSE);
  EXPECT_EQ(effect, 0u);
}

TEST_F(ModelDrops, ACopyKeepsWhatTheNodeWasGivenAndPlainNodesOfferNone) {
  CVroModelNode* root = model_->root();
  CVroModelNode* shelf = model_->insert_node(root, L"shelf");
  CVroModelNode* book = model_->insert_node(root, L"book");
  CVroModelNode* target = model_->insert_node(root, L"target");
  CVroModelNode* plain = model_->insert_node(root, L"plain");
  book->add_cmd_item({.id = 3});
  book->set_cmd_state(3, true, false);
  std::vector<std::wstring> ran;
  book->set_cmd_handler(3, [&](CVroModelNode& node, WORD) {
    ran.push_back(std::wstring(node.name()));
    return S_OK;
  });
  book->set_key('B', 3);
  book->set_drop_redirect(target, 1);
  book->set_drop_restricted(true);
  shelf->set_drop_container(1);
  CComQIPtr<IVroDropContainer> container(N(shelf));
  ASSERT_EQ(container->DropNode(book, shelf, 0), S_OK);
  CVroModelNode* copy = shelf->child_at(0);
  ASSERT_NE(copy, nullptr);
  // The original's later changes stay its own.
  book->set_cmd_state(3, false, true);
  book->remove_key('B');
  book->clear_drop_redirect();
  int disabled = 0, checked = 1;
  EXPECT_EQ(N(copy)->GetCmdState(3, &disabled, &checked), S_OK);
  EXPECT_EQ(disabled, 1);
  EXPECT_EQ(checked, 0);
  WORD cmd = 0;
  EXPECT_EQ(N(copy)->TranslateKey('B', &cmd), S_OK);
  EXPECT_EQ(cmd, 3);
  EXPECT_EQ(N(book)->TranslateKey('B', &cmd), VRO_E_NOKEY);
  // The handler receives the copy, whose name is also "book", so the copy runs it on itself.
  EXPECT_EQ(N(copy)->ExecuteCmd(3), S_OK);
  EXPECT_EQ(ran, std::vector<std::wstring>{L"book"}) << "the copy runs the same handler, on itself";
  CComQIPtr<IVroDropRedirect> redirect(N(copy));
  ASSERT_TRUE(redirect);
  CComPtr<IUnknown> got;
  EXPECT_EQ(redirect->GetDropTarget(plain, 0, &got), S_OK);
  EXPECT_EQ(CComQIPtr<IVroNode>(got).p, N(target));
  EXPECT_FALSE(CComQIPtr<IVroDropRedirect>(N(book))) << "the original's redirect was cleared";
  EXPECT_TRUE(CComQIPtr<IVroDropRestricted>(N(copy)));
  // The copy's borrowed target is forgotten when the target goes.
  got.Release();
  model_->delete_node(target);
  // The target is shared by the copy, not copied, and is forgotten once deleted.
  EXPECT_EQ(redirect->GetDropTarget(plain, 0, &got), S_FALSE);
  // A node given nothing answers as such.
  EXPECT_EQ(plain->cmd_item_count(), 0u);
  // An unknown command on a plain node answers S_OK with both flags 0.
  EXPECT_EQ(N(plain)->GetCmdState(3, &disabled, &checked), S_OK);
  EXPECT_EQ(disabled + checked, 0);
  EXPECT_EQ(N(plain)->TranslateKey('B', &cmd), VRO_E_NOKEY);
  EXPECT_FALSE(CComQIPtr<IVroDropRedirect>(N(plain)));
  EXPECT_FALSE(CComQIPtr<IVroDropContainer>(N(plain)));
  // Removing things a node was never given leaves it as it was, and setting kind 0 does not add a
  // container.
  plain->remove_key('B');
  plain->clear_drop_redirect();
  plain->set_drop_container(0);
  EXPECT_FALSE(CComQIPtr<IVroDropContainer>(N(plain)));
}

}  // namespace
