// Memory checks that never touch the memory under test: the bytes are read
// through process_vm_readv on the own process, which reports an unmapped
// page as an error instead of faulting. Write access is checked against the
// process's mapping table.
//
// Most objects checked live in the process's data segment heap (the break
// area), which is mapped readable and writable from its start to the current
// break as long as it exists: a range inside it is answered without a system
// call (the allocator never takes access away from it; a program that protects heap pages itself
// would see them reported as accessible). Everything else takes the system's word for it.
#include <afx.h>

#include <pthread.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

UINT_PTR page_size() {
  static const UINT_PTR size = static_cast<UINT_PTR>(sysconf(_SC_PAGESIZE));
  return size;
}

// The process id that process_vm_readv needs, asked once; a forked child asks again.
std::atomic<pid_t> g_pid{0};
void forget_pid_in_child() { g_pid.store(0, std::memory_order_relaxed); }

pid_t own_pid() {
  pid_t pid = g_pid.load(std::memory_order_relaxed);
  if (pid == 0) {
    static const bool registered = pthread_atfork(nullptr, nullptr, &forget_pid_in_child) == 0;
    (void)registered;
    pid = getpid();
    g_pid.store(pid, std::memory_order_relaxed);
  }
  return pid;
}

// Where the break area starts (field 47 of /proc/self/stat); 0 when it cannot be told, which turns
// the shortcut off.
UINT_PTR read_break_start() {
  FILE* stat = fopen("/proc/self/stat", "r");
  if (stat == nullptr) return 0;
  char buffer[2048];
  const size_t got = fread(buffer, 1, sizeof(buffer) - 1, stat);
  fclose(stat);
  buffer[got] = '\0';
  // The command name (field 2) may hold spaces and parentheses: count from its closing one.
  const char* p = strrchr(buffer, ')');
  if (p == nullptr) return 0;
  ++p;
  unsigned long long value = 0;
  for (int field = 3; field <= 47; ++field) {
    while (*p == ' ') ++p;
    if (*p == '\0') return 0;
    char* end = nullptr;
    value = strtoull(p, &end, 10);
    if (end == p) {
      // A field that is not a number (the state letter): step over it.
      while (*p != ' ' && *p != '\0') ++p;
      continue;
    }
    p = end;
  }
  return static_cast<UINT_PTR>(value);
}

UINT_PTR break_start() {
  static const UINT_PTR start = read_break_start();
  return start;
}

// The range lies inside the break area: every page from its start to the break is mapped
// readable and writable.
bool in_break_area(UINT_PTR start, UINT_PTR n) {
  const UINT_PTR first = break_start();
  if (first == 0 || start < first) return false;
  const UINT_PTR brk_now = reinterpret_cast<UINT_PTR>(sbrk(0));
  if (brk_now == static_cast<UINT_PTR>(-1)) return false;
  return start + n <= brk_now;
}

// Copies n bytes from p into out without touching p directly.
bool peek(const void* p, void* out, size_t n) {
  struct iovec local = {out, n};
  struct iovec remote = {const_cast<void*>(p), n};
  return process_vm_readv(own_pid(), &local, 1, &remote, 1, 0) == static_cast<ssize_t>(n);
}

bool readable(UINT_PTR start, UINT_PTR n) {
  if (n == 0) return true;
  if (start + n < start) return false;  // wraps around
  if (in_break_area(start, n)) return true;
  // One byte per page is enough: access rights are per page.
  const UINT_PTR ps = page_size();
  char byte;
  for (UINT_PTR a = start; a < start + n; a = (a / ps + 1) * ps) {
    if (!peek(reinterpret_cast<const void*>(a), &byte, 1)) return false;
  }
  return peek(reinterpret_cast<const void*>(start + n - 1), &byte, 1);
}

bool writable(UINT_PTR start, UINT_PTR n) {
  if (start + n >= start && in_break_area(start, n)) return true;
  FILE* maps = fopen("/proc/self/maps", "r");
  if (maps == nullptr) return false;
  UINT_PTR covered = start;
  UINT_PTR end = start + n;
  char line[512];
  while (covered < end && fgets(line, sizeof(line), maps) != nullptr) {
    unsigned long lo = 0, hi = 0;
    char perms[8] = {0};
    if (sscanf(line, "%lx-%lx %7s", &lo, &hi, perms) != 3) continue;
    if (covered >= lo && covered < hi) {
      if (perms[1] != 'w') break;
      covered = hi;
    }
  }
  fclose(maps);
  return covered >= end;
}

}  // namespace

BOOL AFXAPI AfxIsValidAddress(const void* p, UINT_PTR nBytes, BOOL bReadWrite) {
  if (p == nullptr) return FALSE;
  UINT_PTR start = reinterpret_cast<UINT_PTR>(p);
  if (!readable(start, nBytes)) return FALSE;
  if (bReadWrite && nBytes > 0 && !writable(start, nBytes)) return FALSE;
  return TRUE;
}

namespace {
template <typename CH>
BOOL valid_string(const CH* psz, int nLength) {
  if (psz == nullptr) return FALSE;
  UINT_PTR a = reinterpret_cast<UINT_PTR>(psz);
  if (nLength >= 0) return readable(a, static_cast<UINT_PTR>(nLength) * sizeof(CH)) ? TRUE : FALSE;
  // Inside the break area the characters are read in place, up to the break; a string running
  // past the break is followed further below.
  if (in_break_area(a, sizeof(CH))) {
    const UINT_PTR brk_now = reinterpret_cast<UINT_PTR>(sbrk(0));
    for (; a + sizeof(CH) <= brk_now; a += sizeof(CH))
      if (*reinterpret_cast<const CH*>(a) == 0) return TRUE;
  }
  // Read page by page up to the terminator.
  const UINT_PTR ps = page_size();
  CH chunk[256];
  for (;;) {
    UINT_PTR to_page_end = ((a / ps + 1) * ps - a) / sizeof(CH);
    UINT_PTR n = to_page_end < 256 ? to_page_end : 256;
    if (n == 0) n = 1;
    if (!peek(reinterpret_cast<const void*>(a), chunk, n * sizeof(CH))) return FALSE;
    for (UINT_PTR i = 0; i < n; ++i)
      if (chunk[i] == 0) return TRUE;
    a += n * sizeof(CH);
  }
}
}  // namespace

BOOL AFXAPI AfxIsValidString(LPCWSTR psz, int nLength) {
  return valid_string(psz, nLength);
}
BOOL AFXAPI AfxIsValidString(LPCSTR psz, int nLength) {
  return valid_string(psz, nLength);
}
