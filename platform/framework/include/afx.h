// The application framework's core: diagnostics, the root class CObject with
// its run-time class records, and the declarations every framework program
// sees first (strings, exceptions, files and archives are pulled in below).
//
// Diagnostics: ASSERT, VERIFY, ASSERT_VALID and TRACE report only when the
// including unit defines _DEBUG. A failed assertion writes the file and line
// to standard error and to the installed assertion handler, then lets the
// program go on: it never aborts, so the well-defined fallback that follows
// each assertion in the framework still runs.
#pragma once

#include <windows.h>

#ifndef PASCAL
#define PASCAL
#endif
#ifndef AFXAPI
#define AFXAPI
#endif
#ifndef AFX_CDECL
#define AFX_CDECL
#endif
#ifndef AFX_EXT_CLASS
#define AFX_EXT_CLASS
#endif
#ifndef AFX_EXT_API
#define AFX_EXT_API
#endif
#ifndef AFX_EXT_DATA
#define AFX_EXT_DATA
#endif
#ifndef AFX_STATIC_DATA
#define AFX_STATIC_DATA
#endif
#ifndef AFX_INLINE
#define AFX_INLINE inline
#endif

class CObject;
class CArchive;
class CDumpContext;
class CString;
struct CRuntimeClass;

// The position of an element in a list or map: opaque to callers.
struct __POSITION {};
typedef __POSITION* POSITION;
#define BEFORE_START_POSITION ((POSITION)-1L)

// ---------------------------------------------------------------------------
// Diagnostics
// ---------------------------------------------------------------------------

namespace standin {
// Called for every failed assertion (after the report on standard error);
// returns the previous handler. Null restores the default (report only).
typedef void (*AssertHandler)(const char* file, int line);
AssertHandler set_assert_handler(AssertHandler handler);
// Number of failed assertions reported in this process.
long assert_failure_count();
}  // namespace standin

// Reports a failed assertion; returns FALSE (no debugger to break into).
BOOL AFXAPI AfxAssertFailedLine(LPCSTR lpszFileName, int nLine);
void AFXAPI AfxAssertValidObject(const CObject* pOb, LPCSTR lpszFileName, int nLine);
void AFX_CDECL AfxTrace(LPCWSTR lpszFormat, ...);

#ifdef _DEBUG
#define ASSERT(f)                                      \
  do {                                                 \
    if (!(f)) AfxAssertFailedLine(__FILE__, __LINE__); \
  } while (0)
#define VERIFY(f) ASSERT(f)
#define ASSERT_VALID(pOb) (::AfxAssertValidObject((pOb), __FILE__, __LINE__))
#define DEBUG_ONLY(f) (f)
#define TRACE ::AfxTrace
#define TRACE0(sz) ::AfxTrace(L"%ls", L##sz)
#define TRACE1(sz, p1) ::AfxTrace(L##sz, p1)
#define TRACE2(sz, p1, p2) ::AfxTrace(L##sz, p1, p2)
#define TRACE3(sz, p1, p2, p3) ::AfxTrace(L##sz, p1, p2, p3)
#else
#define ASSERT(f) ((void)0)
#define VERIFY(f) ((void)(f))
#define ASSERT_VALID(pOb) ((void)0)
#define DEBUG_ONLY(f) ((void)0)
#define TRACE(...) ((void)0)
#define TRACE0(sz) ((void)0)
#define TRACE1(sz, p1) ((void)0)
#define TRACE2(sz, p1, p2) ((void)0)
#define TRACE3(sz, p1, p2, p3) ((void)0)
#endif
#define ASSERT_POINTER(p, type) ASSERT(((p) != NULL) && AfxIsValidAddress((p), sizeof(type), FALSE))
#define ASSERT_NULL_OR_POINTER(p, type) ASSERT(((p) == NULL) || AfxIsValidAddress((p), sizeof(type), FALSE))

// Memory checks that never touch the memory they test: an unreadable range
// gives FALSE, never a crash. A null pointer is never valid.
BOOL AFXAPI AfxIsValidAddress(const void* p, UINT_PTR nBytes, BOOL bReadWrite = TRUE);
BOOL AFXAPI AfxIsValidString(LPCWSTR psz, int nLength = -1);
BOOL AFXAPI AfxIsValidString(LPCSTR psz, int nLength = -1);

// ---------------------------------------------------------------------------
// Run-time class information
// ---------------------------------------------------------------------------

// The record every dynamic class has: its name, size, schema, how to create
// it and its base. Serialisable classes are also chained into the class list
// of the module state that was current when their module was loaded.
struct CRuntimeClass {
  LPCSTR m_lpszClassName;
  int m_nObjectSize;
  UINT m_wSchema;  // 0xFFFF: not serialisable
  CObject*(PASCAL* m_pfnCreateObject)();
  CRuntimeClass* m_pBaseClass;
  CRuntimeClass* m_pNextClass;  // link in a module's class list

  CObject* CreateObject();
  BOOL IsDerivedFrom(const CRuntimeClass* pBaseClass) const;

  // Looks the name up in the current module state's classes, then in each
  // extension library of the application in load order.
  static CRuntimeClass* PASCAL FromName(LPCSTR lpszClassName);
  static CRuntimeClass* PASCAL FromName(LPCWSTR lpszClassName);
  static CObject* PASCAL CreateObject(LPCSTR lpszClassName);
  static CObject* PASCAL CreateObject(LPCWSTR lpszClassName);

