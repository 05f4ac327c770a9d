// CArchive: buffered binary storage of values, strings and objects.
//
// Object references are tagged WORDs: 0 for null, an index for an object
// already in the archive, 0x8000|index for a known class followed by a new
// object, 0xFFFF for a new class (schema, name) followed by a new object.
// Indices too big for a WORD follow the escape 0x7FFF as a DWORD (class
// references with the top bit set). Classes and objects share one index
// sequence starting at 1.
#include <afx.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {
const WORD kNullTag = 0;
const WORD kNewClassTag = 0xFFFF;
const WORD kClassTag = 0x8000;
const WORD kBigObjectTag = 0x7FFF;
const DWORD kBigClassTag = 0x80000000;
// WriteClass and WriteObject throw badIndex once the store map holds this many entries, so every
// index they assign stays well below kBigClassTag and the class bit never collides with an index.
const DWORD kMaxMapCount = 0x3FFFFFFE;
// Marks load-table entries that hold objects or null; class entries hold their schema instead,
// which is how ReadClass and ReadObject tell the two kinds apart.
const UINT kNotAClass = static_cast<UINT>(-1);
}  // namespace

// Buffer sizes below 128 are raised to 128, and a null file throws invalid-argument before any
// buffer is allocated.
CArchive::CArchive(CFile* pFile, UINT nMode, int nBufSize, void* lpBuf)
    : m_pDocument(nullptr),
      m_nMode(nMode),
      m_pFile(pFile),
      m_nBufSize(nBufSize < 128 ? 128 : nBufSize),
      m_bUserBuf(lpBuf != nullptr),
      m_bClosed(FALSE),
      m_nObjectSchema(static_cast<UINT>(-1)) {
  if (pFile == nullptr) AfxThrowInvalidArgException();
  m_strFileName = pFile->GetFilePath();
  m_lpBufStart = m_bUserBuf ? static_cast<BYTE*>(lpBuf) : static_cast<BYTE*>(std::malloc(m_nBufSize));
  if (m_lpBufStart == nullptr) AfxThrowMemoryException();
  m_lpBufMax = m_lpBufStart + m_nBufSize;
  // Loading starts with nothing read ahead; storing with the whole buffer free.
  m_lpBufCur = m_lpBufStart;
  // An empty window (cur == max) makes the first Read call FillBuffer; when storing, max marks the
  // end of the free space.
  if (IsLoading()) m_lpBufMax = m_lpBufStart;
  // Slot 0 is reserved, so the first class or object read gets index 1, matching the writer's
  // store-map size plus one.
  m_loadArray.push_back(nullptr);  // index 0 is null
  m_loadSchema.push_back(kNotAClass);
}

CArchive::~CArchive() {
  if (!m_bClosed && m_pFile != nullptr) {
    // With bNoFlushOnDelete the buffered bytes are dropped; otherwise Close flushes them, and a
    // failure there is swallowed.
    if (m_nMode & bNoFlushOnDelete) {
      Abort();
    } else {
      try {
        Close();
      } catch (CException* e) {
        // A destructor cannot report the failure; the data is lost as on Abort.
        e->Delete();
        Abort();
      }
    }
  }
  // Only a buffer this archive allocated is freed; a caller's buffer stays the caller's.
  if (!m_bUserBuf) std::free(m_lpBufStart);
}

BOOL CArchive::IsBufferEmpty() const {
  return m_lpBufCur == m_lpBufMax;
}

// ReadObject sets the schema around each Serialize; this returns it once and then resets it, so a
// second call during the same load gets -1.
UINT CArchive::GetObjectSchema() {
  UINT n = m_nObjectSchema;
  m_nObjectSchema = static_cast<UINT>(-1);
  return n;
}

void CArchive::CheckCanRead() const {
  if (m_pFile == nullptr) AfxThrowArchiveException(CArchiveException::genericException, m_strFileName);
  if (IsStoring()) AfxThrowArchiveException(CArchiveException::writeOnly, m_strFileName);
}

