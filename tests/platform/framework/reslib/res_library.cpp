// A test extension library with a string table, built twice (A and B). Its
// entry point does what an extension library's entry point does: record the
// module, join the application's chain, and leave it again on unload.
#include <afx.h>
#include <standin_loader.h>

#ifndef RES_LIBRARY_TAG
#error "RES_LIBRARY_TAG names the copy (A or B)"
#endif
#define WIDEN2_(x) L##x
#define WIDEN_(x) WIDEN2_(x)
#define TAG WIDEN_(RES_LIBRARY_TAG)

namespace {

AFX_EXTENSION_MODULE g_record = {};
CDynLinkLibrary* g_library = nullptr;

// 100: also in the application; 200: in both libraries; 300 (A) / 301 (B): only here.
const standin::StringResource kStrings[] = {
    {100, L"library " TAG " 100"},
    {200, L"library " TAG " 200"},
    {RES_LIBRARY_TAG[0] == 'A' ? 300u : 301u, L"library " TAG " only"},
};
const bool g_strings_registered [[maybe_unused]] =
    standin::register_strings(&g_record, kStrings, sizeof(kStrings) / sizeof(kStrings[0]));

BOOL WINAPI ResLibraryEntry(HINSTANCE hInstance, DWORD dwReason, LPVOID) {
  if (dwReason == DLL_PROCESS_ATTACH) {
    if (!AfxInitExtensionModule(g_record, hInstance)) return FALSE;
    g_library = new CDynLinkLibrary(g_record, FALSE);
  } else if (dwReason == DLL_PROCESS_DETACH) {
    AfxTermExtensionModule(g_record, FALSE);
    g_library = nullptr;
  }
  return TRUE;
}
WEX_MODULE_ENTRY(ResLibraryEntry);

}  // namespace
