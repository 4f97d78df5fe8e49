#include "command/interpreter.h"

// One command a line.
// clang-format off
const CommandEntry command_table[] = {
    {"BACKUP", 1, CmdBackup},
    {"CD", 0, CmdCd},
    {"CHDIR", 0, CmdCd},
    {"CLS", 0, CmdCls},
    {"COPY", 0, CmdCopy},
    {"DEL", 0, CmdDel},
    {"DIR", 0, CmdDir},
    {"DISKCOPY", 1, CmdDiskcopy},
    {"ERASE", 0, CmdDel},
    {"EXIT", 0, CmdExit},
    {"MD", 0, CmdMd},
    {"MKDIR", 0, CmdMd},
    {"RD", 0, CmdRd},
    {"REN", 0, CmdRen},
    {"RENAME", 0, CmdRen},
    {"RESTORE", 1, CmdRestore},
    {"RMDIR", 0, CmdRd},
    {"TREE", 1, CmdTree},
    {"TYPE", 0, CmdType},
    {"VER", 0, CmdVer},
    {"VOL", 0, CmdVol},
    {"XCOPY", 1, CmdXcopy},
};
// clang-format on

const int command_count = sizeof command_table / sizeof command_table[0];