void CArchive::CheckCanWrite() const {
  if (m_pFile == nullptr) AfxThrowArchiveException(CArchiveException::genericException, m_strFileName);
  if (IsLoading()) AfxThrowArchiveException(CArchiveException::readOnly, m_strFileName);
}

// Reads until nBytesNeeded bytes are buffered, the buffer is full or the file returns 0; end of
// file is not an error here, so callers test the window afterwards. Example: 10 bytes left in a
// 128-byte buffer and 50 needed: the 10 move to the front and reads may add up to 118 more.
void CArchive::FillBuffer(UINT nBytesNeeded) {
  // Keep what is left, then read as much as fits.
  size_t left = static_cast<size_t>(m_lpBufMax - m_lpBufCur);
  // The unread tail and the buffer start can overlap, so memmove is used; the move is skipped when
  // nothing is left or the tail already sits at the start.
  if (left > 0 && m_lpBufCur != m_lpBufStart) std::memmove(m_lpBufStart, m_lpBufCur, left);
  m_lpBufCur = m_lpBufStart;
  m_lpBufMax = m_lpBufStart + left;
  while (static_cast<size_t>(m_lpBufMax - m_lpBufStart) < nBytesNeeded) {
    UINT room = static_cast<UINT>(m_nBufSize - (m_lpBufMax - m_lpBufStart));
    if (room == 0) break;
    UINT got = m_pFile->Read(m_lpBufMax, room);
    if (got == 0) break;
    m_lpBufMax += got;
  }
}

// Copies through the buffer, refilling at most one buffer's worth at a time; at end of file it
// returns a short count instead of throwing, which the string readers compare themselves.
UINT CArchive::Read(void* lpBuf, UINT nMax) {
  CheckCanRead();
  if (nMax == 0) return 0;
  if (lpBuf == nullptr) AfxThrowInvalidArgException();
  BYTE* out = static_cast<BYTE*>(lpBuf);
  UINT total = 0;
  while (total < nMax) {
    if (m_lpBufCur == m_lpBufMax) {
      UINT want = nMax - total;
      FillBuffer(want < static_cast<UINT>(m_nBufSize) ? want : static_cast<UINT>(m_nBufSize));
      if (m_lpBufCur == m_lpBufMax) break;  // end of file
    }
    UINT n = static_cast<UINT>(m_lpBufMax - m_lpBufCur);
    if (n > nMax - total) n = nMax - total;
    std::memcpy(out + total, m_lpBufCur, n);
    m_lpBufCur += n;
    total += n;
  }
  return total;
}

// The buffer is flushed each time it fills. Example: 128-byte buffer with 100 used and a 60-byte
// write: 28 bytes fill it, Flush writes 128, and 32 stay buffered.
void CArchive::Write(const void* lpBuf, UINT nMax) {
  CheckCanWrite();
  if (nMax == 0) return;
  if (lpBuf == nullptr) AfxThrowInvalidArgException();
  const BYTE* in = static_cast<const BYTE*>(lpBuf);
  UINT done = 0;
  BYTE* end = m_lpBufStart + m_nBufSize;
  while (done < nMax) {
    if (m_lpBufCur == end) Flush();
    UINT n = static_cast<UINT>(end - m_lpBufCur);
    if (n > nMax - done) n = nMax - done;
    std::memcpy(m_lpBufCur, in + done, n);
    m_lpBufCur += n;
    done += n;
  }
}

void CArchive::Flush() {
  if (m_pFile == nullptr) return;
  if (IsStoring()) {
    if (m_lpBufCur != m_lpBufStart) {
      UINT n = static_cast<UINT>(m_lpBufCur - m_lpBufStart);
      // The position is reset before the file write, so if that write throws, a later Flush does
      // not send those bytes again.
      m_lpBufCur = m_lpBufStart;
      m_pFile->Write(m_lpBufStart, n);
    }
  } else if (m_lpBufCur != m_lpBufMax) {
    // Give back what was read ahead, so the file sits after the consumed bytes.
    m_pFile->Seek(-(m_lpBufMax - m_lpBufCur), CFile::current);
    // With the window empty, the next Read refills from the restored file position.
    m_lpBufCur = m_lpBufMax = m_lpBufStart;
  }
}

