#include "command/interpreter.h"

const CommandEntry command_table[] = {
    {"CLS", 0, CmdCls},
    {"EXIT", 0, CmdExit},
};

const int command_count = sizeof command_table / sizeof command_table[0];
