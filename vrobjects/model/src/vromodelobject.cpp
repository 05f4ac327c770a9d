// Reference counting of the model's objects: retirement at zero, the
// process-wide count of live objects, and the record of misuses.
#include <vromodel.h>

#include <mutex>

namespace {

std::atomic<long> g_live{0};

// Retired objects and reference faults; guarded because a release may
// happen on any thread.
std::mutex g_mutex;
std::vector<CVroModelObject*>& graveyard() {
  static auto* objects = new std::vector<CVroModelObject*>;  // never destroyed: objects may retire at exit
  return *objects;
}
std::vector<VroRefFault>& ref_fault_list() {
  static auto* faults = new std::vector<VroRefFault>;
  return *faults;
}

}  // namespace

CVroModelObject::CVroModelObject() {
  ++g_live;
}

CVroModelObject::~CVroModelObject() = default;

ULONG CVroModelObject::add_ref() {
  if (retired_.load()) {
    std::lock_guard lock(g_mutex);
    ref_fault_list().push_back({kind(), describe(), true});
    return 0;
  }
  return static_cast<ULONG>(++ref_);
}

ULONG CVroModelObject::release() {
  LONG count = ref_.load();
  for (;;) {
    if (count <= 0 || retired_.load()) {
      std::lock_guard lock(g_mutex);
      ref_fault_list().push_back({kind(), describe(), false});
      return 0;
    }
    if (ref_.compare_exchange_weak(count, count - 1)) break;
  }
  if (count - 1 > 0) return static_cast<ULONG>(count - 1);
  retired_ = true;
  --g_live;
  on_retire();
  std::lock_guard lock(g_mutex);
  graveyard().push_back(this);
  return 0;
}

long CVroModel::live_objects() {
  return g_live.load();
}

long CVroModel::ref_fault_count() {
  std::lock_guard lock(g_mutex);
  return static_cast<long>(ref_fault_list().size());
}

std::vector<VroRefFault> CVroModel::ref_faults() {
  std::lock_guard lock(g_mutex);
  return ref_fault_list();
}

void CVroModel::clear_ref_faults() {
  std::lock_guard lock(g_mutex);
  ref_fault_list().clear();
}

void CVroModel::purge_retired() {
  std::vector<CVroModelObject*> objects;
  {
    std::lock_guard lock(g_mutex);
    objects.swap(graveyard());
  }
  for (CVroModelObject* object : objects) delete object;
}
