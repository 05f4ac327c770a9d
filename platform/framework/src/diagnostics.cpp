// Assertion reports, trace output and the minimal dump context.
#include <afx.h>

#include <atomic>
#include <cstdio>
#include "standin_win.h"

namespace {
// Counts every AfxAssertFailedLine call, including those AfxAssertValidObject makes;
// assert_failure_count reads it.
std::atomic<long> g_assert_failures{0};
// Atomic, so the handler can be swapped while another thread reports; null means no callback.
std::atomic<standin::AssertHandler> g_assert_handler{nullptr};

void write_wide(FILE* out, LPCWSTR text) {
  // Written as UTF-8 whatever the global locale is.
  fputs(standin::to_utf8(text).c_str(), out);
}
}  // namespace

namespace standin {
AssertHandler set_assert_handler(AssertHandler handler) {
  // Returns the previous handler so a caller can put it back.
  return g_assert_handler.exchange(handler);
}
long assert_failure_count() {
  return g_assert_failures.load();
}
}  // namespace standin

// Prints to stderr, then calls any handler, and returns FALSE in every case; a null file name
// prints as "?".
BOOL AFXAPI AfxAssertFailedLine(LPCSTR lpszFileName, int nLine) {
  ++g_assert_failures;
  fprintf(stderr, "Assertion failed: %s(%d)\n", lpszFileName != nullptr ? lpszFileName : "?", nLine);
  if (standin::AssertHandler handler = g_assert_handler.load()) handler(lpszFileName, nLine);
  return FALSE;
}

void AFXAPI AfxAssertValidObject(const CObject* pOb, LPCSTR lpszFileName, int nLine) {
  // A null or invalid pointer counts as a failure and AssertValid is not called through it.
  if (pOb == nullptr || !AfxIsValidAddress(pOb, sizeof(CObject), FALSE)) {
    AfxAssertFailedLine(lpszFileName, nLine);
    return;
  }
  pOb->AssertValid();
}

void AFX_CDECL AfxTrace(LPCWSTR lpszFormat, ...) {
  // A null format prints nothing; otherwise the text is formatted with AfxFormatStringV.
  if (lpszFormat == nullptr) return;
  va_list args;
  va_start(args, lpszFormat);
  CString text = AfxFormatStringV(lpszFormat, args);
  va_end(args);
  write_wide(stderr, text);
}

CDumpContext afxDump;

CDumpContext& CDumpContext::operator<<(LPCWSTR lpsz) {
  if (lpsz != nullptr) write_wide(stderr, lpsz);
  return *this;
}
CDumpContext& CDumpContext::operator<<(LPCSTR lpsz) {
  if (lpsz != nullptr) fputs(lpsz, stderr);
  return *this;
}
CDumpContext& CDumpContext::operator<<(const void* lp) {
  fprintf(stderr, "$%p", lp);
  return *this;
}
CDumpContext& CDumpContext::operator<<(const CObject* pOb) {
  // Null prints "NULL" instead of calling Dump.
  if (pOb == nullptr) return *this << "NULL";
  pOb->Dump(*this);
  return *this;
}
CDumpContext& CDumpContext::operator<<(const CObject& ob) {
  return *this << &ob;
}
CDumpContext& CDumpContext::operator<<(int n) {
  fprintf(stderr, "%d", n);
  return *this;
}
CDumpContext& CDumpContext::operator<<(UINT u) {
  fprintf(stderr, "%u", u);
  return *this;
}
CDumpContext& CDumpContext::operator<<(LONGLONG n) {
  fprintf(stderr, "%lld", static_cast<long long>(n));
  return *this;
}
CDumpContext& CDumpContext::operator<<(ULONGLONG n) {
  fprintf(stderr, "%llu", static_cast<unsigned long long>(n));
  return *this;
}
CDumpContext& CDumpContext::operator<<(double d) {
  fprintf(stderr, "%g", d);
  return *this;
}
void CDumpContext::Flush() {
  fflush(stderr);
}
