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
enum PlantState : WORD { kStateNone = 0, kStateRunning = 1, kStateStopped = 2, kStateFault = 3, kStateMaintenance = 4 };
enum PlantOverlay : WORD { kOverlayNone = 0, kOverlayWarning = 1, kOverlayLocked = 2, kOverlayOutOfService = 3 };

// Command ids the equipment offers (string resources of the demo).
enum PlantCommand : WORD { kCmdStart = 0x6100, kCmdStop = 0x6101, kCmdAcknowledge = 0x6102 };

struct PlantShape {
  int sites = 3;
  int areas = 6;       // per site
  int equipment = 20;  // per area
  int signals = 8;     // per piece of equipment
};

// Builds the plant under the model's root and returns how many nodes it made.
int build_plant(CVroModel& model, const PlantShape& shape);
