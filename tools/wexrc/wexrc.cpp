// wexrc: compiles a resource script into a C++ source file that registers the resources with the
// stand-in loader when the module containing it is mapped.
//
//   wexrc [-I dir]... [-D NAME[=value]]... [--depfile file] -o out.cpp script.rc
//
// Understood: #include of headers (only their #define lines count) and of scripts, #define/#undef,
// #ifdef/#ifndef/#if/#elif/#else/#endif, integer expressions over defined names, STRINGTABLE, BITMAP,
// RCDATA, MENU, ACCELERATORS, DIALOG and DIALOGEX. Errors name the file and line and exit non-zero.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct Error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// ---------------------------------------------------------------------------------------------------
// Well-known names a script uses without defining them (they come from the platform's headers).
// ---------------------------------------------------------------------------------------------------
const std::map<std::string, int64_t>& builtin_names() {
  static const std::map<std::string, int64_t> names = {
      {"WS_OVERLAPPED", 0x00000000},
      {"WS_POPUP", 0x80000000},
      {"WS_CHILD", 0x40000000},
      {"WS_MINIMIZE", 0x20000000},
      {"WS_VISIBLE", 0x10000000},
      {"WS_DISABLED", 0x08000000},
      {"WS_CLIPSIBLINGS", 0x04000000},
      {"WS_CLIPCHILDREN", 0x02000000},
      {"WS_MAXIMIZE", 0x01000000},
      {"WS_CAPTION", 0x00C00000},
      {"WS_BORDER", 0x00800000},
      {"WS_DLGFRAME", 0x00400000},
      {"WS_VSCROLL", 0x00200000},
      {"WS_HSCROLL", 0x00100000},
      {"WS_SYSMENU", 0x00080000},
      {"WS_THICKFRAME", 0x00040000},
      {"WS_GROUP", 0x00020000},
      {"WS_TABSTOP", 0x00010000},
      {"WS_MINIMIZEBOX", 0x00020000},
      {"WS_MAXIMIZEBOX", 0x00010000},
      {"WS_OVERLAPPEDWINDOW", 0x00CF0000},
      {"WS_POPUPWINDOW", 0x80880000},
      {"WS_EX_DLGMODALFRAME", 0x1},
      {"WS_EX_TOPMOST", 0x8},
      {"WS_EX_ACCEPTFILES", 0x10},
      {"WS_EX_TRANSPARENT", 0x20},
      {"WS_EX_TOOLWINDOW", 0x80},
      {"WS_EX_WINDOWEDGE", 0x100},
      {"WS_EX_CLIENTEDGE", 0x200},
      {"WS_EX_CONTEXTHELP", 0x400},
      {"WS_EX_STATICEDGE", 0x20000},
      {"WS_EX_CONTROLPARENT", 0x10000},
      {"WS_EX_APPWINDOW", 0x40000},
      {"DS_ABSALIGN", 0x1},
      {"DS_SYSMODAL", 0x2},
      {"DS_LOCALEDIT", 0x20},
      {"DS_SETFONT", 0x40},
      {"DS_MODALFRAME", 0x80},
      {"DS_NOIDLEMSG", 0x100},
      {"DS_SETFOREGROUND", 0x200},
      {"DS_3DLOOK", 0x4},
      {"DS_FIXEDSYS", 0x8},
      {"DS_NOFAILCREATE", 0x10},
      {"DS_CONTROL", 0x400},
      {"DS_CENTER", 0x800},
      {"DS_CENTERMOUSE", 0x1000},
      {"DS_CONTEXTHELP", 0x2000},
      {"DS_SHELLFONT", 0x48},
      {"ES_LEFT", 0x0},
      {"ES_CENTER", 0x1},
      {"ES_RIGHT", 0x2},
      {"ES_MULTILINE", 0x4},
      {"ES_UPPERCASE", 0x8},
      {"ES_LOWERCASE", 0x10},
      {"ES_PASSWORD", 0x20},
      {"ES_AUTOVSCROLL", 0x40},
      {"ES_AUTOHSCROLL", 0x80},
      {"ES_NOHIDESEL", 0x100},
      {"ES_READONLY", 0x800},
      {"ES_WANTRETURN", 0x1000},
      {"ES_NUMBER", 0x2000},
      {"BS_PUSHBUTTON", 0x0},
      {"BS_DEFPUSHBUTTON", 0x1},
      {"BS_CHECKBOX", 0x2},
      {"BS_AUTOCHECKBOX", 0x3},
      {"BS_RADIOBUTTON", 0x4},
      {"BS_3STATE", 0x5},
      {"BS_AUTO3STATE", 0x6},
      {"BS_GROUPBOX", 0x7},
      {"BS_USERBUTTON", 0x8},
      {"BS_AUTORADIOBUTTON", 0x9},
      {"BS_OWNERDRAW", 0xB},
      {"BS_LEFTTEXT", 0x20},
      {"BS_TEXT", 0x0},
      {"BS_LEFT", 0x100},
      {"BS_RIGHT", 0x200},
      {"BS_CENTER", 0x300},
      {"BS_TOP", 0x400},
      {"BS_BOTTOM", 0x800},
      {"BS_VCENTER", 0xC00},
      {"BS_PUSHLIKE", 0x1000},
      {"BS_MULTILINE", 0x2000},
      {"BS_NOTIFY", 0x4000},
      {"BS_FLAT", 0x8000},
      {"SS_LEFT", 0x0},
      {"SS_CENTER", 0x1},
      {"SS_RIGHT", 0x2},
      {"SS_ICON", 0x3},
      {"SS_BLACKRECT", 0x4},
      {"SS_GRAYRECT", 0x5},
      {"SS_WHITERECT", 0x6},
      {"SS_BLACKFRAME", 0x7},
      {"SS_GRAYFRAME", 0x8},
      {"SS_WHITEFRAME", 0x9},
      {"SS_SIMPLE", 0xB},
      {"SS_LEFTNOWORDWRAP", 0xC},
      {"SS_BITMAP", 0xE},
      {"SS_ETCHEDHORZ", 0x10},
      {"SS_ETCHEDVERT", 0x11},
      {"SS_ETCHEDFRAME", 0x12},
      {"SS_NOPREFIX", 0x80},
      {"SS_NOTIFY", 0x100},
      {"SS_CENTERIMAGE", 0x200},
      {"SS_SUNKEN", 0x1000},
      {"SS_ENDELLIPSIS", 0x4000},
      {"SS_PATHELLIPSIS", 0x8000},
      {"SS_WORDELLIPSIS", 0xC000},
      {"LBS_NOTIFY", 0x1},
      {"LBS_SORT", 0x2},
      {"LBS_NOREDRAW", 0x4},
      {"LBS_MULTIPLESEL", 0x8},
      {"LBS_OWNERDRAWFIXED", 0x10},
      {"LBS_OWNERDRAWVARIABLE", 0x20},
      {"LBS_HASSTRINGS", 0x40},
      {"LBS_USETABSTOPS", 0x80},
      {"LBS_NOINTEGRALHEIGHT", 0x100},
      {"LBS_MULTICOLUMN", 0x200},
      {"LBS_WANTKEYBOARDINPUT", 0x400},
      {"LBS_EXTENDEDSEL", 0x800},
      {"LBS_DISABLENOSCROLL", 0x1000},
      {"LBS_NOSEL", 0x4000},
      {"LBS_STANDARD", 0x00A00003},
      {"CBS_SIMPLE", 0x1},
      {"CBS_DROPDOWN", 0x2},
      {"CBS_DROPDOWNLIST", 0x3},
      {"CBS_OWNERDRAWFIXED", 0x10},
      {"CBS_OWNERDRAWVARIABLE", 0x20},
      {"CBS_AUTOHSCROLL", 0x40},
      {"CBS_OEMCONVERT", 0x80},
      {"CBS_SORT", 0x100},
      {"CBS_HASSTRINGS", 0x200},
      {"CBS_NOINTEGRALHEIGHT", 0x400},
      {"CBS_DISABLENOSCROLL", 0x800},
      {"CBS_UPPERCASE", 0x2000},
      {"CBS_LOWERCASE", 0x4000},
      {"SBS_HORZ", 0x0},
      {"SBS_VERT", 0x1},
      {"IDOK", 1},
      {"IDCANCEL", 2},
      {"IDABORT", 3},
      {"IDRETRY", 4},
      {"IDIGNORE", 5},
      {"IDYES", 6},
      {"IDNO", 7},
      {"IDCLOSE", 8},
      {"IDHELP", 9},
      {"IDC_STATIC", -1},
      {"VK_BACK", 0x08},
      {"VK_TAB", 0x09},
      {"VK_RETURN", 0x0D},
      {"VK_SHIFT", 0x10},
      {"VK_CONTROL", 0x11},
      {"VK_MENU", 0x12},
      {"VK_PAUSE", 0x13},
      {"VK_ESCAPE", 0x1B},
      {"VK_SPACE", 0x20},
      {"VK_PRIOR", 0x21},
      {"VK_NEXT", 0x22},
      {"VK_END", 0x23},
      {"VK_HOME", 0x24},
      {"VK_LEFT", 0x25},
      {"VK_UP", 0x26},
      {"VK_RIGHT", 0x27},
      {"VK_DOWN", 0x28},
      {"VK_INSERT", 0x2D},
      {"VK_DELETE", 0x2E},
      {"VK_HELP", 0x2F},
      {"VK_ADD", 0x6B},
      {"VK_SUBTRACT", 0x6D},
      {"VK_F1", 0x70},
      {"VK_F2", 0x71},
      {"VK_F3", 0x72},
      {"VK_F4", 0x73},
      {"VK_F5", 0x74},
      {"VK_F6", 0x75},
      {"VK_F7", 0x76},
      {"VK_F8", 0x77},
      {"VK_F9", 0x78},
      {"VK_F10", 0x79},
      {"VK_F11", 0x7A},
      {"VK_F12", 0x7B},
      {"LANG_NEUTRAL", 0},
      {"SUBLANG_NEUTRAL", 0},
      {"SUBLANG_DEFAULT", 1},
      {"LANG_ENGLISH", 9},
      {"SUBLANG_ENGLISH_US", 1},
  };
  return names;
}

