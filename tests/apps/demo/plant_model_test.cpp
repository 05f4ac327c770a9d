// The demo's plant: which container takes a drop, where a move and a copy put the node, and that a
// refused drop changes nothing.
#include <atlbase.h>
#include <gtest/gtest.h>
#include <objbase.h>
#include <vromodel.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "plant_model.h"

namespace {

// Each test gets a fresh plant from make_plant, built in SetUp after COM is initialized. The
// helpers find nodes by their display names, so a test case can be written as a path from the
// root.
class PlantDrops : public ::testing::Test {
 protected:
  void SetUp() override {
    // COM is initialized before any model exists and torn down in TearDown only after the recorder
    // and the model have been released.
    CoInitialize(nullptr);
    model_ = make_plant();
  }
  void TearDown() override {
    // Release order matters: the recorder and then the model go before CoUninitialize, so nothing
    // the test created is released after COM is shut down.
    recorder_.reset();
    model_.reset();
    CoUninitialize();
  }
  // Kept apart from SetUp so the copy test can build two identical but independent plants and
  // compare where Pump 9 ends up in each.
  static std::unique_ptr<CVroModel> make_plant() {
    auto model = std::make_unique<CVroModel>(VroNodeDesc{.name = L"Plant", .kind_mask = kKindPlant});
    build_plant(*model, PlantShape{.sites = 2, .areas = 2, .equipment = 8, .signals = 2});
    return model;
  }
  // Returns the first child whose name matches exactly, or null. A null parent iterates an empty
  // vector, so a failed step earlier in a path passes null through instead of dereferencing it.
  static CVroModelNode* child(CVroModelNode* parent, const std::wstring& name) {
    for (CVroModelNode* c : parent ? parent->children() : std::vector<CVroModelNode*>{})
      if (c->name() == name) return c;
    return nullptr;
  }
  // A node by its path from the root: {"Site 1", "Area 1.1", "Pump 1"}.
  static CVroModelNode* at(CVroModel& model, std::initializer_list<const wchar_t*> path) {
    // Each name goes one level down from the root. Once a step finds nothing the node stays null,
    // so a misspelt path gives null, which the tests' ASSERT_TRUE / ASSERT_NE checks catch before
    // any case runs.
    CVroModelNode* node = model.root();
    for (const wchar_t* name : path) node = child(node, name);
    return node;
  }
  CVroModelNode* at(std::initializer_list<const wchar_t*> path) { return at(*model_, path); }
  // Child names in sibling order, used to compare orders between models or before and after a
  // drop. The parent must be non-null because it is dereferenced.
  static std::vector<std::wstring> names(CVroModelNode* parent) {
    std::vector<std::wstring> out;
    for (CVroModelNode* c : parent->children()) out.emplace_back(c->name());
    return out;
  }

