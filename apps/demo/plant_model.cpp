// The sample plant: names, images, states and commands chosen so that the
// tree shows a little of everything.
#include "plant_model.h"

namespace {

// Images of the demo's normal list: closed/open pairs for the folders, one image for the rest.
constexpr WORD kImagePlant = 0, kImagePlantOpen = 1, kImageSite = 2, kImageSiteOpen = 3, kImageArea = 4,
               kImageAreaOpen = 5, kImageAnalog = 10, kImageDigital = 11;
constexpr WORD kEquipmentImages[] = {6, 7, 8, 9};  // pump, valve, motor, tank
const wchar_t* const kEquipmentNames[] = {L"Pump", L"Valve", L"Motor", L"Tank"};
const wchar_t* const kSignalNames[] = {L"Pressure", L"Flow", L"Level", L"Temperature", L"Running",
                                       L"Fault",    L"Open", L"Closed"};

std::wstring numbered(const std::wstring& name, int n) { return name + L" " + std::to_wstring(n); }

}  // namespace

int build_plant(CVroModel& model, const PlantShape& shape) {
  int count = 0;
  model.set_silent(true);
  CVroModelNode* root = model.root();
  for (int s = 1; s <= shape.sites; ++s) {
    CVroModelNode* site = model.insert_node(
        root, VroNodeDesc{.name = numbered(L"Site", s), .kind_mask = kKindSite, .image = kImageSite,
                          .open_image = kImageSiteOpen});
    ++count;
    for (int a = 1; a <= shape.areas; ++a) {
      CVroModelNode* area = model.insert_node(
          site, VroNodeDesc{.name = L"Area " + std::to_wstring(s) + L"." + std::to_wstring(a), .kind_mask = kKindArea,
                            .image = kImageArea, .open_image = kImageAreaOpen});
      ++count;
      for (int e = 1; e <= shape.equipment; ++e) {
        const int kind = (e - 1) % 4;
        // Most equipment runs; some stopped, a few faulty or in maintenance, some with overlays.
        const WORD state = e % 13 == 0 ? kStateFault : e % 7 == 0 ? kStateMaintenance : e % 3 == 0 ? kStateStopped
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
        equipment->add_cmd_item(VroCmdItemDesc{.id = kCmdStart, .rank = 1});
        equipment->add_cmd_item(VroCmdItemDesc{.id = kCmdStop, .rank = 1});
        equipment->add_cmd_item(VroCmdItemDesc{.id = kCmdAcknowledge, .rank = 2});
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
