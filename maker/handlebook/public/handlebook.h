// handlebook, the maker's service catalogue.
//
// Components load "handlebook.dll" and ask its ordinal 4 for a service by number. Two services exist:
// the resource service (148), which switches a component's resources in and out of its caller's
// module state, and the command state store (1019), which tells whether a command is disabled or
// removed. This header declares their interfaces, the service numbers and the catalogue's ordinal.
//
// Hosts and tests may link handlebook directly and use its control API to set the store's values,
// make services absent or failing, read the resource registrations and count references.
#pragma once

#include <string>
#include <vector>

#include "windef.h"
#include "winerror.h"
#include "guiddef.h"
#include "unknwn.h"
#include "oleauto.h"

// ---------------------------------------------------------------------------------------------------
// The catalogue.
// ---------------------------------------------------------------------------------------------------

constexpr UINT HANDLEBOOK_SERVICE_RESOURCES = 148;
constexpr UINT HANDLEBOOK_SERVICE_COMMAND_STATES = 1019;

constexpr WORD HANDLEBOOK_ORD_GET_SERVICE = 4;
// Gives a service with a reference taken for the caller. An unknown or absent service, or a null
// out-pointer, gives FALSE (and *ppService = NULL when the out-pointer exists). Service 148 gives an
// IHBResourceService*, service 1019 the store's IUnknown* (query it for IHBStateStore).
typedef BOOL (*PFN_HANDLEBOOK_GET_SERVICE)(UINT serviceId, void** ppService);

// ---------------------------------------------------------------------------------------------------
// Service 148: the resource service.
// ---------------------------------------------------------------------------------------------------

// Components name themselves by a key. RegisterResourceHandle stores the address of the component's
// own resource-handle field, which is read each time resources are entered, so a component may set
// or change its handle after registering. EnterResources / LeaveResources nest: each enter remembers
// the caller's current handle, and each leave gives back the one remembered by the latest enter.
// The int results follow the catalogue's convention: 0 = done, 1 = failure.
struct IHBResourceService : public IUnknown {
  // The service's version, 0x00010000 for this one.
  virtual HRESULT STDMETHODCALLTYPE GetVersion(DWORD* pVersion) = 0;
  // The number of keys with a name or a resource handle registered.
  virtual HRESULT STDMETHODCALLTYPE GetModuleCount(UINT* pCount) = 0;
  // Names the component with this key (E_INVALIDARG for a null or empty name). A second call renames.
  virtual HRESULT STDMETHODCALLTYPE RegisterModuleName(UINT key, LPCWSTR name) = 0;
  // The name registered for the key, as a new BSTR the caller frees; S_FALSE and NULL when none.
  virtual HRESULT STDMETHODCALLTYPE GetModuleName(UINT key, BSTR* pName) = 0;
  // Forgets the key's name and handle; S_FALSE when nothing was registered. Remembered enters stay.
  virtual HRESULT STDMETHODCALLTYPE UnregisterModule(UINT key) = 0;
  // *pOut = the resource handle registered for the key, read through the registered address now, and
  // `current` is remembered for the matching leave. 1 (and *pOut untouched) when the key has no handle
  // registered, the handle read is null, or pOut is null.
  virtual int STDMETHODCALLTYPE EnterResources(UINT key, HINSTANCE current, HINSTANCE* pOut) = 0;
  // *pOut = the handle remembered by the latest enter, which is forgotten. 1 when there is none.
  virtual int STDMETHODCALLTYPE LeaveResources(HINSTANCE* pOut) = 0;
  // Stores the address of the component's HINSTANCE field (E_INVALIDARG for null).
  virtual HRESULT STDMETHODCALLTYPE RegisterResourceHandle(UINT key, void* pResourceHandle) = 0;
};
WEX_DECLARE_UUID(IHBResourceService, "9680310a-aa9c-4bf2-9bc0-b893913d337d");

// ---------------------------------------------------------------------------------------------------
// Service 1019: the command state store.
// ---------------------------------------------------------------------------------------------------

// Values are texts stored under a key and a name; for commands the key is the command id in decimal
// and the name "state", and the values "Disabled" and "Removed" mean what they say.
struct IHBStateStore : public IUnknown {
  // S_OK and a new BSTR (the caller frees it) when a value is stored; S_FALSE and NULL when not.
  // E_POINTER for a null out-pointer, E_INVALIDARG for a null key or name (with *pValue = NULL).
  virtual HRESULT STDMETHODCALLTYPE GetValue(LPCWSTR key, LPCWSTR name, BSTR* pValue) = 0;
  // Stores a value; a null value removes it (S_FALSE when there was none).
  virtual HRESULT STDMETHODCALLTYPE SetValue(LPCWSTR key, LPCWSTR name, LPCWSTR value) = 0;
};
WEX_DECLARE_UUID(IHBStateStore, "c0e3be78-5a07-4ebf-9b96-97cdfb07f33d");

// ---------------------------------------------------------------------------------------------------
// Control API for hosts and tests (link against handlebook).
// ---------------------------------------------------------------------------------------------------

#define HANDLEBOOK_API __attribute__((visibility("default")))

// Operations whose next calls can be made to fail.
enum class HandlebookOp {
  GetService,  // the catalogue's ordinal 4: a failing call gives FALSE and NULL
  GetVersion,
  GetModuleCount,
  RegisterModuleName,
  GetModuleName,
  UnregisterModule,
  EnterResources,
  LeaveResources,
  RegisterResourceHandle,
  GetValue,
  SetValue,
};

struct HandlebookRegistration {
  UINT key = 0;
  std::wstring name;                // empty when only a handle was registered
  void* resource_handle = nullptr;  // the registered address of the component's HINSTANCE field
};

// Everything back to the state after loading: all services available, no registrations, no enters
// remembered, no values, no failures, the store offering its interface, reference counts at rest.
HANDLEBOOK_API void HandlebookReset();

// An absent service is refused by the catalogue as an unknown one.
HANDLEBOOK_API void HandlebookSetServiceAvailable(UINT serviceId, bool available);

// The next `count` calls of `op` fail: HRESULT operations return `status` (out-pointers set to NULL),
// int operations return 1, the catalogue returns FALSE. A negative count makes every call fail until the
// failure is cleared with count 0.
HANDLEBOOK_API void HandlebookFailNext(HandlebookOp op, int count, HRESULT status = E_FAIL);

// The calls each operation has received since the last reset (failed ones included).
HANDLEBOOK_API int HandlebookCallCount(HandlebookOp op);

// References held by callers: taken by the catalogue or AddRef, less those released. Releases beyond
// the caller's references are counted apart and never destroy the service.
HANDLEBOOK_API long HandlebookOutstandingRefs(UINT serviceId);
HANDLEBOOK_API long HandlebookOverReleases(UINT serviceId);

// Resource service: registrations by key, and the number of enters not yet left.
HANDLEBOOK_API std::vector<HandlebookRegistration> HandlebookRegistrations();
HANDLEBOOK_API size_t HandlebookResourceDepth();

// Command state store values.
HANDLEBOOK_API void HandlebookSetStateValue(const std::wstring& key, const std::wstring& name,
                                            const std::wstring& value);
HANDLEBOOK_API void HandlebookClearStateValue(const std::wstring& key, const std::wstring& name);
HANDLEBOOK_API void HandlebookClearStateValues();
// Convenience for commands: key = id in decimal, name "state".
HANDLEBOOK_API void HandlebookSetCommandState(UINT commandId, const std::wstring& value);
// When false, the store answers a query for IHBStateStore with E_NOINTERFACE.
HANDLEBOOK_API void HandlebookSetStateStoreInterface(bool offered);
