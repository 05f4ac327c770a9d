// Binary strings: a 32-bit byte length, the characters, then a null
// character. The pointer handed out points at the first character.
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "oleauto.h"
#include "standin_com.h"

namespace {

constexpr size_t kPrefix = sizeof(DWORD);

// Freed strings of a few sizes are kept by the thread that freed them and handed out again, as the
// system's own cache of binary strings does: a walk that asks every item for its name would otherwise
// allocate and free one block per item. A block in the cache is a whole size class, so any string of
// that class fits it. Builds with the address sanitizer keep no cache, so that a string used after
// it was freed is still caught.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kCache = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kCache = false;
#else
constexpr bool kCache = true;
#endif
#else
constexpr bool kCache = true;
#endif

constexpr size_t kClassBytes = 32;  // block sizes go up in steps of this
constexpr size_t kClasses = 8;      // blocks of up to 256 bytes (126 characters) are kept
constexpr size_t kPerClass = 4;

// The thread's kept blocks and its count of strings made less strings freed. Plain data, so that
// reaching it is one load off the thread pointer; the thread's CacheReaper gives the blocks back to
// the heap and its count to the process when the thread ends. Only the thread itself writes its
// count, so a string costs no locked instruction; live_bstrs() adds up every thread's.
struct BlockCache {
  void* blocks[kClasses][kPerClass];
  unsigned char counts[kClasses];
  bool registered;  // in g_counts, with a CacheReaper to take it out
  bool closed;      // the thread is ending: nothing more is kept or counted here
  std::atomic<LONG> live;
};
constinit thread_local BlockCache t_cache = {};

std::mutex g_counts_mutex;
std::vector<const BlockCache*> g_counts;  // the threads that count strings
std::atomic<LONG> g_ended_live{0};        // the counts of threads that ended

struct CacheReaper {
  ~CacheReaper() {
    {
      std::lock_guard<std::mutex> lock(g_counts_mutex);
      g_ended_live += t_cache.live.load(std::memory_order_relaxed);
      t_cache.live.store(0, std::memory_order_relaxed);
      std::erase(g_counts, &t_cache);
      t_cache.registered = false;
      t_cache.closed = true;
    }
    for (size_t c = 0; c < kClasses; ++c)
      while (t_cache.counts[c] != 0) std::free(t_cache.blocks[c][--t_cache.counts[c]]);
  }
};

__attribute__((noinline)) void register_thread() {
  static thread_local CacheReaper reaper;
  (void)&reaper;
  std::lock_guard<std::mutex> lock(g_counts_mutex);
  g_counts.push_back(&t_cache);
  t_cache.registered = true;
}

__attribute__((always_inline)) inline void count_live(LONG delta) {
  if (!t_cache.registered) {
    if (t_cache.closed) {
      g_ended_live += delta;
      return;
    }
    register_thread();
  }
  t_cache.live.store(t_cache.live.load(std::memory_order_relaxed) + delta, std::memory_order_relaxed);
}

void* take_block(size_t c) {
  unsigned char& n = t_cache.counts[c];
  return n == 0 ? nullptr : t_cache.blocks[c][--n];
}

bool keep_block(size_t c, void* block) {
  unsigned char& n = t_cache.counts[c];
  if (n == kPerClass || !t_cache.registered) return false;
  t_cache.blocks[c][n++] = block;
  return true;
}

// The size class of a block of `total` bytes, kClasses when it is not cached.
size_t size_class(size_t total) {
  return (total - 1) / kClassBytes;
}

// Room for the prefix, len bytes and a whole null character after them.
BSTR allocate(const void* data, UINT len) {
  size_t total = kPrefix + static_cast<size_t>(len) + 2 * sizeof(OLECHAR);
  const size_t c = size_class(total);
  unsigned char* block = nullptr;
  if (kCache && c < kClasses) {
    block = static_cast<unsigned char*>(take_block(c));
    if (block == nullptr) block = static_cast<unsigned char*>(std::malloc((c + 1) * kClassBytes));
  } else {
    block = static_cast<unsigned char*>(std::malloc(total));
  }
  if (block == nullptr) return nullptr;
  DWORD bytes = len;
  std::memcpy(block, &bytes, sizeof bytes);
  if (data != nullptr)
    std::memcpy(block + kPrefix, data, len);
  else
    std::memset(block + kPrefix, 0, len);
  std::memset(block + kPrefix + len, 0, 2 * sizeof(OLECHAR));
  count_live(1);
  return reinterpret_cast<BSTR>(block + kPrefix);
}

void release(BSTR bstr) {
  unsigned char* block = reinterpret_cast<unsigned char*>(bstr) - kPrefix;
  if (kCache) {
    DWORD bytes;
    std::memcpy(&bytes, block, sizeof bytes);
    const size_t c = size_class(kPrefix + static_cast<size_t>(bytes) + 2 * sizeof(OLECHAR));
    if (c < kClasses && keep_block(c, block)) return;
  }
  std::free(block);
}

UINT text_length(const OLECHAR* psz) {
  UINT n = 0;
  while (psz[n] != 0) ++n;
  return n;
}

}  // namespace

LONG standin::live_bstrs() {
  std::lock_guard<std::mutex> lock(g_counts_mutex);
  LONG live = g_ended_live.load();
  for (const BlockCache* counts : g_counts) live += counts->live.load(std::memory_order_relaxed);
  return live;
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
  count_live(-1);
  release(bstrString);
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
