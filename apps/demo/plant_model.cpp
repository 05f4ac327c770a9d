// The sample plant: names, images, states and commands chosen so that the
// tree shows a little of everything.
#include "plant_model.h"

#include <windows.h>

namespace {

// Images of the demo's normal list: closed/open pairs for the folders, one image for the rest.
constexpr WORD kImagePlant = 0, kImagePlantOpen = 1, kImageSite = 2, kImageSiteOpen = 3, kImageArea = 4,
               kImageAreaOpen = 5, kImageAnalog = 10, kImageDigital = 11;
constexpr WORD kEquipmentImages[] = {6, 7, 8, 9};  // pump, valve, motor, tank
const wchar_t* const kEquipmentNames[] = {L"Pump", L"Valve", L"Motor", L"Tank"};
const wchar_t* const kSignalNames[] = {L"Pressure", L"Flow",  L"Level", L"Temperature",
                                       L"Running",  L"Fault", L"Open",  L"Closed"};

std::wstring numbered(const std::wstring& name, int n) {
  return name + L" " + std::to_wstring(n);
}

// Texts of the commands (string ids), the command ids being the prompts' strings.
constexpr WORD kTextOffset = 0x40;

// The menu text of a command, from the program's string table.
std::wstring text_of(WORD id) {
  wchar_t text[128] = {};
  ::LoadStringW(::GetModuleHandleW(nullptr), id + kTextOffset, text, 128);
  return text;
}

VroCmdItemDesc command(WORD id, WORD rank) {
  return VroCmdItemDesc{.id = id,
                        .text_id = static_cast<WORD>(id + kTextOffset),
                        .prompt_id = id,
                        .type = kEquipmentMenuPosition,
                        .rank = rank,
                        .flags = kKindEquipment,
                        .text = text_of(id)};
}

WORD state_of(CVroModelNode* node) {
  WORD state = 0;
  node->GetState(&state);
  return state;
}

WORD overlay_of(CVroModelNode* node) {
  WORD overlay = 0;
  node->GetOverlay(&overlay);
  return overlay;
}

// The operating mode a state stands for.
WORD mode_of(WORD state) {
  return state == kStateMaintenance ? kCmdModeMaintenance
         : state == kStateStopped   ? kCmdModeManual
                                    : kCmdModeAuto;
}

// What each command does to the equipment.
HRESULT run_command(CVroModel& model, CVroModelNode& node, WORD id) {
  const WORD overlay = overlay_of(&node);
  switch (id) {
    case kCmdStart:
    case kCmdModeAuto:
      model.set_state(&node, kStateRunning);
      break;
    case kCmdStop:
    case kCmdModeManual:
      model.set_state(&node, kStateStopped);
      break;
    case kCmdModeMaintenance:
      model.set_state(&node, kStateMaintenance);
      break;
    case kCmdAcknowledge:
      model.set_state(&node, kStateStopped);
      break;
    case kCmdLock:
      model.set_overlay(&node, overlay == kOverlayLocked ? kOverlayNone : kOverlayLocked);
      break;
    default:
      return E_INVALIDARG;
  }
  offer_equipment_commands(&node);
  return S_OK;
}

}  // namespace

