#ifndef KELVORA_TOOL_COMMANDS_H
#define KELVORA_TOOL_COMMANDS_H

#include <QStringList>

// One function per sub-command of kelvora-tool. Each takes the arguments after the command's
// name, reads them with a CommandLine (commandline.h: --help, -h and --version answered, a
// usage error exits with 2) and returns the process exit code; messages for the user go to
// standard error.
int runDemo(const QStringList &args);
int runColor(const QStringList &args);
int runTime(const QStringList &args);
int runPinyinSort(const QStringList &args);
int runPinyin(const QStringList &args);
// Prints a summary of a saved XML file (curve group, color decision, data type, data set), or with
// "--stream KIND" reads the stream form (at Qt 4.8's stream version) and prints it as XML.
int runDump(const QStringList &args);
// Writes a saved file's stream form as XML ("--to-xml KIND IN OUT") or its XML form as a
// stream at Qt 4.8's stream version ("--to-stream KIND IN.xml OUT").
int runConvert(const QStringList &args);
// Draws a saved curve group as a picture: "FILE.xml -o OUTPUT.png|OUTPUT.svg [--size WxH]".
int runRender(const QStringList &args);
// Prints a saved color decision's color each time the values of a Modbus device change it:
// "DECISION.xml --modbus HOST:PORT --map MAP.xml" (built with the Modbus module).
int runWatch(const QStringList &args);

// Replays a recorded series of values and actions through a saved alarm set:
// "CONFIG.xml --csv VALUES.csv [--summary]" (built with the alarms module).
int runAlarms(const QStringList &args);

// Fills a history from a CSV file of samples, prints a tag's stored points as CSV, or shows
// what a history and a host's spool hold: "import|export|stats CONNECTION ..." (built with
// the history module).
int runHistory(const QStringList &args);

#endif