// ---------------------------------------------------------------------------------------------------
// Tokens
// ---------------------------------------------------------------------------------------------------
enum class Tok { End, Name, Number, String, Punct };

struct Token {
  Tok kind = Tok::End;
  std::string text;  // name, punctuation
  int64_t number = 0;
  std::u32string str;  // decoded string literal
  std::string file;
  int line = 0;
};

std::string where(const std::string& file, int line) {
  return file + ":" + std::to_string(line) + ": ";
}

// Appends the code point to a UTF-8 string.
void put_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Splits one logical source line into tokens. Strings are decoded from UTF-8 with the script's
// escapes: \n \t \r \a \\ \" \0, \xHHHH, octal, and "" inside a string for a quote.
class Lexer {
 public:
  Lexer(const std::string& file, int line, const std::string& text) : file_(file), line_(line), s_(text) {}

  std::vector<Token> all() {
    std::vector<Token> out;
    for (;;) {
      Token t = next();
      if (t.kind == Tok::End) break;
      out.push_back(std::move(t));
    }
    return out;
  }

 private:
  [[noreturn]] void fail(const std::string& what) { throw Error(where(file_, line_) + what); }

  char32_t utf8() {
    unsigned char c = static_cast<unsigned char>(s_[i_++]);
    if (c < 0x80) return c;
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
    if (extra < 0) fail("invalid UTF-8 in string");
    char32_t v = c & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
      if (i_ >= s_.size() || (static_cast<unsigned char>(s_[i_]) & 0xC0) != 0x80)
        fail("invalid UTF-8 in string");
      v = (v << 6) | (static_cast<unsigned char>(s_[i_++]) & 0x3F);
    }
    return v;
  }

  Token make(Tok kind) {
    Token t;
    t.kind = kind;
    t.file = file_;
    t.line = line_;
    return t;
  }

  Token next() {
    while (i_ < s_.size() && isspace(static_cast<unsigned char>(s_[i_]))) ++i_;
    if (i_ >= s_.size()) return make(Tok::End);
    char c = s_[i_];
    if ((c == 'L' || c == 'l') && i_ + 1 < s_.size() && s_[i_ + 1] == '"') {
      ++i_;
      c = '"';
    }
    if (c == '"') return string();
    if (isdigit(static_cast<unsigned char>(c))) return number();
    if (isalpha(static_cast<unsigned char>(c)) || c == '_') {
      Token t = make(Tok::Name);
      while (i_ < s_.size() && (isalnum(static_cast<unsigned char>(s_[i_])) || s_[i_] == '_'))
        t.text += s_[i_++];
      return t;
    }
    Token t = make(Tok::Punct);
    static const char* two[] = {"<<", ">>", "&&", "||", "==", "!=", "<=", ">="};
    for (const char* op : two) {
      if (s_.compare(i_, 2, op) == 0) {
        t.text = op;
        i_ += 2;
        return t;
      }
    }
    if (!strchr(",|&^+-*/%()~!{}<>", c)) fail(std::string("unexpected character '") + c + "'");
    t.text = c;
    ++i_;
    return t;
  }

  Token number() {
    Token t = make(Tok::Number);
    size_t start = i_;
    int base = 10;
    if (s_[i_] == '0' && i_ + 1 < s_.size() && (s_[i_ + 1] == 'x' || s_[i_ + 1] == 'X')) {
      base = 16;
      i_ += 2;
    } else if (s_[i_] == '0' && i_ + 1 < s_.size() && isdigit(static_cast<unsigned char>(s_[i_ + 1]))) {
      base = 8;
      ++i_;
    }
    int64_t v = 0;
    bool any = base == 8;
    while (i_ < s_.size() && isxdigit(static_cast<unsigned char>(s_[i_]))) {
      char d = static_cast<char>(tolower(s_[i_]));
      int dv = isdigit(static_cast<unsigned char>(d)) ? d - '0' : d - 'a' + 10;
      if (dv >= base) break;
      v = v * base + dv;
      any = true;
      ++i_;
    }
    while (i_ < s_.size() && strchr("lLuU", s_[i_])) ++i_;
    if (!any || (i_ < s_.size() && (isalnum(static_cast<unsigned char>(s_[i_])) || s_[i_] == '_')))
      fail("malformed number '" + s_.substr(start, i_ - start + 1) + "'");
    t.number = v;
    return t;
  }

  Token string() {
    Token t = make(Tok::String);
    ++i_;  // opening quote
    for (;;) {
      if (i_ >= s_.size()) fail("unterminated string");
      char c = s_[i_];
      if (c == '"') {
        if (i_ + 1 < s_.size() && s_[i_ + 1] == '"') {
          t.str += U'"';
          i_ += 2;
          continue;
        }
        ++i_;
        return t;
      }
      if (c != '\\') {
        t.str += utf8();
        continue;
      }
      ++i_;
      if (i_ >= s_.size()) fail("unterminated string");
      char e = s_[i_++];
      switch (e) {
        case 'n':
          t.str += U'\n';
          break;
        case 't':
          t.str += U'\t';
          break;
        case 'r':
          t.str += U'\r';
          break;
        case 'a':
          t.str += U'\a';
          break;
        case 'b':
          t.str += U'\b';
          break;
        case '\\':
          t.str += U'\\';
          break;
        case '"':
          t.str += U'"';
          break;
        case '\'':
          t.str += U'\'';
          break;
        case 'x':
        case 'X': {
          char32_t v = 0;
          int digits = 0;
          while (digits < 4 && i_ < s_.size() && isxdigit(static_cast<unsigned char>(s_[i_]))) {
            char d = static_cast<char>(tolower(s_[i_++]));
            v = v * 16 + (isdigit(static_cast<unsigned char>(d)) ? d - '0' : d - 'a' + 10);
            ++digits;
          }
          if (digits == 0) fail("\\x without hexadecimal digits");
          t.str += v;
          break;
        }
        default:
          if (e >= '0' && e <= '7') {
            char32_t v = static_cast<char32_t>(e - '0');
            for (int k = 0; k < 2 && i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '7'; ++k)
              v = v * 8 + static_cast<char32_t>(s_[i_++] - '0');
            t.str += v;
          } else {
            fail(std::string("unknown escape '\\") + e + "'");
          }
      }
    }
  }

  std::string file_;
  int line_;
  std::string s_;
  size_t i_ = 0;
};

