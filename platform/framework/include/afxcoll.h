// The framework's ready-made collections: arrays, lists and maps of words,
// pointers, objects and strings. CDWordPtrArray keeps pointer-sized values
// (addresses) at full width.
#pragma once

#include "afxtempl.h"

class CByteArray : public CArray<BYTE, BYTE> {
  DECLARE_SERIAL(CByteArray)
};
class CWordArray : public CArray<WORD, WORD> {
  DECLARE_SERIAL(CWordArray)
};
class CDWordArray : public CArray<DWORD, DWORD> {
  DECLARE_SERIAL(CDWordArray)
};
// Declared with DECLARE_DYNAMIC alone, like CPtrArray below, so it carries run-time class
// information but not the serial support that the other word arrays declare.
class CUIntArray : public CArray<UINT, UINT> {
  DECLARE_DYNAMIC(CUIntArray)
};
class CDWordPtrArray : public CArray<DWORD_PTR, DWORD_PTR> {
  DECLARE_SERIAL(CDWordPtrArray)
};
// Pointers are not serialised: they mean nothing in another run.
class CPtrArray : public CArray<void*, void*> {
  DECLARE_DYNAMIC(CPtrArray)
};
class CObArray : public CArray<CObject*, CObject*> {
  DECLARE_SERIAL(CObArray)
};
// The argument type is LPCWSTR, so the elements are CString values that are passed in as
// wide-string pointers.
class CStringArray : public CArray<CString, LPCWSTR> {
  DECLARE_SERIAL(CStringArray)
 public:
  // Declaring Add here hides every CArray::Add, so each overload forwards to it explicitly; a
  // CString argument is passed on as its GetString() pointer, so both overloads reach the same
  // base call.
  INT_PTR Add(LPCWSTR newElement) { return CArray::Add(newElement); }
  INT_PTR Add(const CString& newElement) { return CArray::Add(newElement.GetString()); }
};

class CPtrList : public CList<void*, void*> {
  DECLARE_DYNAMIC(CPtrList)
 public:
  // The block size goes to CList unchanged; explicit keeps a bare integer from converting into a
  // list.
  explicit CPtrList(INT_PTR nBlockSize = 10) : CList(nBlockSize) {}
};
class CObList : public CList<CObject*, CObject*> {
  DECLARE_SERIAL(CObList)
 public:
  explicit CObList(INT_PTR nBlockSize = 10) : CList(nBlockSize) {}
};
class CStringList : public CList<CString, LPCWSTR> {
  DECLARE_SERIAL(CStringList)
 public:
  explicit CStringList(INT_PTR nBlockSize = 10) : CList(nBlockSize) {}
};

// The typed wrappers (CTypedPtrMap) read BaseKey and BaseValue.
#define WEX_DECLARE_MAP(name, key, arg_key, value, decl)         \
  class name : public CMap<key, arg_key, value, value> {         \
    decl(name) public : typedef key BaseKey;                     \
    typedef value BaseValue;                                     \
    explicit name(INT_PTR nBlockSize = 10) : CMap(nBlockSize) {} \
  };
// Each line expands to a class over CMap whose value argument type is the value type itself, so
// the string-keyed maps store CString keys yet take LPCWSTR, and the block size goes to CMap as in
// the lists.
WEX_DECLARE_MAP(CMapPtrToPtr, void*, void*, void*, DECLARE_DYNAMIC)
WEX_DECLARE_MAP(CMapPtrToWord, void*, void*, WORD, DECLARE_DYNAMIC)
WEX_DECLARE_MAP(CMapWordToPtr, WORD, WORD, void*, DECLARE_DYNAMIC)
WEX_DECLARE_MAP(CMapWordToOb, WORD, WORD, CObject*, DECLARE_SERIAL)
WEX_DECLARE_MAP(CMapStringToPtr, CString, LPCWSTR, void*, DECLARE_DYNAMIC)
WEX_DECLARE_MAP(CMapStringToOb, CString, LPCWSTR, CObject*, DECLARE_SERIAL)
WEX_DECLARE_MAP(CMapStringToString, CString, LPCWSTR, CString, DECLARE_SERIAL)
#undef WEX_DECLARE_MAP
