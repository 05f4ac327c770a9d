// The demo's sample object model: a plant with sites, areas, equipment and
// signals, built in the in-memory model.
#pragma once

#include <vromodel.h>

#include <string>

// Kinds of node (their kind masks); a view may hide some.
enum PlantKind : DWORD {
  kKindPlant = 0x01,
  kKindSite = 0x02,
  kKindArea = 0x04,
  kKindEquipment = 0x08,
  kKindSignal = 0x10,
  kKindInstrument = 0x20,  // what a control room takes
  kKindRoom = 0x40,        // a control room
  kKindStore = 0x80,       // an area's spare parts
  // Further bits that pumps and valves carry beside kKindEquipment: what the areas take.
  kKindPump = 0x100,
  kKindValve = 0x200,
};

// State images (index into the state list) and overlays of the sample.
enum PlantState : WORD {
  kStateNone = 0,
  kStateRunning = 1,
  kStateStopped = 2,
  kStateFault = 3,
  kStateMaintenance = 4
};
enum PlantOverlay : WORD {
  kOverlayNone = 0,
  kOverlayWarning = 1,
  kOverlayLocked = 2,
  kOverlayOutOfService = 3
};

// Command ids the equipment offers; the string of each id is its prompt, the menu texts are the
// strings 0x6140 on (demo_resource.h).
enum PlantCommand : WORD {
  kCmdStart = 0x6100,
  kCmdStop = 0x6101,
  kCmdAcknowledge = 0x6102,
  kCmdLock = 0x6103,
  kCmdModes = 0x6104,  // the sub-menu of operating modes
  kCmdModeAuto = 0x6105,
  kCmdModeManual = 0x6106,
  kCmdModeMaintenance = 0x6107,
};

// Where the equipment's commands go in the menu bar: the Equipment menu.
constexpr WORD kEquipmentMenuPosition = 2;

struct PlantShape {
  int sites = 3;
  int areas = 6;       // per site
  int equipment = 20;  // per area
  int signals = 8;     // per piece of equipment
};

// Builds the plant under the model's root and returns how many nodes it made.
int build_plant(CVroModel& model, const PlantShape& shape);

// Gives a piece of equipment the commands its state allows: Start and Stop greyed when they do not
// apply, Lock ticked while locked, the operating modes with the current one ticked, Acknowledge only
// on a fault; the default command (Stop on running equipment, Acknowledge on a fault, Start otherwise)
// is the bold entry and what a double click or Return runs. Runs again after each command and
// whenever the state is changed from outside.
void offer_equipment_commands(CVroModelNode* equipment);
// Commands, their handler and the node's keys (Ctrl+R start, Ctrl+T stop, Ctrl+L lock) for new equipment.
void equip(CVroModel& model, CVroModelNode* equipment);

// --- Drops ---
// Every area is a container that moves pumps, valves and instruments dropped on it: beside the item
// under the cursor when that is one of its equipment (a pump dropped on a pump goes beside it), at its
// end when dropped on the area itself, which sends its drops into itself (a redirect of kind 1, so
// that the prompt says "into"). Its "Spare parts" send their drops into the area. Its "Control room"
// is a restricted container, into itself too: it takes only candidates, the instruments (an
// "Analyzer" beside the equipment and a "Recorder" in the room); with Shift held it sends a drop on
// itself into the area instead, which takes pumps and valves too. The plant has one hierarchy: no node
// is given a drop parent.

// What a user may drag: pumps, valves and instruments, the nodes some container takes.
bool draggable(CVroModelNode* node);

// The container that carries out a drop of `drag` on `drop`, found as the tree looks for it: the
// target `drop` redirects to (its Shift target while `shift`), else `drop`, then up its parents to the
// first node offering IVroDropContainer. Null when there is none, or when that first container refuses
// the node: a restricted one takes only candidates, and each asks its rule (QueryDropEffect), so that a
// host refuses the drop where the container would.
CVroModelNode* drop_container(CVroModelNode* drag, CVroModelNode* drop, bool shift);

// Carries out a drop through the model's interfaces as the tree will: a move is handed to the
// container's DropNode with the node under the cursor; a copy (Ctrl) puts a copy of the dragged node's
// subtree where the move would have put the node. Returns the node in its new place (the dragged
// node or its copy), null when no container takes it or the container refused.
CVroModelNode* carry_out_drop(CVroModel& model, CVroModelNode* drag, CVroModelNode* drop, bool after,
                              bool copy, bool shift);
