#include "command/interpreter.h"

const CommandEntry command_table[] = {
    {"BACKUP", 1, CmdBackup},
    {"CLS", 0, CmdCls},
    {"EXIT", 0, CmdExit},
    {"RESTORE", 1, CmdRestore},
};

const int command_count = sizeof command_table / sizeof command_table[0];