void offer_equipment_commands(CVroModelNode* equipment) {
  const WORD state = state_of(equipment);
  const bool locked = overlay_of(equipment) == kOverlayLocked;
  equipment->remove_cmd_items();
  equipment->add_cmd_item(command(kCmdStart, 1));
  equipment->add_cmd_item(command(kCmdStop, 1));
  equipment->add_cmd_item(command(kCmdLock, 2));
  VroCmdItemDesc modes = command(kCmdModes, 2);
  modes.sub_items = {command(kCmdModeAuto, 1), command(kCmdModeManual, 1), command(kCmdModeMaintenance, 2)};
  equipment->add_cmd_item(modes);
  if (state == kStateFault) equipment->add_cmd_item(command(kCmdAcknowledge, 3));
  // A locked piece of equipment is neither started nor stopped.
  equipment->set_cmd_state(kCmdStart, locked || state == kStateRunning || state == kStateFault, false);
  equipment->set_cmd_state(kCmdStop, locked || state != kStateRunning, false);
  equipment->set_cmd_state(kCmdLock, false, locked);
  for (WORD mode : {kCmdModeAuto, kCmdModeManual, kCmdModeMaintenance})
    equipment->set_cmd_state(mode, locked || state == kStateFault,
                             mode_of(state) == mode && state != kStateFault);
  equipment->set_cmd_state(kCmdAcknowledge, false, false);
  // The default entry is what a double click or Return does (the key code 13): stop what runs,
  // acknowledge a fault, start the rest.
  const WORD default_command = state == kStateRunning ? kCmdStop
                               : state == kStateFault ? kCmdAcknowledge
                                                      : kCmdStart;
  equipment->set_menu_id(default_command);
  equipment->set_key(VK_RETURN, default_command);
}

void equip(CVroModel& model, CVroModelNode* equipment) {
  offer_equipment_commands(equipment);
  equipment->set_default_handler(
      [&model](CVroModelNode& node, WORD id) { return run_command(model, node, id); });
  // Keys of the node: Ctrl+R starts, Ctrl+T stops, Ctrl+L locks (key code: the letter plus 0x4000 for Ctrl).
  equipment->set_key(0x4000 + 'R', kCmdStart);
  equipment->set_key(0x4000 + 'T', kCmdStop);
  equipment->set_key(0x4000 + 'L', kCmdLock);
}

int build_plant(CVroModel& model, const PlantShape& shape) {
  int count = 0;
  model.set_silent(true);
  CVroModelNode* root = model.root();
  for (int s = 1; s <= shape.sites; ++s) {
    CVroModelNode* site = model.insert_node(root, VroNodeDesc{.name = numbered(L"Site", s),
                                                              .kind_mask = kKindSite,
                                                              .image = kImageSite,
                                                              .open_image = kImageSiteOpen});
    ++count;
    for (int a = 1; a <= shape.areas; ++a) {
      CVroModelNode* area = model.insert_node(
          site, VroNodeDesc{.name = L"Area " + std::to_wstring(s) + L"." + std::to_wstring(a),
                            .kind_mask = kKindArea,
                            .image = kImageArea,
                            .open_image = kImageAreaOpen});
      ++count;
      for (int e = 1; e <= shape.equipment; ++e) {
        const int kind = (e - 1) % 4;
        // Most equipment runs; some stopped, a few faulty or in maintenance, some with overlays.
        const WORD state = e % 13 == 0  ? kStateFault
                           : e % 7 == 0 ? kStateMaintenance
                           : e % 3 == 0 ? kStateStopped
                                        : kStateRunning;
        const WORD overlay = e % 11 == 0 ? kOverlayWarning : e % 17 == 0 ? kOverlayLocked : kOverlayNone;
        CVroModelNode* equipment = model.insert_node(
            area, VroNodeDesc{.name = numbered(kEquipmentNames[kind], (a - 1) * shape.equipment + e),
                              .state = state,
                              .overlay = overlay,
                              .kind_mask = kKindEquipment,
                              .image = kEquipmentImages[kind],
                              .open_image = kEquipmentImages[kind],
                              .menu_id = kCmdStart});
        equip(model, equipment);
        ++count;
        for (int g = 0; g < shape.signals; ++g) {
          const bool analog = g < 4;
          model.insert_node(equipment, VroNodeDesc{.name = kSignalNames[g % 8],
                                                   .kind_mask = kKindSignal,
                                                   .image = analog ? kImageAnalog : kImageDigital,
                                                   .open_image = analog ? kImageAnalog : kImageDigital});
          ++count;
        }
      }
    }
  }
  model.set_silent(false);
  return count;
}
