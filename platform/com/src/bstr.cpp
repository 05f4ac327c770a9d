// Binary strings: a 32-bit byte length, the characters, then a null
// character. The pointer handed out points at the first character.
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "oleauto.h"
#include "standin_com.h"

namespace {

std::atomic<LONG> g_live_bstrs{0};

constexpr size_t kPrefix = sizeof(DWORD);

// Room for the prefix, len bytes and a whole null character after them.
BSTR allocate(const void* data, UINT len) {
  size_t total = kPrefix + static_cast<size_t>(len) + 2 * sizeof(OLECHAR);
  auto* block = static_cast<unsigned char*>(std::malloc(total));
  if (block == nullptr) return nullptr;
  DWORD bytes = len;
  std::memcpy(block, &bytes, sizeof bytes);
  if (data != nullptr)
    std::memcpy(block + kPrefix, data, len);
  else
    std::memset(block + kPrefix, 0, len);
  std::memset(block + kPrefix + len, 0, 2 * sizeof(OLECHAR));
  ++g_live_bstrs;
  return reinterpret_cast<BSTR>(block + kPrefix);
}

UINT text_length(const OLECHAR* psz) {
  UINT n = 0;
  while (psz[n] != 0) ++n;
  return n;
}

}  // namespace

LONG standin::live_bstrs() {
  return g_live_bstrs.load();
}

extern "C" {

BSTR SysAllocString(const OLECHAR* psz) {
  if (psz == nullptr) return nullptr;
  return SysAllocStringLen(psz, text_length(psz));
}

BSTR SysAllocStringLen(const OLECHAR* strIn, UINT ui) {
  if (ui > (0x7fffffffu - 16) / sizeof(OLECHAR)) return nullptr;
  return allocate(strIn, ui * static_cast<UINT>(sizeof(OLECHAR)));
}

BSTR SysAllocStringByteLen(LPCSTR psz, UINT len) {
  if (len > 0x7fffffffu - 16) return nullptr;
  return allocate(psz, len);
}

INT SysReAllocString(BSTR* pbstr, const OLECHAR* psz) {
  if (pbstr == nullptr) return FALSE;
  if (psz == nullptr) {
    SysFreeString(*pbstr);
    *pbstr = nullptr;
    return TRUE;
  }
  return SysReAllocStringLen(pbstr, psz, text_length(psz));
}

INT SysReAllocStringLen(BSTR* pbstr, const OLECHAR* psz, UINT len) {
  if (pbstr == nullptr) return FALSE;
  // The source may lie inside the old string: copy before freeing.
  BSTR fresh = SysAllocStringLen(psz, len);
  if (fresh == nullptr) return FALSE;
  SysFreeString(*pbstr);
  *pbstr = fresh;
  return TRUE;
}

void SysFreeString(BSTR bstrString) {
  if (bstrString == nullptr) return;
  --g_live_bstrs;
  std::free(reinterpret_cast<unsigned char*>(bstrString) - kPrefix);
}

UINT SysStringByteLen(BSTR bstr) {
  if (bstr == nullptr) return 0;
  DWORD bytes;
  std::memcpy(&bytes, reinterpret_cast<unsigned char*>(bstr) - kPrefix, sizeof bytes);
  return bytes;
}

UINT SysStringLen(BSTR pbstr) {
  return SysStringByteLen(pbstr) / static_cast<UINT>(sizeof(OLECHAR));
}

}  // extern "C"
