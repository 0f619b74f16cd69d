#ifndef KELVORA_TOOL_COMMANDS_H
#define KELVORA_TOOL_COMMANDS_H

#include <QStringList>

// One function per sub-command of kelvora-tool. Each takes the arguments after the command's
// name and returns the process exit code; messages for the user go to standard error.
int runDemo(const QStringList &args);
int runColor(const QStringList &args);

#endif
