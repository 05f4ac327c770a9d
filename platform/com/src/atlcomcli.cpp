// Out-of-line members of the client-side smart types.
#include <clocale>
#include <cwctype>
#include <wctype.h>

#include "atlcomcli.h"
#include "standin_com.h"

namespace {

// Simple case mapping of the C.UTF-8 locale, whatever the process locale.
locale_t utf8_locale() {
  // The locale is made once, on the first call, and kept for the life of the process; newlocale
  // gives (locale_t)0 when C.UTF-8 cannot be made, and both case methods test for that value.
  static locale_t loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  return loc;
}

}  // namespace

HRESULT CComBSTR::ToLower() {
  locale_t loc = utf8_locale();
  // Each character is replaced in place by its one-to-one mapping, so the length never changes.
  // When the UTF-8 locale is missing, the process's current locale decides the mapping instead.
  for (UINT i = 0, n = Length(); i < n; ++i) {
    m_str[i] = loc != static_cast<locale_t>(0) ? static_cast<OLECHAR>(towlower_l(m_str[i], loc))
                                               : static_cast<OLECHAR>(std::towlower(m_str[i]));
  }
  return S_OK;
}

HRESULT CComBSTR::ToUpper() {
  locale_t loc = utf8_locale();
  for (UINT i = 0, n = Length(); i < n; ++i) {
    m_str[i] = loc != static_cast<locale_t>(0) ? static_cast<OLECHAR>(towupper_l(m_str[i], loc))
                                               : static_cast<OLECHAR>(std::towupper(m_str[i]));
  }
  return S_OK;
}

// Comparison goes through standin::variant_equal, which _variant_t::operator== also uses, so both
// wrappers judge equality the same way.
bool CComVariant::operator==(const VARIANT& varSrc) const noexcept {
  return standin::variant_equal(*this, varSrc);
}
