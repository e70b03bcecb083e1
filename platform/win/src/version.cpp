/*
 * Reports version 3.10: the low byte 0x03 is the major number, the high byte 0x0A the minor.
 */
#include "platform/win/win_kernel.h"

DWORD GetVersion() { return 0x0A03; }
