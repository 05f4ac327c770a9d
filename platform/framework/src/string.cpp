// CString: construction, editing, searching and case handling. Case folding
// uses the C.UTF-8 locale's simple case mapping through a private locale
// object, so the process's global locale does not matter.
#include <afx.h>
#include "standin_win.h"

#include <algorithm>
#include <clocale>
#include <cstring>
#include <cwctype>
#include <locale.h>
#include <wctype.h>

#if __has_include(<oleauto.h>) && defined(WEX_FRAMEWORK_HAS_COM)
#include <oleauto.h>
#endif

namespace {

locale_t unicode_locale() {
  // Created once on first use; where C.UTF-8 is unavailable, the plain C locale is used instead
  // and non-ASCII case mapping and collation follow it.
  static locale_t loc = [] {
    locale_t l = newlocale(LC_CTYPE_MASK | LC_COLLATE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    if (l == static_cast<locale_t>(0))
      l = newlocale(LC_CTYPE_MASK | LC_COLLATE_MASK, "C", static_cast<locale_t>(0));
    return l;
  }();
  return loc;
}

WCHAR fold(WCHAR c) {
  // Lowercasing is the fold shared by CompareNoCase and MakeLower, so 'A' and 'a' compare equal.
  return static_cast<WCHAR>(towlower_l(static_cast<wint_t>(c), unicode_locale()));
}
WCHAR upper(WCHAR c) {
  return static_cast<WCHAR>(towupper_l(static_cast<wint_t>(c), unicode_locale()));
}

// Decodes UTF-8; a malformed byte stands for itself (as Latin-1), so that no
// input is lost.
int clamp_count(int n, int limit) {
  // Clamps n into 0..limit: with limit 5, -2 gives 0, 7 gives 5 and 3 stays 3.
  return n < 0 ? 0 : (n > limit ? limit : n);
}

bool in_set(WCHAR c, LPCWSTR set) {
  // The terminator is excluded because wcschr would find it in any set; a null set matches
  // nothing.
  return set != nullptr && c != L'\0' && wcschr(set, c) != nullptr;
}

}  // namespace

CString::CString(PCXSTR psz) {
  if (psz == nullptr) return;
  // A value that passes IS_INTRESOURCE is a resource id rather than text, and the string is loaded
  // through the resource chain.
  if (IS_INTRESOURCE(psz)) {
    LoadString(static_cast<UINT>(reinterpret_cast<UINT_PTR>(psz)));
    return;
  }
  str_ = std::wstring(psz);  // made in place and moved: cheaper than assigning into the empty string
}

// A null pointer or a non-positive length gives an empty string; zeros inside the first nLength
// characters are kept.
CString::CString(PCXSTR pch, int nLength)
    : str_(pch != nullptr && nLength > 0 ? std::wstring(pch, static_cast<size_t>(nLength)) : std::wstring()) {
}

CString::CString(PCYSTR psz) {
  if (psz != nullptr) str_ = standin::from_utf8(psz);
}

CString::CString(PCYSTR pch, int nLength) {
  if (pch != nullptr && nLength > 0) str_ = standin::from_utf8(pch, static_cast<size_t>(nLength));
}

CString::CString(XCHAR ch, int nRepeat) {
  if (nRepeat > 0) str_.assign(static_cast<size_t>(nRepeat), ch);
}

CString& CString::operator=(PCXSTR psz) {
  SetString(psz);
  return *this;
}

CString& CString::operator=(PCYSTR psz) {
  str_ = psz != nullptr ? standin::from_utf8(psz) : std::wstring();
  return *this;
}

CString& CString::operator=(XCHAR ch) {
  str_.assign(1, ch);
  return *this;
}

CString::XCHAR CString::GetAt(int iChar) const {
  // The assertion accepts the length itself, but at run time any index outside 0..length-1 returns
  // '\0'.
  ASSERT(iChar >= 0 && iChar <= GetLength());
  if (iChar < 0 || iChar >= GetLength()) return L'\0';
  return str_[static_cast<size_t>(iChar)];
}

void CString::SetAt(int iChar, XCHAR ch) {
  ASSERT(iChar >= 0 && iChar < GetLength());
  // Out-of-range writes are dropped after the assertion.
  if (iChar < 0 || iChar >= GetLength()) return;
  str_[static_cast<size_t>(iChar)] = ch;
}

CString::PXSTR CString::GetBuffer() {
  return str_.data();
}

CString::PXSTR CString::GetBuffer(int nMinBufferLength) {
  // Only grows: a request at or below the current length returns the buffer unchanged.
  if (nMinBufferLength > GetLength()) {
    // The room past the current text is zero-filled, so ReleaseBuffer(-1)
    // finds the end of whatever the caller wrote.
    size_t old = str_.size();
    str_.resize(static_cast<size_t>(nMinBufferLength));
    std::fill(str_.begin() + static_cast<std::ptrdiff_t>(old), str_.end(), L'\0');
  }
  return str_.data();
}

CString::PXSTR CString::GetBufferSetLength(int nLength) {
  // A negative length counts as 0; characters added by resize are zero.
  str_.resize(static_cast<size_t>(nLength < 0 ? 0 : nLength));
  return str_.data();
}

void CString::ReleaseBuffer(int nNewLength) {
  // A negative length means stop at the first zero; an explicit one is capped at the current
  // length, so GetBuffer(10), writing "abc", then ReleaseBuffer() leaves length 3.
  if (nNewLength < 0)
    nNewLength = static_cast<int>(wcsnlen(str_.data(), str_.size()));
  else if (nNewLength > GetLength())
    nNewLength = GetLength();
  str_.resize(static_cast<size_t>(nNewLength));
}

void CString::Preallocate(int nLength) {
  // Only reserves capacity; the text and its length stay as they are.
  if (nLength > 0) str_.reserve(static_cast<size_t>(nLength));
}

void CString::Truncate(int nNewLength) {
  // Only shortens: a negative length or one at or above the current length does nothing.
  if (nNewLength >= 0 && nNewLength < GetLength()) str_.resize(static_cast<size_t>(nNewLength));
}

void CString::SetString(PCXSTR psz) {
  if (psz == nullptr)
    str_.clear();
  else if (psz >= str_.data() && psz <= str_.data() + str_.size())
    str_ = std::wstring(psz);  // part of this string
  else
    str_ = psz;
}

// A null pointer or a non-positive length empties the string; otherwise the text replaces the
// contents, reusing the buffer when it fits the current capacity.
void CString::SetString(PCXSTR pch, int nLength) {
  if (pch == nullptr || nLength <= 0)
    str_.clear();
  else if (pch >= str_.data() && pch <= str_.data() + str_.size())
    str_.assign(pch, static_cast<size_t>(nLength));  // a part of this string
  else if (static_cast<size_t>(nLength) <= str_.capacity()) {
    str_.clear();  // in place: the buffer is kept
    str_.append(pch, static_cast<size_t>(nLength));
  } else
    str_ = std::wstring(pch, static_cast<size_t>(nLength));
}

void CString::Append(PCXSTR psz) {
  if (psz != nullptr) str_ += std::wstring(psz);
}

void CString::Append(PCXSTR pch, int nLength) {
  // Stops at an earlier zero: Append(L"ab\0cd", 5) adds only "ab".
  if (pch != nullptr && nLength > 0) str_ += std::wstring(pch, wcsnlen(pch, static_cast<size_t>(nLength)));
}

CString operator+(const CString& a, const CString& b) {
  CString r(a);
  r += b;
  return r;
}
CString operator+(const CString& a, LPCWSTR b) {
  CString r(a);
  r += b;
  return r;
}
CString operator+(LPCWSTR a, const CString& b) {
  CString r(a);
  r += b;
  return r;
}
CString operator+(const CString& a, WCHAR b) {
  CString r(a);
  r += b;
  return r;
}
CString operator+(WCHAR a, const CString& b) {
  // The (character, count) constructor makes a one-character string to which b is appended.
  CString r(a, 1);
  r += b;
  return r;
}

int CString::Compare(PCXSTR psz) const {
  // A null argument compares as the empty string, and the result is reduced to -1, 0 or 1.
  int r = wcscmp(str_.c_str(), psz != nullptr ? psz : L"");
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

int CString::CompareNoCase(PCXSTR psz) const {
  if (psz == nullptr) psz = L"";
  const WCHAR* a = str_.c_str();
  // Folded characters are compared in pairs until the first difference or the shared terminator; a
  // prefix sorts first, since "ab" against "abc" compares '\0' with 'c' and gives -1.
  for (;; ++a, ++psz) {
    WCHAR ca = fold(*a);
    WCHAR cb = fold(*psz);
    if (ca != cb) return ca < cb ? -1 : 1;
    if (ca == L'\0') return 0;
  }
}

int CString::Collate(PCXSTR psz) const {
  // Uses the private locale's collation order, not the global locale.
  int r = wcscoll_l(str_.c_str(), psz != nullptr ? psz : L"", unicode_locale());
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

int CString::CollateNoCase(PCXSTR psz) const {
  // Lowercases copies of both strings and collates those; a null psz becomes an empty string
  // through the constructor.
  CString a(*this);
  CString b(psz);
  a.MakeLower();
  b.MakeLower();
  return a.Collate(b);
}

CString& CString::MakeUpper() {
  for (WCHAR& c : str_) c = upper(c);
  return *this;
}

CString& CString::MakeLower() {
  for (WCHAR& c : str_) c = fold(c);
  return *this;
}

CString& CString::MakeReverse() {
  std::reverse(str_.begin(), str_.end());
  return *this;
}

CString CString::Left(int nCount) const {
  // The count is clamped to 0..length, so Left(-1) is empty and Left(99) on "abc" is "abc".
  return CString(str_.substr(0, static_cast<size_t>(clamp_count(nCount, GetLength()))));
}

CString CString::Right(int nCount) const {
  int n = clamp_count(nCount, GetLength());
  // Takes the last n characters: Right(2) on "hello" starts at index 3 and gives "lo".
  return CString(str_.substr(static_cast<size_t>(GetLength() - n)));
}

CString CString::Mid(int iFirst) const {
  return Mid(iFirst, GetLength());
}

CString CString::Mid(int iFirst, int nCount) const {
  int first = clamp_count(iFirst, GetLength());
  // The count is clamped to what remains after first: Mid(3, 10) on "hello" gives "lo".
  int n = clamp_count(nCount, GetLength() - first);
  return CString(str_.substr(static_cast<size_t>(first), static_cast<size_t>(n)));
}

CString CString::SpanIncluding(PCXSTR pszCharSet) const {
  // Keeps the leading run made only of set characters; a null set gives an empty result.
  size_t n = pszCharSet != nullptr ? wcsspn(str_.c_str(), pszCharSet) : 0;
  return CString(str_.substr(0, n));
}

CString CString::SpanExcluding(PCXSTR pszCharSet) const {
  // Keeps the leading run that contains no set character; a null set returns the whole string.
  size_t n = pszCharSet != nullptr ? wcscspn(str_.c_str(), pszCharSet) : str_.size();
  return CString(str_.substr(0, n));
}

int CString::Find(XCHAR ch, int iStart) const {
  // A start outside 0..length-1 returns -1 without searching.
  if (iStart < 0 || iStart >= GetLength()) return -1;
  size_t pos = str_.find(ch, static_cast<size_t>(iStart));
  return pos == std::wstring::npos ? -1 : static_cast<int>(pos);
}

int CString::Find(PCXSTR pszSub, int iStart) const {
  // Here the start may equal the length, so an empty pszSub is found at that position.
  if (pszSub == nullptr || iStart < 0 || iStart > GetLength()) return -1;
  size_t pos = str_.find(pszSub, static_cast<size_t>(iStart));
  return pos == std::wstring::npos ? -1 : static_cast<int>(pos);
}

int CString::ReverseFind(XCHAR ch) const {
  size_t pos = str_.rfind(ch);
  return pos == std::wstring::npos ? -1 : static_cast<int>(pos);
}

int CString::FindOneOf(PCXSTR pszCharSet) const {
  if (pszCharSet == nullptr) return -1;
  size_t pos = str_.find_first_of(pszCharSet);
  return pos == std::wstring::npos ? -1 : static_cast<int>(pos);
}

int CString::Replace(XCHAR chOld, XCHAR chNew) {
  int n = 0;
  for (WCHAR& c : str_) {
    if (c == chOld) {
      c = chNew;
      ++n;
    }
  }
  return n;
}

int CString::Replace(PCXSTR pszOld, PCXSTR pszNew) {
  if (pszOld == nullptr || *pszOld == L'\0') return 0;
  std::wstring from(pszOld);
  std::wstring to(pszNew != nullptr ? pszNew : L"");
  std::wstring out;
  int n = 0;
  size_t start = 0;
  // Scans non-overlapping matches from left to right, copying the text between them plus the
  // replacement into out; replacing "aa" in "aaa" matches once at 0 and gives "Xa" for "X".
  for (size_t pos; (pos = str_.find(from, start)) != std::wstring::npos; start = pos + from.size()) {
    out.append(str_, start, pos - start);
    out += to;
    ++n;
  }
  // With no match the string is left untouched.
  if (n == 0) return 0;
  // The tail after the last match is appended before out is swapped in.
  out.append(str_, start, std::wstring::npos);
  str_.swap(out);
  return n;
}

int CString::Remove(XCHAR chRemove) {
  size_t before = str_.size();
  // Erase-remove keeps the order of the remaining characters; the count is the drop in length.
  str_.erase(std::remove(str_.begin(), str_.end(), chRemove), str_.end());
  return static_cast<int>(before - str_.size());
}

int CString::Insert(int iIndex, XCHAR ch) {
  // The index is clamped into 0..length, so an index past the end appends; the new length is
  // returned.
  size_t at = static_cast<size_t>(clamp_count(iIndex, GetLength()));
  str_.insert(at, 1, ch);
  return GetLength();
}

int CString::Insert(int iIndex, PCXSTR psz) {
  if (psz != nullptr) {
    std::wstring text(psz);
    str_.insert(static_cast<size_t>(clamp_count(iIndex, GetLength())), text);
  }
  return GetLength();
}

int CString::Delete(int iIndex, int nCount) {
  int first = clamp_count(iIndex, GetLength());
  // Both index and count are clamped, so Delete(3, 10) on "hello" removes "lo" and returns 3.
  int n = clamp_count(nCount, GetLength() - first);
  str_.erase(static_cast<size_t>(first), static_cast<size_t>(n));
  return GetLength();
}

// Whitespace is judged by the private locale, and the whole leading run is erased in one step.
CString& CString::TrimLeft() {
  size_t i = 0;
  while (i < str_.size() && iswspace_l(static_cast<wint_t>(str_[i]), unicode_locale())) ++i;
  str_.erase(0, i);
  return *this;
}

CString& CString::TrimLeft(XCHAR chTarget) {
  size_t i = 0;
  while (i < str_.size() && str_[i] == chTarget) ++i;
  str_.erase(0, i);
  return *this;
}

CString& CString::TrimLeft(PCXSTR pszTargets) {
  size_t i = 0;
  while (i < str_.size() && in_set(str_[i], pszTargets)) ++i;
  str_.erase(0, i);
  return *this;
}

CString& CString::TrimRight() {
  size_t n = str_.size();
  while (n > 0 && iswspace_l(static_cast<wint_t>(str_[n - 1]), unicode_locale())) --n;
  str_.resize(n);
  return *this;
}

CString& CString::TrimRight(XCHAR chTarget) {
  size_t n = str_.size();
  while (n > 0 && str_[n - 1] == chTarget) --n;
  str_.resize(n);
  return *this;
}

CString& CString::TrimRight(PCXSTR pszTargets) {
  size_t n = str_.size();
  while (n > 0 && in_set(str_[n - 1], pszTargets)) --n;
  str_.resize(n);
  return *this;
}

CString& CString::Trim() {
  return TrimRight().TrimLeft();
}
CString& CString::Trim(XCHAR chTarget) {
  return TrimRight(chTarget).TrimLeft(chTarget);
}
CString& CString::Trim(PCXSTR pszTargets) {
  return TrimRight(pszTargets).TrimLeft(pszTargets);
}

// iStart is an in/out cursor: each call skips leading delimiters, returns the next token and moves
// iStart past the delimiter that ended it; when no token remains it returns empty and sets iStart
// to -1, which later calls return at once.
CString CString::Tokenize(PCXSTR pszTokens, int& iStart) const {
  if (iStart < 0) return CString();
  // With no delimiters, the rest of the string from iStart is a single token.
  if (pszTokens == nullptr || *pszTokens == L'\0') {
    if (iStart < GetLength()) {
      CString rest = Mid(iStart);
      iStart = GetLength();
      return rest;
    }
  } else if (iStart < GetLength()) {
    size_t begin = str_.find_first_not_of(pszTokens, static_cast<size_t>(iStart));
    if (begin != std::wstring::npos) {
      size_t end = str_.find_first_of(pszTokens, begin);
      if (end == std::wstring::npos) end = str_.size();
      // For "a,b" with "," from 0: the token is "a" and iStart becomes 2; the next call gives "b"
      // with iStart 3, and the third sets -1.
      iStart = static_cast<int>(end < str_.size() ? end + 1 : end);
      return CString(str_.substr(begin, end - begin));
    }
  }
  iStart = -1;
  return CString();
}

BOOL CString::LoadString(UINT nID) {
  WCHAR buffer[256];
  int n = AfxLoadString(nID, buffer, 256);
  if (n == 0) return FALSE;
  // A result of 255 fills the 256-slot buffer and may be cut off, so only shorter results are
  // taken directly.
  if (n < 255) {
    str_.assign(buffer, static_cast<size_t>(n));
    return TRUE;
  }
  // Long entries: load again with room enough.
  for (int size = 512; size <= 65536; size *= 2) {
    std::wstring big(static_cast<size_t>(size), L'\0');
    n = AfxLoadString(nID, big.data(), static_cast<UINT>(size));
    // Sizes double from 512 to 65536; a result counts as whole only when below size - 1, the
    // length a cut-off copy would have, and if even 65536 fills, FALSE is returned.
    if (n < size - 1) {
      big.resize(static_cast<size_t>(n));
      str_.swap(big);
      return TRUE;
    }
  }
  return FALSE;
}

#if __has_include(<oleauto.h>) && defined(WEX_FRAMEWORK_HAS_COM)
BSTR CString::AllocSysString() const {
  // The allocation is length-counted, so embedded zeros are kept; failure throws a memory
  // exception.
  BSTR b = SysAllocStringLen(str_.data(), static_cast<UINT>(str_.size()));
  if (b == nullptr) AfxThrowMemoryException();
  return b;
}

BSTR CString::SetSysString(BSTR* pbstr) const {
  if (pbstr == nullptr) AfxThrowInvalidArgException();
  // Replaces the string in *pbstr with a copy of this text and returns the new string; failure
  // throws.
  if (!SysReAllocStringLen(pbstr, str_.data(), static_cast<UINT>(str_.size()))) AfxThrowMemoryException();
  return *pbstr;
}
#endif
