// Run-time classes of the ready-made collections and the string hashes.
#include <afxcoll.h>

// The SERIAL entries register schema 0, which ReadClass compares with the schema stored in an
// archive; the DYNAMIC ones carry type information for IsKindOf checks without that schema.
IMPLEMENT_SERIAL(CByteArray, CObject, 0)
IMPLEMENT_SERIAL(CWordArray, CObject, 0)
IMPLEMENT_SERIAL(CDWordArray, CObject, 0)
IMPLEMENT_DYNAMIC(CUIntArray, CObject)
IMPLEMENT_SERIAL(CDWordPtrArray, CObject, 0)
IMPLEMENT_DYNAMIC(CPtrArray, CObject)
IMPLEMENT_SERIAL(CObArray, CObject, 0)
IMPLEMENT_SERIAL(CStringArray, CObject, 0)
IMPLEMENT_DYNAMIC(CPtrList, CObject)
IMPLEMENT_SERIAL(CObList, CObject, 0)
IMPLEMENT_SERIAL(CStringList, CObject, 0)
IMPLEMENT_DYNAMIC(CMapPtrToPtr, CObject)
IMPLEMENT_DYNAMIC(CMapPtrToWord, CObject)
IMPLEMENT_DYNAMIC(CMapWordToPtr, CObject)
IMPLEMENT_SERIAL(CMapWordToOb, CObject, 0)
IMPLEMENT_DYNAMIC(CMapStringToPtr, CObject)
IMPLEMENT_SERIAL(CMapStringToOb, CObject, 0)
IMPLEMENT_SERIAL(CMapStringToString, CObject, 0)

namespace standin {
// h = h*33 + unit, wrapping on overflow. Example "ab": 97, then 97*33 + 98 = 3299; null or empty
// gives 0.
UINT hash_wide_string(LPCWSTR psz) {
  UINT h = 0;
  if (psz != nullptr)
    for (; *psz != L'\0'; ++psz) h = (h << 5) + h + static_cast<UINT>(*psz);
  return h;
}

UINT hash_narrow_string(LPCSTR psz) {
  UINT h = 0;
  if (psz != nullptr)
    for (; *psz != '\0'; ++psz) h = (h << 5) + h + static_cast<unsigned char>(*psz);
  return h;
}
}  // namespace standin
