// Resource ids shared by the test program's resource script and its tests.
#pragma once

#define IDS_HELLO 1
#define IDS_BASE 100
#define IDS_ESCAPES (IDS_BASE + 1)
#define IDS_QUOTES (IDS_BASE + 2)
#define IDS_EXPR (IDS_BASE * 2 + 3) /* 203 */
#define IDS_JOINED 40
#define IDS_UNICODE 41

#define IDB_SMALL 300
#define IDR_MAIN 400
#define IDR_ACCEL 401
#define IDR_DATA 402
#define IDD_ABOUT 500
#define IDD_ABOUTEX 501

#define ID_FILE_OPEN 0xE101
#define ID_FILE_EXIT (ID_FILE_OPEN + 0x2A)
#define ID_EDIT_COPY 0xE122
#define IDC_NAME 1001
#define IDC_CUSTOM 1002
