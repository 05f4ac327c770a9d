// The loader: LoadLibraryW / FreeLibrary / GetProcAddress over shared libraries, with each module's
// entry point run on attach and detach and its exports found by ordinal and by name.
//
// A module's handle is its load base, so code in a module finds its own handle from any of its
// addresses. Registrations (entry point, exports) come from the module's static initialisers while
// it is being mapped; a module linked into the program registers before main runs and is attached at
// the first use of the loader.
#include <dlfcn.h>
#include <link.h>
#include <sys/auxv.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <vector>

#include "kernel_internal.h"
#include "standin_loader.h"
#include "standin_win.h"
#include "winbase.h"

namespace standin::kernel {
namespace {

struct Module {
  HMODULE base = nullptr;
  void* dl = nullptr;   // dlopen handle when loaded through LoadLibraryW
  int refs = 0;         // LoadLibraryW references
  bool linked = false;  // mapped without LoadLibraryW (never unloaded)
  bool attached = false;
  ModuleEntry entry = nullptr;
  std::string path;
  std::map<WORD, FARPROC> by_ordinal;
  std::map<std::string, FARPROC> by_name;
};

struct Loader {
  std::recursive_mutex mutex;
  std::map<HMODULE, Module> modules;
  std::vector<HMODULE> pending;          // linked modules with an entry point awaiting attach
  std::vector<HMODULE> loaded_now;       // modules that registered an entry during the current dlopen
  int loading = 0;                       // inside dlopen of LoadLibraryW
  std::vector<HMODULE> linked_attached;  // linked modules in the order they were attached
  bool exit_hook = false;
};

Loader& loader() {
  static Loader* l = new Loader;  // never destroyed: modules may register during exit
  return *l;
}

HMODULE base_of(const void* address) {
  Dl_info info{};
  if (address == nullptr || dladdr(address, &info) == 0) return nullptr;
  return static_cast<HMODULE>(info.dli_fbase);
}

std::string path_of(HMODULE base) {
  Dl_info info{};
  if (base && dladdr(base, &info) != 0 && info.dli_fname) return info.dli_fname;
  return {};
}

Module& module_for(HMODULE base) {
  Loader& l = loader();
  Module& m = l.modules[base];
  if (m.base == nullptr) {
    m.base = base;
    m.path = path_of(base);
    if (l.loading == 0) m.linked = true;
  }
  return m;
}

std::string program_dir() {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
  if (n <= 0) return ".";
  buf[n] = 0;
  std::string p(buf);
  size_t slash = p.rfind('/');
  return slash == std::string::npos ? "." : p.substr(0, slash);
}

std::string dir_of(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// The file names a module name may have, most specific first.
std::vector<std::string> candidates(const std::string& requested) {
  std::string file = requested;
  size_t slash = file.rfind('/');
  std::string dir = slash == std::string::npos ? std::string() : file.substr(0, slash);
  if (slash != std::string::npos) file = file.substr(slash + 1);
  std::string lower = file;
  std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
  if (lower.size() > 4 && lower.compare(lower.size() - 4, 4, ".dll") == 0) file.resize(file.size() - 4);
  std::vector<std::string> names;
  if (file.size() > 3 && file.compare(file.size() - 3, 3, ".so") == 0) {
    names.push_back(file);
  } else {
    names.push_back("lib" + file + ".so");
    names.push_back(file + ".so");
  }
  std::vector<std::string> dirs;
  if (!dir.empty()) {
    dirs.push_back(dir);
  } else {
    dirs.push_back(program_dir());
    for (auto& [base, m] : loader().modules) {
      std::string d = dir_of(m.path);
      if (!d.empty() && std::find(dirs.begin(), dirs.end(), d) == dirs.end()) dirs.push_back(d);
    }
  }
  std::vector<std::string> out;
  for (const std::string& d : dirs)
    for (const std::string& n : names) out.push_back(d + "/" + n);
  if (dir.empty())
    for (const std::string& n : names) out.push_back(n);  // the system's search path
  return out;
}

HMODULE dl_base(void* dl) {
  link_map* map = nullptr;
  if (dlinfo(dl, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr) return nullptr;
  // The load base of a shared object built position-independent is its load bias.
  return reinterpret_cast<HMODULE>(map->l_addr);
}

// Linked modules stay for the life of the process; they are detached at exit, last attached first.
void detach_linked_at_exit() {
  Loader& l = loader();
  std::lock_guard<std::recursive_mutex> lock(l.mutex);
  while (!l.linked_attached.empty()) {
    HMODULE base = l.linked_attached.back();
    l.linked_attached.pop_back();
    auto it = l.modules.find(base);
    if (it == l.modules.end() || !it->second.attached) continue;
    it->second.attached = false;
    if (it->second.entry) it->second.entry(base, DLL_PROCESS_DETACH, reinterpret_cast<LPVOID>(1));
  }
}

// Runs the attach of one module; false when its entry point refuses.
bool attach(Module& m) {
  if (m.attached) return true;
  m.attached = true;
  if (m.entry == nullptr) return true;
  if (!m.entry(m.base, DLL_PROCESS_ATTACH, m.linked ? reinterpret_cast<LPVOID>(1) : nullptr)) {
    m.attached = false;
    return false;
  }
  if (m.linked) {
    Loader& l = loader();
    l.linked_attached.push_back(m.base);
    if (!l.exit_hook) {
      l.exit_hook = true;
      std::atexit(detach_linked_at_exit);
    }
  }
  return true;
}

// After the last dlclose a library normally leaves the process, and a later load maps it afresh
// (registering anew from its initialisers). A library that stays mapped (unique symbols keep some
// libraries in memory) keeps its registrations for the next load.
void forget_if_unmapped(HMODULE base) {
  Loader& l = loader();
  auto it = l.modules.find(base);
  if (it == l.modules.end()) return;
  const std::string path = it->second.path;
  void* still = path.empty() ? nullptr : dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (still) {
    dlclose(still);
    return;
  }
  l.modules.erase(it);
}

}  // namespace

// File names go to and come from the host system in UTF-8.
std::string narrow(LPCWSTR s) { return standin::to_utf8(s); }

std::wstring widen(const std::string& s) { return standin::from_utf8(s.data(), s.size()); }

std::string normalize_module_name(const std::string& name) {
  std::string n = name;
  size_t slash = n.rfind('/');
  if (slash != std::string::npos) n = n.substr(slash + 1);
  std::transform(n.begin(), n.end(), n.begin(), ::tolower);
  size_t so = n.find(".so");
  if (so != std::string::npos) n.resize(so);
  if (n.size() > 4 && n.compare(n.size() - 4, 4, ".dll") == 0) n.resize(n.size() - 4);
  if (n.size() > 4 && n.compare(n.size() - 4, 4, ".exe") == 0) n.resize(n.size() - 4);
  if (n.compare(0, 3, "lib") == 0 && n.size() > 3) n = n.substr(3);
  return n;
}

HMODULE program_module() {
  static HMODULE base = base_of(reinterpret_cast<const void*>(getauxval(AT_PHDR)));
  return base;
}

void attach_pending_modules() {
  Loader& l = loader();
  std::lock_guard<std::recursive_mutex> lock(l.mutex);
  while (!l.pending.empty()) {
    HMODULE base = l.pending.front();
    l.pending.erase(l.pending.begin());
    auto it = l.modules.find(base);
    if (it != l.modules.end()) attach(it->second);
  }
}

}  // namespace standin::kernel

using namespace standin::kernel;

namespace standin {

HMODULE module_of_address(const void* address) {
  Dl_info info{};
  if (address == nullptr || dladdr(address, &info) == 0) return nullptr;
  return static_cast<HMODULE>(info.dli_fbase);
}

bool register_module_entry(const void* anchor, ModuleEntry entry) {
  Loader& l = loader();
  std::lock_guard<std::recursive_mutex> lock(l.mutex);
  HMODULE base = module_of_address(anchor);
  if (base == nullptr) return false;
  Module& m = module_for(base);
  m.entry = entry;
  if (l.loading == 0)
    l.pending.push_back(base);
  else
    l.loaded_now.push_back(base);
  return true;
}

bool register_export(const void* anchor, WORD ordinal, const char* name, FARPROC fn) {
  Loader& l = loader();
  std::lock_guard<std::recursive_mutex> lock(l.mutex);
  HMODULE base = module_of_address(anchor);
  if (base == nullptr) return false;
  Module& m = module_for(base);
  m.by_ordinal[ordinal] = fn;
  if (name) m.by_name[name] = fn;
  return true;
}

void attach_linked_modules() {
  attach_pending_modules();
}

}  // namespace standin

extern "C" {

HMODULE LoadLibraryExW(LPCWSTR lpLibFileName, HANDLE, DWORD) {
  return LoadLibraryW(lpLibFileName);
}

HMODULE LoadLibraryW(LPCWSTR lpLibFileName) {
  if (lpLibFileName == nullptr || *lpLibFileName == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  attach_pending_modules();
  Loader& l = loader();
  std::lock_guard<std::recursive_mutex> lock(l.mutex);
  const std::string requested = narrow(lpLibFileName);
  void* dl = nullptr;
  l.loaded_now.clear();
  ++l.loading;
  for (const std::string& path : candidates(requested)) {
    dl = dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL);
    if (dl) break;
  }
  --l.loading;
  if (dl == nullptr) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  HMODULE base = dl_base(dl);
  // Libraries mapped along with the requested one as its dependencies are attached as linked ones.
  std::vector<HMODULE> dependencies;
  dependencies.swap(l.loaded_now);
  for (HMODULE dep : dependencies) {
    if (dep == base) continue;
    Module& d = module_for(dep);
    d.linked = true;
    attach(d);
  }
  Module& m = module_for(base);
  if (m.dl != nullptr || m.linked) {
    dlclose(dl);  // already ours: one dlopen reference is kept per module
  } else {
    m.dl = dl;
    link_map* map = nullptr;
    if (dlinfo(dl, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name) m.path = map->l_name;
  }
  if (!attach(m)) {
    if (!m.linked && m.refs == 0) {
      void* handle = m.dl;
      m.dl = nullptr;
      if (handle) dlclose(handle);
      forget_if_unmapped(base);
    }
    SetLastError(ERROR_DLL_INIT_FAILED);
    return nullptr;
  }
  ++m.refs;
  return base;
}

BOOL FreeLibrary(HMODULE hLibModule) {
  Loader& l = loader();
  std::lock_guard<std::recursive_mutex> lock(l.mutex);
  auto it = l.modules.find(hLibModule);
  if (hLibModule == nullptr || it == l.modules.end() || it->second.refs <= 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  Module& m = it->second;
  if (--m.refs > 0 || m.linked) return TRUE;
  if (m.attached && m.entry) m.entry(m.base, DLL_PROCESS_DETACH, nullptr);
  m.attached = false;
  void* dl = m.dl;
  m.dl = nullptr;
  if (dl) dlclose(dl);
  forget_if_unmapped(hLibModule);
  return TRUE;
}

HMODULE GetModuleHandleW(LPCWSTR lpModuleName) {
  attach_pending_modules();
  if (lpModuleName == nullptr) return program_module();
  Loader& l = loader();
  std::lock_guard<std::recursive_mutex> lock(l.mutex);
  const std::string want = normalize_module_name(narrow(lpModuleName));
  for (auto& [base, m] : l.modules)
    if ((m.refs > 0 || m.linked) && normalize_module_name(m.path) == want) return base;
  // A module mapped by the program's own linking that never registered anything.
  for (const std::string& path : candidates(narrow(lpModuleName))) {
    if (void* dl = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD)) {
      HMODULE base = dl_base(dl);
      dlclose(dl);
      return base;
    }
  }
  SetLastError(ERROR_MOD_NOT_FOUND);
  return nullptr;
}

BOOL GetModuleHandleExW(DWORD dwFlags, LPCWSTR lpModuleName, HMODULE* phModule) {
  if (phModule == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  HMODULE h = (dwFlags & GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS)
                  ? standin::module_of_address(reinterpret_cast<const void*>(lpModuleName))
                  : GetModuleHandleW(lpModuleName);
  *phModule = h;
  if (h == nullptr) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return FALSE;
  }
  return TRUE;
}

DWORD GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize) {
  std::string path;
  if (hModule == nullptr || hModule == program_module()) {
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
    if (n > 0) path.assign(buf, n);
  } else {
    Loader& l = loader();
    std::lock_guard<std::recursive_mutex> lock(l.mutex);
    auto it = l.modules.find(hModule);
    path = it != l.modules.end() ? it->second.path : path_of(hModule);
  }
  if (path.empty() || lpFilename == nullptr || nSize == 0) {
    SetLastError(path.empty() ? ERROR_MOD_NOT_FOUND : ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  const std::wstring wide = widen(path);
  DWORD n = static_cast<DWORD>(std::min<size_t>(wide.size(), nSize - 1));
  std::copy(wide.begin(), wide.begin() + n, lpFilename);
  lpFilename[n] = 0;
  if (wide.size() >= nSize) SetLastError(ERROR_INSUFFICIENT_BUFFER);
  return n;
}

FARPROC GetProcAddress(HMODULE hModule, LPCSTR lpProcName) {
  attach_pending_modules();
  Loader& l = loader();
  std::lock_guard<std::recursive_mutex> lock(l.mutex);
  if (hModule == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  auto it = l.modules.find(hModule);
  if (IS_INTRESOURCE(lpProcName)) {
    if (it != l.modules.end()) {
      auto f = it->second.by_ordinal.find(static_cast<WORD>(reinterpret_cast<ULONG_PTR>(lpProcName)));
      if (f != it->second.by_ordinal.end()) return f->second;
    }
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  if (it != l.modules.end()) {
    auto f = it->second.by_name.find(lpProcName);
    if (f != it->second.by_name.end()) return f->second;
    if (it->second.dl) {
      if (void* sym = dlsym(it->second.dl, lpProcName)) return reinterpret_cast<FARPROC>(sym);
    }
  }
  // A plain exported symbol of a module mapped by linking: it must lie inside that module.
  if (void* sym = dlsym(RTLD_DEFAULT, lpProcName)) {
    if (standin::module_of_address(sym) == hModule) return reinterpret_cast<FARPROC>(sym);
  }
  SetLastError(ERROR_PROC_NOT_FOUND);
  return nullptr;
}

}  // extern "C"
