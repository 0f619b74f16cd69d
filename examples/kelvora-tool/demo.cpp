/*
 * Prints the word demo and returns 0, whatever its arguments.
 */
#include "commands.h"

#include <cstdio>

int runDemo(const QStringList &)
{
    std::puts("demo");
    return 0;
}
