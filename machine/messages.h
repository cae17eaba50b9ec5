// The start-up log and the traces of the machine. Start-up messages appear only
// when verbose is non-zero; verbose bit value 8 adds the memory-mapper trace.
#pragma once

struct Machine;

constexpr unsigned VerboseMapperTrace = 8;

void Say(const Machine& m, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Trace(const Machine& m, unsigned bit, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
