// Resources: the program's own (compiled from its script) and a module's, found through module handles.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kernel_test_ids.h"
#include "standin_loader.h"
#include "windows.h"

namespace {

// LoadStringW returns the number of characters copied, or 0 for a missing id. The string is built
// from that count, not from a terminator, and the 256-character buffer caps longer text.
std::wstring load_string(HINSTANCE h, UINT id) {
  WCHAR buf[256];
  int n = LoadStringW(h, id, buf, 256);
  return std::wstring(buf, static_cast<size_t>(n));
}

// A resource's bytes, or empty when it is missing.
std::vector<unsigned char> resource_bytes(LPCWSTR name, LPCWSTR type) {
  // Only the program's own resources are read here. A missing name or type makes FindResourceW
  // return null, and the result is an empty vector.
  HMODULE self = GetModuleHandleW(nullptr);
  HRSRC r = FindResourceW(self, name, type);
  if (r == nullptr) return {};
  // The bytes are copied into the vector, and SizeofResource gives their count.
  const auto* p = static_cast<const unsigned char*>(LockResource(LoadResource(self, r)));
  return std::vector<unsigned char>(p, p + SizeofResource(self, r));
}

// Reads the little-endian binary forms.
struct Reader {
  // The Reader holds a reference, so the vector must outlive it. pos is the byte offset of the
  // next read.
  const std::vector<unsigned char>& b;
  size_t pos = 0;
  WORD word() {
    // The low byte comes first, so bytes 0x10 and 0x00 give 0x0010. at() throws past the end, so a
    // short resource fails the test instead of reading beyond the vector.
    WORD v = static_cast<WORD>(b.at(pos) | (b.at(pos + 1) << 8));
    pos += 2;
    return v;
  }
  DWORD dword() {
    // The low word is read in its own statement, so it is taken from the stream before the high
    // word.
    DWORD lo = word();
    return lo | (static_cast<DWORD>(word()) << 16);
  }
  std::wstring text() {
    std::wstring s;
    // Reads 16-bit units up to a zero unit, which is consumed but not stored. An empty string is a
    // lone zero word.
    for (WORD c; (c = word()) != 0;) s += static_cast<wchar_t>(c);
    return s;
  }
  // Rounds pos up to a multiple of 4: 13 becomes 16, and 16 stays 16.
  void align4() { pos = (pos + 3) & ~size_t(3); }
};

class ResourcesTest : public ::testing::Test {
 protected:
  // Each test holds the program's handle, the same module that resource_bytes reads.
  HINSTANCE self_ = GetModuleHandleW(nullptr);
};

TEST_F(ResourcesTest, ProgramAndModuleStringsAreKeptApart) {
  // IDS_HELLO exists in both the program and KTestModA, and the handle passed decides which text
  // comes back.
  EXPECT_EQ(load_string(self_, IDS_HELLO), L"Hello from the program");
  HMODULE mod = LoadLibraryW(L"KTestModA.dll");
  ASSERT_NE(mod, nullptr);
  EXPECT_EQ(load_string(mod, IDS_HELLO), L"Hello from the module");
  // KTestModA has no IDS_ESCAPES string, so the result is empty even though the program defines
  // one.
  EXPECT_EQ(load_string(mod, IDS_ESCAPES), L"");
  EXPECT_EQ(load_string(self_, IDS_HELLO), L"Hello from the program");
  // A null instance means the program.
  EXPECT_EQ(load_string(nullptr, IDS_HELLO), L"Hello from the program");
  FreeLibrary(mod);
}

TEST_F(ResourcesTest, StringEscapesAndExpressionsCompile) {
  EXPECT_EQ(load_string(self_, IDS_ESCAPES), L"tab\there\nline\\backA\u263A");
  EXPECT_EQ(load_string(self_, IDS_QUOTES), L"say \"hi\" and \"bye\"");
  // 203 is IDS_EXPR, 100 * 2 + 3, so this checks that the script evaluated the expression.
  EXPECT_EQ(load_string(self_, 203), L"expression");
  EXPECT_EQ(load_string(self_, 116), L"local");
  EXPECT_EQ(load_string(self_, 18), L"shifted");
  EXPECT_EQ(load_string(self_, IDS_JOINED), L"joined together");
  EXPECT_EQ(load_string(self_, IDS_UNICODE), L"caf\u00e9 \u00e9");
}

TEST_F(ResourcesTest, LoadStringCornerCases) {
  WCHAR buf[8];
  // Truncated to the buffer, always terminated.
  EXPECT_EQ(LoadStringW(self_, IDS_HELLO, buf, 6), 5);
  EXPECT_STREQ(buf, L"Hello");
  EXPECT_EQ(LoadStringW(self_, IDS_HELLO, buf, 1), 0);
  EXPECT_EQ(buf[0], L'\0');

  // With no buffer size the string itself is handed out, read-only and counted.
  const WCHAR* direct = nullptr;
  // With size 0, the buffer argument receives a pointer to the stored string instead of a copy.
  // The result is its length, 22, and the length must be used because the stored text need not end
  // in a zero.
  int n = LoadStringW(self_, IDS_HELLO, reinterpret_cast<LPWSTR>(&direct), 0);
  ASSERT_EQ(n, 22);
  ASSERT_NE(direct, nullptr);
  EXPECT_EQ(std::wstring(direct, 22), L"Hello from the program");

  // Missing: in an existing block, in a missing block.
  wcscpy(buf, L"junk");
  // Id 2 lies in block 1 (ids 0 to 15), which exists because of IDS_HELLO. Id 5000 lies in block
  // 5000 / 16 + 1 = 313. Both return 0, and the first also empties the buffer.
  EXPECT_EQ(LoadStringW(self_, 2, buf, 8), 0);
  EXPECT_EQ(buf[0], L'\0');
  EXPECT_EQ(LoadStringW(self_, 5000, buf, 8), 0);
}

TEST_F(ResourcesTest, StringTablesAreStoredInBlocksOfSixteen) {
  // Block 7 holds ids 96..111; IDS_ESCAPES (101) is its sixth string.
  HRSRC block = FindResourceW(self_, MAKEINTRESOURCEW(IDS_BASE / 16 + 1), RT_STRING);
  ASSERT_NE(block, nullptr);
  const auto* p = static_cast<const wchar_t*>(LockResource(LoadResource(self_, block)));
  // Each step skips one length unit plus that many characters, so an empty entry costs a single
  // zero unit.
  for (int i = 0; i < 5; ++i) p += 1 + *p;  // ids 96..100 are empty
  EXPECT_EQ(static_cast<size_t>(*p), std::wstring(L"tab\there\nline\\backA\u263A").size());
  // Block 1000 would hold ids 15984 to 15999, and no string is found there.
  EXPECT_EQ(FindResourceW(self_, MAKEINTRESOURCEW(1000), RT_STRING), nullptr);
}

TEST_F(ResourcesTest, BitmapDropsTheFileHeader) {
  std::vector<unsigned char> bmp = resource_bytes(MAKEINTRESOURCEW(IDB_SMALL), RT_BITMAP);
  // The stored bitmap is the 70-byte file less its 14-byte file header, 56 bytes.
  ASSERT_EQ(bmp.size(), 70u - 14u);
  Reader r{bmp};
  EXPECT_EQ(r.dword(), 40u);  // the info header comes first
  // After the info header's size come its width and height, both 2.
  EXPECT_EQ(r.dword(), 2u);
  EXPECT_EQ(r.dword(), 2u);
}

TEST_F(ResourcesTest, RcdataAndNamedResources) {
  std::vector<unsigned char> data = resource_bytes(MAKEINTRESOURCEW(IDR_DATA), RT_RCDATA);
  EXPECT_EQ(data, (std::vector<unsigned char>{1, 0, 3, 2, 'a', 'b'}));
  // String names compare without regard to case.
  EXPECT_EQ(resource_bytes(L"customname", RT_RCDATA), (std::vector<unsigned char>{7, 0}));
  // Lookup matches the type as well as the name, so the same name under RT_BITMAP is not found.
  EXPECT_TRUE(resource_bytes(L"CustomName", RT_BITMAP).empty());
  SetLastError(0);
  EXPECT_EQ(FindResourceW(self_, L"Nothing", RT_RCDATA), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
  // FindResourceExW takes the type before the name. Language 0 still finds the resource.
  EXPECT_NE(FindResourceExW(self_, RT_RCDATA, MAKEINTRESOURCEW(IDR_DATA), 0), nullptr);
}

TEST_F(ResourcesTest, MenuTemplateNestsPopupsAndMarksLastItems) {
  // Popup entries are a flags word and a title with no id. Plain items are flags, command id and
  // title. 0x0080 marks the last entry at each level, so the reader knows where a popup's items
  // end.
  std::vector<unsigned char> menu = resource_bytes(MAKEINTRESOURCEW(IDR_MAIN), RT_MENU);
  ASSERT_FALSE(menu.empty());
  Reader r{menu};
  EXPECT_EQ(r.word(), 0);       // version
  EXPECT_EQ(r.word(), 0);       // header size
  EXPECT_EQ(r.word(), 0x0010);  // popup
  EXPECT_EQ(r.text(), L"&File");
  EXPECT_EQ(r.word(), 0);
  EXPECT_EQ(r.word(), ID_FILE_OPEN);
  EXPECT_EQ(r.text(), L"&Open...\tCtrl+O");
  EXPECT_EQ(r.word(), 0);  // separator
  EXPECT_EQ(r.word(), 0);
  EXPECT_EQ(r.text(), L"");
  EXPECT_EQ(r.word(), 0x0001 | 0x0080);  // grayed, last of the popup
  EXPECT_EQ(r.word(), ID_FILE_EXIT);
  EXPECT_EQ(r.text(), L"E&xit");
  EXPECT_EQ(r.word(), 0x4000 | 0x0008 | 0x0080);  // help, checked, last of the bar
  EXPECT_EQ(r.word(), 0x10);
  EXPECT_EQ(r.text(), L"&Help");
  // The reader must land exactly at the end, so the template has no missing or extra bytes.
  EXPECT_EQ(r.pos, menu.size());
}

TEST_F(ResourcesTest, AcceleratorTableEntries) {
  std::vector<unsigned char> acc = resource_bytes(MAKEINTRESOURCEW(IDR_ACCEL), RT_ACCELERATOR);
  // Each accelerator entry is four words: flags, key, command id and a zero pad, 8 bytes each.
  // 0x80 in the last entry's flags ends the table.
  ASSERT_EQ(acc.size(), 4u * 8u);
  Reader r{acc};
  const WORD expected[4][3] = {
      {0x00, 3, ID_EDIT_COPY}, {0x01 | 0x08 | 0x04, 'A', 2}, {0x01 | 0x10 | 0x02, 0x70, 3}, {0x80, 'x', 4}};
  for (const auto& e : expected) {
    EXPECT_EQ(r.word(), e[0]);
    EXPECT_EQ(r.word(), e[1]);
    EXPECT_EQ(r.word(), e[2]);
    EXPECT_EQ(r.word(), 0);
  }
}

TEST_F(ResourcesTest, DialogTemplateAndItems) {
  std::vector<unsigned char> dlg = resource_bytes(MAKEINTRESOURCEW(IDD_ABOUT), RT_DIALOG);
  ASSERT_FALSE(dlg.empty());
  Reader r{dlg};
  // This is a plain dialog template: style, extended style, item count 4, x, y, cx and cy, then
  // menu, class and title. The style includes DS_SETFONT (0x40), so a point size and face name
  // follow.
  EXPECT_EQ(r.dword(), 0x80u | 0x80000000u | 0x00C00000u | 0x00080000u | 0x40u);
  EXPECT_EQ(r.dword(), 0u);
  EXPECT_EQ(r.word(), 4);
  EXPECT_EQ(r.word(), 10);
  EXPECT_EQ(r.word(), 20);
  EXPECT_EQ(r.word(), 200);
  EXPECT_EQ(r.word(), 100);
  EXPECT_EQ(r.word(), 0);  // no menu
  EXPECT_EQ(r.word(), 0);  // default class
  EXPECT_EQ(r.text(), L"About");
  EXPECT_EQ(r.word(), 8);
  EXPECT_EQ(r.text(), L"MS Shell Dlg");

  struct Item {
    DWORD style;
    WORD id;
    WORD atom;  // 0: a class name follows
    std::wstring title;
  };
  // Ids 0x80, 0x81 and 0x82 are the predefined button, edit and static classes, given as 0xFFFF
  // followed by the id. The last item names its own class instead.
  const Item items[] = {{0x50020000u, 0xFFFF, 0x82, L"Name:"},
                        {0x50010080u, IDC_NAME, 0x81, L""},
                        {0x50010001u, IDOK, 0x80, L"OK"},
                        {0x50010000u, IDC_CUSTOM, 0, L"Custom"}};
  for (const Item& it : items) {
    // Every item starts on a 4-byte boundary, and the face name or the previous item's trailing
    // zero word can leave pos unaligned.
    r.align4();
    EXPECT_EQ(r.dword(), it.style) << it.title.c_str();
    EXPECT_EQ(r.dword(), 0u);
    r.pos += 8;  // x, y, cx, cy
    EXPECT_EQ(r.word(), it.id);
    if (it.atom) {
      EXPECT_EQ(r.word(), 0xFFFF);
      EXPECT_EQ(r.word(), it.atom);
    } else {
      EXPECT_EQ(r.text(), L"MyClass");
    }
    EXPECT_EQ(r.text(), it.title);
    EXPECT_EQ(r.word(), 0);
  }
  // Ending exactly at the resource size shows that no item was misread.
  EXPECT_EQ(r.pos, dlg.size());
}

TEST_F(ResourcesTest, ExtendedDialogTemplate) {
  std::vector<unsigned char> dlg = resource_bytes(MAKEINTRESOURCEW(IDD_ABOUTEX), RT_DIALOG);
  ASSERT_FALSE(dlg.empty());
  Reader r{dlg};
  // Version 1 followed by 0xFFFF marks the extended form. Then come help id, extended style,
  // style, item count 1 and four coordinate words, which are skipped.
  EXPECT_EQ(r.word(), 1);
  EXPECT_EQ(r.word(), 0xFFFF);
  EXPECT_EQ(r.dword(), 77u);  // help id
  EXPECT_EQ(r.dword(), 0u);
  EXPECT_EQ(r.dword(), 0x80000000u | 0x00C00000u | 0x40u);
  EXPECT_EQ(r.word(), 1);
  r.pos += 8;
  EXPECT_EQ(r.word(), 0);
  EXPECT_EQ(r.word(), 0);
  EXPECT_EQ(r.text(), L"Ex");
  // The font is point size 9 and weight 700. The italic byte and a charset byte follow.
  EXPECT_EQ(r.word(), 9);
  EXPECT_EQ(r.word(), 700);
  EXPECT_EQ(dlg.at(r.pos), 1);  // italic
  r.pos += 2;
  EXPECT_EQ(r.text(), L"Segoe UI");
  r.align4();
  // An extended item begins with help id, extended style and style, then four coordinate words,
  // then a 32-bit control id of 7.
  EXPECT_EQ(r.dword(), 99u);  // item help id
  EXPECT_EQ(r.dword(), 0x200u);
  EXPECT_EQ(r.dword(), 0x50010000u | 0x08000000u);
  r.pos += 8;
  EXPECT_EQ(r.dword(), 7u);
}

TEST_F(ResourcesTest, RegisteredAtRunTimeForAModule) {
  static const wchar_t payload[] = L"payload";
  // The entry gives type, name, data and byte size. sizeof(payload) counts every wide character
  // including the terminator. Both arrays are static, so the data outlives the registration.
  static const standin::ResourceEntry entries[] = {{RT_RCDATA, L"Extra", payload, sizeof(payload)}};
  HMODULE mod = LoadLibraryW(L"KTestModA.dll");
  ASSERT_NE(mod, nullptr);
  // Registered under the module that contains the anchor address: here, the program.
  ASSERT_TRUE(standin::register_resources(&entries, entries, 1));
  // Registered names match regardless of case, as compiled ones do. The entries belong to the
  // program, so a lookup through KTestModA's handle finds nothing.
  EXPECT_NE(FindResourceW(self_, L"EXTRA", RT_RCDATA), nullptr);
  EXPECT_EQ(FindResourceW(mod, L"EXTRA", RT_RCDATA), nullptr);
  EXPECT_EQ(SizeofResource(self_, FindResourceW(self_, L"extra", RT_RCDATA)), sizeof(payload));
  FreeLibrary(mod);
}

}  // namespace