void CArchive::Close() {
  // A second Close does nothing; clearing m_pFile makes later reads and writes throw
  // genericException through the checks.
  if (m_bClosed) return;
  Flush();
  m_bClosed = TRUE;
  m_pFile = nullptr;
}

// Marks the archive closed without flushing, so buffered output is lost.
void CArchive::Abort() {
  m_bClosed = TRUE;
  m_pFile = nullptr;
}

// Each width escapes with its all-ones value. Example: 70000 writes WORD 0xFFFF then DWORD 70000;
// 0xFFFF itself takes the escape because it is the marker.
void CArchive::WriteCount(DWORD_PTR dwCount) {
  if (dwCount < 0xFFFF) {
    *this << static_cast<WORD>(dwCount);
  } else {
    *this << static_cast<WORD>(0xFFFF);
    if (dwCount < 0xFFFFFFFF) {
      *this << static_cast<DWORD>(dwCount);
    } else {
      *this << static_cast<DWORD>(0xFFFFFFFF) << static_cast<ULONGLONG>(dwCount);
    }
  }
}

DWORD_PTR CArchive::ReadCount() {
  WORD w = 0;
  *this >> w;
  if (w != 0xFFFF) return w;
  DWORD dw = 0;
  *this >> dw;
  if (dw != 0xFFFFFFFF) return dw;
  ULONGLONG q = 0;
  *this >> q;
  return static_cast<DWORD_PTR>(q);
}

// Strings: a UTF-16 marker (BYTE 0xFF, WORD 0xFFFE), the unit count in the
// growing BYTE / WORD / DWORD / QWORD form, then the UTF-16 units.
CArchive& CArchive::operator<<(const CString& s) {
  // Converting to UTF-16 first makes the stored count a number of units, not characters. Where
  // WCHAR is wider than 16 bits, U+1F600 leaves 0xF600 after the subtraction and becomes D83D,
  // DE00, counting 2.
  std::u16string units;
  for (int i = 0; i < s.GetLength(); ++i) {
    unsigned c = static_cast<unsigned>(s.GetString()[i]);
    if (c >= 0x10000) {
      c -= 0x10000;
      units += static_cast<char16_t>(0xD800 + (c >> 10));
      units += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      units += static_cast<char16_t>(c);
    }
  }
  *this << static_cast<BYTE>(0xFF) << static_cast<WORD>(0xFFFE);
  size_t n = units.size();
  // Example: 300 units write BYTE 0xFF then WORD 300; exactly 255 also needs the escape, since
  // 0xFF is the marker.
  if (n < 0xFF) {
    *this << static_cast<BYTE>(n);
  } else {
    *this << static_cast<BYTE>(0xFF);
    if (n < 0xFFFF) {
      *this << static_cast<WORD>(n);
    } else {
      *this << static_cast<WORD>(0xFFFF);
      if (n < 0xFFFFFFFF) {
        *this << static_cast<DWORD>(n);
      } else {
        *this << static_cast<DWORD>(0xFFFFFFFF) << static_cast<ULONGLONG>(n);
      }
    }
  }
  // The units go out as their in-memory bytes, two per unit.
  if (n > 0) Write(units.data(), static_cast<UINT>(n * sizeof(char16_t)));
  return *this;
}

CArchive& CArchive::operator<<(LPCWSTR psz) {
  // A null pointer is stored as the empty string, so it reads back as an empty CString.
  return *this << CString(psz != nullptr ? psz : L"");
}

