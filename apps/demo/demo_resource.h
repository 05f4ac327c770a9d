// Resource ids of the demo host.
#pragma once

#define IDS_DEMO_TITLE 0x6000
// Command texts and prompts of the equipment's commands (ids as in plant_model.h).
#define IDS_CMD_START 0x6100
#define IDS_CMD_STOP 0x6101
#define IDS_CMD_ACKNOWLEDGE 0x6102
#define IDS_PROMPT_START 0x6180
#define IDS_PROMPT_STOP 0x6181
#define IDS_PROMPT_ACKNOWLEDGE 0x6182
