// printf-style formatting for CString in the platform's wide convention:
// %s and %c take wide arguments, %S and %C narrow ones; h and l (or w)
// select narrow and wide explicitly. Integer sizes follow the platform: no
// prefix and l are 32-bit, ll, I64, I, z, t and j 64-bit. Numbers are
// rendered by the C library; strings and characters are placed here.
#include <afx.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Length modifiers as parsed. For integers, kLong ends up in the same 32-bit read as kDefault. For
// c/s/C/S, kLong and kWide both pick the wide form and kShort the narrow one. kLongDouble only
// matters to the floating conversions.
enum class Size { kDefault, kShort, kChar, kLong, kLongLong, kLongDouble, kWide };

// One parsed conversion. A width or precision of -1 means none was given. Flags are kept as narrow
// characters so that render can rebuild the C library's format from them.
struct FormatField {
  std::string flags;
  int width = -1;
  int precision = -1;
  Size size = Size::kDefault;
  WCHAR type = 0;
  // True for an explicit '-' flag, and also when a '*' width came in negative, because the parser
  // appends '-' in that case.
  bool left() const { return flags.find('-') != std::string::npos; }
};

// Pads with spaces only and never cuts the body, so a '0' flag has no effect on strings,
// characters or pointers. For example, width 5 and body "ab" give "   ab", or "ab   " with '-'.
void pad_into(std::wstring& out, const std::wstring& body, const FormatField& field) {
  size_t w = field.width > 0 ? static_cast<size_t>(field.width) : 0;
  if (body.size() >= w) {
    out += body;
  } else if (field.left()) {
    out += body;
    out.append(w - body.size(), L' ');
  } else {
    out.append(w - body.size(), L' ');
    out += body;
  }
}

// Each byte becomes the code unit of the same value, with no charset conversion. It is meant for
// the C library's number output.
std::wstring widen_ascii(const char* s) {
  std::wstring r;
  for (; *s != '\0'; ++s) r += static_cast<WCHAR>(static_cast<unsigned char>(*s));
  return r;
}

// The C library's rendering of one number, given the narrow form of the conversion.
template <typename T>
std::wstring render(const FormatField& field, const char* length, char conv, T value) {
  // Rebuilds the narrow conversion. For example, flags "-", width 8, precision 3, length "ll" and
  // conv 'd' give "%-8.3lld".
  std::string fmt = "%" + field.flags;
  if (field.width >= 0) fmt += std::to_string(field.width);
  if (field.precision >= 0) fmt += "." + std::to_string(field.precision);
  fmt += length;
  fmt += conv;
  char small[128];
  // snprintf returns the full length without the terminator even when it cut the text. Longer
  // results are therefore rendered a second time into a buffer of n + 1 bytes.
  int n = snprintf(small, sizeof(small), fmt.c_str(), value);
  // A negative count is a C library error and yields an empty string.
  if (n < 0) return std::wstring();
  if (static_cast<size_t>(n) < sizeof(small)) return widen_ascii(small);
  std::string big(static_cast<size_t>(n) + 1, '\0');
  snprintf(big.data(), big.size(), fmt.c_str(), value);
  big.resize(static_cast<size_t>(n));
  return widen_ascii(big.c_str());
}

