// SPDX-License-Identifier: GPL-3.0-or-later
// The start-up log and the traces of the machine. Start-up messages appear only
// when verbose is non-zero; verbose bit value 8 adds the memory-mapper trace.
#pragma once
#include <cstdarg>
#include <string>

struct Machine;

constexpr unsigned VerboseMapperTrace = 8;

void Say(const Machine& m, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Trace(const Machine& m, unsigned bit, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
// The printf text of a format and its arguments.
std::string FormatText(const char* format, va_list args);
// A line the user must see whatever verbose is (a media change, a file that
// did not exist, an error): on standard output and over the picture in the
// window, where it fades after a few seconds. Lines told during the start
// are kept in StartNotes until the emulation runs.
void Tell(Machine& m, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Shows the start's notes in the window, once.
void ShowStartNotes(Machine& m);