  std::unique_ptr<CVroModel> model_;
  // Tests create this only just before the calls whose notifications they count. Tests that never
  // create it leave it null, and reset() on null does nothing.
  std::unique_ptr<CVroNotifyRecorder> recorder_;
};

// Each case asks drop_container which container would receive drag when drop is under the cursor,
// first without Shift and then with it. A null result means the drop is refused.
TEST_F(PlantDrops, TheContainerIsFoundAsTheTreeLooksForItAndRefusesWhatItWouldRefuse) {
  CVroModelNode* area11 = at({L"Site 1", L"Area 1.1"});
  CVroModelNode* area21 = at({L"Site 2", L"Area 2.1"});
  CVroModelNode* room = at({L"Site 1", L"Area 1.1", L"Control room"});
  CVroModelNode* pump = at({L"Site 1", L"Area 1.1", L"Pump 1"});
  CVroModelNode* analyzer = at({L"Site 1", L"Area 1.1", L"Analyzer 1"});
  CVroModelNode* motor = at({L"Site 1", L"Area 1.1", L"Motor 3"});
  // Guards every case at once: a single misnamed node would otherwise turn expected values into
  // null and let refusal cases pass for the wrong reason.
  ASSERT_TRUE(area11 && area21 && room && pump && analyzer && motor);
  struct Case {
    CVroModelNode* drag;
    CVroModelNode* drop;
    CVroModelNode* expected;
    const char* what;
    // Left empty when Shift changes nothing. Set only for drops on the control room itself: for
    // example, pump on room gives null without Shift but area11 with it, and analyzer on room
    // gives room without Shift but area11 with it.
    std::optional<CVroModelNode*> shifted{};  // what Shift finds, where it differs
  } cases[] = {
      {pump, at({L"Site 1", L"Area 1.1", L"Valve 2"}), area11, "a valve of its area: the area"},
      {pump, at({L"Site 1", L"Area 1.1", L"Valve 2", L"Flow"}), area11, "a signal: up to the area"},
      {pump, pump->child_at(0), area11, "its own signal: up to its area"},
      {pump, area11, area11, "the area itself"},
      {pump, at({L"Site 1", L"Area 1.1", L"Spare parts"}), area11, "the spare parts: their area"},
      {pump, at({L"Site 2", L"Area 2.1", L"Valve 2"}), area21, "a valve of another site: that area"},
      {pump, room, nullptr, "the control room: refused", area11},
      {pump, room->child_at(0), nullptr, "the room's recorder: the room refuses"},
      {analyzer, room, room, "an instrument on the room", area11},
      {analyzer, room->child_at(0), room, "an instrument on the recorder: the room"},
      {analyzer, at({L"Site 1", L"Area 1.2", L"Pump 9"}), at({L"Site 1", L"Area 1.2"}),
       "an instrument on a pump"},
      {motor, pump, nullptr, "a motor: no area takes it"},
      {at({L"Site 1", L"Area 1.2"}), pump, nullptr, "an area: no area takes it"},
      {pump, at({L"Site 1"}), nullptr, "a site: no container above it"},
      {pump, model_->root(), nullptr, "the plant"},
      {pump, nullptr, nullptr, "nothing under the cursor"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(drop_container(c.drag, c.drop, false), c.expected) << c.what;
    // value_or makes each case without shifted demand the same answer with and without Shift.
    EXPECT_EQ(drop_container(c.drag, c.drop, true), c.shifted.value_or(c.expected))
        << c.what << ", with Shift";
  }
}

TEST_F(PlantDrops, WhatAContainerTakesMayBeDraggedAndNothingElse) {
  EXPECT_TRUE(draggable(at({L"Site 1", L"Area 1.1", L"Pump 1"})));
  EXPECT_TRUE(draggable(at({L"Site 1", L"Area 1.1", L"Valve 2"})));
  EXPECT_TRUE(draggable(at({L"Site 1", L"Area 1.1", L"Analyzer 1"})));
  EXPECT_TRUE(draggable(at({L"Site 1", L"Area 1.1", L"Control room", L"Recorder 1"})));
  // Motors, tanks, signals, the spare parts, the control room, areas, sites, the root and null
  // must all be refused. The failure message narrows the wide name character by character only to
  // label the failing node.
  for (CVroModelNode* node :
       {at({L"Site 1", L"Area 1.1", L"Motor 3"}), at({L"Site 1", L"Area 1.1", L"Tank 4"}),
        at({L"Site 1", L"Area 1.1", L"Pump 1", L"Flow"}), at({L"Site 1", L"Area 1.1", L"Spare parts"}),
        at({L"Site 1", L"Area 1.1", L"Control room"}), at({L"Site 1", L"Area 1.1"}), at({L"Site 1"}),
        model_->root(), static_cast<CVroModelNode*>(nullptr)})
    EXPECT_FALSE(draggable(node)) << (node != nullptr ? std::string(node->name().begin(), node->name().end())
                                                      : "null");
  // A node gone from the model is not dragged any more.
  CVroModelNode* pump = at({L"Site 1", L"Area 1.1", L"Pump 5"});
  ASSERT_NE(pump, nullptr);
  // The CComPtr holds a reference, so after delete_node removes the pump from the model, pump
  // still points to a live object and draggable can be asked about it.
  CComPtr<IVroNode> keep(static_cast<IVroNode*>(pump));
  model_->delete_node(pump);
  EXPECT_FALSE(draggable(pump));
}

// A copy lands where a move would have put the node, wherever it is dropped.
TEST_F(PlantDrops, ACopyGoesWhereTheMoveWouldGo) {
  // drop is a path resolved separately in each model; after chooses a drop after the node under
  // the cursor rather than before it.
  struct Case {
    std::vector<const wchar_t*> drop;
    bool after;
  } cases[] = {
      {{L"Site 1", L"Area 1.1", L"Valve 2"}, false},
      {{L"Site 1", L"Area 1.1", L"Valve 2"}, true},
      {{L"Site 1", L"Area 1.1", L"Valve 6", L"Flow"}, true},
      {{L"Site 1", L"Area 1.1", L"Tank 8"}, true},
      {{L"Site 1", L"Area 1.1"}, false},
      {{L"Site 1", L"Area 1.1", L"Spare parts"}, false},
  };
  // Per case, one fresh plant has Pump 9 moved from Area 1.2 and another has it copied. Area 1.1's
  // child names must then match, which holds only if the copy lands at the move's position.
  for (const Case& c : cases) {
    auto moved = make_plant();
    auto copied = make_plant();
    // Resolves the case's path in the given model, because each plant has its own node objects.
    auto node = [&c](CVroModel& model) {
      CVroModelNode* n = model.root();
      for (const wchar_t* name : c.drop) n = child(n, name);
      return n;
    };
    const std::wstring where = std::wstring(c.drop.back()) + (c.after ? L", after" : L", before");
    CVroModelNode* drag = at(*moved, {L"Site 1", L"Area 1.2", L"Pump 9"});
    // From this file's calls, the three flags after the drop node are after, copy and Shift. A
    // move returns the dragged node itself; a copy returns the new node, which must differ from
    // the original.
    ASSERT_EQ(carry_out_drop(*moved, drag, node(*moved), c.after, false, false), drag);
    CVroModelNode* original = at(*copied, {L"Site 1", L"Area 1.2", L"Pump 9"});
    CVroModelNode* copy = carry_out_drop(*copied, original, node(*copied), c.after, true, false);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, original);
    EXPECT_EQ(names(at(*copied, {L"Site 1", L"Area 1.1"})), names(at(*moved, {L"Site 1", L"Area 1.1"})))
        << std::string(where.begin(), where.end());
    // Copying must leave the original under Area 1.2.
    EXPECT_EQ(original->parent(), at(*copied, {L"Site 1", L"Area 1.2"})) << "the original stays";
  }
}

TEST_F(PlantDrops, ARefusedDropChangesNothingAndSendsNothing) {
  CVroModelNode* room = at({L"Site 1", L"Area 1.1", L"Control room"});
  CVroModelNode* pump = at({L"Site 1", L"Area 1.1", L"Pump 1"});
  CVroModelNode* motor = at({L"Site 1", L"Area 1.1", L"Motor 3"});
  ASSERT_TRUE(room && pump && motor);
  // Snapshot of the area's order, compared at the end to prove the refused drops reordered
  // nothing.
  const std::vector<std::wstring> before = names(pump->parent());
  recorder_ = std::make_unique<CVroNotifyRecorder>();
  // Moving or copying the pump onto the room, and moving the motor onto the pump, must each return
  // null.
  EXPECT_EQ(carry_out_drop(*model_, pump, room, false, false, false), nullptr);
  EXPECT_EQ(carry_out_drop(*model_, pump, room, true, true, false), nullptr) << "nor a copy";
  EXPECT_EQ(carry_out_drop(*model_, motor, pump, true, false, false), nullptr);
  // The room refuses whoever asks it, the area a motor.
  CComQIPtr<IVroDropContainer> carrier(static_cast<IVroNode*>(room));
  ASSERT_TRUE(carrier);
  EXPECT_EQ(carrier->DropNode(pump, room, 0), VRO_E_REFUSED);
  CComQIPtr<IVroDropContainer> area(static_cast<IVroNode*>(pump->parent()));
  ASSERT_TRUE(area);
  EXPECT_EQ(area->DropNode(motor, pump, 1), VRO_E_REFUSED);
  // No notification was sent, the area's order is unchanged, and the room still holds only its
  // recorder.
  EXPECT_TRUE(recorder_->notifications().empty());
  EXPECT_EQ(names(pump->parent()), before);
  EXPECT_EQ(room->children().size(), 1u);
}

// With Shift the control room hands what is dropped on it to its area, which puts it at its end, as
// the area's DropNode does when the tree tells it the room was under the cursor.
TEST_F(PlantDrops, AShiftDropOnTheControlRoomGoesToTheAreasEnd) {
  CVroModelNode* area11 = at({L"Site 1", L"Area 1.1"});
  CVroModelNode* room = at({L"Site 1", L"Area 1.1", L"Control room"});
  CVroModelNode* pump = at({L"Site 1", L"Area 1.2", L"Pump 9"});
  CVroModelNode* analyzer = at({L"Site 1", L"Area 1.1", L"Analyzer 1"});
  ASSERT_TRUE(area11 && room && pump && analyzer);
  // Without Shift the room refuses the pump; with Shift the same move succeeds and the pump
  // becomes the last child of Area 1.1.
  EXPECT_EQ(carry_out_drop(*model_, pump, room, false, false, false), nullptr) << "refused without Shift";
  ASSERT_EQ(carry_out_drop(*model_, pump, room, false, false, true), pump);
  EXPECT_EQ(area11->children().back(), pump);
  // The tree hands the move to the area with the room as the node under the cursor.
  CComQIPtr<IVroDropContainer> area(static_cast<IVroNode*>(area11));
  ASSERT_TRUE(area);
  // Even though the room is passed as the node under the cursor, the area appends the analyzer
  // rather than inserting it next to the room.
  EXPECT_EQ(area->DropNode(analyzer, room, 0), S_OK);
  EXPECT_EQ(area11->children().back(), analyzer) << "at the end, not before the room";
  EXPECT_EQ(room->children().size(), 1u);
  // An instrument goes into the room without Shift, and a copy with Shift to the area's end.
  ASSERT_EQ(carry_out_drop(*model_, analyzer, room, true, false, false), analyzer);
  EXPECT_EQ(analyzer->parent(), room);
  // A Shift copy from the room puts the new node at the area's end while the original stays in the
  // room.
  CVroModelNode* copy = carry_out_drop(*model_, analyzer, room, false, true, true);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(area11->children().back(), copy);
  EXPECT_EQ(analyzer->parent(), room);
}

// A move must produce exactly one UT_MOVE. A copy must produce one UT_INSERT for its whole
// subtree. Commands on the copy must leave the pump untouched.
TEST_F(PlantDrops, AMoveIsOneNotificationAndACopyRunsItsCommandsOnItself) {
  CVroModelNode* pump = at({L"Site 1", L"Area 1.1", L"Pump 1"});
  CVroModelNode* valve = at({L"Site 1", L"Area 1.2", L"Valve 10"});
  ASSERT_TRUE(pump && valve);
  recorder_ = std::make_unique<CVroNotifyRecorder>();
  // after = true puts the pump right behind Valve 10 under Area 1.2.
  ASSERT_EQ(carry_out_drop(*model_, pump, valve, true, false, false), pump);
  ASSERT_EQ(recorder_->notifications().size(), 1u);
  EXPECT_EQ(recorder_->notifications()[0].code, UT_MOVE);
  EXPECT_EQ(pump->parent(), valve->parent());
  EXPECT_EQ(valve->next_sibling(), pump);
  // Clearing makes the copy's notification count start from zero.
  recorder_->clear();
  // after = false puts the copy in front of the valve.
  CVroModelNode* copy = carry_out_drop(*model_, pump, valve, false, true, false);
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(recorder_->notifications().size(), 1u) << "the copy's subtree is announced once";
  EXPECT_EQ(recorder_->notifications()[0].code, UT_INSERT);
  EXPECT_EQ(copy->next_sibling(), valve);
  // The pump runs; the copy's Stop stops the copy alone and offers it Start.
  WORD state = 0;
  // After Stop the copy reads stopped while the pump still reads running, and the copy's menu now
  // offers Start.
  ASSERT_EQ(copy->ExecuteCmd(kCmdStop), S_OK);
  copy->GetState(&state);
  EXPECT_EQ(state, kStateStopped);
  pump->GetState(&state);
  EXPECT_EQ(state, kStateRunning);
  WORD id = 0;
  copy->GetMenuId(&id);
  EXPECT_EQ(id, kCmdStart);
}

}  // namespace