  void Store(CArchive& ar) const;
  static CRuntimeClass* PASCAL Load(CArchive& ar, UINT* pwSchemaNum);
};

// Schema flag of classes whose Serialize reads older versions itself.
#define VERSIONABLE_SCHEMA (0x80000000)

// Adds a class to the current module state's class list.
void AFXAPI AfxClassInit(CRuntimeClass* pNewClass);
struct AFX_CLASSINIT {
  explicit AFX_CLASSINIT(CRuntimeClass* pNewClass) { AfxClassInit(pNewClass); }
};

#define _RUNTIME_CLASS(class_name) (&class_name::class##class_name)
#define RUNTIME_CLASS(class_name) (class_name::GetThisClass())

#define DECLARE_DYNAMIC(class_name)            \
 public:                                       \
  static CRuntimeClass class##class_name;      \
  static CRuntimeClass* PASCAL GetThisClass(); \
  CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(class_name) \
  DECLARE_DYNAMIC(class_name)         \
  static CObject* PASCAL CreateObject();

#define DECLARE_SERIAL(class_name) \
  DECLARE_DYNCREATE(class_name)    \
  friend CArchive& AFXAPI operator>>(CArchive& ar, class_name*& pOb);

#define IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, wSchema, pfnNew)                             \
  CRuntimeClass class_name::class##class_name = {#class_name, (int)sizeof(class class_name),   wSchema,  \
                                                 pfnNew,      _RUNTIME_CLASS(base_class_name), nullptr}; \
  CRuntimeClass* PASCAL class_name::GetThisClass() {                                                     \
    return _RUNTIME_CLASS(class_name);                                                                   \
  }                                                                                                      \
  CRuntimeClass* class_name::GetRuntimeClass() const {                                                   \
    return _RUNTIME_CLASS(class_name);                                                                   \
  }

#define IMPLEMENT_DYNAMIC(class_name, base_class_name) \
  IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, 0xFFFF, nullptr)

#define IMPLEMENT_DYNCREATE(class_name, base_class_name) \
  CObject* PASCAL class_name::CreateObject() {           \
    return new class_name;                               \
  }                                                      \
  IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, 0xFFFF, class_name::CreateObject)

#define IMPLEMENT_SERIAL(class_name, base_class_name, wSchema)                           \
  CObject* PASCAL class_name::CreateObject() {                                           \
    return new class_name;                                                               \
  }                                                                                      \
  IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, wSchema, class_name::CreateObject) \
  static const AFX_CLASSINIT _afx_init_##class_name(RUNTIME_CLASS(class_name));          \
  [[maybe_unused]] CArchive& AFXAPI operator>>(CArchive& ar, class_name*& pOb) {         \
    pOb = (class_name*)ar.ReadObject(RUNTIME_CLASS(class_name));                         \
    return ar;                                                                           \
  }

// ---------------------------------------------------------------------------
// CObject
// ---------------------------------------------------------------------------

class CObject {
 public:
  virtual CRuntimeClass* GetRuntimeClass() const;
  virtual ~CObject() = default;

  BOOL IsSerializable() const;
  BOOL IsKindOf(const CRuntimeClass* pClass) const;

  virtual void Serialize(CArchive& ar);
  virtual void AssertValid() const;
  virtual void Dump(CDumpContext& dc) const;

  static CRuntimeClass classCObject;
  static CRuntimeClass* PASCAL GetThisClass();

 protected:
  CObject() = default;

 private:
  CObject(const CObject&) = delete;
  CObject& operator=(const CObject&) = delete;
};

// The object when it is of the class (or derived from it), else null.
CObject* AFXAPI AfxDynamicDownCast(CRuntimeClass* pClass, CObject* pObject);
#define DYNAMIC_DOWNCAST(class_name, object) \
  ((class_name*)AfxDynamicDownCast(RUNTIME_CLASS(class_name), object))
#ifdef _DEBUG
CObject* AFXAPI AfxStaticDownCast(CRuntimeClass* pClass, CObject* pObject);
#define STATIC_DOWNCAST(class_name, object) \
  ((class_name*)AfxStaticDownCast(RUNTIME_CLASS(class_name), object))
#define ASSERT_KINDOF(class_name, object) ASSERT((object)->IsKindOf(RUNTIME_CLASS(class_name)))
#else
#define STATIC_DOWNCAST(class_name, object) (static_cast<class_name*>(object))
#define ASSERT_KINDOF(class_name, object) ((void)0)
#endif

// A minimal dump context: what Dump writes goes to standard error.
class CDumpContext {
 public:
  CDumpContext() = default;
  int GetDepth() const { return depth_; }
  void SetDepth(int nNewDepth) { depth_ = nNewDepth; }
  CDumpContext& operator<<(LPCWSTR lpsz);
  CDumpContext& operator<<(LPCSTR lpsz);
  CDumpContext& operator<<(const void* lp);
  CDumpContext& operator<<(const CObject* pOb);
  CDumpContext& operator<<(const CObject& ob);
  CDumpContext& operator<<(int n);
  CDumpContext& operator<<(UINT u);
  CDumpContext& operator<<(LONGLONG n);
  CDumpContext& operator<<(ULONGLONG n);
  CDumpContext& operator<<(double d);
  void Flush();

 private:
  int depth_ = 0;
};
extern CDumpContext afxDump;

#include "afxstr.h"
#include "afxexcept.h"
#include "afxfile.h"
#include "afxarch.h"
#include "afxstat_.h"
