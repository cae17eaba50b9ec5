#include "machine/messages.h"

#include <cstdarg>
#include <cstdio>

#include "machine/machine.h"

void Say(const Machine& m, const char* format, ...) {
    if (m.options.verbose == 0) return;
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    // Each step shows on the screen before the next one runs.
    std::fflush(stdout);
}

void Trace(const Machine& m, unsigned bit, const char* format, ...) {
    if ((m.options.verbose & bit) == 0) return;
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
}
