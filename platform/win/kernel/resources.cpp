// Resources owned by modules: registered per module from static initialisers, found by type and name
// through the module's handle, string tables kept in blocks of 16 as the platform stores them.
#include <cwctype>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "kernel_internal.h"
#include "standin_loader.h"
#include "winbase.h"
#include "winuser_kernel.h"

namespace {

// A resource type or name: a number or a string compared without regard to case.
struct ResKey {
  // A resource key is either a 16-bit number (the default) or text, which is stored upper-cased so
  // that "Icon" and "ICON" give equal keys.
  bool is_number = true;
  WORD number = 0;
  std::wstring text;

  static ResKey from(LPCWSTR p) {
    ResKey k;
    if (IS_INTRESOURCE(p)) {
      k.number = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(p));
    } else {
      k.is_number = false;
      for (; *p; ++p) k.text += standin::kernel::to_upper(*p);
    }
    return k;
  }
  bool operator<(const ResKey& o) const {
    // Numbers order before strings, and each kind compares only with its own kind, which gives the
    // strict ordering that std::map needs.
    if (is_number != o.is_number) return is_number;
    return is_number ? number < o.number : text < o.text;
  }
};

// Does not own data: it points either into the registrant's entries or into a string block held in
// ModuleResources::owned.
struct Resource {
  const void* data;
  DWORD size;
};

struct ModuleResources {
  // Keyed by the pair (type, name), with type first; both register_resources and find build the
  // key in that order.
  std::map<std::pair<ResKey, ResKey>, Resource> table;
  // Each block sits behind a unique_ptr, so its data() pointer stays fixed while this vector
  // grows; replaced blocks are kept rather than freed.
  std::vector<std::unique_ptr<std::vector<wchar_t>>> owned;  // string blocks built at registration
};

// The mutex and the map are heap-allocated and never destroyed, so registration and lookup still
// work while the process exits.
std::mutex& res_mutex() {
  static std::mutex* m = new std::mutex;
  return *m;
}
std::map<HMODULE, ModuleResources>& all_resources() {
  static auto* r = new std::map<HMODULE, ModuleResources>;
  return *r;
}

// The caller must hold res_mutex(). A null module means the program's own module.
const Resource* find(HMODULE module, LPCWSTR name, LPCWSTR type) {
  if (name == nullptr || type == nullptr) return nullptr;
  if (module == nullptr) module = standin::kernel::program_module();
  auto& all = all_resources();
  auto m = all.find(module);
  if (m == all.end()) return nullptr;
  auto r = m->second.table.find({ResKey::from(type), ResKey::from(name)});
  return r == m->second.table.end() ? nullptr : &r->second;
}

}  // namespace

namespace standin {

bool register_resources(const void* anchor, const ResourceEntry* entries, size_t count) {
  HMODULE module = module_of_address(anchor);
  if (module == nullptr) return false;
  std::lock_guard<std::mutex> lock(res_mutex());
  // Registering the same type and name again overwrites the earlier entry.
  ModuleResources& mr = all_resources()[module];
  for (size_t i = 0; i < count; ++i)
    mr.table[{ResKey::from(entries[i].type), ResKey::from(entries[i].name)}] = {entries[i].data,
                                                                                entries[i].size};
  return true;
}

// Each block holds 16 counted strings: a length, then that many characters, no terminator.
bool register_strings(const void* anchor, const StringResource* strings, size_t count) {
  HMODULE module = module_of_address(anchor);
  if (module == nullptr) return false;
  std::map<UINT, std::vector<std::wstring>> blocks;
  for (size_t i = 0; i < count; ++i) {
    // String id 35 goes to block 35 / 16 + 1 = 3, at slot 35 % 16 = 3. Resizing an existing block
    // to 16 keeps the slots already filled in this call.
    std::vector<std::wstring>& block = blocks[strings[i].id / 16 + 1];
    block.resize(16);
    // A null text becomes an empty string; if the same id appears twice, the later one wins.
    block[strings[i].id % 16] = strings[i].text ? strings[i].text : L"";
  }
  std::lock_guard<std::mutex> lock(res_mutex());
  ModuleResources& mr = all_resources()[module];
  for (auto& [block_id, texts] : blocks) {
    ResKey type = ResKey::from(RT_STRING), name = ResKey::from(MAKEINTRESOURCEW(block_id));
    // Strings already registered in the same block are kept.
    auto existing = mr.table.find({type, name});
    // A slot left empty in this call takes its text from the stored block. The walk reads each
    // length and then skips that many characters.
    if (existing != mr.table.end()) {
      const wchar_t* p = static_cast<const wchar_t*>(existing->second.data);
      for (int i = 0; i < 16; ++i) {
        size_t len = static_cast<size_t>(*p++);
        if (texts[i].empty()) texts[i].assign(p, len);
        p += len;
      }
    }
    auto data = std::make_unique<std::vector<wchar_t>>();
    for (const std::wstring& t : texts) {
      data->push_back(static_cast<wchar_t>(t.size()));
      data->insert(data->end(), t.begin(), t.end());
    }
    // The size is in bytes: 16 length words plus all characters. For example, a block with one
    // 5-character string takes (16 + 5) * sizeof(wchar_t).
    mr.table[{type, name}] = {data->data(), static_cast<DWORD>(data->size() * sizeof(wchar_t))};
    // Earlier blocks stay alive in owned, so pointers already returned by LoadResource or
    // LoadStringW stay valid.
    mr.owned.push_back(std::move(data));
  }
  return true;
}

void unregister_resources(const void* anchor) {
  std::lock_guard<std::mutex> lock(res_mutex());
  all_resources().erase(module_of_address(anchor));
}

}  // namespace standin

