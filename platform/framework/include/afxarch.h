// Archives: a buffered binary stream over a CFile that stores and loads
// values, strings and whole objects. Objects travel with their run-time class
// name and schema the first time each class appears; later references to the
// same object or class are written as indices, so shared objects load once.
//
// Byte layout (little-endian): integers at their C sizes (int and UINT 4
// bytes, long and the pointer-sized types 8), strings as a UTF-16 count
// prefix form followed by UTF-16 code units.
#pragma once

#include <map>
#include <vector>
#include "afx.h"

class CDocument;

class CArchive {
 public:
  enum Mode { store = 0, load = 1, bNoFlushOnDelete = 2, bNoByteSwap = 4 };
  enum LoadArrayObjects { nGrowSize = 64 };

  CArchive(CFile* pFile, UINT nMode, int nBufSize = 4096, void* lpBuf = NULL);
  ~CArchive();
  CArchive(const CArchive&) = delete;
  CArchive& operator=(const CArchive&) = delete;

  BOOL IsLoading() const { return (m_nMode & load) != 0; }
  BOOL IsStoring() const { return (m_nMode & load) == 0; }
  BOOL IsByteSwapping() const { return FALSE; }
  BOOL IsBufferEmpty() const;
  CFile* GetFile() const { return m_pFile; }

  // The schema of the object being loaded (set before its Serialize runs);
  // -1 (as UINT) once read.
  UINT GetObjectSchema();
  void SetObjectSchema(UINT nSchema) { m_nObjectSchema = nSchema; }

  UINT Read(void* lpBuf, UINT nMax);
  void Write(const void* lpBuf, UINT nMax);
  void Flush();
  void Close();
  void Abort();

  void WriteString(LPCWSTR lpsz);
  LPWSTR ReadString(LPWSTR lpsz, UINT nMax);
  BOOL ReadString(CString& rString);

  void WriteObject(const CObject* pOb);
  CObject* ReadObject(const CRuntimeClass* pClass);
  void WriteClass(const CRuntimeClass* pClassRef);
  CRuntimeClass* ReadClass(const CRuntimeClass* pClassRefRequested = NULL, UINT* pSchema = NULL,
                           DWORD* pObTag = NULL);
  void SerializeClass(const CRuntimeClass* pClassRef);
  // Registers an object as already stored or loaded, so that references to it
  // are written or read as indices.
  void MapObject(const CObject* pOb);

  void WriteCount(DWORD_PTR dwCount);
  DWORD_PTR ReadCount();

  CArchive& operator<<(bool b) { return WriteValue<BYTE>(b ? 1 : 0); }
  CArchive& operator<<(char ch) { return WriteValue(ch); }
  CArchive& operator<<(signed char ch) { return WriteValue(ch); }
  CArchive& operator<<(unsigned char by) { return WriteValue(by); }
  CArchive& operator<<(wchar_t ch) { return WriteValue<DWORD>(static_cast<DWORD>(ch)); }
  CArchive& operator<<(short w) { return WriteValue(w); }
  CArchive& operator<<(unsigned short w) { return WriteValue(w); }
  CArchive& operator<<(int i) { return WriteValue(i); }
  CArchive& operator<<(unsigned int u) { return WriteValue(u); }
  CArchive& operator<<(long l) { return WriteValue(l); }
  CArchive& operator<<(unsigned long ul) { return WriteValue(ul); }
  CArchive& operator<<(long long ll) { return WriteValue(ll); }
  CArchive& operator<<(unsigned long long ull) { return WriteValue(ull); }
  CArchive& operator<<(float f) { return WriteValue(f); }
  CArchive& operator<<(double d) { return WriteValue(d); }
  CArchive& operator<<(const CString& s);
  CArchive& operator<<(LPCWSTR psz);

  CArchive& operator>>(bool& b) {
    BYTE v = 0;
    ReadValue(v);
    b = v != 0;
    return *this;
  }
  CArchive& operator>>(char& ch) { return ReadValue(ch); }
  CArchive& operator>>(signed char& ch) { return ReadValue(ch); }
  CArchive& operator>>(unsigned char& by) { return ReadValue(by); }
  CArchive& operator>>(wchar_t& ch) {
    DWORD v = 0;
    ReadValue(v);
    ch = static_cast<wchar_t>(v);
    return *this;
  }
  CArchive& operator>>(short& w) { return ReadValue(w); }
  CArchive& operator>>(unsigned short& w) { return ReadValue(w); }
  CArchive& operator>>(int& i) { return ReadValue(i); }
  CArchive& operator>>(unsigned int& u) { return ReadValue(u); }
  CArchive& operator>>(long& l) { return ReadValue(l); }
  CArchive& operator>>(unsigned long& ul) { return ReadValue(ul); }
  CArchive& operator>>(long long& ll) { return ReadValue(ll); }
  CArchive& operator>>(unsigned long long& ull) { return ReadValue(ull); }
  CArchive& operator>>(float& f) { return ReadValue(f); }
  CArchive& operator>>(double& d) { return ReadValue(d); }
  CArchive& operator>>(CString& s);

  CDocument* m_pDocument;
  CString m_strFileName;

 protected:
  template <typename T>
  CArchive& WriteValue(T value) {
    Write(&value, sizeof(T));
    return *this;
  }
  template <typename T>
  CArchive& ReadValue(T& value) {
    if (Read(&value, sizeof(T)) != sizeof(T))
      AfxThrowArchiveException(CArchiveException::endOfFile, m_strFileName);
    return *this;
  }
  void FillBuffer(UINT nBytesNeeded);
  void CheckCanRead() const;
  void CheckCanWrite() const;
  void WriteTag(DWORD dwTag);
  DWORD ReadTag();

  UINT m_nMode;
  CFile* m_pFile;
  BYTE* m_lpBufStart;
  BYTE* m_lpBufCur;
  BYTE* m_lpBufMax;
  int m_nBufSize;
  BOOL m_bUserBuf;
  BOOL m_bClosed;
  UINT m_nObjectSchema;
  std::map<const void*, DWORD> m_storeMap;  // stored object or class -> index
  std::vector<void*> m_loadArray;           // index -> loaded object or class
  std::vector<UINT> m_loadSchema;           // index -> schema of a class; kNotAClass for objects
};

CArchive& AFXAPI operator<<(CArchive& ar, const CObject* pOb);
CArchive& AFXAPI operator>>(CArchive& ar, CObject*& pOb);
CArchive& AFXAPI operator>>(CArchive& ar, const CObject*& pOb);
