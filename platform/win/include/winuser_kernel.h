// The parts of the windowing system's API that live on the kernel's tables: registered window messages
// and clipboard formats (one atom table), the clipboard, and string resources.
#pragma once
#include "windef.h"
#include "winbase.h"

#ifdef __cplusplus
extern "C" {
#endif

// The same name (compared without regard to case) always gives the same id, in 0xC000..0xFFFF;
// window messages and clipboard formats share the table.
UINT RegisterWindowMessageW(LPCWSTR lpString);
UINT RegisterClipboardFormatW(LPCWSTR lpszFormat);
int GetClipboardFormatNameW(UINT format, LPWSTR lpszFormatName, int cchMaxCount);

// Global atoms live in the same table. Integer atoms ("#123" or MAKEINTATOM(123), below 0xC000) are
// their own values; string atoms are counted and removed when the count reaches zero.
ATOM GlobalAddAtomW(LPCWSTR lpString);
ATOM GlobalFindAtomW(LPCWSTR lpString);
UINT GlobalGetAtomNameW(ATOM nAtom, LPWSTR lpBuffer, int nSize);
ATOM GlobalDeleteAtom(ATOM nAtom);

#define CF_TEXT 1
#define CF_BITMAP 2
#define CF_METAFILEPICT 3
#define CF_SYLK 4
#define CF_DIF 5
#define CF_TIFF 6
#define CF_OEMTEXT 7
#define CF_DIB 8
#define CF_PALETTE 9
#define CF_PENDATA 10
#define CF_RIFF 11
#define CF_WAVE 12
#define CF_UNICODETEXT 13
#define CF_ENHMETAFILE 14
#define CF_HDROP 15
#define CF_LOCALE 16
#define CF_DIBV5 17
#define CF_OWNERDISPLAY 0x0080
#define CF_DSPTEXT 0x0081
#define CF_DSPBITMAP 0x0082
#define CF_PRIVATEFIRST 0x0200
#define CF_PRIVATELAST 0x02FF
#define CF_GDIOBJFIRST 0x0300
#define CF_GDIOBJLAST 0x03FF

BOOL OpenClipboard(HWND hWndNewOwner);
BOOL CloseClipboard(void);
BOOL EmptyClipboard(void);
// The clipboard takes ownership of the global memory it is given and frees it when the clipboard is
// emptied or the format is replaced. Delayed rendering (a NULL handle) is not supported: the format is
// listed but GetClipboardData answers NULL for it.
HANDLE SetClipboardData(UINT uFormat, HANDLE hMem);
HANDLE GetClipboardData(UINT uFormat);
BOOL IsClipboardFormatAvailable(UINT format);
int CountClipboardFormats(void);
UINT EnumClipboardFormats(UINT format);
HWND GetClipboardOwner(void);
HWND GetOpenClipboardWindow(void);

// A string resource of the module; with cchBufferMax 0, *lpBuffer receives a read-only pointer to the
// string (not terminated) and the result is its length.
int LoadStringW(HINSTANCE hInstance, UINT uID, LPWSTR lpBuffer, int cchBufferMax);

#ifdef __cplusplus
}
#endif
