// The loader: entry points on attach and detach, exports by ordinal and name, module handles.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "standin_loader.h"
#include "standin_win.h"
#include "test_support.h"
#include "windows.h"

// These are defined by the linked test module. They report how often its entry ran and which
// module holds its code.
extern "C" int ktest_linked_attaches();
extern "C" int ktest_linked_detaches();
extern "C" HMODULE ktest_linked_handle();

namespace {

// Converts an export to its real type through the generic function pointer type.
template <typename Fn>
Fn as(FARPROC p) {
  // Going through void(*)() keeps this a cast from one function pointer type to another. A null
  // FARPROC stays null, so the ASSERT_NE checks that follow still catch a failed lookup.
  return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(p));
}

class LoaderTest : public ::testing::Test {
 protected:
  // Linked modules attach at the first loader call; get that out of the way before recording.
  void SetUp() override {
    standin::attach_linked_modules();
    // Clearing the log after the attach keeps the linked module's entry call out of every test's
    // counts.
    entry_calls().clear();
  }
};

TEST_F(LoaderTest, EntryRunsOnFirstLoadAndLastFreeOnly) {
  HMODULE first = LoadLibraryW(L"KTestModA.dll");
  ASSERT_NE(first, nullptr) << GetLastError();
  // The name without ".dll" finds the same module. The second load only adds a reference, so the
  // log holds exactly one attach.
  HMODULE second = LoadLibraryW(L"KTestModA");
  EXPECT_EQ(first, second);
  EXPECT_EQ(count_calls("KTestModA", DLL_PROCESS_ATTACH), 1);
  ASSERT_EQ(entry_calls().size(), 1u);
  EXPECT_EQ(entry_calls()[0].instance, first);

  // With two references, the first FreeLibrary only drops the count to one, so the module stays
  // loaded and no detach runs. The second free runs the detach and unloads the module.
  EXPECT_TRUE(FreeLibrary(first));
  EXPECT_EQ(count_calls("KTestModA", DLL_PROCESS_DETACH), 0);
  EXPECT_EQ(GetModuleHandleW(L"KTestModA.dll"), first);
  EXPECT_TRUE(FreeLibrary(second));
  EXPECT_EQ(count_calls("KTestModA", DLL_PROCESS_DETACH), 1);
  EXPECT_EQ(GetModuleHandleW(L"KTestModA.dll"), nullptr);

  // A freed handle is no longer a module.
  SetLastError(0);
  EXPECT_FALSE(FreeLibrary(first));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST_F(LoaderTest, ReloadAttachesAgain) {
  HMODULE h = LoadLibraryW(L"KTestModA.dll");
  ASSERT_NE(h, nullptr);
  ASSERT_TRUE(FreeLibrary(h));
  // After a full unload, a new load runs the entry again, giving two attaches against one detach.
  h = LoadLibraryW(L"KTestModA.dll");
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(count_calls("KTestModA", DLL_PROCESS_ATTACH), 2);
  EXPECT_EQ(count_calls("KTestModA", DLL_PROCESS_DETACH), 1);
  FreeLibrary(h);
}

TEST_F(LoaderTest, ExportsFoundByOrdinalAndByName) {
  HMODULE h = LoadLibraryW(L"KTestModA.dll");
  ASSERT_NE(h, nullptr);
  using Add = int (*)(int, int);
  // MAKEINTRESOURCEA(1) passes ordinal 1 in place of a name pointer. KTestModA exports add_numbers
  // as ordinal 1 under the name "AddNumbers", so both lookups must return the same address.
  auto by_ordinal = as<Add>(GetProcAddress(h, MAKEINTRESOURCEA(1)));
  auto by_name = as<Add>(GetProcAddress(h, "AddNumbers"));
  ASSERT_NE(by_ordinal, nullptr);
  EXPECT_EQ(by_ordinal, by_name);
  EXPECT_EQ(by_ordinal(20, 22), 42);

  // Code in the module finds its own handle from its addresses.
  using Own = HMODULE (*)();
  // Ordinal 7 is own_handle, which asks module_of_address for the module containing its own code.
  // The answer must match the handle that LoadLibraryW returned.
  auto own = as<Own>(GetProcAddress(h, MAKEINTRESOURCEA(7)));
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own(), h);
  EXPECT_EQ(standin::module_of_address(reinterpret_cast<const void*>(by_ordinal)), h);
  FreeLibrary(h);
}

