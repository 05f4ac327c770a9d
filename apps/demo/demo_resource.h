// Resource ids of the demo host.
#pragma once

#define IDS_DEMO_TITLE 0x6000
#define IDS_PLANT_DOCUMENT 0x6001
// The document's form and what its template holds; the tree is created below the heading.
#define IDD_PLANT_FORM 0x6002
#define IDC_PLANT_HEADING 0x6003
#define IDC_PLANT_TREE 0x6004
// The second document: the equipment of the first site, its title and its form's heading.
#define IDS_EQUIPMENT_DOCUMENT 0x6005
#define IDS_EQUIPMENT_HEADING 0x6006
// The main window's menu bar.
#define IDR_MAINFRAME 0x6010
#define ID_VIEW_EQUIPMENT 0x6020
#define ID_VIEW_PLANT 0x6021
#define ID_HELP_ABOUT 0x6022
#define ID_FILE_EXIT 0xE141
// The clipboard commands of the Edit menu and of the label editor's context menu (13285), which the
// document's form view runs on the focused edit control.
#define IDR_LABEL_EDIT_MENU 13285
#define ID_EDIT_COPY 0xE122
#define ID_EDIT_CUT 0xE123
#define ID_EDIT_PASTE 0xE125
// The context help id of the plant's tree (F1 with the focus in the tree).
#define HID_PLANT_TREE 0x26001
// The strings of the equipment's command ids (plant_model.h) are their prompts; their menu texts follow
// 0x40 further on.
#define IDS_CMD_START 0x6140
#define IDS_CMD_STOP 0x6141
#define IDS_CMD_ACKNOWLEDGE 0x6142
#define IDS_CMD_LOCK 0x6143
#define IDS_CMD_MODES 0x6144
#define IDS_CMD_MODE_AUTO 0x6145
#define IDS_CMD_MODE_MANUAL 0x6146
#define IDS_CMD_MODE_MAINTENANCE 0x6147
