// Memory checks that never touch the memory under test: the bytes are read
// through process_vm_readv on the own process, which reports an unmapped
// page as an error instead of faulting. Write access is checked against the
// process's mapping table.
#include <afx.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/uio.h>
#include <unistd.h>

namespace {

UINT_PTR page_size() {
  static const UINT_PTR size = static_cast<UINT_PTR>(sysconf(_SC_PAGESIZE));
  return size;
}

// Copies n bytes from p into out without touching p directly.
bool peek(const void* p, void* out, size_t n) {
  struct iovec local = {out, n};
  struct iovec remote = {const_cast<void*>(p), n};
  return process_vm_readv(getpid(), &local, 1, &remote, 1, 0) == static_cast<ssize_t>(n);
}

bool readable(UINT_PTR start, UINT_PTR n) {
  if (n == 0) return true;
  if (start + n < start) return false;  // wraps around
  // One byte per page is enough: access rights are per page.
  const UINT_PTR ps = page_size();
  char byte;
  for (UINT_PTR a = start; a < start + n; a = (a / ps + 1) * ps) {
    if (!peek(reinterpret_cast<const void*>(a), &byte, 1)) return false;
  }
  return peek(reinterpret_cast<const void*>(start + n - 1), &byte, 1);
}

bool writable(UINT_PTR start, UINT_PTR n) {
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