TEST_F(LoaderTest, MissingExportAndModuleFailWithTheirCodes) {
  HMODULE h = LoadLibraryW(L"KTestModA.dll");
  ASSERT_NE(h, nullptr);
  SetLastError(0);
  // KTestModA declares ordinals 1 and 7, not 2, so this lookup fails with ERROR_PROC_NOT_FOUND,
  // the same code a missing name gets.
  EXPECT_EQ(GetProcAddress(h, MAKEINTRESOURCEA(2)), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
  SetLastError(0);
  EXPECT_EQ(GetProcAddress(h, "NoSuchExport"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
  FreeLibrary(h);

  SetLastError(0);
  EXPECT_EQ(LoadLibraryW(L"NoSuchModule.dll"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  SetLastError(0);
  // GetModuleHandleW does not load anything, so a module that is not loaded fails with the same
  // ERROR_MOD_NOT_FOUND as the failed load above.
  EXPECT_EQ(GetModuleHandleW(L"NoSuchModule.dll"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
}

TEST_F(LoaderTest, EntryRefusingAttachFailsTheLoad) {
  SetLastError(0);
  // The refusing module's entry returns FALSE for DLL_PROCESS_ATTACH, which turns the load into
  // ERROR_DLL_INIT_FAILED.
  EXPECT_EQ(LoadLibraryW(L"KTestRefuse.dll"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DLL_INIT_FAILED));
  EXPECT_EQ(count_calls("KTestRefuse", DLL_PROCESS_ATTACH), 1);
  // No detach for a module that never attached, and it is not left loaded.
  EXPECT_EQ(count_calls("KTestRefuse", DLL_PROCESS_DETACH), 0);
  // The failed load left nothing loaded, so the retry runs the entry again and the attach count
  // reaches 2.
  EXPECT_EQ(LoadLibraryW(L"KTestRefuse.dll"), nullptr);
  EXPECT_EQ(count_calls("KTestRefuse", DLL_PROCESS_ATTACH), 2);
}

TEST_F(LoaderTest, LinkedModuleAttachesOnceAndLoadByNameOnlyAddsAReference) {
  // SetUp already called this once, so a second call must not attach again and the count stays at
  // 1.
  standin::attach_linked_modules();
  EXPECT_EQ(ktest_linked_attaches(), 1);
  HMODULE linked = ktest_linked_handle();
  ASSERT_NE(linked, nullptr);
  EXPECT_EQ(GetModuleHandleW(L"KTestLinked.dll"), linked);

  HMODULE loaded = LoadLibraryW(L"KTestLinked.dll");
  // Loading the linked module by name returns its existing handle without running the entry again.
  EXPECT_EQ(loaded, linked);
  EXPECT_EQ(ktest_linked_attaches(), 1);
  EXPECT_TRUE(FreeLibrary(loaded));
  // A linked module stays attached until the program exits.
  EXPECT_EQ(ktest_linked_detaches(), 0);
  EXPECT_EQ(GetModuleHandleW(L"KTestLinked.dll"), linked);
}

TEST_F(LoaderTest, LinkedModuleAttachesAtFirstLoaderUseAndDetachesAtExit) {
  // The probe prints the linked module's attach count around its first loader call. The expected
  // output shows three things: the attach appears only at GetModuleHandleW, the second
  // attach_linked_modules adds nothing, and the detach is printed after main returns.
  FILE* p = popen(EXIT_PROBE_PATH, "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char buf[256];
  while (fgets(buf, sizeof(buf), p)) out += buf;
  // pclose gives the probe's exit status, and 0 means main returned normally.
  EXPECT_EQ(pclose(p), 0);
  EXPECT_EQ(out, "before 0\nKTestLinked attach\nafter 1\nagain 1\nKTestLinked detach\n");
}

TEST_F(LoaderTest, ProgramHandleAndFileNames) {
  HMODULE program = GetModuleHandleW(nullptr);
  ASSERT_NE(program, nullptr);
  // count_calls is code in this program, so its address maps to the handle of
  // GetModuleHandleW(nullptr).
  EXPECT_EQ(standin::module_of_address(reinterpret_cast<const void*>(&count_calls)), program);

  WCHAR name[MAX_PATH];
  // A null module means the program itself, whose path must contain the test binary's name.
  DWORD n = GetModuleFileNameW(nullptr, name, MAX_PATH);
  ASSERT_GT(n, 0u);
  EXPECT_NE(std::wstring(name).find(L"kernel_test"), std::wstring::npos);

  HMODULE h = LoadLibraryW(L"KTestModA.dll");
  ASSERT_NE(h, nullptr);
  n = GetModuleFileNameW(h, name, MAX_PATH);
  ASSERT_GT(n, 0u);
  // The module's file name is the shared object it was loaded from, not the DLL name used to load
  // it.
  EXPECT_NE(std::wstring(name).find(L"libKTestModA.so"), std::wstring::npos);
  // Too small a buffer: truncated and terminated.
  WCHAR tiny[4];
  // The returned count leaves out the terminator: 3 characters fill 3 of the 4 slots.
  EXPECT_EQ(GetModuleFileNameW(h, tiny, 4), 3u);
  EXPECT_EQ(tiny[3], L'\0');
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  FreeLibrary(h);
}

// A module in a folder whose name is not plain ASCII loads by its full path, and its file name
// comes back as it was given.
TEST_F(LoaderTest, ModuleInAFolderWithANonAsciiNameLoadsByItsPath) {
  HMODULE original = LoadLibraryW(L"KTestModA.dll");
  ASSERT_NE(original, nullptr);
  WCHAR from[MAX_PATH];
  // The path of the built module is taken from a loaded copy, which is freed before the copy made
  // below is loaded.
  ASSERT_GT(GetModuleFileNameW(original, from, MAX_PATH), 0u);
  FreeLibrary(original);
  const std::string scratch = KERNEL_TEST_SCRATCH;
  // mkdir's result is ignored, so a folder left by an earlier run does not stop the test.
  mkdir(scratch.c_str(), 0755);
  const std::string dir = scratch + "/Ger\xC3\xA4te \xE2\x82\xAC";  // "Geräte €"
  mkdir(dir.c_str(), 0755);
  const std::string copy = dir + "/libKTestModA.so";
  {
    // to_utf8 turns the wide path into the narrow form std::ifstream takes. The inner scope closes
    // both streams, so the copy is complete before it is loaded.
    std::ifstream in(standin::to_utf8(from), std::ios::binary);
    std::ofstream out(copy, std::ios::binary);
    out << in.rdbuf();
  }
  // from_utf8 turns the UTF-8 path back into wide characters, so LoadLibraryW receives the
  // non-ASCII folder name as wide text.
  const std::wstring wide = standin::from_utf8(copy.c_str());
  HMODULE h = LoadLibraryW(wide.c_str());
  ASSERT_NE(h, nullptr) << GetLastError();
  WCHAR name[MAX_PATH];
  ASSERT_GT(GetModuleFileNameW(h, name, MAX_PATH), 0u);
  // The folder name must come back with the same non-ASCII characters. On failure, the UTF-8 form
  // is printed.
  EXPECT_NE(std::wstring(name).find(L"Ger\u00e4te \u20ac/libKTestModA.so"), std::wstring::npos) << standin::to_utf8(name);
  auto add = as<int (*)(int, int)>(GetProcAddress(h, MAKEINTRESOURCEA(1)));
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(add(2, 3), 5);
  FreeLibrary(h);
  // Only the copied file and its folder are removed. The scratch folder itself stays.
  std::remove(copy.c_str());
  rmdir(dir.c_str());
}

}  // namespace
