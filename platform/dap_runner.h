// SPDX-License-Identifier: GPL-3.0-or-later
// A run of the emulator served to an editor as a debug adapter (--dap):
// over standard input and output ("-") or a socket on the loopback address
// (a port number, whose first client is served). The machine is the launch
// request's, on the host's platform; while the debugger holds it stopped,
// the host's input is still read, so that a window stays alive.
#pragma once
#include <string>
#include <vector>

struct Machine;
struct Platform;

struct DapHost {
    // The options the launch's own come after (tavo-headless: unpaced).
    std::vector<std::string> leadingArguments;
    // The host's own work at every frame, or null.
    void (*frame)(void* context, Machine& m) = nullptr;
    void* context = nullptr;
    bool standardStreams = true;   // "-" may be used
    bool framesUnseen = false;     // no picture is shown (the headless host)
    // Given: the machine starts at once with these arguments (the program
    // among them), and the client attaches to it; else the launch request
    // brings them.
    std::vector<std::string> attachArguments;
};

// The exit status of the session; its errors are told on standard error.
int RunDebugAdapter(const std::string& where, Platform& platform, const DapHost& host);
