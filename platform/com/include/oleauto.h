// Automation's API: binary strings, variants and their conversions, and the
// per-thread error object.
#pragma once

#include "wtypes.h"
#include "oaidl.h"

// Flags of VariantChangeType(Ex).
#define VARIANT_NOVALUEPROP 0x01
#define VARIANT_ALPHABOOL 0x02
#define VARIANT_NOUSEROVERRIDE 0x04
#define VARIANT_LOCALBOOL 0x10

#ifdef __cplusplus
extern "C" {
#endif

// Binary strings. SysAllocString(NULL) and SysAllocStringLen(NULL, 0) answer
// NULL and an empty string respectively; SysFreeString(NULL) does nothing and
// SysStringLen(NULL) is 0. Lengths count characters except where named Byte.
BSTR SysAllocString(const OLECHAR* psz);
BSTR SysAllocStringLen(const OLECHAR* strIn, UINT ui);
BSTR SysAllocStringByteLen(LPCSTR psz, UINT len);
INT SysReAllocString(BSTR* pbstr, const OLECHAR* psz);
INT SysReAllocStringLen(BSTR* pbstr, const OLECHAR* psz, UINT len);
void SysFreeString(BSTR bstrString);
UINT SysStringLen(BSTR pbstr);
UINT SysStringByteLen(BSTR bstr);

// Variants. VariantClear frees an owned string and releases an owned
// interface; VariantCopy copies deeply (strings duplicated, interfaces
// AddRef'd); VariantChangeType converts between the scalar types, strings and
// booleans, answering DISP_E_TYPEMISMATCH or DISP_E_OVERFLOW when it cannot.
void VariantInit(VARIANTARG* pvarg);
HRESULT VariantClear(VARIANTARG* pvarg);
HRESULT VariantCopy(VARIANTARG* pvargDest, const VARIANTARG* pvargSrc);
HRESULT VariantCopyInd(VARIANT* pvarDest, const VARIANTARG* pvargSrc);
HRESULT VariantChangeType(VARIANTARG* pvargDest, const VARIANTARG* pvarSrc, USHORT wFlags, VARTYPE vt);
HRESULT VariantChangeTypeEx(VARIANTARG* pvargDest, const VARIANTARG* pvarSrc, LCID lcid, USHORT wFlags,
                            VARTYPE vt);

// The current thread's error object, as left by the last failing call.
HRESULT SetErrorInfo(ULONG dwReserved, IErrorInfo* perrinfo);
HRESULT GetErrorInfo(ULONG dwReserved, IErrorInfo** pperrinfo);
HRESULT CreateErrorInfo(ICreateErrorInfo** pperrinfo);

#ifdef __cplusplus
}
#endif
