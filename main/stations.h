// The stations of KVMENU's main loop.
#pragma once

enum Station { kScreenBuild, kRedraw, kFunctionMenu, kParameterEntry, kExecution, kExit };

// Leads the user through the fields of the accepted function code; ends at
// the function menu (ESC at the from drive, the end of File Dir) or at execution.
Station ParamEntry();

// The sub-directories question on the status line; sets sub_switch.
void SubDirAsk();