extern "C" {

HRSRC FindResourceW(HMODULE hModule, LPCWSTR lpName, LPCWSTR lpType) {
  // Linked modules still waiting for their attach are attached before the lookup, as the loader's
  // entry points also do.
  standin::kernel::attach_pending_modules();
  std::lock_guard<std::mutex> lock(res_mutex());
  const Resource* r = find(hModule, lpName, lpType);
  if (r == nullptr) SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
  // The HRSRC is the address of the Resource inside the table. It stays usable until
  // unregister_resources erases that module.
  return reinterpret_cast<HRSRC>(const_cast<Resource*>(r));
}

HRSRC FindResourceExW(HMODULE hModule, LPCWSTR lpType, LPCWSTR lpName, WORD) {
  // The Ex form takes type before name, so the two arguments are swapped here. The language
  // argument is ignored.
  return FindResourceW(hModule, lpName, lpType);
}

HGLOBAL LoadResource(HMODULE, HRSRC hResInfo) {
  if (hResInfo == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // The HGLOBAL is the data pointer itself, which is why LockResource can return it unchanged.
  return const_cast<void*>(reinterpret_cast<const Resource*>(hResInfo)->data);
}

LPVOID LockResource(HGLOBAL hResData) {
  return hResData;
}

DWORD SizeofResource(HMODULE, HRSRC hResInfo) {
  return hResInfo ? reinterpret_cast<const Resource*>(hResInfo)->size : 0;
}

BOOL FreeResource(HGLOBAL) {
  return FALSE;
}

int LoadStringW(HINSTANCE hInstance, UINT uID, LPWSTR lpBuffer, int cchBufferMax) {
  if (lpBuffer == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  HRSRC res = FindResourceW(hInstance, MAKEINTRESOURCEW(uID / 16 + 1), RT_STRING);
  const wchar_t* p = res ? static_cast<const wchar_t*>(LockResource(LoadResource(hInstance, res))) : nullptr;
  if (p == nullptr) {
    if (cchBufferMax > 0) lpBuffer[0] = 0;
    return 0;
  }
  // Each entry takes one length word plus its characters. For uID 35 this skips 3 entries within
  // block 3.
  for (UINT i = 0; i < uID % 16; ++i) p += 1 + static_cast<size_t>(*p);
  const int len = static_cast<int>(*p++);
  if (cchBufferMax == 0) {
    // The read-only string itself, not terminated.
    *reinterpret_cast<const wchar_t**>(lpBuffer) = len ? p : nullptr;
    return len;
  }
  // The copy is truncated to leave room for the terminator: with len 10 and cchBufferMax 5, it
  // copies 4 characters and returns 4.
  const int n = len < cchBufferMax - 1 ? len : cchBufferMax - 1;
  for (int i = 0; i < n; ++i) lpBuffer[i] = p[i];
  lpBuffer[n] = 0;
  return n;
}

}  // extern "C"
