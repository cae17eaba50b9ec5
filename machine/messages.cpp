// SPDX-License-Identifier: GPL-3.0-or-later
#include "machine/messages.h"

#include <cstdarg>
#include <cstdio>

#include "machine/machine.h"
#include "platform/platform.h"

void Say(const Machine& m, const char* format, ...) {
    if (m.options.verbose == 0) return;
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    // Each step shows on the screen before the next one runs.
    std::fflush(stdout);
}

std::string FormatText(const char* format, va_list args) {
    char text[1024];
    std::vsnprintf(text, sizeof text, format, args);
    return text;
}

void Tell(Machine& m, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string line = FormatText(format, args);
    va_end(args);
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    if (!m.platformStarted) {
        if (!m.StartNotes.empty()) m.StartNotes += '\n';
        m.StartNotes += line;
        return;
    }
    Platform* p = m.platform;
    if (p && p->ShowStatus) p->ShowStatus(p->context, line.c_str(), StatusKind::Note);
}

void ShowStartNotes(Machine& m) {
    Platform* p = m.platform;
    if (!m.StartNotes.empty() && p && p->ShowStatus)
        p->ShowStatus(p->context, m.StartNotes.c_str(), StatusKind::Note);
    m.StartNotes.clear();
}

void Trace(const Machine& m, unsigned bit, const char* format, ...) {
    if ((m.options.verbose & bit) == 0) return;
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
}
