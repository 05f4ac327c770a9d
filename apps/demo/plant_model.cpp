// The sample plant: names, images, states and commands chosen so that the
// tree shows a little of everything.
#include "plant_model.h"

#include <oleidl.h>
#include <windows.h>

namespace {

// Images of the demo's normal list: closed/open pairs for the folders, one image for the rest.
constexpr WORD kImagePlant = 0, kImagePlantOpen = 1, kImageSite = 2, kImageSiteOpen = 3, kImageArea = 4,
               kImageAreaOpen = 5, kImageAnalog = 10, kImageDigital = 11;
constexpr WORD kEquipmentImages[] = {6, 7, 8, 9};  // pump, valve, motor, tank
constexpr DWORD kEquipmentKinds[] = {kKindEquipment | kKindPump, kKindEquipment | kKindValve, kKindEquipment,
                                     kKindEquipment};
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

// The interface when the node offers it (with a reference), else null.
template <typename I>
I* query(CVroModelNode* node, const IID& iid) {
  I* p = nullptr;
  if (FAILED(static_cast<IVroNode*>(node)->QueryInterface(iid, reinterpret_cast<void**>(&p)))) return nullptr;
  return p;
}

bool offers(CVroModelNode* node, const IID& iid) {
  IUnknown* p = query<IUnknown>(node, iid);
  if (p != nullptr) p->Release();
  return p != nullptr;
}

// An instrument: what control rooms take.
CVroModelNode* add_instrument(CVroModel& model, CVroModelNode* parent, const std::wstring& name) {
  CVroModelNode* instrument = model.insert_node(parent, VroNodeDesc{.name = name,
                                                                    .state = kStateRunning,
                                                                    .kind_mask = kKindInstrument,
                                                                    .image = kImageAnalog,
                                                                    .open_image = kImageAnalog});
  instrument->set_drop_candidate(true);
  return instrument;
}

// Makes the area a container and gives it its spare parts, an analyzer and a control room with a
// recorder; returns how many nodes it added.
int furnish_area(CVroModel& model, CVroModelNode* area, int number) {
  // A drop on the area itself goes into it: the prompt says so and the container puts it at the end.
  area->set_drop_redirect(area, 1);
  area->set_drop_container(DROPEFFECT_MOVE, [](CVroModelNode&, IVroNode* drag) {
    DWORD mask = 0;
    return drag != nullptr && SUCCEEDED(drag->GetKindMask(&mask)) &&
           (mask & (kKindPump | kKindValve | kKindInstrument)) != 0;
  });
  CVroModelNode* spares = model.insert_node(area, VroNodeDesc{.name = L"Spare parts",
                                                              .kind_mask = kKindStore,
                                                              .image = kImageSite,
                                                              .open_image = kImageSiteOpen});
  spares->set_drop_redirect(area, 1);
  add_instrument(model, area, numbered(L"Analyzer", number));
  CVroModelNode* room = model.insert_node(area, VroNodeDesc{.name = L"Control room",
                                                            .kind_mask = kKindRoom,
                                                            .image = kImageArea,
                                                            .open_image = kImageAreaOpen});
  room->set_drop_restricted(true);
  room->set_drop_redirect(room, 1);
  // With Shift held the room hands a drop on itself to its area, which puts the node at its end:
  // how a user parks a piece of equipment the room would refuse.
  room->set_drop_redirect_shift(area, 1);
  // The room itself refuses what is not a candidate too, whoever asks it.
  room->set_drop_container(DROPEFFECT_MOVE, [](CVroModelNode&, IVroNode* drag) {
    IUnknown* candidate = nullptr;
    if (drag == nullptr ||
        FAILED(drag->QueryInterface(IID_IVroDropCandidate, reinterpret_cast<void**>(&candidate))))
      return false;
    candidate->Release();
    return true;
  });
  add_instrument(model, room, numbered(L"Recorder", number));
  return 4;
}

// Where a container puts a dropped node, as its DropNode does: beside the child that holds the node
// under the cursor, at the end when that is the container, lies elsewhere or sends its drops into it.
CVroModelNode* place_before(CVroModelNode* container, CVroModelNode* drop, bool after, bool shift) {
  if (drop == container || !container->is_ancestor_of(drop)) return nullptr;
  if (IVroDropRedirect* redirect = query<IVroDropRedirect>(drop, IID_IVroDropRedirect)) {
    IUnknown* to = nullptr;
    DWORD kind = 0;
    const BYTE flag = shift ? 1 : 0;
    const bool into = SUCCEEDED(redirect->GetDropTarget(nullptr, flag, &to)) &&
                      to == static_cast<IVroNode*>(container) &&
                      SUCCEEDED(redirect->GetDropKind(nullptr, flag, &kind)) && kind == 1;
    if (to != nullptr) to->Release();
    redirect->Release();
    if (into) return nullptr;
  }
  CVroModelNode* anchor = drop;
  while (anchor->parent() != container) anchor = anchor->parent();
  return after ? anchor->next_sibling() : anchor;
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
                              .kind_mask = kEquipmentKinds[kind],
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
      count += furnish_area(model, area, a);
    }
  }
  model.set_silent(false);
  return count;
}

bool draggable(CVroModelNode* node) {
  return node != nullptr && node->model() != nullptr &&
         (node->desc().kind_mask & (kKindPump | kKindValve | kKindInstrument)) != 0;
}

CVroModelNode* drop_container(CVroModelNode* drag, CVroModelNode* drop, bool shift) {
  if (drag == nullptr || drop == nullptr) return nullptr;
  CVroModelNode* target = drop;
  if (IVroDropRedirect* redirect = query<IVroDropRedirect>(drop, IID_IVroDropRedirect)) {
    IUnknown* to = nullptr;
    const HRESULT hr = redirect->GetDropTarget(drag, shift ? 1 : 0, &to);
    redirect->Release();
    target = nullptr;
    if (SUCCEEDED(hr) && to != nullptr) {
      IVroNode* node = nullptr;
      if (SUCCEEDED(to->QueryInterface(IID_IVroNode, reinterpret_cast<void**>(&node)))) {
        target = static_cast<CVroModelNode*>(node);  // the model's own nodes
        node->Release();                             // the model keeps it
      }
      to->Release();
    }
  }
  for (; target != nullptr; target = target->parent()) {
    IVroDropContainer* container = query<IVroDropContainer>(target, IID_IVroDropContainer);
    if (container == nullptr) continue;
    DWORD effect = 0;
    const bool takes = (!offers(target, IID_IVroDropRestricted) || offers(drag, IID_IVroDropCandidate)) &&
                       container->QueryDropEffect(drag, &effect) == S_OK && effect != 0;
    container->Release();
    return takes ? target : nullptr;
  }
  return nullptr;
}

CVroModelNode* carry_out_drop(CVroModel& model, CVroModelNode* drag, CVroModelNode* drop, bool after,
                              bool copy, bool shift) {
  CVroModelNode* container = drop_container(drag, drop, shift);
  if (container == nullptr) return nullptr;
  if (copy) return model.copy_node(drag, container, place_before(container, drop, after, shift));
  IVroDropContainer* carrier = query<IVroDropContainer>(container, IID_IVroDropContainer);
  const HRESULT hr = carrier->DropNode(drag, drop, after ? 1 : 0);
  carrier->Release();
  return SUCCEEDED(hr) ? drag : nullptr;
}
