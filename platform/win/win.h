// The window layer: the Windows 3.x API subset the system is written against.
// A program that includes this header and links libwin.so needs no set-up call;
// with no backend chosen it runs headless.
#pragma once

#include "platform/win/win_types.h"
#include "platform/win/win_kernel.h"   // memory, atoms, strings, files, INI, modules, resources
#include "platform/win/win_user.h"     // windows, messages, timers, hooks, clipboard, caret
#include "platform/win/win_gdi.h"      // device contexts, drawing, fonts, metafiles, printing
#include "platform/win/win_dialog.h"   // dialog manager, standard controls, message boxes
#include "platform/win/win_menu.h"     // menus, accelerators, MDI, window frames
#include "platform/win/win_commdlg.h"  // common dialogs
#include "platform/win/win_dde.h"      // DDE message packing
#include "platform/win/win_resource.h" // resources compiled by tools/rc: find, load, strings
#include "platform/win/win_help.h"     // WinHelp and its help window
