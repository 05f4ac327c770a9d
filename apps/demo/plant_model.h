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