// Example "ab": BYTE 0xFF, WORD 0xFFFE sets wide and loops; the next BYTE 2 is the count, then 4
// bytes follow. Without the marker the count is of single bytes.
CArchive& CArchive::operator>>(CString& s) {
  bool wide = false;
  ULONGLONG n = 0;
  for (;;) {
    BYTE b = 0;
    *this >> b;
    if (b < 0xFF) {
      n = b;
      break;
    }
    WORD w = 0;
    *this >> w;
    if (w == 0xFFFE) {
      wide = true;  // the marker; the count follows
      continue;
    }
    if (w < 0xFFFF) {
      n = w;
      break;
    }
    DWORD dw = 0;
    *this >> dw;
    if (dw < 0xFFFFFFFF) {
      n = dw;
      break;
    }
    *this >> n;
    break;
  }
  // Counts above 0x7FFFFFFF are refused before anything is allocated, which keeps n*2 within UINT
  // for the wide read and n within int for CString.
  if (n > 0x7FFFFFFF) AfxThrowArchiveException(CArchiveException::badIndex, m_strFileName);
  if (!wide) {
    std::string bytes(static_cast<size_t>(n), '\0');
    if (n > 0 && Read(bytes.data(), static_cast<UINT>(n)) != n)
      AfxThrowArchiveException(CArchiveException::endOfFile, m_strFileName);
    s = CString(bytes.c_str(), static_cast<int>(n));
    return *this;
  }
  std::u16string units(static_cast<size_t>(n), u'\0');
  // A short read throws endOfFile instead of yielding a truncated string.
  if (n > 0 && Read(units.data(), static_cast<UINT>(n * 2)) != n * 2)
    AfxThrowArchiveException(CArchiveException::endOfFile, m_strFileName);
  std::wstring text;
  // Surrogate pairs are joined back into one character; an unpaired surrogate stays as its own
  // unit. Example: D83D, DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
  for (size_t i = 0; i < units.size(); ++i) {
    unsigned c = units[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
        units[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
      ++i;
    }
    text += static_cast<WCHAR>(c);
  }
  s = CString(text);
  return *this;
}

// Writes bare UTF-16 WORDs with no count, terminator or newline; a null pointer writes nothing.
void CArchive::WriteString(LPCWSTR lpsz) {
  if (lpsz == nullptr) return;
  for (; *lpsz != L'\0'; ++lpsz) {
    unsigned c = static_cast<unsigned>(*lpsz);
    if (c >= 0x10000) {
      c -= 0x10000;
      *this << static_cast<WORD>(0xD800 + (c >> 10)) << static_cast<WORD>(0xDC00 + (c & 0x3FF));
    } else {
      *this << static_cast<WORD>(c);
    }
  }
}

// Reads WORDs up to and including '\n', dropping it and one trailing '\r'. Any unit read gives
// TRUE, so an empty line returns TRUE with an empty string and only end of file returns FALSE.
BOOL CArchive::ReadString(CString& rString) {
  rString.Empty();
  std::wstring line;
  WORD w = 0;
  bool any = false;
  while (Read(&w, sizeof(w)) == sizeof(w)) {
    any = true;
    if (w == L'\n') break;
    line += static_cast<WCHAR>(w);
  }
  if (!line.empty() && line.back() == L'\r') line.pop_back();
  rString = CString(line);
  return any;
}

LPWSTR CArchive::ReadString(LPWSTR lpsz, UINT nMax) {
  if (lpsz == nullptr || nMax == 0) AfxThrowInvalidArgException();
  CString line;
  if (!ReadString(line)) return nullptr;
  UINT n = static_cast<UINT>(line.GetLength());
  // Longer lines are cut to nMax-1 characters so the terminator always fits; end of file returns
  // null.
  if (n >= nMax) n = nMax - 1;
  wmemcpy(lpsz, line.GetString(), n);
  lpsz[n] = L'\0';
  return lpsz;
}

// Example: object 5 writes WORD 5, class 5 writes 0x8005, and any index from 0x7FFF up writes the
// escape and then the full DWORD with its class bit.
void CArchive::WriteTag(DWORD dwTag) {
  // dwTag is an object index, or a class index with kBigClassTag set.
  bool isClass = (dwTag & kBigClassTag) != 0;
  DWORD index = dwTag & ~kBigClassTag;
  if (index < kBigObjectTag) {
    *this << static_cast<WORD>(isClass ? (kClassTag | index) : index);
  } else {
    *this << kBigObjectTag << dwTag;
  }
}

// Gives back the DWORD form WriteTag took: 0x8005 becomes 0x80000005, and escaped DWORDs return
// exactly as written.
DWORD CArchive::ReadTag() {
  WORD w = 0;
  *this >> w;
  if (w == kBigObjectTag) {
    DWORD dw = 0;
    *this >> dw;
    return dw;
  }
  if (w == kNewClassTag) return kNewClassTag | 0xFFFF0000u;  // distinct from every index form
  if (w & kClassTag) return kBigClassTag | (w & ~kClassTag);
  return w;
}

// Keeps writer and reader indices in step for objects not written through WriteObject: storing
// gives pOb the next shared index if it has none, and loading appends an object entry.
void CArchive::MapObject(const CObject* pOb) {
  if (IsStoring()) {
    if (pOb != nullptr && m_storeMap.find(pOb) == m_storeMap.end()) {
      DWORD index = static_cast<DWORD>(m_storeMap.size() + 1);
      m_storeMap[pOb] = index;
    }
  } else {
    m_loadArray.push_back(const_cast<CObject*>(pOb));
    m_loadSchema.push_back(kNotAClass);
  }
}

void CArchive::WriteClass(const CRuntimeClass* pClassRef) {
  if (pClassRef == nullptr) AfxThrowInvalidArgException();
  CheckCanWrite();
  if (pClassRef->m_wSchema == 0xFFFF) AfxThrowNotSupportedException();  // not serialisable
  auto it = m_storeMap.find(pClassRef);
  if (it != m_storeMap.end()) {
    WriteTag(kBigClassTag | it->second);
    return;
  }
  if (m_storeMap.size() >= kMaxMapCount) AfxThrowArchiveException(CArchiveException::badIndex, m_strFileName);
  *this << kNewClassTag;
  pClassRef->Store(*this);
  // Numbered after Store, mirroring ReadClass, which pushes the class only after loading its
  // description.
  DWORD index = static_cast<DWORD>(m_storeMap.size() + 1);
  m_storeMap[pClassRef] = index;
}

void CArchive::WriteObject(const CObject* pOb) {
  CheckCanWrite();
  if (pOb == nullptr) {
    *this << kNullTag;
    return;
  }
  auto it = m_storeMap.find(pOb);
  if (it != m_storeMap.end()) {
    WriteTag(it->second);
    return;
  }
  // The class goes first so the reader knows what to create before the object's data.
  WriteClass(pOb->GetRuntimeClass());
  if (m_storeMap.size() >= kMaxMapCount) AfxThrowArchiveException(CArchiveException::badIndex, m_strFileName);
  // Registered before its contents, so that it can refer to itself.
  DWORD index = static_cast<DWORD>(m_storeMap.size() + 1);
  m_storeMap[pOb] = index;
  const_cast<CObject*>(pOb)->Serialize(*this);
}

CRuntimeClass* CArchive::ReadClass(const CRuntimeClass* pClassRefRequested, UINT* pSchema, DWORD* pObTag) {
  CheckCanRead();
  DWORD tag = ReadTag();
  CRuntimeClass* pClass = nullptr;
  UINT schema = 0;
  // ReadTag turns the new-class WORD into 0xFFFFFFFF.
  if (tag == (kNewClassTag | 0xFFFF0000u)) {
    pClass = CRuntimeClass::Load(*this, &schema);
    if (pClass == nullptr) AfxThrowArchiveException(CArchiveException::badClass, m_strFileName);
    // A versionable class accepts any stored schema; otherwise it must equal its own. Example:
    // class schema 2, stored 1 throws badSchema unless VERSIONABLE_SCHEMA is set.
    UINT own = pClass->m_wSchema & ~VERSIONABLE_SCHEMA;
    if (own != schema && !(pClass->m_wSchema & VERSIONABLE_SCHEMA))
      AfxThrowArchiveException(CArchiveException::badSchema, m_strFileName);
    m_loadArray.push_back(pClass);
    m_loadSchema.push_back(schema);
  } else if (tag & kBigClassTag) {
    DWORD index = tag & ~kBigClassTag;
    // Index 0, an index past the table, or an entry holding an object throws badIndex.
    if (index == 0 || index >= m_loadArray.size() || m_loadSchema[index] == kNotAClass)
      AfxThrowArchiveException(CArchiveException::badIndex, m_strFileName);
    pClass = static_cast<CRuntimeClass*>(m_loadArray[index]);
    schema = m_loadSchema[index];
  } else {
    // An object reference where a class was expected.
    if (pObTag == nullptr) AfxThrowArchiveException(CArchiveException::badIndex, m_strFileName);
    *pObTag = tag;
    return nullptr;
  }
  if (pClassRefRequested != nullptr && !pClass->IsDerivedFrom(pClassRefRequested))
    AfxThrowArchiveException(CArchiveException::badClass, m_strFileName);
  if (pSchema != nullptr) *pSchema = schema;
  return pClass;
}

void CArchive::SerializeClass(const CRuntimeClass* pClassRef) {
  if (IsStoring())
    WriteClass(pClassRef);
  else
    ReadClass(pClassRef);
}

CObject* CArchive::ReadObject(const CRuntimeClass* pClassRefRequested) {
  CheckCanRead();
  UINT schema = 0;
  DWORD obTag = 0;
  CRuntimeClass* pClass = ReadClass(pClassRefRequested, &schema, &obTag);
  if (pClass == nullptr) {
    if (obTag == kNullTag) return nullptr;
    // The tag must name an existing object entry; a class entry here throws badIndex.
    if (obTag >= m_loadArray.size() || m_loadSchema[obTag] != kNotAClass)
      AfxThrowArchiveException(CArchiveException::badIndex, m_strFileName);
    CObject* pOb = static_cast<CObject*>(m_loadArray[obTag]);
    if (pClassRefRequested != nullptr && pOb != nullptr && !pOb->IsKindOf(pClassRefRequested))
      AfxThrowArchiveException(CArchiveException::badClass, m_strFileName);
    return pOb;
  }
  CObject* pOb = pClass->CreateObject();
  if (pOb == nullptr) AfxThrowMemoryException();
  // Entered before Serialize so references back to this object while it loads resolve to it.
  m_loadArray.push_back(pOb);
  m_loadSchema.push_back(kNotAClass);
  // Saved and restored because Serialize can read nested objects that overwrite the schema.
  UINT saved = m_nObjectSchema;
  m_nObjectSchema = schema;
  try {
    pOb->Serialize(*this);
  } catch (...) {
    // The half-read object is not handed out; later references see null.
    for (size_t i = 0; i < m_loadArray.size(); ++i)
      if (m_loadArray[i] == pOb && m_loadSchema[i] == kNotAClass) m_loadArray[i] = nullptr;
    delete pOb;
    m_nObjectSchema = saved;
    throw;
  }
  m_nObjectSchema = saved;
  return pOb;
}

CArchive& AFXAPI operator<<(CArchive& ar, const CObject* pOb) {
  ar.WriteObject(pOb);
  return ar;
}

CArchive& AFXAPI operator>>(CArchive& ar, CObject*& pOb) {
  // No class is requested, so any stored class is accepted.
  pOb = ar.ReadObject(nullptr);
  return ar;
}

CArchive& AFXAPI operator>>(CArchive& ar, const CObject*& pOb) {
  pOb = ar.ReadObject(nullptr);
  return ar;
}