// ---------------------------------------------------------------------------------------------------
// Preprocessing: turns the script and what it includes into one token stream, collecting #defines.
// ---------------------------------------------------------------------------------------------------
struct Defines {
  std::map<std::string, std::vector<Token>> macros;
};

class Evaluator;

class Preprocessor {
 public:
  Preprocessor(std::vector<std::string> include_dirs, Defines& defines)
      : dirs_(std::move(include_dirs)), defines_(defines) {}

  // Script files contribute statements; header files (.h/.hpp) only their definitions.
  void run(const std::string& path, bool statements, const std::string& from_file, int from_line);

  std::vector<Token> tokens;
  std::vector<std::string> dependencies;

  std::string resolve(const std::string& name, const std::string& including_file, bool quoted) const;

 private:
  std::vector<std::string> dirs_;
  Defines& defines_;
  int depth_ = 0;
};

std::string dir_of(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

bool file_exists(const std::string& path) {
  std::ifstream f(path);
  return f.good();
}

std::string Preprocessor::resolve(const std::string& name, const std::string& including_file,
                                  bool quoted) const {
  if (!name.empty() && name[0] == '/') return file_exists(name) ? name : std::string();
  if (quoted) {
    std::string p = dir_of(including_file) + "/" + name;
    if (file_exists(p)) return p;
  }
  for (const std::string& d : dirs_) {
    std::string p = d + "/" + name;
    if (file_exists(p)) return p;
  }
  return {};
}

// Integer expressions with C precedence over numbers and defined names.
class Evaluator {
 public:
  Evaluator(const std::vector<Token>& toks, size_t& pos, const Defines& defines, bool allow_undefined = false)
      : t_(toks), p_(pos), d_(defines), allow_undefined_(allow_undefined) {}

  int64_t expression() { return logical_or(); }

 private:
  const Token& peek() const {
    static const Token end;
    return p_ < t_.size() ? t_[p_] : end;
  }
  bool punct(const char* s) const { return peek().kind == Tok::Punct && peek().text == s; }
  [[noreturn]] void fail(const std::string& what) const {
    const Token& t = p_ < t_.size() ? t_[p_] : (t_.empty() ? peek() : t_.back());
    throw Error(where(t.file, t.line) + what);
  }

  int64_t logical_or() {
    int64_t v = logical_and();
    while (punct("||")) {
      ++p_;
      int64_t r = logical_and();
      v = (v || r);
    }
    return v;
  }
  int64_t logical_and() {
    int64_t v = bit_or();
    while (punct("&&")) {
      ++p_;
      int64_t r = bit_or();
      v = (v && r);
    }
    return v;
  }
  int64_t bit_or() {
    int64_t v = bit_xor();
    while (punct("|")) {
      ++p_;
      v |= bit_xor();
    }
    return v;
  }
  int64_t bit_xor() {
    int64_t v = bit_and();
    while (punct("^")) {
      ++p_;
      v ^= bit_and();
    }
    return v;
  }
  int64_t bit_and() {
    int64_t v = equality();
    while (punct("&")) {
      ++p_;
      v &= equality();
    }
    return v;
  }
  int64_t equality() {
    int64_t v = relation();
    for (;;) {
      if (punct("==")) {
        ++p_;
        v = v == relation();
      } else if (punct("!=")) {
        ++p_;
        v = v != relation();
      } else
        return v;
    }
  }
  int64_t relation() {
    int64_t v = shift();
    for (;;) {
      if (punct("<")) {
        ++p_;
        v = v < shift();
      } else if (punct(">")) {
        ++p_;
        v = v > shift();
      } else if (punct("<=")) {
        ++p_;
        v = v <= shift();
      } else if (punct(">=")) {
        ++p_;
        v = v >= shift();
      } else
        return v;
    }
  }
  int64_t shift() {
    int64_t v = additive();
    for (;;) {
      if (punct("<<")) {
        ++p_;
        v <<= additive();
      } else if (punct(">>")) {
        ++p_;
        v >>= additive();
      } else
        return v;
    }
  }
  int64_t additive() {
    int64_t v = term();
    for (;;) {
      if (punct("+")) {
        ++p_;
        v += term();
      } else if (punct("-")) {
        ++p_;
        v -= term();
      } else
        return v;
    }
  }
  int64_t term() {
    int64_t v = unary();
    for (;;) {
      if (punct("*")) {
        ++p_;
        v *= unary();
      } else if (punct("/") || punct("%")) {
        bool div = punct("/");
        ++p_;
        int64_t r = unary();
        if (r == 0) fail("division by zero");
        v = div ? v / r : v % r;
      } else {
        return v;
      }
    }
  }
  int64_t unary() {
    if (punct("-")) {
      ++p_;
      return -unary();
    }
    if (punct("+")) {
      ++p_;
      return unary();
    }
    if (punct("~")) {
      ++p_;
      return ~unary();
    }
    if (punct("!")) {
      ++p_;
      return !unary();
    }
    return primary();
  }
  int64_t primary() {
    const Token& t = peek();
    if (t.kind == Tok::Number) {
      ++p_;
      return t.number;
    }
    if (punct("(")) {
      ++p_;
      int64_t v = expression();
      if (!punct(")")) fail("expected ')'");
      ++p_;
      return v;
    }
    if (t.kind == Tok::Name) {
      ++p_;
      if (t.text == "defined") {
        bool paren = punct("(");
        if (paren) ++p_;
        if (peek().kind != Tok::Name) fail("expected a name after 'defined'");
        bool yes = d_.macros.count(peek().text) || builtin_names().count(peek().text);
        ++p_;
        if (paren) {
          if (!punct(")")) fail("expected ')'");
          ++p_;
        }
        return yes;
      }
      return value_of(t);
    }
    fail(t.kind == Tok::End ? "expected an expression" : "unexpected '" + t.text + "' in expression");
  }
  int64_t value_of(const Token& name) {
    auto m = d_.macros.find(name.text);
    if (m != d_.macros.end()) {
      if (++depth_ > 64) throw Error(where(name.file, name.line) + "recursive definition of " + name.text);
      size_t pos = 0;
      Evaluator inner(m->second, pos, d_, allow_undefined_);
      inner.depth_ = depth_;
      int64_t v = inner.expression();
      if (pos != m->second.size())
        throw Error(where(name.file, name.line) + "the definition of " + name.text + " is not a number");
      --depth_;
      return v;
    }
    auto b = builtin_names().find(name.text);
    if (b != builtin_names().end()) return b->second;
    if (allow_undefined_) return 0;
    throw Error(where(name.file, name.line) + "undefined name '" + name.text + "'");
  }

  const std::vector<Token>& t_;
  size_t& p_;
  const Defines& d_;
  bool allow_undefined_;
  int depth_ = 0;
};

void Preprocessor::run(const std::string& path, bool statements, const std::string& from_file,
                       int from_line) {
  if (++depth_ > 32) throw Error(where(from_file, from_line) + "includes nested too deeply");
  std::ifstream in(path);
  if (!in) throw Error(where(from_file, from_line) + "cannot open '" + path + "'");
  dependencies.push_back(path);
  std::string raw;
  int line_no = 0;
  bool in_comment = false;
  // Conditional stack: (this branch active, some branch already taken, parent active)
  struct Cond {
    bool active, taken, parent;
  };
  std::vector<Cond> conds;
  auto active = [&] { return conds.empty() || conds.back().active; };
  std::string line;
  int start_line = 0;
  while (std::getline(in, raw)) {
    ++line_no;
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    if (line.empty()) start_line = line_no;
    // Continuation lines.
    if (!raw.empty() && raw.back() == '\\') {
      line += raw.substr(0, raw.size() - 1);
      continue;
    }
    line += raw;
    // Strip comments, keeping string literals intact.
    std::string code;
    bool in_string = false;
    for (size_t i = 0; i < line.size(); ++i) {
      if (in_comment) {
        if (line.compare(i, 2, "*/") == 0) {
          in_comment = false;
          ++i;
        }
        continue;
      }
      char c = line[i];
      if (in_string) {
        code += c;
        if (c == '\\' && i + 1 < line.size())
          code += line[++i];
        else if (c == '"')
          in_string = false;
        continue;
      }
      if (c == '"') in_string = true;
      if (line.compare(i, 2, "//") == 0) break;
      if (line.compare(i, 2, "/*") == 0) {
        in_comment = true;
        ++i;
        code += ' ';
        continue;
      }
      code += c;
    }
    line.clear();
    size_t first = code.find_first_not_of(" \t");
    if (first == std::string::npos) continue;
    if (code[first] == '#') {
      std::string directive = code.substr(first + 1);
      size_t d0 = directive.find_first_not_of(" \t");
      directive = d0 == std::string::npos ? "" : directive.substr(d0);
      size_t end = directive.find_first_of(" \t");
      std::string word = directive.substr(0, end);
      std::string rest = end == std::string::npos ? "" : directive.substr(end + 1);
      if (word == "endif") {
        if (conds.empty()) throw Error(where(path, start_line) + "#endif without #if");
        conds.pop_back();
        continue;
      }
      if (word == "else") {
        if (conds.empty()) throw Error(where(path, start_line) + "#else without #if");
        Cond& c = conds.back();
        c.active = c.parent && !c.taken;
        c.taken = true;
        continue;
      }
      if (word == "if" || word == "ifdef" || word == "ifndef" || word == "elif") {
        bool parent = word == "elif" ? (conds.empty() ? true : conds.back().parent) : active();
        if (word == "elif" && conds.empty()) throw Error(where(path, start_line) + "#elif without #if");
        bool value = false;
        if (parent && !(word == "elif" && conds.back().taken)) {
          std::vector<Token> toks = Lexer(path, start_line, rest).all();
          if (word == "if" || word == "elif") {
            size_t pos = 0;
            value = Evaluator(toks, pos, defines_, true).expression() != 0;
            if (pos != toks.size())
              throw Error(where(path, start_line) + "junk after #" + word + " expression");
          } else {
            if (toks.empty() || toks[0].kind != Tok::Name)
              throw Error(where(path, start_line) + "#" + word + " needs a name");
            bool defined = defines_.macros.count(toks[0].text) || builtin_names().count(toks[0].text);
            value = word == "ifdef" ? defined : !defined;
          }
        }
        if (word == "elif") {
          Cond& c = conds.back();
          c.active = parent && !c.taken && value;
          c.taken = c.taken || c.active;
        } else {
          conds.push_back({parent && value, parent && value, parent});
        }
        continue;
      }
      if (!active()) continue;
      if (word == "define") {
        std::vector<Token> toks = Lexer(path, start_line, rest).all();
        if (toks.empty() || toks[0].kind != Tok::Name)
          throw Error(where(path, start_line) + "#define needs a name");
        // Function-like macros are not values; they are skipped.
        size_t name_end = rest.find(toks[0].text) + toks[0].text.size();
        if (name_end < rest.size() && rest[name_end] == '(') continue;
        defines_.macros[toks[0].text] = std::vector<Token>(toks.begin() + 1, toks.end());
      } else if (word == "undef") {
        std::vector<Token> toks = Lexer(path, start_line, rest).all();
        if (!toks.empty()) defines_.macros.erase(toks[0].text);
      } else if (word == "include") {
        size_t q0 = rest.find_first_of("\"<");
        if (q0 == std::string::npos) throw Error(where(path, start_line) + "#include needs a file name");
        char close = rest[q0] == '"' ? '"' : '>';
        size_t q1 = rest.find(close, q0 + 1);
        if (q1 == std::string::npos) throw Error(where(path, start_line) + "unterminated #include file name");
        std::string name = rest.substr(q0 + 1, q1 - q0 - 1);
        std::string found = resolve(name, path, close == '"');
        if (found.empty()) {
          // The platform's own headers are known to the compiler without being read.
          if (close == '>') continue;
          throw Error(where(path, start_line) + "cannot find include file '" + name + "'");
        }
        std::string lower = found;
        for (char& ch : lower) ch = static_cast<char>(tolower(ch));
        bool header =
            lower.size() > 2 && (lower.compare(lower.size() - 2, 2, ".h") == 0 ||
                                 (lower.size() > 4 && lower.compare(lower.size() - 4, 4, ".hpp") == 0));
        run(found, statements && !header, path, start_line);
      } else if (word == "pragma" || word == "error" || word == "line" || word.empty()) {
        if (word == "error") throw Error(where(path, start_line) + "#error " + rest);
      } else {
        throw Error(where(path, start_line) + "unknown directive #" + word);
      }
      continue;
    }
    if (!active() || !statements) continue;
    for (Token& t : Lexer(path, start_line, code).all()) tokens.push_back(std::move(t));
  }
  if (!conds.empty()) throw Error(where(path, line_no) + "missing #endif");
  --depth_;
}

// ---------------------------------------------------------------------------------------------------
// Resources and their binary forms
// ---------------------------------------------------------------------------------------------------
struct ResId {
  bool is_number = true;
  uint32_t number = 0;
  std::string name;  // upper-cased
};

struct Resource {
  ResId type;
  ResId name;
  std::vector<uint8_t> bytes;
};

class Bytes {
 public:
  void u8(uint32_t v) { b_.push_back(static_cast<uint8_t>(v)); }
  void u16(uint32_t v) {
    u8(v & 0xFF);
    u8((v >> 8) & 0xFF);
  }
  void u32(uint32_t v) {
    u16(v & 0xFFFF);
    u16(v >> 16);
  }
  // A terminated UTF-16 string.
  void text(const std::u32string& s) {
    for (char32_t c : s) {
      if (c >= 0x10000) {
        c -= 0x10000;
        u16(0xD800 + (c >> 10));
        u16(0xDC00 + (c & 0x3FF));
      } else {
        u16(c);
      }
    }
    u16(0);
  }
  void align4() {
    while (b_.size() % 4) u8(0);
  }
  std::vector<uint8_t>& data() { return b_; }

 private:
  std::vector<uint8_t> b_;
};

std::u32string ascii(const std::string& s) {
  return std::u32string(s.begin(), s.end());
}

class Compiler {
 public:
  Compiler(std::vector<Token> toks, Defines& defines, Preprocessor& pp)
      : t_(std::move(toks)), d_(defines), pp_(pp) {}

  void compile() {
    while (p_ < t_.size()) statement();
  }

  std::vector<Resource> resources;
  std::map<uint32_t, std::u32string> strings;

 private:
  // Token access -------------------------------------------------------------------------------
  const Token& peek(size_t ahead = 0) const {
    static Token end;
    if (p_ + ahead < t_.size()) return t_[p_ + ahead];
    end.file = t_.empty() ? "" : t_.back().file;
    end.line = t_.empty() ? 0 : t_.back().line;
    return end;
  }
  [[noreturn]] void fail(const std::string& what) const {
    throw Error(where(peek().file, peek().line) + what);
  }
  bool is_word(const char* w, size_t ahead = 0) const {
    const Token& t = peek(ahead);
    return t.kind == Tok::Name && strcasecmp(t.text.c_str(), w) == 0;
  }
  bool is_punct(const char* s) const { return peek().kind == Tok::Punct && peek().text == s; }
  void skip_comma() {
    if (is_punct(",")) ++p_;
  }
  void expect_comma() {
    if (!is_punct(",")) fail("expected ','");
    ++p_;
  }
  bool at_begin() const { return is_word("BEGIN") || is_punct("{"); }
  bool at_end() const { return is_word("END") || is_punct("}"); }
  void expect_begin() {
    if (!at_begin()) fail("expected BEGIN");
    ++p_;
  }
  std::u32string string_literal(const char* what) {
    if (peek().kind != Tok::String) fail(std::string("expected ") + what);
    return t_[p_++].str;
  }
  int64_t number() {
    if (peek().kind == Tok::End) fail("expected a number");
    return Evaluator(t_, p_, d_).expression();
  }
  // A style expression: bits to set and bits to clear ("NOT X").
  uint32_t style(uint32_t base) {
    uint32_t v = base;
    bool first = true;
    for (;;) {
      bool negate = false;
      if (is_word("NOT")) {
        negate = true;
        ++p_;
      }
      uint32_t bits = static_cast<uint32_t>(unary_style());
      if (negate)
        v &= ~bits;
      else
        v = first && base == 0 ? bits : (v | bits);
      first = false;
      if (!is_punct("|")) return v;
      ++p_;
    }
  }
  int64_t unary_style() {
    // One operand of a style expression: no top-level '|', which separates the terms.
    if (is_punct("(")) {
      ++p_;
      int64_t v = Evaluator(t_, p_, d_).expression();
      if (!is_punct(")")) fail("expected ')'");
      ++p_;
      return v;
    }
    const Token& t = peek();
    if (t.kind == Tok::Number) {
      ++p_;
      return t.number;
    }
    if (t.kind == Tok::Name) {
      std::vector<Token> one{t};
      size_t pos = 0;
      ++p_;
      return Evaluator(one, pos, d_).expression();
    }
    fail("expected a style");
  }
  // A resource's name: a number, a defined name, or a string used as written (upper-cased).
  ResId res_id() {
    const Token& t = peek();
    ResId id;
    if (t.kind == Tok::String) {
      id.is_number = false;
      for (char32_t c : t.str) id.name += static_cast<char>(toupper(static_cast<int>(c & 0x7F)));
      ++p_;
      return id;
    }
    if (t.kind == Tok::Name && !d_.macros.count(t.text) && !builtin_names().count(t.text)) {
      id.is_number = false;
      for (char c : t.text) id.name += static_cast<char>(toupper(c));
      ++p_;
      return id;
    }
    int64_t v = number();
    if (v < 0 || v > 0xFFFF) fail("resource id out of range");
    id.number = static_cast<uint32_t>(v);
    return id;
  }
  void skip_memory_options() {
    static const char* opts[] = {"DISCARDABLE", "PRELOAD", "LOADONCALL", "MOVEABLE", "FIXED",
                                 "PURE",        "IMPURE",  "SHARED",     "NONSHARED"};
    for (;;) {
      bool any = false;
      for (const char* o : opts)
        if (is_word(o)) {
          ++p_;
          any = true;
        }
      if (!any) return;
    }
  }
  // Optional statements that may precede BEGIN of most resources.
  void skip_common_options() {
    for (;;) {
      if (is_word("LANGUAGE")) {
        ++p_;
        number();
        expect_comma();
        number();
      } else if (is_word("CHARACTERISTICS") || is_word("VERSION")) {
        ++p_;
        number();
      } else {
        return;
      }
    }
  }
  std::string file_argument(std::vector<uint8_t>& out) {
    const Token& t = peek();
    std::u32string name = string_literal("a file name");
    std::string narrow;
    for (char32_t c : name) put_utf8(narrow, c);
    std::string found = pp_.resolve(narrow, t.file, true);
    if (found.empty()) throw Error(where(t.file, t.line) + "cannot find file '" + narrow + "'");
    std::ifstream in(found, std::ios::binary);
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    pp_.dependencies.push_back(found);
    return found;
  }

  // Statements ---------------------------------------------------------------------------------
  void statement() {
    if (is_word("STRINGTABLE")) return stringtable();
    if (is_word("LANGUAGE")) {
      ++p_;
      number();
      expect_comma();
      number();
      return;
    }
    ResId name = res_id();
    const Token& kind = peek();
    if (kind.kind != Tok::Name) fail("expected a resource type after the name");
    std::string type = kind.text;
    for (char& c : type) c = static_cast<char>(toupper(c));
    ++p_;
    skip_memory_options();
    Resource r;
    r.name = name;
    if (type == "BITMAP") {
      r.type.number = 2;
      std::vector<uint8_t> file;
      std::string path = file_argument(file);
      if (file.size() < 14 || file[0] != 'B' || file[1] != 'M')
        throw Error(where(kind.file, kind.line) + "'" + path + "' is not a bitmap file");
      r.bytes.assign(file.begin() + 14, file.end());  // without the file header
    } else if (type == "RCDATA") {
      r.type.number = 10;
      rcdata(r.bytes);
    } else if (type == "MENU") {
      r.type.number = 4;
      menu(r.bytes);
    } else if (type == "ACCELERATORS") {
      r.type.number = 9;
      accelerators(r.bytes);
    } else if (type == "DIALOG" || type == "DIALOGEX") {
      r.type.number = 5;
      dialog(r.bytes, type == "DIALOGEX");
    } else {
      throw Error(where(kind.file, kind.line) + "unsupported resource type '" + kind.text + "'");
    }
    for (const Resource& other : resources)
      if (other.type.number == r.type.number && other.name.is_number == r.name.is_number &&
          other.name.number == r.name.number && other.name.name == r.name.name)
        throw Error(where(kind.file, kind.line) + "duplicate resource");
    resources.push_back(std::move(r));
  }

  void stringtable() {
    ++p_;
    skip_memory_options();
    skip_common_options();
    expect_begin();
    while (!at_end()) {
      if (peek().kind == Tok::End) fail("STRINGTABLE without END");
      const Token& at = peek();
      int64_t id = number();
      if (id < 0 || id > 0xFFFF) throw Error(where(at.file, at.line) + "string id out of range");
      skip_comma();
      std::u32string text = string_literal("a string");
      // Adjacent literals are joined.
      while (peek().kind == Tok::String) text += t_[p_++].str;
      if (text.size() > 0xFFFF) throw Error(where(at.file, at.line) + "string too long");
      if (strings.count(static_cast<uint32_t>(id)))
        throw Error(where(at.file, at.line) + "duplicate string id " + std::to_string(id));
      strings[static_cast<uint32_t>(id)] = text;
    }
    ++p_;
  }

  void rcdata(std::vector<uint8_t>& out) {
    skip_common_options();
    if (peek().kind == Tok::String && !at_begin()) {
      file_argument(out);
      return;
    }
    expect_begin();
    Bytes b;
    while (!at_end()) {
      if (peek().kind == Tok::End) fail("RCDATA without END");
      if (peek().kind == Tok::String) {
        // Strings are stored as their bytes, without a terminator.
        const Token& t = t_[p_++];
        std::string utf8;
        for (char32_t c : t.str) put_utf8(utf8, c);
        for (char c : utf8) b.u8(static_cast<unsigned char>(c));
      } else {
        // Numbers are WORDs.
        b.u16(static_cast<uint32_t>(number()));
      }
      skip_comma();
    }
    ++p_;
    out = std::move(b.data());
  }

  // MENU: a header, then items; a popup's children follow it; the last item of each level is
  // marked MF_END.
  struct MenuItem {
    uint16_t flags = 0;
    uint16_t id = 0;
    std::u32string text;
    bool popup = false;
    std::vector<MenuItem> children;
  };

  uint16_t menu_options() {
    uint16_t flags = 0;
    for (;;) {
      skip_comma();
      if (is_word("GRAYED"))
        flags |= 0x0001;
      else if (is_word("INACTIVE"))
        flags |= 0x0002;
      else if (is_word("CHECKED"))
        flags |= 0x0008;
      else if (is_word("MENUBARBREAK"))
        flags |= 0x0020;
      else if (is_word("MENUBREAK"))
        flags |= 0x0040;
      else if (is_word("HELP"))
        flags |= 0x4000;
      else if (is_word("OWNERDRAW"))
        flags |= 0x0100;
      else if (is_word("BITMAP"))
        flags |= 0x0004;
      else
        return flags;
      ++p_;
    }
  }

  std::vector<MenuItem> menu_items() {
    expect_begin();
    std::vector<MenuItem> items;
    while (!at_end()) {
      if (peek().kind == Tok::End) fail("menu without END");
      MenuItem item;
      if (is_word("POPUP")) {
        ++p_;
        item.popup = true;
        item.text = string_literal("the popup's text");
        item.flags = menu_options() | 0x0010;
        item.children = menu_items();
        if (item.children.empty()) fail("empty POPUP");
      } else if (is_word("MENUITEM")) {
        ++p_;
        if (is_word("SEPARATOR")) {
          ++p_;
        } else {
          item.text = string_literal("the item's text");
          expect_comma();
          const Token& at = peek();
          int64_t id = number();
          if (id < 0 || id > 0xFFFF) throw Error(where(at.file, at.line) + "menu id out of range");
          item.id = static_cast<uint16_t>(id);
          item.flags = menu_options();
        }
      } else {
        fail("expected MENUITEM or POPUP");
      }
      items.push_back(std::move(item));
    }
    ++p_;
    return items;
  }

  void write_menu(Bytes& b, const std::vector<MenuItem>& items) {
    for (size_t i = 0; i < items.size(); ++i) {
      const MenuItem& it = items[i];
      uint16_t flags = it.flags | (i + 1 == items.size() ? 0x0080 : 0);
      b.u16(flags);
      if (!it.popup) b.u16(it.id);
      b.text(it.text);
      if (it.popup) write_menu(b, it.children);
    }
  }

  void menu(std::vector<uint8_t>& out) {
    skip_common_options();
    std::vector<MenuItem> items = menu_items();
    Bytes b;
    b.u16(0);  // version
    b.u16(0);  // offset to the items
    write_menu(b, items);
    out = std::move(b.data());
  }

  // ACCELERATORS: 8-byte entries (flags, key, command, padding); the last one is marked.
  void accelerators(std::vector<uint8_t>& out) {
    skip_common_options();
    expect_begin();
    struct Entry {
      uint16_t flags, key, id;
    };
    std::vector<Entry> entries;
    while (!at_end()) {
      if (peek().kind == Tok::End) fail("ACCELERATORS without END");
      const Token& at = peek();
      Entry e{0, 0, 0};
      bool from_string = false;
      bool control_char = false;
      if (peek().kind == Tok::String) {
        std::u32string s = t_[p_++].str;
        from_string = true;
        if (s.size() == 2 && s[0] == U'^') {
          char32_t c = s[1];
          if (c >= U'a' && c <= U'z') c -= 32;
          if (c < U'@' || c > U'_') throw Error(where(at.file, at.line) + "invalid control character");
          e.key = static_cast<uint16_t>(c - U'@');
          control_char = true;
        } else if (s.size() == 1) {
          e.key = static_cast<uint16_t>(s[0]);
        } else {
          throw Error(where(at.file, at.line) + "accelerator key must be one character or ^X");
        }
      } else {
        e.key = static_cast<uint16_t>(number());
      }
      expect_comma();
      const Token& id_at = peek();
      int64_t id = number();
      if (id < 0 || id > 0xFFFF) throw Error(where(id_at.file, id_at.line) + "command id out of range");
      e.id = static_cast<uint16_t>(id);
      bool virtkey = false;
      for (;;) {
        skip_comma();
        if (is_word("VIRTKEY"))
          virtkey = true;
        else if (is_word("ASCII"))
          virtkey = false;
        else if (is_word("NOINVERT"))
          e.flags |= 0x02;
        else if (is_word("SHIFT"))
          e.flags |= 0x04;
        else if (is_word("CONTROL"))
          e.flags |= 0x08;
        else if (is_word("ALT"))
          e.flags |= 0x10;
        else
          break;
        ++p_;
      }
      if (virtkey) {
        if (control_char) throw Error(where(at.file, at.line) + "^X keys cannot be VIRTKEY");
        e.flags |= 0x01;
        // Virtual keys of letters are their upper-case codes.
        if (from_string && e.key >= 'a' && e.key <= 'z') e.key = static_cast<uint16_t>(e.key - 32);
      }
      entries.push_back(e);
    }
    ++p_;
    Bytes b;
    for (size_t i = 0; i < entries.size(); ++i) {
      b.u16(entries[i].flags | (i + 1 == entries.size() ? 0x80 : 0));
      b.u16(entries[i].key);
      b.u16(entries[i].id);
      b.u16(0);
    }
    out = std::move(b.data());
  }

  // DIALOG / DIALOGEX
  struct Control {
    uint32_t style = 0, exstyle = 0, help = 0;
    int16_t x = 0, y = 0, cx = 0, cy = 0;
    uint32_t id = 0;
    bool class_atom = true;
    uint16_t atom = 0;
    std::u32string class_name;
    bool title_is_ord = false;
    uint16_t title_ord = 0;
    std::u32string title;
  };

  int16_t coord() {
    const Token& at = peek();
    int64_t v = number();
    if (v < -32768 || v > 32767) throw Error(where(at.file, at.line) + "coordinate out of range");
    return static_cast<int16_t>(v);
  }
  void rect(Control& c) {
    c.x = coord();
    expect_comma();
    c.y = coord();
    expect_comma();
    c.cx = coord();
    expect_comma();
    c.cy = coord();
  }
  static bool class_atom_of(const std::string& name, uint16_t& atom) {
    static const std::map<std::string, uint16_t> atoms = {{"BUTTON", 0x80},    {"EDIT", 0x81},
                                                          {"STATIC", 0x82},    {"LISTBOX", 0x83},
                                                          {"SCROLLBAR", 0x84}, {"COMBOBOX", 0x85}};
    std::string up;
    for (char c : name) up += static_cast<char>(toupper(c));
    auto it = atoms.find(up);
    if (it == atoms.end()) return false;
    atom = it->second;
    return true;
  }
  // Trailing ", style [, exstyle [, helpid]]" of the short control forms.
  void trailing_styles(Control& c, bool ex) {
    if (!is_punct(",")) return;
    ++p_;
    c.style = style(c.style);
    if (!is_punct(",")) return;
    ++p_;
    c.exstyle = static_cast<uint32_t>(number());
    if (ex && is_punct(",")) {
      ++p_;
      c.help = static_cast<uint32_t>(number());
    }
  }
  uint32_t control_id() {
    const Token& at = peek();
    int64_t v = number();
    if (v < -1 || v > 0xFFFF) throw Error(where(at.file, at.line) + "control id out of range");
    return static_cast<uint32_t>(v) & 0xFFFF;
  }

  Control control(bool ex) {
    static const uint32_t kChildVisible = 0x50000000;
    Control c;
    const Token& kw = peek();
    std::string k = kw.text;
    for (char& ch : k) ch = static_cast<char>(toupper(ch));
    if (kw.kind != Tok::Name) fail("expected a control");
    ++p_;
    struct Short {
      const char* name;
      uint16_t atom;
      uint32_t style;
      bool has_text;
    };
    static const Short shorts[] = {
        {"LTEXT", 0x82, 0x00020000, true},           {"RTEXT", 0x82, 0x00020002, true},
        {"CTEXT", 0x82, 0x00020001, true},           {"PUSHBUTTON", 0x80, 0x00010000, true},
        {"DEFPUSHBUTTON", 0x80, 0x00010001, true},   {"CHECKBOX", 0x80, 0x00010002, true},
        {"AUTOCHECKBOX", 0x80, 0x00010003, true},    {"RADIOBUTTON", 0x80, 0x00000004, true},
        {"AUTORADIOBUTTON", 0x80, 0x00000009, true}, {"GROUPBOX", 0x80, 0x00000007, true},
        {"EDITTEXT", 0x81, 0x00810000, false},       {"LISTBOX", 0x83, 0x00800001, false},
        {"COMBOBOX", 0x85, 0x00010001, false},       {"SCROLLBAR", 0x84, 0x00000000, false},
    };
    if (k == "CONTROL") {
      // CONTROL text, id, class, style, x, y, cx, cy [, exstyle [, helpid]]
      if (peek().kind == Tok::String)
        c.title = t_[p_++].str;
      else {
        c.title_is_ord = true;
        c.title_ord = static_cast<uint16_t>(number());
      }
      expect_comma();
      c.id = control_id();
      expect_comma();
      if (peek().kind == Tok::String) {
        std::u32string cls = t_[p_++].str;
        std::string narrow;
        for (char32_t ch : cls) put_utf8(narrow, ch);
        if (!class_atom_of(narrow, c.atom)) {
          c.class_atom = false;
          c.class_name = cls;
        }
      } else if (peek().kind == Tok::Name && class_atom_of(peek().text, c.atom)) {
        ++p_;
      } else {
        fail("expected a control class");
      }
      expect_comma();
      c.style = style(kChildVisible);
      expect_comma();
      rect(c);
      if (is_punct(",")) {
        ++p_;
        c.exstyle = static_cast<uint32_t>(number());
        if (ex && is_punct(",")) {
          ++p_;
          c.help = static_cast<uint32_t>(number());
        }
      }
      return c;
    }
    for (const Short& s : shorts) {
      if (k != s.name) continue;
      c.atom = s.atom;
      c.style = kChildVisible | s.style;
      if (s.has_text) {
        c.title = string_literal("the control's text");
        expect_comma();
      }
      c.id = control_id();
      expect_comma();
      rect(c);
      trailing_styles(c, ex);
      return c;
    }
    throw Error(where(kw.file, kw.line) + "unknown control '" + kw.text + "'");
  }

  void sz_or_ord(Bytes& b, bool is_ord, uint16_t ord, const std::u32string& s) {
    if (is_ord) {
      b.u16(0xFFFF);
      b.u16(ord);
    } else {
      b.text(s);
    }
  }

  void dialog(std::vector<uint8_t>& out, bool ex) {
    Control frame;
    rect(frame);
    uint32_t help = 0;
    if (ex && is_punct(",")) {
      ++p_;
      help = static_cast<uint32_t>(number());
    }
    uint32_t style_bits = 0x80880000;  // WS_POPUP | WS_BORDER | WS_SYSMENU
    bool explicit_style = false;
    uint32_t exstyle = 0;
    std::u32string caption;
    bool has_caption = false, has_font = false;
    uint16_t point = 0, weight = 0;
    uint8_t italic = 0, charset = 1;
    std::u32string face;
    ResId menu_name;
    bool has_menu = false;
    std::u32string class_name;
    bool has_class = false;
    for (;;) {
      if (is_word("STYLE")) {
        ++p_;
        style_bits = style(0);
        explicit_style = true;
      } else if (is_word("EXSTYLE")) {
        ++p_;
        exstyle = static_cast<uint32_t>(number());
      } else if (is_word("CAPTION")) {
        ++p_;
        caption = string_literal("the caption");
        has_caption = true;
      } else if (is_word("FONT")) {
        ++p_;
        point = static_cast<uint16_t>(number());
        expect_comma();
        face = string_literal("the font's face name");
        has_font = true;
        if (ex && is_punct(",")) {
          ++p_;
          weight = static_cast<uint16_t>(number());
          if (is_punct(",")) {
            ++p_;
            italic = static_cast<uint8_t>(number());
            if (is_punct(",")) {
              ++p_;
              charset = static_cast<uint8_t>(number());
            }
          }
        }
      } else if (is_word("MENU")) {
        ++p_;
        menu_name = res_id();
        has_menu = true;
      } else if (is_word("CLASS")) {
        ++p_;
        class_name = string_literal("the class name");
        has_class = true;
      } else if (is_word("LANGUAGE")) {
        ++p_;
        number();
        expect_comma();
        number();
      } else if (is_word("CHARACTERISTICS") || is_word("VERSION")) {
        ++p_;
        number();
      } else {
        break;
      }
    }
    if (has_caption) style_bits |= 0x00C00000;  // WS_CAPTION
    if (has_font) style_bits |= 0x40;           // DS_SETFONT
    (void)explicit_style;
    expect_begin();
    std::vector<Control> controls;
    while (!at_end()) {
      if (peek().kind == Tok::End) fail("dialog without END");
      controls.push_back(control(ex));
    }
    ++p_;
    Bytes b;
    if (ex) {
      b.u16(1);
      b.u16(0xFFFF);
      b.u32(help);
      b.u32(exstyle);
      b.u32(style_bits);
    } else {
      b.u32(style_bits);
      b.u32(exstyle);
    }
    b.u16(static_cast<uint32_t>(controls.size()));
    b.u16(static_cast<uint16_t>(frame.x));
    b.u16(static_cast<uint16_t>(frame.y));
    b.u16(static_cast<uint16_t>(frame.cx));
    b.u16(static_cast<uint16_t>(frame.cy));
    if (!has_menu)
      b.u16(0);
    else if (menu_name.is_number)
      sz_or_ord(b, true, static_cast<uint16_t>(menu_name.number), {});
    else
      b.text(ascii(menu_name.name));
    if (has_class)
      b.text(class_name);
    else
      b.u16(0);
    b.text(caption);
    if (style_bits & 0x40) {
      b.u16(point);
      if (ex) {
        b.u16(weight);
        b.u8(italic);
        b.u8(charset);
      }
      b.text(face);
    }
    for (const Control& c : controls) {
      b.align4();
      if (ex) {
        b.u32(c.help);
        b.u32(c.exstyle);
        b.u32(c.style);
      } else {
        b.u32(c.style);
        b.u32(c.exstyle);
      }
      b.u16(static_cast<uint16_t>(c.x));
      b.u16(static_cast<uint16_t>(c.y));
      b.u16(static_cast<uint16_t>(c.cx));
      b.u16(static_cast<uint16_t>(c.cy));
      if (ex)
        b.u32(c.id);
      else
        b.u16(c.id);
      sz_or_ord(b, c.class_atom, c.atom, c.class_name);
      sz_or_ord(b, c.title_is_ord, c.title_ord, c.title);
      b.u16(0);  // no creation data
    }
    out = std::move(b.data());
  }

  std::vector<Token> t_;
  size_t p_ = 0;
  Defines& d_;
  Preprocessor& pp_;
};

// ---------------------------------------------------------------------------------------------------
// Output
// ---------------------------------------------------------------------------------------------------
std::string id_expr(const ResId& id) {
  if (id.is_number) return "MAKEINTRESOURCEW(" + std::to_string(id.number) + ")";
  std::string s = "L\"";
  for (char c : id.name) {
    if (c == '"' || c == '\\') s += '\\';
    s += c;
  }
  return s + "\"";
}

std::string generate(const Compiler& c, const std::string& script) {
  std::ostringstream o;
  o << "// Generated by wexrc from " << script << ". Do not edit.\n";
  o << "#include \"standin_loader.h\"\n#include \"winbase.h\"\n\nnamespace {\n\n";
  size_t n = 0;
  for (const Resource& r : c.resources) {
    o << "alignas(4) const unsigned char wexrc_data_" << n++ << "[] = {";
    for (size_t i = 0; i < r.bytes.size(); ++i) {
      if (i % 16 == 0) o << "\n   ";
      o << " " << static_cast<unsigned>(r.bytes[i]) << ",";
    }
    if (r.bytes.empty()) o << "0";
    o << "\n};\n\n";
  }
  // String blocks: 16 counted strings each, as wide characters.
  std::map<uint32_t, std::vector<const std::u32string*>> blocks;
  for (auto& [id, text] : c.strings) {
    auto& blk = blocks[id / 16 + 1];
    blk.resize(16, nullptr);
    blk[id % 16] = &text;
  }
  for (auto& [block, texts] : blocks) {
    o << "const wchar_t wexrc_strings_" << block << "[] = {";
    size_t col = 0;
    for (const std::u32string* t : texts) {
      size_t len = t ? t->size() : 0;
      o << (col++ % 12 == 0 ? "\n   " : "") << " " << len << ",";
      if (t)
        for (char32_t ch : *t)
          o << (col++ % 12 == 0 ? "\n   " : "") << " 0x" << std::hex << static_cast<uint32_t>(ch) << std::dec
            << ",";
    }
    o << "\n};\n\n";
  }
  o << "const ::standin::ResourceEntry wexrc_entries[] = {\n";
  n = 0;
  for (const Resource& r : c.resources) {
    o << "    {" << id_expr(r.type) << ", " << id_expr(r.name) << ", wexrc_data_" << n << ", "
      << r.bytes.size() << "},\n";
    ++n;
  }
  for (auto& [block, texts] : blocks)
    o << "    {MAKEINTRESOURCEW(6), MAKEINTRESOURCEW(" << block << "), wexrc_strings_" << block
      << ", sizeof(wexrc_strings_" << block << ")},\n";
  if (c.resources.empty() && blocks.empty()) o << "    {nullptr, nullptr, nullptr, 0},\n";
  o << "};\n\n";
  const size_t count = c.resources.size() + blocks.size();
  o << "[[maybe_unused]] const bool wexrc_registered =\n"
    << "    ::standin::register_resources(&wexrc_entries, wexrc_entries, " << count << ");\n\n";
  o << "}  // namespace\n";
  return o.str();
}

std::string make_escape(const std::string& path) {
  std::string s;
  for (char c : path) {
    if (c == ' ' || c == '#' || c == ':') s += '\\';
    s += c;
  }
  return s;
}

int usage() {
  std::cerr << "usage: wexrc [-I dir]... [-D NAME[=value]]... [--depfile file] -o out.cpp script.rc\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> dirs;
  std::string out, script, depfile;
  Defines defines;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](const std::string& flag) -> std::string {
      if (a.size() > flag.size()) return a.substr(flag.size());
      if (i + 1 >= argc) throw Error("wexrc: " + flag + " needs a value");
      return argv[++i];
    };
    try {
      if (a.rfind("-I", 0) == 0)
        dirs.push_back(value("-I"));
      else if (a == "-o")
        out = value("-o");
      else if (a == "--depfile")
        depfile = value("--depfile");
      else if (a.rfind("-D", 0) == 0) {
        std::string d = value("-D");
        size_t eq = d.find('=');
        std::string name = d.substr(0, eq);
        std::string val = eq == std::string::npos ? "1" : d.substr(eq + 1);
        defines.macros[name] = Lexer("<command line>", 0, val).all();
      } else if (!a.empty() && a[0] == '-')
        return usage();
      else if (script.empty())
        script = a;
      else
        return usage();
    } catch (const Error& e) {
      std::cerr << e.what() << "\n";
      return 2;
    }
  }
  if (script.empty() || out.empty()) return usage();
  try {
    Preprocessor pp(dirs, defines);
    pp.run(script, true, "<command line>", 0);
    Compiler compiler(pp.tokens, defines, pp);
    compiler.compile();
    std::string text = generate(compiler, script);
    // Write only when different so that an unchanged script does not rebuild its module.
    std::ifstream old(out, std::ios::binary);
    std::string previous((std::istreambuf_iterator<char>(old)), std::istreambuf_iterator<char>());
    if (previous != text) {
      std::ofstream f(out, std::ios::binary | std::ios::trunc);
      f << text;
      if (!f) throw Error("wexrc: cannot write '" + out + "'");
    }
    if (!depfile.empty()) {
      std::ofstream d(depfile, std::ios::trunc);
      d << make_escape(out) << ":";
      std::set<std::string> seen;
      for (const std::string& dep : pp.dependencies)
        if (seen.insert(dep).second) d << " \\\n  " << make_escape(dep);
      d << "\n";
    }
  } catch (const Error& e) {
    std::cerr << e.what() << "\n";
    return 1;
  }
  return 0;
}
