// The resource compiler run on small scripts: its errors and its dependency list.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// The compiler's exit code, or -1 when popen fails or the process ends without a normal exit;
// output holds its standard output and standard error together, because the command ends in 2>&1.
struct RunResult {
  int status;
  std::string output;
};

class ResourceCompilerTest : public ::testing::Test {
 protected:
  // Its result is ignored, so a scratch directory left by an earlier run is reused, and each test
  // writes its files there.
  void SetUp() override { mkdir(KERNEL_TEST_SCRATCH, 0755); }

  // Truncating means a file from an earlier test or run under the same name is replaced whole; the
  // returned full path is what the compiler is given.
  std::string write(const std::string& name, const std::string& text) {
    std::string path = std::string(KERNEL_TEST_SCRATCH) + "/" + name;
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    return path;
  }

  // The output and depfile are named after the script, so "good.rc" gives good.rc.cpp and
  // good.rc.d in the scratch directory; -I points the compiler at KERNEL_TEST_DATA, where included
  // headers and bitmaps are looked up.
  RunResult compile(const std::string& script_text, const std::string& name = "bad.rc") {
    std::string script = write(name, script_text);
    std::string out = std::string(KERNEL_TEST_SCRATCH) + "/" + name + ".cpp";
    std::string dep = std::string(KERNEL_TEST_SCRATCH) + "/" + name + ".d";
    std::string cmd = std::string("'") + WEXRC_PATH + "' -I'" + KERNEL_TEST_DATA + "' --depfile '" + dep +
                      "' -o '" + out + "' '" + script + "' 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    RunResult r{-1, {}};
    if (!p) return r;
    char buf[512];
    while (fgets(buf, sizeof(buf), p)) r.output += buf;
    int st = pclose(p);
    // pclose returns a wait status, not an exit code; a compiler killed by a signal counts as -1
    // here, which is still not 0 for expect_error.
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
  }

  // A file that is missing or cannot be opened reads as an empty string, so the find checks that
  // follow fail instead of the test crashing.
  static std::string read(const std::string& path) {
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }

  // The compiler fails, naming the file and line, and saying why.
  void expect_error(const std::string& script, int line, const std::string& why) {
    RunResult r = compile(script);
    EXPECT_NE(r.status, 0) << script;
    // The compiler prints the full path of the script, and find matches it by its "bad.rc:<line>:"
    // ending.
    EXPECT_NE(r.output.find("bad.rc:" + std::to_string(line) + ":"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find(why), std::string::npos) << r.output;
  }
};

TEST_F(ResourceCompilerTest, ReportsErrorsWithFileAndLine) {
  expect_error("STRINGTABLE\nBEGIN\n  NOPE \"x\"\nEND\n", 3, "undefined name 'NOPE'");
  expect_error("STRINGTABLE\nBEGIN\n  1 \"open\nEND\n", 3, "unterminated string");
  expect_error("STRINGTABLE\nBEGIN\n  1 \"bad \\q escape\"\nEND\n", 3, "unknown escape");
  expect_error("#define ZERO 0\nSTRINGTABLE\nBEGIN\n  10 / ZERO \"x\"\nEND\n", 4, "division by zero");
  expect_error("STRINGTABLE\nBEGIN\n  1 \"a\"\n  1 \"b\"\nEND\n", 4, "duplicate string id 1");
  expect_error("\n#include \"missing_header.h\"\n", 2, "cannot find include file");
  expect_error("1 BITMAP \"missing.bmp\"\n", 1, "cannot find file 'missing.bmp'");
  expect_error("1 ICONGROUP \"x.ico\"\n", 1, "unsupported resource type");
  expect_error("1 MENU\nBEGIN\n  MENUITEM \"x\"\nEND\n", 4, "expected ','");
  expect_error("1 ACCELERATORS\nBEGIN\n  \"ab\", 1\nEND\n", 3, "one character");
  expect_error("1 DIALOG 0, 0, 10, 10\nBEGIN\n  WIDGET \"x\", 1, 0, 0, 1, 1\nEND\n", 3, "unknown control");
  expect_error("#ifdef X\n", 1, "missing #endif");
  expect_error("STRINGTABLE\nBEGIN\n  1 \"a\"\n", 3, "without END");
}

TEST_F(ResourceCompilerTest, IncludedHeadersOnlyContributeDefinitions) {
  write("defs.h", "#pragma once\nint not_a_statement(void);\n#define FROM_HEADER 0x20\n");
  // FROM_HEADER + 1 is 0x21, which is 33, and 33 / 16 + 1 gives the block number 3 that is checked
  // below.
  RunResult r = compile("#include \"defs.h\"\nSTRINGTABLE BEGIN FROM_HEADER + 1 \"ok\" END\n", "good.rc");
  ASSERT_EQ(r.status, 0) << r.output;
  std::string generated = read(std::string(KERNEL_TEST_SCRATCH) + "/good.rc.cpp");
  // String 33 lives in block 3.
  EXPECT_NE(generated.find("MAKEINTRESOURCEW(3)"), std::string::npos) << generated;
  std::string deps = read(std::string(KERNEL_TEST_SCRATCH) + "/good.rc.d");
  EXPECT_NE(deps.find("good.rc.cpp:"), std::string::npos) << deps;
  EXPECT_NE(deps.find("defs.h"), std::string::npos) << deps;
}

TEST_F(ResourceCompilerTest, DependencyListNamesTheFilesTheScriptUses) {
  RunResult r = compile("1 BITMAP \"small.bmp\"\n", "bitmap.rc");
  ASSERT_EQ(r.status, 0) << r.output;
  std::string deps = read(std::string(KERNEL_TEST_SCRATCH) + "/bitmap.rc.d");
  EXPECT_NE(deps.find("small.bmp"), std::string::npos) << deps;
  EXPECT_NE(deps.find("bitmap.rc"), std::string::npos) << deps;
}

TEST_F(ResourceCompilerTest, ConditionalsSelectStatements) {
  // LEVEL 2 > 1 takes the first branch, so PICKED is 5; if the conditional chose neither branch,
  // the #ifndef would reach #error and the status check below would fail.
  RunResult r = compile(
      "#define LEVEL 2\n#if LEVEL > 1\n#define PICKED 5\n#else\n#define PICKED 6\n#endif\n"
      "#ifndef PICKED\n#error not picked\n#endif\nSTRINGTABLE BEGIN PICKED \"x\" END\n",
      "cond.rc");
  ASSERT_EQ(r.status, 0) << r.output;
  std::string generated = read(std::string(KERNEL_TEST_SCRATCH) + "/cond.rc.cpp");
  // Block 1 with string 5 of length 1: five empty entries come first.
  EXPECT_NE(generated.find("0, 0, 0, 0, 0, 1, 0x78,"), std::string::npos) << generated;
}

}  // namespace
