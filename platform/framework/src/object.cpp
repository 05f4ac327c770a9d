// CObject and the run-time class records: kind tests, dynamic creation and
// the lookup of classes by name across the application and its extension
// libraries.
#include <afx.h>

#include <cstring>
#include <string>

// The root record has no base class and no creation function, and its schema 0xFFFF makes
// IsSerializable return FALSE for it.
CRuntimeClass CObject::classCObject = {"CObject", (int)sizeof(CObject), 0xFFFF, nullptr, nullptr, nullptr};

CRuntimeClass* PASCAL CObject::GetThisClass() {
  return &classCObject;
}
CRuntimeClass* CObject::GetRuntimeClass() const {
  return &classCObject;
}

BOOL CObject::IsSerializable() const {
  return GetRuntimeClass()->m_wSchema != 0xFFFF;
}

BOOL CObject::IsKindOf(const CRuntimeClass* pClass) const {
  // A null class never matches; otherwise the object's class chain is walked upward.
  return pClass != nullptr && GetRuntimeClass()->IsDerivedFrom(pClass);
}

void CObject::Serialize(CArchive&) {}
void CObject::AssertValid() const {}
void CObject::Dump(CDumpContext& dc) const {
  dc << "a " << GetRuntimeClass()->m_lpszClassName << " at " << static_cast<const void*>(this) << "\n";
}

CObject* AFXAPI AfxDynamicDownCast(CRuntimeClass* pClass, CObject* pObject) {
  if (pObject != nullptr && pObject->IsKindOf(pClass)) return pObject;
  return nullptr;
}

CObject* AFXAPI AfxStaticDownCast(CRuntimeClass* pClass, CObject* pObject) {
  // Unlike AfxDynamicDownCast, a mismatch only reports an assertion failure and the pointer is
  // still returned as given.
  if (pObject != nullptr && !pObject->IsKindOf(pClass)) AfxAssertFailedLine(__FILE__, __LINE__);
  return pObject;
}

CObject* CRuntimeClass::CreateObject() {
  // A class with no creation function is not dynamically creatable and yields null.
  if (m_pfnCreateObject == nullptr) return nullptr;
  try {
    return m_pfnCreateObject();
  } catch (CException* e) {
    // A class whose construction fails creates nothing.
    e->Delete();
    return nullptr;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* pBaseClass) const {
  if (pBaseClass == nullptr) return FALSE;
  // Follows m_pBaseClass up to the root, so a class also counts as derived from itself.
  for (const CRuntimeClass* p = this; p != nullptr; p = p->m_pBaseClass) {
    if (p == pBaseClass) return TRUE;
  }
  return FALSE;
}

namespace {
CRuntimeClass* find_in(const CRuntimeClassList& list, LPCSTR name) {
  // Linear search by exact, case-sensitive name; the first match wins.
  for (CRuntimeClass* p = list.GetHead(); p != nullptr; p = p->m_pNextClass) {
    if (std::strcmp(p->m_lpszClassName, name) == 0) return p;
  }
  return nullptr;
}
}  // namespace

CRuntimeClass* PASCAL CRuntimeClass::FromName(LPCSTR lpszClassName) {
  if (lpszClassName == nullptr) return nullptr;
  // The current module's list is searched first, then each extension library in chain order, so a
  // name in the current module hides the same name in a library.
  if (CRuntimeClass* p = find_in(AfxGetModuleState()->m_classList, lpszClassName)) return p;
  for (CDynLinkLibrary* lib = AfxGetAppModuleState()->m_pFirstLibrary; lib != nullptr;
       lib = lib->m_pNextDLL) {
    if (CRuntimeClass* p = find_in(lib->m_classList, lpszClassName)) return p;
  }
  return nullptr;
}

CRuntimeClass* PASCAL CRuntimeClass::FromName(LPCWSTR lpszClassName) {
  if (lpszClassName == nullptr) return nullptr;
  // Class names are plain identifiers; anything else cannot match.
  std::string narrow;
  for (LPCWSTR p = lpszClassName; *p != L'\0'; ++p) {
    if (*p > 0x7F) return nullptr;
    // Narrowing each character alone is exact only because every accepted character is ASCII.
    narrow += static_cast<char>(*p);
  }
  return FromName(narrow.c_str());
}

CObject* PASCAL CRuntimeClass::CreateObject(LPCSTR lpszClassName) {
  CRuntimeClass* p = FromName(lpszClassName);
  return p != nullptr ? p->CreateObject() : nullptr;
}

CObject* PASCAL CRuntimeClass::CreateObject(LPCWSTR lpszClassName) {
  CRuntimeClass* p = FromName(lpszClassName);
  return p != nullptr ? p->CreateObject() : nullptr;
}

void CRuntimeClass::Store(CArchive& ar) const {
  // Writes the schema, the name length, then the name bytes without a terminator; Load reads them
  // back in that order.
  WORD nLen = static_cast<WORD>(std::strlen(m_lpszClassName));
  ar << static_cast<WORD>(m_wSchema) << nLen;
  ar.Write(m_lpszClassName, nLen);
}

CRuntimeClass* PASCAL CRuntimeClass::Load(CArchive& ar, UINT* pwSchemaNum) {
  WORD wSchema = 0;
  WORD nLen = 0;
  ar >> wSchema >> nLen;
  char name[64];
  // Names of at most 63 bytes fit together with the terminator added below; longer ones, or a
  // short read, give null.
  if (nLen >= sizeof(name) || ar.Read(name, nLen) != nLen) return nullptr;
  name[nLen] = '\0';
  // The schema is reported even when the name is not registered and null is returned.
  if (pwSchemaNum != nullptr) *pwSchemaNum = wSchema;
  return FromName(name);
}

void AFXAPI AfxClassInit(CRuntimeClass* pNewClass) {
  if (pNewClass == nullptr) return;
  AFX_MODULE_STATE* state = AfxGetModuleState();
  // A class registered twice (a module loaded again) is listed once.
  state->m_classList.Remove(pNewClass);
  // Classes go to the head, so the latest registration is the one FromName finds first.
  state->m_classList.AddHead(pNewClass);
}