// Walks the wide format once and copies literal text. Every va_arg goes through the pointer, so
// arguments are taken strictly left to right across all conversions.
void format_into(std::wstring& out, LPCWSTR f, va_list* args) {
  while (*f != L'\0') {
    if (*f != L'%') {
      out += *f++;
      continue;
    }
    // Keeps the position of the '%', so that an unfinished or unknown conversion can be copied out
    // unchanged.
    LPCWSTR start = f++;
    if (*f == L'%') {
      out += L'%';
      ++f;
      continue;
    }
    FormatField field;
    while (*f == L'-' || *f == L'+' || *f == L'0' || *f == L' ' || *f == L'#')
      field.flags += static_cast<char>(*f++);
    // A '*' width is taken from the arguments. A negative one means left-justify, as in C: -6
    // becomes width 6 with '-'.
    if (*f == L'*') {
      field.width = va_arg(*args, int);
      if (field.width < 0) {
        field.flags += '-';
        field.width = -field.width;
      }
      ++f;
    } else if (*f >= L'0' && *f <= L'9') {
      // Width 0 starts the accumulation. A leading '0' was already taken as a flag, so "%08d"
      // gives flags "0" and width 8.
      field.width = 0;
      while (*f >= L'0' && *f <= L'9') field.width = field.width * 10 + (*f++ - L'0');
    }
    if (*f == L'.') {
      ++f;
      field.precision = 0;
      if (*f == L'*') {
        // A negative '*' precision counts as no precision at all.
        field.precision = va_arg(*args, int);
        if (field.precision < 0) field.precision = -1;
        ++f;
      } else {
        while (*f >= L'0' && *f <= L'9') field.precision = field.precision * 10 + (*f++ - L'0');
      }
    }
    // The longest prefixes are tested first, so "I64" and "ll" are not read as "I" and "l". f[1]
    // and f[2] are only looked at after the characters before them matched, so the terminator is
    // never passed.
    if (f[0] == L'I' && f[1] == L'6' && f[2] == L'4') {
      field.size = Size::kLongLong;
      f += 3;
    } else if (f[0] == L'I' && f[1] == L'3' && f[2] == L'2') {
      field.size = Size::kDefault;
      f += 3;
    } else if (*f == L'I' || *f == L'z' || *f == L't' || *f == L'j') {
      field.size = Size::kLongLong;
      ++f;
    } else if (f[0] == L'l' && f[1] == L'l') {
      field.size = Size::kLongLong;
      f += 2;
    } else if (f[0] == L'h' && f[1] == L'h') {
      field.size = Size::kChar;
      f += 2;
    } else if (*f == L'h') {
      field.size = Size::kShort;
      ++f;
    } else if (*f == L'l') {
      field.size = Size::kLong;
      ++f;
    } else if (*f == L'w') {
      field.size = Size::kWide;
      ++f;
    } else if (*f == L'L') {
      field.size = Size::kLongDouble;
      ++f;
    }
    // Reaching the end of the format here means the conversion had no type character.
    field.type = *f;
    if (field.type == L'\0') {
      out += start;  // an unfinished conversion is copied as it stands
      return;
    }
    ++f;
    switch (field.type) {
      case L'd':
      case L'i': {
        // Narrow types arrive promoted to int. They are cut back to their size and then widened,
        // so a single "ll" format renders them all. For example, %hd of 70000 prints 4464.
        long long v;
        if (field.size == Size::kLongLong)
          v = va_arg(*args, long long);
        else if (field.size == Size::kShort)
          v = static_cast<short>(va_arg(*args, int));
        else if (field.size == Size::kChar)
          v = static_cast<signed char>(va_arg(*args, int));
        else
          v = va_arg(*args, int);
        out += render(field, "ll", 'd', v);
        break;
      }
      case L'u':
      case L'o':
      case L'x':
      case L'X': {
        // Same scheme unsigned. For example, %hhx of 0x1FF prints "ff".
        unsigned long long v;
        if (field.size == Size::kLongLong)
          v = va_arg(*args, unsigned long long);
        else if (field.size == Size::kShort)
          v = static_cast<unsigned short>(va_arg(*args, unsigned));
        else if (field.size == Size::kChar)
          v = static_cast<unsigned char>(va_arg(*args, unsigned));
        else
          v = va_arg(*args, unsigned);
        out += render(field, "ll", static_cast<char>(field.type), v);
        break;
      }
      case L'e':
      case L'E':
      case L'f':
      case L'F':
      case L'g':
      case L'G':
      case L'a':
      case L'A':
        // A float argument arrives as double. Only L reads a long double.
        if (field.size == Size::kLongDouble)
          out += render(field, "L", static_cast<char>(field.type), va_arg(*args, long double));
        else
          out += render(field, "", static_cast<char>(field.type), va_arg(*args, double));
        break;
      case L'p': {
        // The platform's form: upper-case hex, zero-filled to pointer width.
        void* p = va_arg(*args, void*);
        // Upper-case hex zero-filled to twice the pointer size: 16 digits for 8-byte pointers, so
        // 0x1234 prints "0000000000001234". Only the width applies afterwards.
        char digits[32];
        snprintf(digits, sizeof(digits), "%0*llX", static_cast<int>(sizeof(void*) * 2),
                 static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(p)));
        pad_into(out, widen_ascii(digits), field);
        break;
      }
      case L'c':
      case L'C': {
        // h always means narrow. C is narrow unless l or w is given, and c is wide unless h is
        // given. So %lC is wide and %hc is narrow.
        bool narrow = field.size == Size::kShort ||
                      (field.type == L'C' && field.size != Size::kLong && field.size != Size::kWide);
        int v = va_arg(*args, int);
        // A narrow character is taken as its unsigned byte, a wide one as the int cast to WCHAR.
        WCHAR ch = narrow ? static_cast<WCHAR>(static_cast<unsigned char>(v)) : static_cast<WCHAR>(v);
        pad_into(out, std::wstring(1, ch), field);
        break;
      }
      case L's':
      case L'S': {
        // Same choice of narrow or wide as for characters.
        bool narrow = field.size == Size::kShort ||
                      (field.type == L'S' && field.size != Size::kLong && field.size != Size::kWide);
        std::wstring body;
        if (narrow) {
          const char* s = va_arg(*args, const char*);
          if (s == nullptr) s = "(null)";
          // strnlen and wcsnlen stop at the precision, so %.3S of "abcdef" gives "abc" without
          // reading past the third byte.
          size_t n = field.precision >= 0 ? strnlen(s, static_cast<size_t>(field.precision)) : strlen(s);
          // Narrow text is widened by CString's own narrow-to-wide constructor, not by
          // widen_ascii.
          body = CString(s, static_cast<int>(n)).GetString();
        } else {
          const WCHAR* s = va_arg(*args, const WCHAR*);
          if (s == nullptr) s = L"(null)";
          size_t n = field.precision >= 0 ? wcsnlen(s, static_cast<size_t>(field.precision)) : wcslen(s);
          body.assign(s, n);
        }
        pad_into(out, body, field);
        break;
      }
      // %n still uses up its pointer argument, so the conversions after it read the right
      // arguments.
      case L'n':
        // Writing through an argument is not offered; the argument is skipped.
        (void)va_arg(*args, void*);
        break;
      default:
        // Copies the whole unknown conversion. For example, "%5q" comes out as "%5q".
        out.append(start, static_cast<size_t>(f - start));
        break;
    }
  }
}

}  // namespace

// A null format gives an empty string. Formatting works on a va_copy, so the caller's list is not
// advanced and still needs its own va_end.
CString AFXAPI AfxFormatStringV(LPCWSTR pszFormat, va_list args) {
  std::wstring out;
  if (pszFormat != nullptr) {
    va_list copy;
    va_copy(copy, args);
    format_into(out, pszFormat, &copy);
    va_end(copy);
  }
  return CString(out);
}

// Replaces the contents; AppendFormatV below adds to them instead.
void CString::FormatV(PCXSTR pszFormat, va_list args) {
  *this = AfxFormatStringV(pszFormat, args);
}

void CString::AppendFormatV(PCXSTR pszFormat, va_list args) {
  *this += AfxFormatStringV(pszFormat, args);
}

// va_end runs only after FormatV has returned, because the list is read during the call.
void CString::FormatRaw(PCXSTR pszFormat, ...) {
  va_list args;
  va_start(args, pszFormat);
  FormatV(pszFormat, args);
  va_end(args);
}

void CString::AppendFormatRaw(PCXSTR pszFormat, ...) {
  va_list args;
  va_start(args, pszFormat);
  AppendFormatV(pszFormat, args);
  va_end(args);
}
